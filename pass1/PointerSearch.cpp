#include "pass1/PointerSearch.h"

#include <algorithm>
#include <bitset>
#include <map>

#include "pass1/SearchSupport.h"

namespace korvaten {

using namespace search;

namespace {

// The widest distance between the words of a table of code addresses.
constexpr int MostWordDistance = 16;

// A word of untraced data that points at a code start.
struct Pointer {
    uint16_t Word;
    uint16_t Target;
    uint32_t Offset;  // of the word, from the load address
};

class PointerFinder {
public:
    PointerFinder(const TargetMemory& memory, const OpcodeTable& opcodes, const TracedInstructions& traced,
                  const AddressSet& keptAsData)
        : Memory(memory), Kept(keptAsData), Traced(traced), Verdicts(0x10000, -1)
    {
        for (int r = 1; r <= opcodes.OpcodeCount; ++r) {
            const OpcodeRecord& record = opcodes.Records[static_cast<std::size_t>(r)];
            // Only jmp: a slot of a jsr would return into the next slot,
            // so a run of jsr is straight-line code, not a table of entries.
            if (record.OpcodeLength == 1 && record.Is(Kind::Jump) &&
                record.Form(1) == OperandForm::Extended && record.Form(0) == OperandForm::None)
                SlotOpcodes[record.OpcodeBytes[1]] = true;
        }
    }

    std::vector<CodeStart> Find()
    {
        JumpSlots();
        Immediates();
        DataWords();
        AfterData();
        std::vector<CodeStart> starts;
        for (auto& [address, start] : Candidates)
            starts.push_back(std::move(start));
        return starts;
    }

private:
    bool Free(uint16_t address) const
    {
        return Memory.IsLoaded(address) && !IsTaken(Memory.GetAttr(address)) && !Kept.Contains(address);
    }

    // A run from the address is taken by the hints rule.
    bool Accepted(uint16_t address)
    {
        if (!Free(address))
            return false;
        int8_t& verdict = Verdicts[address];
        if (verdict < 0)
            verdict = ExamineRun(Memory, Traced, address, Kept).Verdict == RunVerdict::EndsPath ? 1 : 0;
        return verdict == 1;
    }

    // A run too short for the rule alone, that a pointer used as one vouches
    // for: it ends a path, or runs into traced code, within fewer
    // instructions than the rule asks.
    bool AcceptedShort(uint16_t address) const
    {
        const LinearRun run = ExamineRun(Memory, Traced, address, Kept);
        return run.Verdict == RunVerdict::TooShort && run.Instructions > 0;
    }

    void Suggest(CodeStart start)
    {
        auto found = Candidates.find(start.Address);
        if (found == Candidates.end())
            Candidates.emplace(start.Address, std::move(start));
        else if (found->second.Weaker && !start.Weaker)
            found->second = std::move(start);
    }

    CodeStart Start(uint16_t address, StartReason reason, bool weaker)
    {
        const LinearRun run = ExamineRun(Memory, Traced, address, Kept);
        CodeStart start;
        start.Address = address;
        start.Reason = reason;
        start.Weaker = weaker;
        start.Instructions = run.Instructions;
        start.EndMnemonic = run.LastMnemonic;
        if (run.Verdict == RunVerdict::RunsIntoCode)
            start.Into = run.End;
        return start;
    }

    // The loaded bytes as ranges of offsets from the load address, in the
    // order of their offsets: one range for a raw image, one for each
    // segment a record file loads (which lies anywhere, the load address
    // being 0).
    std::vector<std::pair<uint32_t, uint32_t>> OffsetRanges() const
    {
        std::vector<std::pair<uint32_t, uint32_t>> ranges;
        for (const Segment& segment : Memory.Segments()) {
            const uint32_t begin = static_cast<uint16_t>(segment.Start - Memory.LoadAddress);
            ranges.emplace_back(begin, std::min<uint32_t>(begin + segment.Size, 0x10000));
        }
        std::sort(ranges.begin(), ranges.end());
        return ranges;
    }

