#include "pass1/InlineArguments.h"

#include <algorithm>
#include <bitset>

#include "core/Decoder.h"

namespace korvaten {

namespace {

// Instructions of the routine read at most.
constexpr int MostRoutineInstructions = 40;
// Entries of a table read at most.
constexpr uint32_t MostEntries = 128;
// The longest string taken.
constexpr uint32_t MostStringBytes = 255;

// The operand is the offset from X given.
bool AtX(const DecodedInstruction& i, int offset)
{
    const DecodedOperand& operand = i.Operands[1];
    return operand.Form == OperandForm::IndexedX && operand.B1 == offset;
}

bool LoadsAccumulator(const DecodedInstruction& i)
{
    return i.Is(Kind::LoadA) || i.Is(Kind::LoadB);
}

// What the routine's instructions show, in the order execution meets them.
class RoutineFacts {
public:
    // False once the routine cannot be one that reads its arguments.
    bool Note(const DecodedInstruction& i)
    {
        if (i.Is(Kind::Return) || i.Is(Kind::StoreX) || i.Is(Kind::ExchangeDX) || i.Is(Kind::LoadX))
            return false;
        if (LoadsAccumulator(i) && AtX(i, 0)) {
            if (i.Is(Kind::LoadB) && !LoadedOffset) {
                LoadedOffset = true;
                AddsIndexFirst = Added;
            }
            LoadedByte = true;
        }
        if (i.Is(Kind::AddBToX)) {
            ReadsOffset = ReadsOffset || LoadedOffset;
            Added = true;
        }
        StepsTwo = StepsTwo || (i.Is(Kind::IncrementX) && Previous.Matched() && Previous.Is(Kind::IncrementX));
        TestsNumber = TestsNumber || (AtX(i, 1) && !LoadsAccumulator(i));
        if (LoadedByte && i.Is(Kind::IncrementX))
            StepsOver = true;
        Terminators(i);
        Previous = i;
        return true;
    }

    InlineRoutine Kind() const
    {
        InlineRoutine found;
        if (ReadsOffset && StepsTwo && TestsNumber && !AddsIndexFirst)
            found.Kind = InlineKind::NumberedTable;
        else if (ReadsOffset && AddsIndexFirst)
            found.Kind = InlineKind::IndexedTable;
        else if (!ReadsOffset && StepsOver && (Terminator >= 0 || HighBitEnds))
            found = {InlineKind::String, static_cast<uint8_t>(Terminator < 0 ? 0 : Terminator), HighBitEnds};
        return found;
    }

private:
    // A branch right after the load of a byte (beq: a zero ends the string;
    // bmi, bpl: its high bit), or after a compare with a value that follows
    // the load.
    void Terminators(const DecodedInstruction& i)
    {
        if (!i.Is(Kind::ConditionalBranch) || !Previous.Matched() || Terminator >= 0 || HighBitEnds)
            return;
        if (LoadsAccumulator(Previous) && AtX(Previous, 0)) {
            if (i.Is(Kind::BranchEqual) || i.Is(Kind::BranchNotEqual))
                Terminator = 0;
            else if (i.Is(Kind::BranchMinus) || i.Is(Kind::BranchPlus))
                HighBitEnds = true;
        } else if ((Previous.Is(Kind::CompareA) || Previous.Is(Kind::CompareB)) &&
                   Previous.Operands[1].Form == OperandForm::Immediate8 && LoadedByte &&
                   (i.Is(Kind::BranchEqual) || i.Is(Kind::BranchNotEqual))) {
            Terminator = Previous.Operands[1].B1;
        }
    }

    DecodedInstruction Previous;
    bool LoadedOffset = false, AddsIndexFirst = false, Added = false, ReadsOffset = false;
    bool StepsTwo = false, TestsNumber = false, LoadedByte = false, StepsOver = false;
    int Terminator = -1;
    bool HighBitEnds = false;
};

}  // namespace

InlineRoutine ReadInlineRoutine(const TargetMemory& memory, const OpcodeTable& opcodes, uint16_t routine)
{
    const DecodedInstruction first = DecodeInstruction(memory, opcodes, routine);
    if (!first.Matched() || !first.Is(Kind::PullX))
        return {};
    RoutineFacts facts;
    std::bitset<0x10000> seen;
    uint16_t address = first.Next();
    for (int n = 0; n < MostRoutineInstructions && memory.IsLoaded(address); ++n) {
        const DecodedInstruction i = DecodeInstruction(memory, opcodes, address);
        if (!i.Matched() || !facts.Note(i))
            return {};
        seen[address] = true;
        if (i.Is(Kind::Jump) && i.Operands[1].Form == OperandForm::IndexedX)
            return AtX(i, 0) ? facts.Kind() : InlineRoutine{};
        if (i.Stops() && !i.Is(Kind::Jump))
            return {};
        address = i.Next();
        // A jump is followed once; one back to what was read already closes
        // a loop, and the instructions after it follow.
        const DecodedOperand& target = i.Operands[1];
        if (i.Is(Kind::Jump) && target.NamesAddress && !seen[target.Address])
            address = target.Address;
        else if (i.Is(Kind::Jump) && !target.NamesAddress)
            return {};
    }
    return {};
}

namespace {

bool ReadTable(const TargetMemory& memory, InlineKind kind, uint16_t from, InlineArguments& arguments)
{
    const uint32_t stride = kind == InlineKind::NumberedTable ? 2 : 1;
    // The entries of an indexed table end before the first target.
    uint32_t end = MostEntries * stride;
    uint32_t length = 0;
    for (uint32_t n = 0; n < MostEntries && length < end; ++n) {
        const auto entry = static_cast<uint16_t>(from + length);
        if (!memory.IsLoaded(entry) || (stride == 2 && !memory.IsLoaded(static_cast<uint16_t>(entry + 1))))
            return false;
        const auto target = static_cast<uint16_t>(entry + memory.GetByte(entry));
        arguments.Targets.push_back(target);
        length += stride;
        if (stride == 1 && target != entry)
            end = std::min<uint32_t>(end, static_cast<uint16_t>(target - from));
        if (stride == 2 && memory.GetByte(static_cast<uint16_t>(entry + 1)) == 0)
            break;
        if (stride == 2 && n + 1 == MostEntries)
            return false;  // no entry numbered zero: not such a table
    }
    arguments.Count = length;
    arguments.After = static_cast<uint16_t>(from + length);
    return std::any_of(arguments.Targets.begin(), arguments.Targets.end(),
                       [&](uint16_t target) { return memory.IsLoaded(target); });
}

}  // namespace

bool ReadInlineArguments(const TargetMemory& memory, const InlineRoutine& routine, uint16_t returnAddress,
                         InlineArguments& arguments)
{
    arguments = InlineArguments{};
    arguments.First = returnAddress;
    if (routine.Kind == InlineKind::NumberedTable || routine.Kind == InlineKind::IndexedTable)
        return ReadTable(memory, routine.Kind, returnAddress, arguments);
    if (routine.Kind != InlineKind::String)
        return false;
    for (uint32_t n = 0; n < MostStringBytes; ++n) {
        const auto at = static_cast<uint16_t>(returnAddress + n);
        if (!memory.IsLoaded(at))
            return false;
        const uint8_t byte = memory.GetByte(at);
        if (routine.HighBitEnds ? (byte & 0x80) != 0 : byte == routine.Terminator) {
            arguments.Count = n + 1;
            arguments.After = static_cast<uint16_t>(at + 1);
            arguments.GoesOn = true;
            return true;
        }
    }
    return false;
}

}  // namespace korvaten
