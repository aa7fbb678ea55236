#include "pass1/Layout.h"

namespace korvaten {

AddressSet CommentedAddresses(const Job& job)
{
    AddressSet commented;
    for (const CommentRecord& comment : job.Comments)
        commented.Add(comment.Address);
    return commented;
}

Layout SettleLayout(const LayoutInputs& inputs)
{
    const Job& job = inputs.Described;
    const TargetMemory& memory = inputs.Memory;
    Layout layout;
    // Room for a line per loaded byte and an instruction per traced one:
    // only the room the lines take is ever touched, and no line is copied
    // as the vectors would grow.
    layout.Lines.reserve(memory.LoadedCount());
    layout.Instructions.reserve(inputs.Traced.count() + 16);
    std::vector<uint16_t> tableWords;
    {
        LineEffects effects(inputs.Memory, inputs.Symbols, inputs.Log, inputs.Targets, inputs.Immediates,
                            &inputs.Traced);
        const AddressSet commented = CommentedAddresses(job);
        LineWalk walk(memory, inputs.Opcodes, &inputs.Symbols, commented, inputs.SplitsAtTop, effects);
        if (job.Settings.StringsMinimum)
            walk.BreakTextAtBlanks();
        walk.Walk(layout.Lines, layout.Instructions);
        layout.End = walk.Address();
    }
    if (inputs.WantsReferences || inputs.Registers) {
        for (const LayoutLine& line : layout.Lines) {
            if (line.Kind == LineKind::TableWord)
                tableWords.push_back(line.Start);
        }
    }
    // What X and Y hold, before the references and the lines name offsets.
    if (inputs.Registers)
        inputs.Registers->Track(memory, layout.Instructions, tableWords, job, inputs.Symbols);
    if (inputs.WantsReferences || !job.AddressRanges.empty() || !job.ConstantRanges.empty()) {
        // Every instruction of the run: those pass 1 traced, and those of
        // the lines, which may begin where pass 1 did not decode.
        std::bitset<0x10000> decoded = inputs.Traced;
        for (const DecodedInstruction& instruction : layout.Instructions)
            decoded.set(instruction.Address);
        std::vector<uint16_t> starts;
        for (uint32_t a = 0; a < 0x10000; ++a) {
            if (decoded.test(a))
                starts.push_back(static_cast<uint16_t>(a));
        }
        WarnOfRangesWithoutImmediates(job, starts, memory, inputs.Opcodes, inputs.Log);
        if (inputs.WantsReferences)
            layout.References.emplace(memory, inputs.Opcodes, inputs.Symbols, inputs.Immediates, starts, tableWords,
                                      layout.Instructions);
    }
    return layout;
}

}  // namespace korvaten
