#include "pass1/Tracer.h"

#include "core/Decoder.h"
#include "pass1/InstructionEffects.h"

namespace korvaten {

uint16_t FlowTracer::TraceFrom(uint16_t address)
{
    if (Memory.GetAttr(address) == AttrCode)
        return address;  // traced before
    for (;;) {
        const DecodedInstruction instruction = DecodeInstruction(Memory, Opcodes, address);
        MarkInstruction(Memory, instruction);
        AnalyseOperands(instruction, Symbols);
        address = instruction.Next();
        if (instruction.Stops() || Memory.GetAttr(address) == AttrCode || !Memory.IsLoaded(address))
            return address;
    }
}

void FlowTracer::TraceEntryPoints()
{
    for (uint16_t entry : Symbols.EntryList)
        TraceFrom(entry);
}

void FlowTracer::TraceBranches()
{
    // The list grows while it is walked; its length is read before each step.
    for (std::size_t i = 0; i < Symbols.Branches().size(); ++i)
        TraceFrom(Symbols.Branches()[i]);
}

}  // namespace korvaten
