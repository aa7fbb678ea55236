/*
 * Turns the bytes at an address into a matched record, a length and two operands. The first byte
 * selects a record through the table's index, and the second byte decides where the run starts
 * with a longer opcode. The record's sizes then give the length, on which relative targets depend.
 */
#include "core/Decoder.h"

namespace korvaten {

DecodedInstruction DecodeInstruction(const TargetMemory& memory, const OpcodeTable& table, uint16_t address)
{
    DecodedInstruction decoded;
    decoded.Address = address;
    const uint8_t* raw = decoded.Bytes.data();
    memory.GetBytes(address, decoded.Bytes.data(), decoded.Bytes.size());

    const FirstByteEntry& entry = table.FirstByteIndex[raw[0]];
    int r = 0;
    if (entry.Used == 1 && table.Records[static_cast<std::size_t>(entry.Index)].OpcodeLength == 1)
        r = entry.Index;  // the common case: a one-byte opcode heading its run
    else if (entry.Used == 1)
        r = table.MatchPrefixed(raw[0], raw[1]);
    decoded.RecordIndex = static_cast<int16_t>(r);
    decoded.Record = &table.Records[static_cast<std::size_t>(r)];
    // Length keeps its default of 1, so Next() is one byte on.
    if (r == 0)
        return decoded;

    const OpcodeRecord& record = *decoded.Record;
    const OperandForm forms[2] = {record.Form(0), record.Form(1)};
    int position = record.OpcodeLength;
    const int length = position + record.OperandBytesAt(0) + record.OperandBytesAt(1);
    decoded.Length = static_cast<uint8_t>(length);

    // Length must be set by now: a two-byte branch at 0x1000 with displacement byte 0xFE has next
    // 0x1002 and names 0x1000.
    const uint16_t next = decoded.Next();
    for (int i = 0; i < 2; ++i) {
        DecodedOperand& operand = decoded.Operands[static_cast<std::size_t>(i)];
        operand.Form = forms[i];
        operand.Refers = record.ReferenceOf(i);
        operand.B1 = raw[position];
        operand.B2 = raw[position + 1];
        operand.NamesAddress = ReferenceAddress(forms[i], operand.B1, operand.B2, next, operand.Address);
        position += record.OperandBytesAt(i);
    }
    return decoded;
}

}  // namespace korvaten
