#include "pass1/Matcher.h"

#include "driver/Run.h"
#include "pass1/Operands.h"

namespace korvaten {

void InstructionMatcher::DecodeInstruction()
{
    TargetMemory& memory = R.Memory;
    const OpcodeTable& table = R.Opcodes;
    const uint16_t start = R.CurrentAddress;

    const FirstByteEntry& entry = table.FirstByteIndex[memory.GetByte(start)];
    bool matched = entry.Used == 1;
    int r = entry.Index;
    bool found = false;
    if (matched && table.Records[r].OpcodeLength == 1) {
        // The common case: a one-byte opcode heading its run.
        found = true;
    } else if (matched) {
        while (r <= table.OpcodeCount && !found && matched) {
            const OpcodeRecord& record = table.Records[r];
            int i = 1;
            while (i <= record.OpcodeLength &&
                   record.OpcodeBytes[i] == memory.GetByte(static_cast<uint16_t>(start + i - 1)))
                ++i;
            if (i > record.OpcodeLength)
                found = true;
            else if (i == 1)
                matched = false;  // the run of this first byte is over
            else
                ++r;
        }
    }

    if (!found) {
        memory.SetAttr(start, AttrData);
        R.CurrentAddress = static_cast<uint16_t>(start + 1);
        R.Instruction.RecordIndex = 0;
        return;
    }

    R.Instruction.RecordIndex = static_cast<int16_t>(r);
    const OpcodeRecord& record = table.Records[r];
    for (int i = 1; i <= record.OpcodeLength; ++i) {
        R.Instruction.Bytes[i] = memory.GetByte(R.CurrentAddress);
        memory.SetAttr(R.CurrentAddress, AttrCode);
        ++R.CurrentAddress;
    }
    OperandAnalyser(R).AnalyseOperands();
}

}  // namespace korvaten
