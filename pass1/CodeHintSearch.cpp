#include "pass1/CodeHintSearch.h"

#include <algorithm>
#include <bitset>

#include "pass1/InstructionEffects.h"
#include "pass1/TableWords.h"

namespace korvaten {

CodeHints TraceCodeHints(FlowTracer& tracer, TargetMemory& memory, const OpcodeTable& opcodes,
                         LabelTable& symbols, ConsoleLog& log, const AddressSet& keptAsData)
{
    CodeHints hints;
    // Which suggested start each byte was traced from, for the bytes that
    // the trace before the search did not reach.
    std::bitset<0x10000> owned;
    std::size_t ownedUpTo = tracer.TraceOrder().size();
    for (uint32_t a = 0; a < 0x10000; ++a)
        owned[a] = memory.GetAttr(static_cast<uint16_t>(a)) == AttrCode;
    const std::bitset<0x10000> tracedBefore = owned;
    std::vector<uint16_t> owner(0x10000, 0);
    // The code that the trace from `from` added is owned by it, unless an
    // earlier one owns it.
    auto own = [&](uint16_t from) {
        const auto& order = tracer.TraceOrder();
        for (std::size_t i = ownedUpTo; i < order.size(); ++i) {
            for (int k = 0; k < order[i].Length; ++k) {
                const auto a = static_cast<uint16_t>(order[i].Address + k);
                if (!owned[a] && memory.GetAttr(a) == AttrCode) {
                    owned[a] = true;
                    owner[a] = from;
                }
            }
        }
        ownedUpTo = order.size();
    };

    // What a round took, whether or not it could be traced (a full table of
    // code targets traces nothing more): a later round that finds it again
    // finds nothing new, and the search ends.
    std::bitset<0x10000> startTaken;
    std::bitset<0x10000> tableTaken;
    for (;;) {
        const TracedInstructions traced(memory, opcodes);
        std::vector<CodeStart> found = FindCodeStarts(memory, opcodes, traced, keptAsData);
        hints.Weaker.clear();
        const std::size_t firstNew = hints.Starts.size();
        for (CodeStart& start : found) {
            if (start.Weaker) {
                hints.Weaker.push_back(std::move(start));
                continue;
            }
            if (startTaken[start.Address])
                continue;
            if (owned[start.After] && !tracedBefore[start.After]) {
                start.AfterSuggested = true;
                start.SuggestedFrom = owner[start.After];
            }
            startTaken.set(start.Address);
            hints.Starts.push_back(std::move(start));
        }
        // Tables, jump slots and code pointers, judged against the same trace.
        PointerHints pointers = FindPointerHints(memory, opcodes, traced, keptAsData);
        hints.WeakerTables.clear();
        const std::size_t firstTable = hints.Tables.size();
        for (TableHint& table : pointers.Tables) {
            if (table.Weaker()) {
                hints.WeakerTables.push_back(std::move(table));
            } else if (!tableTaken[table.Address]) {
                tableTaken.set(table.Address);
                hints.Tables.push_back(std::move(table));
            }
        }
        // Words in untraced bytes may be the operands of code no path reached
        // yet: they are taken only once nothing else is.
        const bool othersFound =
            hints.Starts.size() > firstNew || hints.Tables.size() > firstTable ||
            std::any_of(pointers.Starts.begin(), pointers.Starts.end(), [](const CodeStart& s) {
                return !s.Weaker && s.Reason != StartReason::DataWord;
            });
        for (CodeStart& start : pointers.Starts) {
            if (othersFound && !start.Weaker && start.Reason == StartReason::DataWord)
                continue;
            if (start.Weaker) {
                hints.Weaker.push_back(std::move(start));
                continue;
            }
            // A start found both ways keeps the reason found first.
            if (startTaken[start.Address])
                continue;
            startTaken.set(start.Address);
            hints.Starts.push_back(std::move(start));
        }
        std::sort(hints.Weaker.begin(), hints.Weaker.end(),
                  [](const CodeStart& a, const CodeStart& b) { return a.Address < b.Address; });
        hints.Weaker.erase(std::unique(hints.Weaker.begin(), hints.Weaker.end(),
                                       [](const CodeStart& a, const CodeStart& b) { return a.Address == b.Address; }),
                           hints.Weaker.end());
        if (hints.Starts.size() == firstNew && hints.Tables.size() == firstTable)
            break;
        for (std::size_t i = firstTable; i < hints.Tables.size(); ++i) {
            const TableHint& table = hints.Tables[i];
            MarkJumpTables(memory, symbols, log, tracer.Targets(), {WordTable{table.Address, table.Count, 2}});
            tracer.TraceQueuedTargets();
            own(table.Address);
        }
        // All starts of this search were judged against the trace as it
        // stood; each is traced on its own, so that the code it leads to can
        // be told apart.
        for (std::size_t i = firstNew; i < hints.Starts.size(); ++i) {
            const uint16_t address = hints.Starts[i].Address;
            MakeCodeLabel(address, symbols, log, tracer.Targets());
            tracer.TraceQueuedTargets();
            own(address);
        }
    }
    std::sort(hints.Starts.begin(), hints.Starts.end(),
              [](const CodeStart& a, const CodeStart& b) { return a.Address < b.Address; });
    std::sort(hints.Tables.begin(), hints.Tables.end(),
              [](const TableHint& a, const TableHint& b) { return a.Address < b.Address; });
    hints.Fill = FindTracedFill(memory, opcodes);
    return hints;
}

std::optional<CodeHints> SearchCodeHints(const TargetMemory& memory, const OpcodeTable& opcodes,
                                         const BlockAllocator& allocator, const AddressSet& keptAsData,
                                         const FlowTracer* traced)
{
    TargetMemory scratch;
    if (!scratch.Obtain(allocator))
        return std::nullopt;
    scratch.PlaceAs(memory);
    std::vector<uint8_t> block(TargetMemory::BlockSize);
    for (uint32_t base = 0; base < 0x10000; base += TargetMemory::BlockSize) {
        memory.GetBytes(static_cast<uint16_t>(base), block.data(), block.size());
        scratch.PutBytes(static_cast<uint16_t>(base), block.data(), block.size());
    }
    for (uint32_t a = 0; a < 0x10000; ++a)
        scratch.SetAttr(static_cast<uint16_t>(a), memory.GetAttr(static_cast<uint16_t>(a)));

    // Every target of the run's own trace has been traced: the scratch
    // tables need only what the search adds.
    SilentLog quiet;
    LabelTable symbols;
    FlowTracer tracer(scratch, opcodes, symbols, quiet, keptAsData);
    if (traced)
        tracer.Continue(*traced);
    return TraceCodeHints(tracer, scratch, opcodes, symbols, quiet, keptAsData);
}

}  // namespace korvaten
