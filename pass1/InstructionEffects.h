// What a decoded instruction does to the run's maps: its bytes are marked,
// and its operands' references become labels and code targets. Pass 1
// applies both to every instruction it traces; pass 2's instruction lines
// add the labels of references pass 1 did not see, since pass 2 may decode
// where pass 1 did not.
#pragma once

#include "core/Console.h"
#include "core/Decoder.h"
#include "core/Memory.h"
#include "pass1/ImmediateAddresses.h"
#include "pass1/Tracer.h"
#include "symbols/LabelTable.h"

namespace korvaten {

// The instruction's bytes become code; a byte that matched no opcode becomes
// data.
inline void MarkInstruction(TargetMemory& memory, const DecodedInstruction& instruction)
{
    if (!instruction.Matched())
        memory.SetAttr(instruction.Address, AttrData);
    else
        memory.SetAttrs(instruction.Address, instruction.Length, AttrCode);
}

// An automatic label for the address, and the address becomes a code target
// that `from` names.
void MakeCodeLabel(uint16_t address, LabelTable& symbols, ConsoleLog& log, CodeTargetQueue& targets,
                   TargetSource from = {});

// Labels the address the operand of the instruction refers to, as its
// reference asks: a label, or a label and a code target to trace.
void RecordReference(const DecodedInstruction& instruction, const DecodedOperand& operand, LabelTable& symbols,
                     ConsoleLog& log, CodeTargetQueue& targets);

// Labels the address a 16-bit immediate is, as `immediates` says: an
// automatic label for an ADDRESS range's, and for a POINTERS one that lies in
// the image.
void LabelImmediate(const DecodedInstruction& instruction, const ImmediateAddresses& immediates,
                    const TargetMemory& memory, LabelTable& symbols, ConsoleLog& log);

// RecordReference for each operand, where it has something to do: most
// references are to addresses already labelled and queued.
inline void AnalyseOperands(const DecodedInstruction& instruction, LabelTable& symbols, ConsoleLog& log,
                            CodeTargetQueue& targets)
{
    for (const DecodedOperand& operand : instruction.Operands) {
        if (!operand.NamesAddress)
            continue;
        const bool label = operand.Refers == Reference::Label;
        const bool code = operand.Refers == Reference::CodeTarget;
        if ((label || code) && (!symbols.FindLabel(operand.Address) || (code && !targets.Contains(operand.Address))))
            RecordReference(instruction, operand, symbols, log, targets);
    }
}

}  // namespace korvaten