    // Slots from the address: jmp instructions with extended operands
    // in a row, in free bytes, each naming a loaded address, up to the
    // offset `loaded` where its range ends.
    int SlotsFrom(uint32_t offset, uint32_t loaded) const
    {
        const uint16_t first = static_cast<uint16_t>(Memory.LoadAddress + offset);
        int slots = 0;
        while (offset + 3 * static_cast<uint32_t>(slots + 1) <= loaded) {
            const uint16_t at = static_cast<uint16_t>(first + 3 * slots);
            if (!SlotOpcodes[Memory.GetByte(at)])
                break;
            if (!Free(at) || !Free(static_cast<uint16_t>(at + 1)) || !Free(static_cast<uint16_t>(at + 2)) ||
                !Memory.IsLoaded(WordAt(Memory, static_cast<uint16_t>(at + 1))))
                break;
            ++slots;
        }
        return slots;
    }

    // Three or more jump slots, no path reaching them: a block that other
    // programs call.
    void JumpSlots()
    {
        for (const auto& [begin, end] : OffsetRanges())
            JumpSlots(begin, end);
    }

    void JumpSlots(uint32_t offset, uint32_t loaded)
    {
        while (offset + 3 <= loaded) {
            const uint16_t first = static_cast<uint16_t>(Memory.LoadAddress + offset);
            // Most bytes are no jmp: the slots are not looked for there.
            if (!SlotOpcodes[Memory.GetByte(first)]) {
                ++offset;
                continue;
            }
            const int slots = SlotsFrom(offset, loaded);
            if (slots < 3) {
                ++offset;
                continue;
            }
            for (int s = 0; s < slots; ++s) {
                CodeStart start = Start(static_cast<uint16_t>(first + 3 * s), StartReason::JumpSlot, false);
                start.SlotsFrom = first;
                start.Slots = slots;
                start.Slot = s + 1;
                Suggest(std::move(start));
            }
            offset += 3 * static_cast<uint32_t>(slots);
        }
    }

    // What the routine at the address does first with R: true when it
    // jumps through it or stores it (set `jumps` to which) before it
    // writes R otherwise or returns.
    bool RoutineUses(uint16_t routine, Register r, bool& jumps) const
    {
        uint16_t address = routine;
        for (int steps = 0; steps < PatternWindow && Memory.IsLoaded(address); ++steps) {
            const DecodedInstruction& i = Traced.Decode(address);
            if (!i.Matched() || WritesRegister(i, r))
                return false;
            if (StoresRegister(i, r) || JumpsThrough(i, r)) {
                jumps = JumpsThrough(i, r);
                return true;
            }
            const DecodedOperand& target = i.Operands[1];
            if (i.Is(Kind::Jump) && target.NamesAddress)
                address = target.Address;
            else if (i.Stops())
                return false;
            else
                address = i.Next();
        }
        return false;
    }

    // The instruction within a few after the load at k that stores the
    // register loaded or jumps through it, or calls a routine that does
    // (`viaCall`); -1 when the register changes first.
    int UseOfLoad(int k, int reg, bool& jumps, bool& viaCall) const
    {
        const Register r = reg == 1 ? Register::Y : Register::X;
        int m = Traced.Following(k);
        for (int steps = 0; m >= 0 && steps < PatternWindow / 2; m = Traced.Following(m), ++steps) {
            const DecodedInstruction& i = Traced.At(m);
            if (reg == 2 ? i.Is(Kind::StoreD) : StoresRegister(i, r) || JumpsThrough(i, r)) {
                jumps = reg != 2 && JumpsThrough(i, r);
                return m;
            }
            const DecodedOperand& target = i.Operands[1];
            if (reg != 2 && i.Is(Kind::Call) && target.NamesAddress && RoutineUses(target.Address, r, jumps)) {
                viaCall = true;
                return m;
            }
            if (reg == 2 ? LoadsB(i) || ExchangesD(i, Register::X) : WritesRegister(i, r))
                return -1;
        }
        return -1;
    }

    // ldx, ldy or ldd of an immediate that is a code start, stored or
    // jumped through by the instructions after it or by the routine they
    // call. A start so used may be as short as one instruction.
    void Immediates()
    {
        for (int k = 0; k < Traced.Count(); ++k) {
            const DecodedInstruction& load = Traced.At(k);
            uint16_t value = 0;
            int reg = -1;  // 0 X, 1 Y, 2 D
            if (LoadsImmediate(load, Register::X, value))
                reg = 0;
            else if (LoadsImmediate(load, Register::Y, value))
                reg = 1;
            else if (LoadsImmediateD(load, value))
                reg = 2;
            if (reg < 0 || !Free(value))
                continue;
            bool jumps = false, viaCall = false;
            const int use = UseOfLoad(k, reg, jumps, viaCall);
            if (!Accepted(value) && (use < 0 || !AcceptedShort(value)))
                continue;
            CodeStart start = Start(value, StartReason::Immediate, use < 0);
            start.LoadAt = load.Address;
            start.LoadMnemonic = load.Record->Mnemonic;
            if (use >= 0) {
                const DecodedInstruction& used = Traced.At(use);
                start.Used = true;
                start.UseAt = used.Address;
                start.UseMnemonic = used.Record->Mnemonic;
                start.UseJumps = jumps;
                start.UseCalls = viaCall;
            }
            Suggest(std::move(start));
        }
    }

