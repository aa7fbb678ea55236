#include "pass1/InstructionEffects.h"

namespace korvaten {

void MarkInstruction(TargetMemory& memory, const DecodedInstruction& instruction)
{
    if (!instruction.Matched()) {
        memory.SetAttr(instruction.Address, AttrData);
        return;
    }
    for (int i = 0; i < instruction.Length; ++i)
        memory.SetAttr(static_cast<uint16_t>(instruction.Address + i), AttrCode);
}

void AnalyseOperands(const DecodedInstruction& instruction, SymbolTables& symbols)
{
    for (const DecodedOperand& operand : instruction.Operands) {
        if (!operand.NamesAddress)
            continue;
        if (operand.Refers == Reference::Label)
            symbols.MakeLabel(operand.Address);
        else if (operand.Refers == Reference::CodeTarget)
            symbols.MakeCodeLabel(operand.Address);
    }
}

}  // namespace korvaten
