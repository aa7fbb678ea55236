/*
 * Turns addresses that decoded instructions mention into automatic labels; RecordReference sends
 * code targets through MakeCodeLabel, which also queues them for tracing, while LabelImmediate
 * only labels.
 */
#include "pass1/InstructionEffects.h"

namespace korvaten {

void MakeCodeLabel(uint16_t address, LabelTable& symbols, ConsoleLog& log, CodeTargetQueue& targets,
                   TargetSource from)
{
    MakeAutomaticLabel(symbols, log, address);
    targets.Add(address, from);
}

void RecordReference(const DecodedInstruction& instruction, const DecodedOperand& operand, LabelTable& symbols,
                     ConsoleLog& log, CodeTargetQueue& targets)
{
    // A reference of any other kind changes neither labels nor queue.
    if (operand.Refers == Reference::Label)
        MakeAutomaticLabel(symbols, log, operand.Address);
    else if (operand.Refers == Reference::CodeTarget)
        MakeCodeLabel(operand.Address, symbols, log, targets, {&instruction, nullptr});
}

void LabelImmediate(const DecodedInstruction& instruction, const ImmediateAddresses& immediates,
                    const TargetMemory& memory, LabelTable& symbols, ConsoleLog& log)
{
    uint16_t value = 0;
    const ImmediateUse use = immediates.UseOf(instruction, value);
    // With an image at 0x8000 to 0x8FFF, the value 0x0010 is labelled as an Address but not as a
    // Pointer.
    if (use == ImmediateUse::Address || (use == ImmediateUse::Pointer && memory.IsLoaded(value)))
        MakeAutomaticLabel(symbols, log, value);
}

}  // namespace korvaten
