#include "pass1/Layout.h"

namespace korvaten {

AddressSet CommentedAddresses(const Job& job)
{
    AddressSet commented;
    for (const CommentRecord& comment : job.Comments)
        commented.Add(comment.Address);
    return commented;
}

namespace {

// The first addresses of `traced` and of `instructions`, ascending, once.
// Mostly those of the lines, in order, and pass 1 decoded no other: then
// they are the list, and no address is tested one by one.
std::vector<uint16_t> InstructionStarts(const std::bitset<0x10000>& traced,
                                        const std::vector<DecodedInstruction>& instructions)
{
    std::vector<uint16_t> starts;
    starts.reserve(instructions.size());
    std::bitset<0x10000> decoded;
    bool ascending = true;
    for (const DecodedInstruction& instruction : instructions) {
        ascending = ascending && (starts.empty() || starts.back() < instruction.Address);
        starts.push_back(instruction.Address);
        decoded.set(instruction.Address);
    }
    if (ascending && (traced & ~decoded).none())
        return starts;
    decoded |= traced;
    starts.clear();
    for (uint32_t a = 0; a < 0x10000; ++a) {
        if (decoded[a])
            starts.push_back(static_cast<uint16_t>(a));
    }
    return starts;
}

}  // namespace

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
        const std::vector<uint16_t> starts = InstructionStarts(inputs.Traced, layout.Instructions);
        WarnOfRangesWithoutImmediates(job, starts, memory, inputs.Opcodes, inputs.Log);
        if (inputs.WantsReferences)
            layout.References.emplace(memory, inputs.Opcodes, inputs.Symbols, inputs.Immediates, starts, tableWords,
                                      layout.Instructions);
    }
    return layout;
}

}  // namespace korvaten
