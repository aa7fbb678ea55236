#include "pass1/FillSearch.h"

#include "pass1/SearchSupport.h"

namespace korvaten {

using namespace search;

namespace {

class FillFinder {
public:
    FillFinder(const TargetMemory& memory, const TracedInstructions& traced) : Memory(memory), Traced(traced) {}

    void Visit(const DecodedInstruction& instruction)
    {
        position = static_cast<uint16_t>(instruction.Address - Memory.LoadAddress);
        const bool claimed = position < claimedEnd;
        if (!claimed && IsErasedStore(instruction))
            ErasedStores(instruction);
        if (!claimed)
            Zeros(instruction);
        hasPrevious = instruction.Matched();
        previous = instruction;
    }

    std::vector<FillRun> Runs;

private:
    // The bytes of the value from the address on, in traced code.
    uint32_t RunOfValue(uint16_t from, uint8_t value) const
    {
        uint32_t count = 0;
        uint16_t address = from;
        while (count < Memory.LoadedCount() && Memory.IsLoaded(address) && Memory.GetAttr(address) == AttrCode &&
               Memory.GetByte(address) == value) {
            ++count;
            address = static_cast<uint16_t>(address + 1);
        }
        return count;
    }

    void Before(FillRun& run, uint16_t first) const
    {
        if (hasPrevious && previous.Next() == first) {
            run.HasBefore = true;
            run.Before = previous.Address;
            run.BeforeMnemonic = previous.Record->Mnemonic;
        }
    }

    // Two stx 0xFFFF in a row, and as many more as follow.
    void ErasedStores(const DecodedInstruction& instruction)
    {
        const DecodedInstruction second = Traced.Decode(instruction.Next());
        if (Memory.GetAttr(second.Address) != AttrCode || !IsErasedStore(second))
            return;
        FillRun run;
        run.Address = instruction.Address;
        run.Value = ErasedByte;
        Before(run, instruction.Address);
        uint16_t address = instruction.Address;
        DecodedInstruction store = instruction;
        while (Memory.GetAttr(address) == AttrCode && IsErasedStore(store) && run.ErasedStores < 0x10000 / 3) {
            ++run.ErasedStores;
            address = store.Next();
            store = Traced.Decode(address);
        }
        run.Count = RunOfValue(run.Address, ErasedByte);
        // The instruction after the stores starts inside the fill and may
        // take bytes beyond it.
        if (Memory.GetAttr(address) == AttrCode && static_cast<uint16_t>(address - run.Address) < run.Count &&
            static_cast<uint16_t>(store.Next() - run.Address) > run.Count) {
            run.Swallows = true;
            run.SwallowedUpTo = store.Next();
        }
        claimedEnd = position + run.Count;
        Runs.push_back(std::move(run));
    }

    // A run of zeros may begin at any byte of the instruction and go on
    // through the instructions after it.
    void Zeros(const DecodedInstruction& instruction)
    {
        for (int i = 0; i < instruction.Length;) {
            const uint16_t first = static_cast<uint16_t>(instruction.Address + i);
            const uint32_t count = RunOfValue(first, ZeroByte);
            if (count < MinimumZeroRun) {
                i += count > 0 ? static_cast<int>(count) : 1;
                continue;
            }
            FillRun run;
            run.Address = first;
            run.Count = count;
            run.Value = ZeroByte;
            if (i > 0) {
                run.HasBefore = true;
                run.BeforeHoldsFirst = true;
                run.Before = instruction.Address;
                run.BeforeMnemonic = instruction.Record->Mnemonic;
            } else {
                Before(run, first);
            }
            claimedEnd = position + static_cast<uint32_t>(i) + count;
            Runs.push_back(std::move(run));
            return;
        }
    }

    const TargetMemory& Memory;
    const TracedInstructions& Traced;
    // The traced instruction before the one being visited, when it ends
    // right where that one begins.
    bool hasPrevious = false;
    DecodedInstruction previous;
    // The address up to which the bytes belong to a run already found.
    uint32_t claimedEnd = 0;
    uint32_t position = 0;  // of the visited instruction, counted from the load address
};

}  // namespace

std::vector<FillRun> FindTracedFill(const TargetMemory& memory, const OpcodeTable& opcodes)
{
    return FindTracedFill(memory, opcodes, TracedInstructions(memory, opcodes));
}

std::vector<FillRun> FindTracedFill(const TargetMemory& memory, const OpcodeTable&,
                                    const TracedInstructions& traced)
{
    FillFinder finder(memory, traced);
    for (int k = 0; k < traced.Count(); ++k)
        finder.Visit(traced.At(k));
    return std::move(finder.Runs);
}

}  // namespace korvaten
