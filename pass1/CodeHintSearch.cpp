#include "pass1/CodeHintSearch.h"

#include <algorithm>
#include <bitset>
#include <cstring>

#include "pass1/AsciiMarker.h"
#include "pass1/DataWords.h"
#include "pass1/InstructionEffects.h"
#include "pass1/TableWords.h"

namespace korvaten {

namespace {

bool ByAddress(const CodeStart& a, const CodeStart& b)
{
    return a.Address < b.Address;
}

// The rounds of the search: each judges the image as traced so far, takes
// what is new, and traces it.
class HintRounds {
public:
    HintRounds(FlowTracer& tracer, TargetMemory& memory, const OpcodeTable& opcodes, LabelTable& symbols,
               ConsoleLog& log, const AddressSet& keptAsData, const std::vector<InlineCall>& tracedInline)
        : Tracer(tracer), Memory(memory), Opcodes(opcodes), Symbols(symbols), Log(log), Kept(keptAsData),
          Decoded(memory, opcodes), OwnedUpTo(tracer.TraceOrder().size()), Owner(0x10000, 0)
    {
        Tracer.KeepTraceOrder();
        for (uint32_t base = 0; base < 0x10000; base += TargetMemory::BlockSize) {
            const uint8_t* attrs = memory.AttrsAt(static_cast<uint16_t>(base));
            for (uint32_t i = 0; i < TargetMemory::BlockSize; ++i)
                if (attrs[i] == AttrCode)
                    Owned.set(base + i);
        }
        TracedBefore = Owned;
        Hints.Inline = tracedInline;
    }

    // One round; false when it took nothing new.
    bool Round()
    {
        const TracedInstructions traced(Memory, Opcodes, &Decoded);
        Hints.Weaker.clear();
        const std::size_t firstNew = Hints.Starts.size();
        TakeStarts(WithoutText(FindCodeStarts(Memory, Opcodes, traced, Kept)));
        // Tables, jump slots and code pointers, judged against the same trace.
        PointerHints pointers = FindPointerHints(Memory, Opcodes, traced, Kept);
        pointers.Starts = WithoutText(std::move(pointers.Starts));
        const std::size_t firstTable = Hints.Tables.size();
        TakeTables(pointers.Tables);
        DropStartsInTables(firstNew, firstTable);
        // Words in untraced bytes may be the operands of code no path reached
        // yet: they are taken only once nothing else is.
        const bool othersFound =
            Hints.Starts.size() > firstNew || Hints.Tables.size() > firstTable ||
            std::any_of(pointers.Starts.begin(), pointers.Starts.end(),
                        [](const CodeStart& s) { return !s.Weaker && s.Reason != StartReason::DataWord; });
        TakePointerStarts(pointers.Starts, othersFound);
        std::sort(Hints.Weaker.begin(), Hints.Weaker.end(), ByAddress);
        Hints.Weaker.erase(std::unique(Hints.Weaker.begin(), Hints.Weaker.end(),
                                       [](const CodeStart& a, const CodeStart& b) { return a.Address == b.Address; }),
                           Hints.Weaker.end());
        if (Hints.Starts.size() == firstNew && Hints.Tables.size() == firstTable) {
            // Nothing new is traced: the fill is that of this round's trace.
            Hints.Fill = FindTracedFill(Memory, Opcodes, traced);
            return false;
        }
        TraceTaken(firstNew, firstTable);
        return true;
    }

