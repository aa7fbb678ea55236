#include "pass1/CodeHints.h"

#include "core/Decoder.h"
#include "pass1/LineLayout.h"

namespace korvaten {

namespace {

bool IsTaken(uint8_t attr)
{
    return attr == AttrCode || attr == AttrTableWord;
}

bool IsErasedStore(const DecodedInstruction& instruction)
{
    return instruction.Length == 3 && instruction.Bytes[0] == 0xFF && instruction.Bytes[1] == 0xFF &&
           instruction.Bytes[2] == 0xFF;
}

// The rule without the look at the run's bytes as words.
LinearRun DecodeRun(const TargetMemory& memory, const OpcodeTable& opcodes, const AddressSet& keptAsData,
                    uint16_t start)
{
    LinearRun run;
    run.Start = start;
    run.End = start;
    uint32_t length = 0;
    bool afterSwi = false;
    uint16_t address = start;
    for (;;) {
        if (!memory.IsLoaded(address) || length >= 0x10000) {
            run.Verdict = RunVerdict::LeavesImage;
            return run;
        }
        const uint8_t attr = memory.GetAttr(address);
        if (attr == AttrCode && run.Instructions > 0) {
            run.Verdict =
                run.Instructions >= MinimumRunInstructions ? RunVerdict::RunsIntoCode : RunVerdict::TooShort;
            return run;
        }
        run.LastMnemonic.clear();
        if (IsTaken(attr) || keptAsData.Contains(address)) {
            run.Verdict = RunVerdict::Overlaps;
            return run;
        }
        const DecodedInstruction instruction = DecodeInstruction(memory, opcodes, address);
        if (!instruction.Matched()) {
            run.Verdict = RunVerdict::Unmatched;
            return run;
        }
        run.LastMnemonic = instruction.Record->Mnemonic;
        if (instruction.Bytes[0] == 0x00) {
            run.Verdict = RunVerdict::ZeroOpcode;
            return run;
        }
        if (IsErasedStore(instruction)) {
            run.Verdict = RunVerdict::ErasedStore;
            return run;
        }
        const bool swi = instruction.Length == 1 && instruction.Bytes[0] == SwiOpcode;
        if (swi && afterSwi) {
            run.Verdict = RunVerdict::SwiTwice;
            return run;
        }
        afterSwi = swi;
        for (int i = 1; i < instruction.Length; ++i) {
            const uint16_t byte = static_cast<uint16_t>(address + i);
            if (!memory.IsLoaded(byte)) {
                run.Verdict = RunVerdict::LeavesImage;
                return run;
            }
            if (IsTaken(memory.GetAttr(byte)) || keptAsData.Contains(byte)) {
                run.Verdict = RunVerdict::Overlaps;
                return run;
            }
        }
        ++run.Instructions;
        length += instruction.Length;
        address = instruction.Next();
        run.End = address;
        if (instruction.Stops()) {
            run.Verdict =
                run.Instructions >= MinimumRunInstructions ? RunVerdict::EndsPath : RunVerdict::TooShort;
            return run;
        }
    }
}

// A word could be the address of code: a traced instruction begins there,
// or free bytes decode from there to an instruction that ends a path or
// into traced code, however short the run.
bool NamesCode(const TargetMemory& memory, const OpcodeTable& opcodes, const TracedInstructions& traced,
               uint16_t word)
{
    if (!memory.IsLoaded(word))
        return false;
    if (traced.Begins(word))
        return true;
    const RunVerdict verdict = DecodeRun(memory, opcodes, NoAddresses(), word).Verdict;
    return verdict == RunVerdict::EndsPath || verdict == RunVerdict::RunsIntoCode || verdict == RunVerdict::TooShort;
}

// Words a run must hold before it can be taken for a jump table.
constexpr int MinimumTableWords = 2;

bool ReadsAsCodeAddresses(const TargetMemory& memory, const OpcodeTable& opcodes, const TracedInstructions& traced,
                          const LinearRun& run)
{
    const int words = static_cast<uint16_t>(run.End - run.Start) / 2;
    if (words < MinimumTableWords)
        return false;
    for (int i = 0; i < words; ++i) {
        const uint16_t at = static_cast<uint16_t>(run.Start + 2 * i);
        const uint16_t word =
            static_cast<uint16_t>(memory.GetByte(at) << 8 | memory.GetByte(static_cast<uint16_t>(at + 1)));
        if (!NamesCode(memory, opcodes, traced, word))
            return false;
    }
    return true;
}

}  // namespace

TracedInstructions::TracedInstructions(const TargetMemory& memory, const OpcodeTable& opcodes)
{
    LineWalk walk(memory, opcodes, nullptr);
    BodyLine line;
    while (walk.Next(line)) {
        if (line.Kind == LineKind::Instruction || line.Kind == LineKind::Unmatched) {
            Starts[line.Start] = true;
            InOrder.push_back(line.Start);
        }
    }
}

LinearRun ExamineRun(const TargetMemory& memory, const OpcodeTable& opcodes, const TracedInstructions& traced,
                     uint16_t start, const AddressSet& keptAsData)
{
    LinearRun run = DecodeRun(memory, opcodes, keptAsData, start);
    if ((run.Verdict == RunVerdict::EndsPath || run.Verdict == RunVerdict::RunsIntoCode) &&
        ReadsAsCodeAddresses(memory, opcodes, traced, run))
        run.Verdict = RunVerdict::NamesCode;
    return run;
}

std::vector<CodeStart> FindCodeStarts(const TargetMemory& memory, const OpcodeTable& opcodes,
                                      const AddressSet& keptAsData)
{
    std::vector<CodeStart> starts;
    const TracedInstructions traced(memory, opcodes);
    for (uint16_t address : traced.Addresses()) {
        const DecodedInstruction instruction = DecodeInstruction(memory, opcodes, address);
        const uint16_t next = instruction.Next();
        if (!instruction.Matched() || !instruction.Stops() || !memory.IsLoaded(next) ||
            IsTaken(memory.GetAttr(next)) || keptAsData.Contains(next))
            continue;
        const LinearRun run = ExamineRun(memory, opcodes, traced, next, keptAsData);
        if (run.Verdict != RunVerdict::EndsPath && run.Verdict != RunVerdict::RunsIntoCode)
            continue;
        CodeStart start;
        start.Address = next;
        start.Weaker = run.Verdict == RunVerdict::RunsIntoCode;
        start.Instructions = run.Instructions;
        if (start.Weaker)
            start.Into = run.End;
        else
            start.EndMnemonic = run.LastMnemonic;
        start.After = instruction.Address;
        start.AfterMnemonic = instruction.Record->Mnemonic;
        starts.push_back(std::move(start));
    }
    return starts;
}

std::vector<FillRun> FindTracedFill(const TargetMemory& memory, const OpcodeTable& opcodes)
{
    std::vector<FillRun> runs;
    // The traced instruction before the one being visited, when it ends
    // right where that one begins.
    bool hasPrevious = false;
    DecodedInstruction previous;
    // The address up to which the bytes belong to a run already found.
    uint32_t claimedEnd = 0;
    uint32_t position = 0;  // of the visited instruction, counted from the load address

    auto runOfValue = [&](uint16_t from, uint8_t value) {
        uint32_t count = 0;
        uint16_t address = from;
        while (count < memory.LoadedCount() && memory.IsLoaded(address) && memory.GetAttr(address) == AttrCode &&
               memory.GetByte(address) == value) {
            ++count;
            address = static_cast<uint16_t>(address + 1);
        }
        return count;
    };
    auto before = [&](FillRun& run, uint16_t first) {
        if (hasPrevious && previous.Next() == first) {
            run.HasBefore = true;
            run.Before = previous.Address;
            run.BeforeMnemonic = previous.Record->Mnemonic;
        }
    };

    const TracedInstructions traced(memory, opcodes);
    for (uint16_t address : traced.Addresses()) {
        const DecodedInstruction instruction = DecodeInstruction(memory, opcodes, address);
        position = static_cast<uint16_t>(instruction.Address - memory.LoadAddress);
        const bool claimed = position < claimedEnd;
        if (!claimed && IsErasedStore(instruction)) {
            const DecodedInstruction second = DecodeInstruction(memory, opcodes, instruction.Next());
            if (memory.GetAttr(second.Address) == AttrCode && IsErasedStore(second)) {
                FillRun run;
                run.Address = instruction.Address;
                run.Value = 0xFF;
                before(run, instruction.Address);
                uint16_t address = instruction.Address;
                DecodedInstruction store = instruction;
                while (memory.GetAttr(address) == AttrCode && IsErasedStore(store) &&
                       run.ErasedStores < 0x10000 / 3) {
                    ++run.ErasedStores;
                    address = store.Next();
                    store = DecodeInstruction(memory, opcodes, address);
                }
                run.Count = runOfValue(run.Address, 0xFF);
                // The instruction after the stores starts inside the fill
                // and may take bytes beyond it.
                if (memory.GetAttr(address) == AttrCode && static_cast<uint16_t>(address - run.Address) < run.Count &&
                    static_cast<uint16_t>(store.Next() - run.Address) > run.Count) {
                    run.Swallows = true;
                    run.SwallowedUpTo = store.Next();
                }
                claimedEnd = position + run.Count;
                runs.push_back(std::move(run));
            }
        }
        if (!claimed) {
            // A run of zeros may begin at any byte of the instruction and go
            // on through the instructions after it.
            for (int i = 0; i < instruction.Length;) {
                const uint16_t first = static_cast<uint16_t>(instruction.Address + i);
                const uint32_t count = runOfValue(first, 0x00);
                if (count < MinimumZeroRun) {
                    i += count > 0 ? static_cast<int>(count) : 1;
                    continue;
                }
                FillRun run;
                run.Address = first;
                run.Count = count;
                run.Value = 0x00;
                if (i > 0) {
                    run.HasBefore = true;
                    run.BeforeHoldsFirst = true;
                    run.Before = instruction.Address;
                    run.BeforeMnemonic = instruction.Record->Mnemonic;
                } else {
                    before(run, first);
                }
                claimedEnd = position + static_cast<uint32_t>(i) + count;
                runs.push_back(std::move(run));
                break;
            }
        }
        hasPrevious = instruction.Matched();
        previous = instruction;
    }
    return runs;
}

}  // namespace korvaten