    bool FreeBetween(const Pointer& a, const Pointer& b) const
    {
        for (uint32_t o = a.Offset; o < b.Offset + 2; ++o) {
            if (!Free(static_cast<uint16_t>(Memory.LoadAddress + o)))
                return false;
        }
        return true;
    }

    // Words in free bytes that point at accepted starts, in address order.
    std::vector<Pointer> Pointers(std::bitset<0x10000>& pointing)
    {
        std::vector<Pointer> pointers;
        for (const auto& [begin, end] : OffsetRanges()) {
            for (uint32_t offset = begin; offset + 2 <= end; ++offset) {
                const uint16_t at = static_cast<uint16_t>(Memory.LoadAddress + offset);
                if (!Free(at) || !Free(static_cast<uint16_t>(at + 1)))
                    continue;
                const uint16_t target = WordAt(Memory, at);
                if (target == at || !Accepted(target))
                    continue;
                pointers.push_back({at, target, offset});
                pointing[at] = true;
            }
        }
        return pointers;
    }

    // The record of a count, that many bytes and the word at `word` stands
    // beside a record whose word is the address of traced code: the last
    // untraced command of a table whose others are traced.
    bool BesideTracedRecord(uint16_t word) const
    {
        auto tracedWord = [&](uint16_t at) {
            return Free(at) && Free(static_cast<uint16_t>(at + 1)) && Traced.Begins(WordAt(Memory, at));
        };
        const uint8_t after = Memory.GetByte(static_cast<uint16_t>(word + 2));
        if (after != 0 && after <= MostWordDistance && tracedWord(static_cast<uint16_t>(word + 3 + after)))
            return true;
        for (int count = 1; count <= MostWordDistance; ++count) {
            const auto start = static_cast<uint16_t>(word - count - 1);
            if (Memory.GetByte(start) == count && tracedWord(static_cast<uint16_t>(start - 2)))
                return true;
        }
        return false;
    }

    // A chain of records: count, that many bytes, the word.
    void ConfirmRecords(const std::vector<Pointer>& pointers, const std::bitset<0x10000>& pointing,
                        std::vector<int>& confirmed) const
    {
        for (std::size_t i = 0; i < pointers.size(); ++i) {
            if (BesideTracedRecord(pointers[i].Word))
                confirmed[i] = 1;
            const uint16_t count = Memory.GetByte(static_cast<uint16_t>(pointers[i].Word + 2));
            const uint16_t next = static_cast<uint16_t>(pointers[i].Word + 3 + count);
            if (count == 0 || count > MostWordDistance || !pointing[next])
                continue;
            for (std::size_t j = i + 1; j < pointers.size() && pointers[j].Word <= next; ++j) {
                if (pointers[j].Word == next && FreeBetween(pointers[i], pointers[j])) {
                    confirmed[i] = confirmed[j] = 1;
                    break;
                }
            }
        }
    }

    // Words at one distance: two side by side, or three and more.
    void ConfirmDistances(const std::vector<Pointer>& pointers, std::vector<int>& confirmed) const
    {
        for (std::size_t i = 0; i + 1 < pointers.size(); ++i) {
            const uint32_t distance = pointers[i + 1].Offset - pointers[i].Offset;
            if (distance < 2 || distance > MostWordDistance || !FreeBetween(pointers[i], pointers[i + 1]))
                continue;
            std::size_t j = i + 1;
            while (j + 1 < pointers.size() && pointers[j + 1].Offset - pointers[j].Offset == distance &&
                   FreeBetween(pointers[j], pointers[j + 1]))
                ++j;
            if (distance == 2 || j - i >= 2) {
                for (std::size_t n = i; n <= j; ++n)
                    confirmed[n] = 1;
            }
            // A word inside the run begins a shorter run of the same words,
            // which confirms no more: go on from the run's last word.
            i = j - 1;
        }
    }

