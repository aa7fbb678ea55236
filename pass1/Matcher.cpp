/*
 * Matches the bytes at the run's CurrentAddress against the opcode table, marks them and moves
 * CurrentAddress past them. The outcome is left in the run's Instruction, where OperandAnalyser
 * picks it up.
 */
#include "pass1/Matcher.h"

#include "driver/Run.h"
#include "pass1/Operands.h"

namespace korvaten {

void InstructionMatcher::DecodeInstruction()
{
    TargetMemory& memory = R.Memory;
    const OpcodeTable& table = R.Opcodes;
    const uint16_t start = R.CurrentAddress;

    const uint8_t first = memory.GetByte(start);
    const FirstByteEntry& entry = table.FirstByteIndex[first];
    int r = 0;
    if (entry.Used == 1 && table.Records[static_cast<std::size_t>(entry.Index)].OpcodeLength == 1)
        r = entry.Index;  // the common case: a one-byte opcode heading its run
    else if (entry.Used == 1)
        r = table.MatchPrefixed(first, memory.GetByte(static_cast<uint16_t>(start + 1)));
    const bool found = r != 0;

    if (!found) {
        // One byte becomes data and is stepped over, so the next call starts at a fresh address.
        memory.SetAttr(start, AttrData);
        R.CurrentAddress = static_cast<uint16_t>(start + 1);
        R.Instruction.RecordIndex = 0;
        return;
    }

    R.Instruction.RecordIndex = static_cast<int16_t>(r);
    const OpcodeRecord& record = table.Records[static_cast<std::size_t>(r)];
    for (int i = 1; i <= record.OpcodeLength; ++i) {
        R.Instruction.Bytes[i] = memory.GetByte(R.CurrentAddress);
        memory.SetAttr(R.CurrentAddress, AttrCode);
        ++R.CurrentAddress;
    }
    // Comes last because the analyser takes the record from RecordIndex and expects CurrentAddress
    // to be at the first operand byte.
    OperandAnalyser(R).AnalyseOperands();
}

}  // namespace korvaten