    CodeHints Finish()
    {
        Hints.Inline.insert(Hints.Inline.end(), Tracer.InlineCalls().begin(), Tracer.InlineCalls().end());
        std::sort(Hints.Inline.begin(), Hints.Inline.end(),
                  [](const InlineCall& a, const InlineCall& b) { return a.Call < b.Call; });
        Hints.Inline.erase(std::unique(Hints.Inline.begin(), Hints.Inline.end(),
                                       [](const InlineCall& a, const InlineCall& b) { return a.Call == b.Call; }),
                           Hints.Inline.end());
        std::sort(Hints.Starts.begin(), Hints.Starts.end(), ByAddress);
        std::sort(Hints.Tables.begin(), Hints.Tables.end(),
                  [](const TableHint& a, const TableHint& b) { return a.Address < b.Address; });
        return std::move(Hints);
    }

private:
    // A start in bytes the run writes as text (STRINGS marks them before
    // the search) is not suggested, not even as weaker: the source shows
    // those bytes as the text they read as.
    std::vector<CodeStart> WithoutText(std::vector<CodeStart> starts) const
    {
        std::erase_if(starts, [&](const CodeStart& start) { return Memory.GetAttr(start.Address) == AttrAscii; });
        return starts;
    }

    // The code that the trace from `from` added is owned by it, unless an
    // earlier one owns it.
    void Own(uint16_t from)
    {
        const auto& order = Tracer.TraceOrder();
        for (std::size_t i = OwnedUpTo; i < order.size(); ++i) {
            for (int k = 0; k < order[i].Length; ++k) {
                const auto a = static_cast<uint16_t>(order[i].Address + k);
                if (!Owned[a] && Memory.GetAttr(a) == AttrCode) {
                    Owned[a] = true;
                    Owner[a] = from;
                }
            }
        }
        OwnedUpTo = order.size();
    }

    void TakeStarts(std::vector<CodeStart> found)
    {
        for (CodeStart& start : found) {
            if (start.Weaker) {
                Hints.Weaker.push_back(std::move(start));
                continue;
            }
            if (StartTaken[start.Address])
                continue;
            if (Owned[start.After] && !TracedBefore[start.After]) {
                start.AfterSuggested = true;
                start.SuggestedFrom = Owner[start.After];
            }
            StartTaken.set(start.Address);
            Hints.Starts.push_back(std::move(start));
        }
    }

    void TakeTables(std::vector<TableHint>& tables)
    {
        Hints.WeakerTables.clear();
        for (TableHint& table : tables) {
            if (table.Weaker()) {
                Hints.WeakerTables.push_back(std::move(table));
            } else if (!TableTaken[table.Address]) {
                TableTaken.set(table.Address);
                Hints.Tables.push_back(std::move(table));
            }
        }
    }

    // A start this round took inside the words of a table it took is the
    // table's: the words that name code say more than a run that decodes.
    void DropStartsInTables(std::size_t firstNew, std::size_t firstTable)
    {
        auto inTable = [&](const CodeStart& start) {
            for (std::size_t i = firstTable; i < Hints.Tables.size(); ++i) {
                const TableHint& table = Hints.Tables[i];
                if (static_cast<uint16_t>(start.Address - table.Address) < 2 * table.Count)
                    return true;
            }
            return false;
        };
        const auto first = Hints.Starts.begin() + static_cast<std::ptrdiff_t>(firstNew);
        const auto kept = std::remove_if(first, Hints.Starts.end(), inTable);
        for (auto dropped = kept; dropped != Hints.Starts.end(); ++dropped)
            StartTaken.reset(dropped->Address);
        Hints.Starts.erase(kept, Hints.Starts.end());
    }

    void TakePointerStarts(std::vector<CodeStart>& starts, bool othersFound)
    {
        for (CodeStart& start : starts) {
            if (othersFound && !start.Weaker && start.Reason == StartReason::DataWord)
                continue;
            if (start.Weaker) {
                Hints.Weaker.push_back(std::move(start));
                continue;
            }
            // A start found both ways keeps the reason found first.
            if (StartTaken[start.Address])
                continue;
            StartTaken.set(start.Address);
            Hints.Starts.push_back(std::move(start));
        }
    }

    // All that this round took was judged against the trace as it stood;
    // each table and start is traced on its own, so that the code it leads
    // to can be told apart.
    void TraceTaken(std::size_t firstNew, std::size_t firstTable)
    {
        for (std::size_t i = firstTable; i < Hints.Tables.size(); ++i) {
            const TableHint& table = Hints.Tables[i];
            MarkJumpTables(Memory, Symbols, Log, Tracer.Targets(), {WordTable{table.Address, table.Count, 2}});
            Tracer.TraceQueuedTargets();
            Own(table.Address);
        }
        for (std::size_t i = firstNew; i < Hints.Starts.size(); ++i) {
            const uint16_t address = Hints.Starts[i].Address;
            MakeCodeLabel(address, Symbols, Log, Tracer.Targets());
            Tracer.TraceQueuedTargets();
            Own(address);
        }
    }

