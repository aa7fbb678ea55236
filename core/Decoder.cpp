#include "core/Decoder.h"

#include <cstring>
#include <tuple>

namespace korvaten {

void DecodeInstruction(const TargetMemory& memory, const OpcodeTable& table, uint16_t address,
                       DecodedInstruction& decoded)
{
    decoded.Address = address;
    // The bytes are read where memory holds them, not back from the copy
    // just written, which would wait for the copy; a copy of its own only
    // where they run on past the end of a block.
    constexpr std::size_t count = std::tuple_size_v<decltype(decoded.Bytes)>;
    uint8_t wrapped[count];
    const uint8_t* raw = memory.BytesAt(address);
    if (TargetMemory::BlockSize - (address & 0x7FFF) < count) [[unlikely]] {
        memory.GetBytes(address, wrapped, count);
        raw = wrapped;
    }
    std::memcpy(decoded.Bytes.data(), raw, count);

    const int r = table.Match(raw[0], raw[1]);
    const OpcodeRecord& record = table.Records[static_cast<std::size_t>(r)];
    decoded.RecordIndex = static_cast<int16_t>(r);
    decoded.Record = &record;
    // The record's operands, forms and references set; their bytes and the
    // addresses they name are the instruction's.
    decoded.Operands = record.OperandModel();
    if (r == 0) {
        decoded.Length = 1;
        return;
    }
    decoded.Length = static_cast<uint8_t>(record.InstructionLength());
    const uint16_t next = decoded.Next();
    for (int i = 0; i < 2; ++i) {
        DecodedOperand& operand = decoded.Operands[static_cast<std::size_t>(i)];
        const uint8_t* bytes = raw + record.OperandPosition(i);
        operand.B1 = bytes[0];
        operand.B2 = bytes[1];
        if (operand.NamesAddress)
            ReferenceAddress(operand.Form, operand.B1, operand.B2, next, operand.Address);
    }
}

}  // namespace korvaten
