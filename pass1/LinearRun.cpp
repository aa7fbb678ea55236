#include "pass1/LinearRun.h"

#include <algorithm>
#include <utility>

#include "pass1/SearchSupport.h"

namespace korvaten {

using namespace search;

namespace {

// A call to a routine that takes a table after the call and jumps to one of
// its targets: the path does not go on after the call.
bool CallsInlineTable(const TargetMemory& memory, const TracedInstructions& traced,
                      const DecodedInstruction& call)
{
    const DecodedOperand& operand = call.Operands[1];
    if (!call.Is(Kind::Call) || !operand.NamesAddress || operand.Refers != Reference::CodeTarget ||
        !memory.IsLoaded(operand.Address))
        return false;
    const InlineRoutine& routine = traced.Routine(operand.Address);
    InlineArguments arguments;
    return (routine.Kind == InlineKind::NumberedTable || routine.Kind == InlineKind::IndexedTable) &&
           ReadInlineArguments(memory, routine, call.Next(), arguments);
}

// The instruction's branch, jump or call lands on a byte of traced code
// that begins no instruction: code goes where instructions begin, bytes of
// data that decode go anywhere.
bool LandsInsideCode(const TargetMemory& memory, const TracedInstructions& traced,
                     const DecodedInstruction& instruction)
{
    const DecodedOperand& target = instruction.Operands[1];
    return target.NamesAddress && target.Refers == Reference::CodeTarget && memory.IsLoaded(target.Address) &&
           memory.GetAttr(target.Address) == AttrCode && !traced.Begins(target.Address);
}

// The instruction's bytes after its first stop a run: one lies outside the
// image (LeavesImage) or is taken (Overlaps), the verdict set.
bool OtherBytesStop(const TargetMemory& memory, const AddressSet& keptAsData, const DecodedInstruction& instruction,
                    RunVerdict& verdict)
{
    for (int i = 1; i < instruction.Length; ++i) {
        const auto byte = static_cast<uint16_t>(instruction.Address + i);
        if (!memory.IsLoaded(byte)) {
            verdict = RunVerdict::LeavesImage;
            return true;
        }
        if (IsTaken(memory.GetAttr(byte)) || keptAsData.Contains(byte)) {
            verdict = RunVerdict::Overlaps;
            return true;
        }
    }
    return false;
}

// The rule without the look at the run's bytes as words; `judgesTargets`:
// with the look at where its branches land.
LinearRun DecodeRun(const TargetMemory& memory, const TracedInstructions& traced, const AddressSet& keptAsData,
                    uint16_t start, bool judgesTargets)
{
    LinearRun run;
    // The mnemonic is copied once, where the run ends.
    const std::string* last = nullptr;
    auto ended = [&run, &last]() {
        if (last)
            run.LastMnemonic = *last;
        return std::move(run);
    };
    run.Start = start;
    run.End = start;
    uint32_t length = 0;
    bool afterSwi = false;
    uint16_t address = start;
    for (;;) {
        if (!memory.IsLoaded(address) || length >= 0x10000) {
            run.Verdict = RunVerdict::LeavesImage;
            return ended();
        }
        const uint8_t attr = memory.GetAttr(address);
        if (attr == AttrCode && run.Instructions > 0) {
            run.Verdict =
                run.Instructions >= MinimumRunInstructions ? RunVerdict::RunsIntoCode : RunVerdict::TooShort;
            return ended();
        }
        last = nullptr;
        if (IsTaken(attr) || keptAsData.Contains(address)) {
            run.Verdict = RunVerdict::Overlaps;
            return ended();
        }
        const DecodedInstruction& instruction = traced.Decode(address);
        if (!instruction.Matched()) {
            run.Verdict = RunVerdict::Unmatched;
            return ended();
        }
        last = &instruction.Record->Mnemonic;
        if (instruction.Bytes[0] == ZeroByte) {
            run.Verdict = RunVerdict::ZeroOpcode;
            return ended();
        }
        if (IsErasedStore(instruction)) {
            run.Verdict = RunVerdict::ErasedStore;
            return ended();
        }
        const bool swi = instruction.Is(Kind::SoftwareInterrupt);
        if (swi && afterSwi) {
            run.Verdict = RunVerdict::SwiTwice;
            return ended();
        }
        afterSwi = swi;
        if (OtherBytesStop(memory, keptAsData, instruction, run.Verdict))
            return ended();
        if (judgesTargets && LandsInsideCode(memory, traced, instruction)) {
            run.Verdict = RunVerdict::TargetInsideCode;
            return ended();
        }
        ++run.Instructions;
        length += instruction.Length;
        address = instruction.Next();
        run.End = address;
        // A jump to the traced code right after it runs into that code.
        const DecodedOperand& target = instruction.Operands[1];
        const bool jumpsOn = instruction.Is(Kind::Jump) && target.NamesAddress && target.Address == address &&
                             memory.IsLoaded(address) && memory.GetAttr(address) == AttrCode;
        if ((instruction.Stops() && !jumpsOn) || CallsInlineTable(memory, traced, instruction)) {
            run.Verdict =
                run.Instructions >= MinimumRunInstructions ? RunVerdict::EndsPath : RunVerdict::TooShort;
            return ended();
        }
    }
}

}  // namespace

bool NamesCode(const TargetMemory& memory, const TracedInstructions& traced,
               uint16_t word)
{
    if (!memory.IsLoaded(word))
        return false;
    if (traced.Begins(word))
        return true;
    const RunVerdict verdict = DecodeRun(memory, traced, NoAddresses(), word, false).Verdict;
    return verdict == RunVerdict::EndsPath || verdict == RunVerdict::RunsIntoCode || verdict == RunVerdict::TooShort;
}

namespace {

// Words a run must hold before it can be taken for a jump table.
constexpr int MinimumTableWords = 2;

bool ReadsAsCodeAddresses(const TargetMemory& memory, const TracedInstructions& traced,
                          const LinearRun& run)
{
    const int words = static_cast<uint16_t>(run.End - run.Start) / 2;
    if (words < MinimumTableWords)
        return false;
    for (int i = 0; i < words; ++i) {
        const uint16_t at = static_cast<uint16_t>(run.Start + 2 * i);
        const uint16_t word =
            static_cast<uint16_t>(memory.GetByte(at) << 8 | memory.GetByte(static_cast<uint16_t>(at + 1)));
        if (!NamesCode(memory, traced, word))
            return false;
    }
    return true;
}

// Read as words from its start, the run's bytes point into the image, word
// after word, more often than chance lets bytes of code do: at most once in
// 256 runs by the share of the address space the image covers. A table of
// addresses (of text, of code, of both) that decodes.
bool ReadsAsPointers(const TargetMemory& memory, const LinearRun& run)
{
    constexpr int MinimumPointerWords = 3;
    constexpr double MostChance = 1.0 / 256;
    const int words = static_cast<uint16_t>(run.End - run.Start) / 2;
    const double share = memory.LoadedCount() / 65536.0;
    if (words < MinimumPointerWords || share >= 1.0)
        return false;
    double chance = 1.0;
    for (int i = 0; i < words && chance > MostChance; ++i) {
        if (!memory.IsLoaded(WordAt(memory, static_cast<uint16_t>(run.Start + 2 * i))))
            return false;
        chance *= share;
    }
    return chance <= MostChance && words >= MinimumPointerWords;
}

// Every byte of the run is printable: text that decodes.
bool ReadsAsText(const TargetMemory& memory, const LinearRun& run)
{
    for (uint16_t a = run.Start; a != run.End; a = static_cast<uint16_t>(a + 1)) {
        const uint8_t byte = memory.GetByte(a);
        if (byte < 0x20 || byte > 0x7E)
            return false;
    }
    return run.End != run.Start;
}

}  // namespace

// The walk of pass 2 (pass1/LineLayout) without labels or comments: a line
// of data or text ends at the first byte of another kind, so its
// instruction lines begin wherever the walk, stepping over instructions and
// table words, lands on a code byte.
TracedInstructions::TracedInstructions(const TargetMemory& memory, const OpcodeTable& opcodes, DecodeCache* cache)
    : OwnCache(cache ? nullptr : std::make_unique<DecodeCache>(memory, opcodes)),
      Cache(cache ? cache : OwnCache.get())
{
    const bool cutsAtEnds = memory.Format != ImageFormat::Raw;
    for (const Segment& segment : memory.Segments()) {
        uint16_t cursor = segment.Start;
        for (uint32_t covered = 0; covered < segment.Size && memory.IsLoaded(cursor);) {
            const uint32_t room = segment.Size - covered;
            uint32_t length = 1;
            const uint8_t attr = memory.GetAttr(cursor);
            if (attr == AttrCode) {
                Places.push_back(Cache->Place(cursor));
                Starts[cursor] = true;
                InOrder.push_back(cursor);
                const DecodedInstruction& instruction = Cache->Kept(Places.back());
                if (instruction.Matched())
                    length = cutsAtEnds ? std::min<uint32_t>(instruction.Length, room) : instruction.Length;
            } else if (attr == AttrTableWord) {
                length = cutsAtEnds && room < 2 ? 1 : 2;
            }
            covered += length;
            cursor = static_cast<uint16_t>(cursor + length);
        }
    }
}

LinearRun ExamineRun(const TargetMemory& memory, const TracedInstructions& traced,
                     uint16_t start, const AddressSet& keptAsData)
{
    LinearRun run = DecodeRun(memory, traced, keptAsData, start, true);
    if (run.Verdict != RunVerdict::EndsPath && run.Verdict != RunVerdict::RunsIntoCode)
        return run;
    if (ReadsAsCodeAddresses(memory, traced, run))
        run.Verdict = RunVerdict::NamesCode;
    else if (ReadsAsPointers(memory, run))
        run.Verdict = RunVerdict::PointsIntoImage;
    else if (ReadsAsText(memory, run))
        run.Verdict = RunVerdict::Printable;
    return run;
}

}  // namespace korvaten