    // Each group of confirmed words, counted for the reason: words side by
    // side, each confirmed, with only free bytes between them.
    std::vector<int> GroupWords(const std::vector<Pointer>& pointers, const std::vector<int>& confirmed) const
    {
        std::vector<int> groupWords(pointers.size(), 0);
        for (std::size_t first = 0; first < pointers.size();) {
            if (!confirmed[first]) {
                ++first;
                continue;
            }
            std::size_t last = first;
            while (last + 1 < pointers.size() && confirmed[last + 1] && FreeBetween(pointers[last], pointers[last + 1]))
                ++last;
            for (std::size_t n = first; n <= last; ++n)
                groupWords[n] = static_cast<int>(last - first + 1);
            first = last + 1;
        }
        return groupWords;
    }

    // A group whose words point at starts one of which lies inside the
    // first instruction of another is no table of code: bytes of code (the
    // immediates of ldx #T) read as words. Its words are each weaker.
    void RefuseOverlappingTargets(const std::vector<Pointer>& pointers, std::vector<int>& confirmed,
                                  std::vector<int>& groupWords) const
    {
        for (std::size_t first = 0; first < pointers.size();) {
            const std::size_t count = groupWords[first] > 0 ? static_cast<std::size_t>(groupWords[first]) : 1;
            std::vector<uint16_t> targets;
            for (std::size_t n = first; n < first + count; ++n)
                targets.push_back(pointers[n].Target);
            std::sort(targets.begin(), targets.end());
            bool overlaps = false;
            for (std::size_t n = 0; n + 1 < targets.size() && !overlaps; ++n) {
                const DecodedInstruction& at = Traced.Decode(targets[n]);
                overlaps = at.Matched() && targets[n + 1] != targets[n] &&
                           static_cast<uint16_t>(targets[n + 1] - targets[n]) < at.Length;
            }
            for (std::size_t n = first; overlaps && n < first + count; ++n)
                confirmed[n] = groupWords[n] = 0;
            first += count;
        }
    }

    // Words of untraced data that point at code starts: weaker each alone,
    // taken when they come at a regular distance or in records of a count,
    // that many bytes and a word.
    void DataWords()
    {
        std::bitset<0x10000> pointing;
        const std::vector<Pointer> pointers = Pointers(pointing);
        std::vector<int> confirmed(pointers.size(), 0);
        ConfirmRecords(pointers, pointing, confirmed);
        ConfirmDistances(pointers, confirmed);
        std::vector<int> groupWords = GroupWords(pointers, confirmed);
        RefuseOverlappingTargets(pointers, confirmed, groupWords);
        for (std::size_t i = 0; i < pointers.size(); ++i) {
            CodeStart start = Start(pointers[i].Target, StartReason::DataWord, !confirmed[i]);
            start.Word = pointers[i].Word;
            start.TableWords = groupWords[i];
            Suggest(std::move(start));
        }
    }

    // Right after a range kept as data: code that fill or a table hid.
    void AfterData()
    {
        if (Kept.IsEmpty())
            return;
        for (uint32_t a = 0; a < 0xFFFF; ++a) {
            const uint16_t after = static_cast<uint16_t>(a + 1);
            if (!Kept.Contains(static_cast<uint16_t>(a)) || Kept.Contains(after) || !Free(after))
                continue;
            const RunVerdict verdict = ExamineRun(Memory, Traced, after, Kept).Verdict;
            if (verdict != RunVerdict::EndsPath && verdict != RunVerdict::RunsIntoCode)
                continue;
            CodeStart start = Start(after, StartReason::AfterData, verdict == RunVerdict::RunsIntoCode);
            start.Word = static_cast<uint16_t>(a);
            Suggest(std::move(start));
        }
    }

    const TargetMemory& Memory;
    const AddressSet& Kept;
    const TracedInstructions& Traced;
    std::bitset<256> SlotOpcodes;  // the one-byte opcodes of jmp with an extended operand
    std::vector<int8_t> Verdicts;  // of Accepted, by address: -1 not judged yet
    std::map<uint16_t, CodeStart> Candidates;
};

}  // namespace

PointerHints FindPointerHints(const TargetMemory& memory, const OpcodeTable& opcodes,
                              const TracedInstructions& traced, const AddressSet& keptAsData)
{
    PointerHints hints;
    hints.Tables = FindTableHints(memory, traced, keptAsData);
    hints.Starts = PointerFinder(memory, opcodes, traced, keptAsData).Find();
    return hints;
}

}  // namespace korvaten