    FlowTracer& Tracer;
    TargetMemory& Memory;
    const OpcodeTable& Opcodes;
    LabelTable& Symbols;
    ConsoleLog& Log;
    const AddressSet& Kept;
    DecodeCache Decoded;
    CodeHints Hints;
    // Which suggested start each byte was traced from, for the bytes that
    // the trace before the search did not reach.
    std::bitset<0x10000> Owned;
    std::bitset<0x10000> TracedBefore;
    std::size_t OwnedUpTo;
    std::vector<uint16_t> Owner;
    // What a round took, whether or not it could be traced (a full table of
    // code targets traces nothing more): a later round that finds it again
    // finds nothing new, and the search ends.
    std::bitset<0x10000> StartTaken;
    std::bitset<0x10000> TableTaken;
};

// Marks on the scratch copy the text that the run writes after its search
// (STRINGS: the record tables traced first, then the strings), and puts
// every other attribute back as the run's trace left it: the search judges
// the image as traced, and suggests no start in the text.
void MarkRunText(TargetMemory& scratch, const TargetMemory& memory, const OpcodeTable& opcodes, ConsoleLog& quiet,
                 const AddressSet& keptAsData, const FlowTracer* traced, uint32_t stringsMinimum)
{
    LabelTable symbols;
    FlowTracer tracer(scratch, opcodes, symbols, quiet, keptAsData);
    if (traced)
        tracer.Continue(*traced);
    MarkRecordTables(scratch, symbols, quiet, tracer.Targets(), tracer.InstructionStarts());
    tracer.TraceQueuedTargets();
    MarkStrings(scratch, stringsMinimum);
    for (uint32_t a = 0; a < 0x10000; ++a) {
        const auto address = static_cast<uint16_t>(a);
        const uint8_t attr = memory.GetAttr(address);
        if (!(attr == AttrData && scratch.GetAttr(address) == AttrAscii))
            scratch.SetAttr(address, attr);
    }
}

}  // namespace

CodeHints TraceCodeHints(FlowTracer& tracer, TargetMemory& memory, const OpcodeTable& opcodes,
                         LabelTable& symbols, ConsoleLog& log, const AddressSet& keptAsData,
                         const std::vector<InlineCall>& tracedInline)
{
    HintRounds rounds(tracer, memory, opcodes, symbols, log, keptAsData, tracedInline);
    while (rounds.Round()) {
    }
    return rounds.Finish();
}

std::optional<CodeHints> SearchCodeHints(const TargetMemory& memory, const OpcodeTable& opcodes,
                                         const BlockAllocator& allocator, const AddressSet& keptAsData,
                                         const FlowTracer* traced, uint32_t stringsMinimum)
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
    for (uint32_t base = 0; base < 0x10000; base += TargetMemory::BlockSize)
        std::memcpy(scratch.AttrsAt(static_cast<uint16_t>(base)), memory.AttrsAt(static_cast<uint16_t>(base)),
                    TargetMemory::BlockSize);

    SilentLog quiet;
    if (stringsMinimum)
        MarkRunText(scratch, memory, opcodes, quiet, keptAsData, traced, stringsMinimum);

    // Every target of the run's own trace has been traced: the scratch
    // tables need only what the search adds.
    LabelTable symbols;
    FlowTracer tracer(scratch, opcodes, symbols, quiet, keptAsData);
    if (traced)
        tracer.Continue(*traced);
    return TraceCodeHints(tracer, scratch, opcodes, symbols, quiet, keptAsData,
                          traced ? traced->InlineCalls() : std::vector<InlineCall>{});
}

}  // namespace korvaten
