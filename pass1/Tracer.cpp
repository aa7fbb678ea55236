#include "pass1/Tracer.h"

#include "driver/Run.h"

namespace korvaten {

void FlowTracer::TraceFrom()
{
    const TargetMemory& memory = R.Memory;
    if (memory.GetAttr(R.CurrentAddress) == AttrCode)
        return;  // traced before
    InstructionMatcher matcher(R);
    for (;;) {
        matcher.DecodeInstruction();
        const bool stops = (R.Opcodes.Records[R.Instruction.RecordIndex].FlowControl & 1) != 0;
        if (stops || memory.GetAttr(R.CurrentAddress) == AttrCode ||
            !memory.IsLoaded(R.CurrentAddress))
            return;
    }
}

void FlowTracer::TraceEntryPoints()
{
    for (uint16_t entry : R.Symbols.EntryList) {
        R.CurrentAddress = entry;
        TraceFrom();
    }
}

void FlowTracer::TraceBranches()
{
    // The list grows while it is walked; its length is read before each step.
    for (std::size_t i = 0; i < R.Symbols.Branches().size(); ++i) {
        R.CurrentAddress = R.Symbols.Branches()[i];
        TraceFrom();
    }
}

}  // namespace korvaten
