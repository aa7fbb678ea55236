#include "pass1/InlineArguments.h"

#include <algorithm>
#include <array>

#include "core/Decoder.h"

namespace korvaten {

namespace {

// Instructions of the routine read at most.
constexpr int MostRoutineInstructions = 40;
// Entries of a table read at most.
constexpr uint32_t MostEntries = 128;
// The longest string taken.
constexpr uint32_t MostStringBytes = 255;

// The register that holds the return address: X, or Y on the 68HC11.
enum class Pointer : uint8_t { X, Y };

// The operand is the offset given from the pointer register.
bool At(const DecodedInstruction& i, Pointer p, int offset)
{
    const DecodedOperand& operand = i.Operands[1];
    return operand.Form == (p == Pointer::X ? OperandForm::IndexedX : OperandForm::IndexedY) && operand.B1 == offset;
}

bool Is(const DecodedInstruction& i, Pointer p, Kind x, Kind y)
{
    return i.Is(p == Pointer::X ? x : y);
}

bool LoadsAccumulator(const DecodedInstruction& i)
{
    return i.Is(Kind::LoadA) || i.Is(Kind::LoadB);
}

// The address of an extended or direct operand, or -1.
int MemoryOperand(const DecodedInstruction& i)
{
    const DecodedOperand& operand = i.Operands[1];
    if (operand.Form == OperandForm::Extended)
        return operand.B1 << 8 | operand.B2;
    if (operand.Form == OperandForm::Direct)
        return operand.B1;
    return -1;
}

// What the routine's instructions show while the pointer register holds
// the return address, in the order execution meets them.
class RoutineFacts {
public:
    explicit RoutineFacts(Pointer p) : P(p) {}

    // False once the routine cannot be one that reads its arguments.
    bool Note(const DecodedInstruction& i)
    {
        if (i.Is(Kind::Return) || Is(i, P, Kind::StoreX, Kind::StoreY) ||
            Is(i, P, Kind::ExchangeDX, Kind::ExchangeDY) || Is(i, P, Kind::LoadX, Kind::LoadY))
            return false;
        if (LoadsAccumulator(i) && At(i, P, 0)) {
            if (i.Is(Kind::LoadB) && !LoadedOffset) {
                LoadedOffset = true;
                AddsIndexFirst = Added;
            }
            LoadedByte = true;
        }
        if (Is(i, P, Kind::AddBToX, Kind::AddBToY)) {
            ReadsOffset = ReadsOffset || LoadedOffset;
            Added = true;
        }
        const bool steps = Is(i, P, Kind::IncrementX, Kind::IncrementY);
        StepsTwo = StepsTwo || (steps && Previous.Matched() && Is(Previous, P, Kind::IncrementX, Kind::IncrementY));
        TestsNumber = TestsNumber || (At(i, P, 1) && !LoadsAccumulator(i));
        if (LoadedByte && steps)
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
        if (LoadsAccumulator(Previous) && At(Previous, P, 0)) {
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

    Pointer P;
    DecodedInstruction Previous;
    bool LoadedOffset = false, AddsIndexFirst = false, Added = false, ReadsOffset = false;
    bool StepsTwo = false, TestsNumber = false, LoadedByte = false, StepsOver = false;
    int Terminator = -1;
    bool HighBitEnds = false;
};

// The routine's instructions in the order execution meets them: a jump is
// followed once; one back to what was read already closes a loop, and the
// instructions after it follow.
class RoutineWalk {
public:
    RoutineWalk(const TargetMemory& memory, const OpcodeTable& opcodes, uint16_t routine)
        : Memory(memory), Opcodes(opcodes), Address(routine)
    {
    }

    // False at the routine's end as far as it is read.
    bool Next(DecodedInstruction& i)
    {
        if (Ended || Count == MostRoutineInstructions || !Memory.IsLoaded(Address))
            return false;
        i = DecodeInstruction(Memory, Opcodes, Address);
        if (!i.Matched())
            return false;
        Seen[Count++] = Address;
        Address = i.Next();
        const DecodedOperand& target = i.Operands[1];
        const auto read = Seen.begin() + Count;
        if (i.Is(Kind::Jump) && target.NamesAddress && std::find(Seen.begin(), read, target.Address) == read)
            Address = target.Address;
        Ended = i.Stops() && !(i.Is(Kind::Jump) && target.NamesAddress);
        return true;
    }

private:
    const TargetMemory& Memory;
    const OpcodeTable& Opcodes;
    uint16_t Address;
    int Count = 0;
    bool Ended = false;
    std::array<uint16_t, MostRoutineInstructions> Seen{};  // the addresses read, Count of them
};

// Where the return address is as the routine runs: pulled into the pointer
// register (pulx, puly), or read from the stack (tsx; ldx 0,x, past what
// the routine pushed first) and so still there until the routine drops it
// (ins; ins) or writes the pointer back into its place before rts.
class ReturnAddress {
public:
    // Reads the routine's first instructions: false when they do not take
    // the return address.
    bool Take(RoutineWalk& walk)
    {
        DecodedInstruction i;
        while (walk.Next(i) && (i.Is(Kind::PushByte) || i.Is(Kind::PushX) || i.Is(Kind::PushY)) && Pushed < 4)
            Pushed += i.Is(Kind::PushByte) ? 1 : 2;
        if (!i.Matched())
            return false;
        if ((i.Is(Kind::PullX) || i.Is(Kind::PullY)) && Pushed == 0) {
            P = i.Is(Kind::PullX) ? Pointer::X : Pointer::Y;
            return true;
        }
        if (!i.Is(Kind::StackToX) && !i.Is(Kind::StackToY))
            return false;
        P = i.Is(Kind::StackToX) ? Pointer::X : Pointer::Y;
        DecodedInstruction load;
        OnStack = 2;
        return walk.Next(load) && Is(load, P, Kind::LoadX, Kind::LoadY) && At(load, P, Pushed);
    }
    bool FromStack() const { return OnStack > 0; }

    // What the routine does from there, to where it leaves.
    InlineRoutine Follow(RoutineWalk& walk)
    {
        RoutineFacts facts(P);
        DecodedInstruction i;
        bool pushesPointer = false;  // the instruction before pushed it
        while (walk.Next(i)) {
            if (pushesPointer && i.Is(Kind::Return))
                return Pushed == 2 && OnStack == 0 ? facts.Kind() : InlineRoutine{};
            pushesPointer = Held && Is(i, P, Kind::PushX, Kind::PushY);
            if (Stack(i))
                continue;
            if (i.Is(Kind::Return))
                return Pushed == 0 && OnStack == 2 && Written == 2 ? facts.Kind() : InlineRoutine{};
            if (Held && i.Is(Kind::Jump) && !i.Operands[1].NamesAddress)
                return At(i, P, 0) && Pushed == 0 && OnStack == 0 ? facts.Kind() : InlineRoutine{};
            if (Saves(i))
                continue;
            if (Held && !facts.Note(i))
                return {};
        }
        return {};
    }

private:
    // A push, a pull or a step of the stack pointer; those past the
    // routine's own pushes drop the return address.
    bool Stack(const DecodedInstruction& i)
    {
        if (i.Is(Kind::PushByte) || i.Is(Kind::DecrementS) || i.Is(Kind::PushX) || i.Is(Kind::PushY)) {
            Pushed += i.Is(Kind::PushX) || i.Is(Kind::PushY) ? 2 : 1;
            return true;
        }
        const int pulled = i.Is(Kind::PullByte) || i.Is(Kind::IncrementS) ? 1
                           : i.Is(Kind::PullX) || i.Is(Kind::PullY)    ? 2
                                                                        : 0;
        for (int n = 0; n < pulled; ++n) {
            if (Pushed > 0)
                --Pushed;
            else if (OnStack > 0)
                --OnStack;
        }
        // A pull into the pointer register gives back what was pushed of it.
        if (pulled == 2 && Is(i, P, Kind::PullX, Kind::PullY))
            Held = true;
        return pulled > 0;
    }

    // The pointer kept in memory (stx), taken back (ldx), or written over
    // the return address through the stack pointer (tsx; then ldaa and
    // staa of each byte, or ldd and std).
    bool Saves(const DecodedInstruction& i)
    {
        const int operand = MemoryOperand(i);
        if (Held && Is(i, P, Kind::StoreX, Kind::StoreY) && operand >= 0) {
            Kept = operand;
            return true;
        }
        if (Is(i, P, Kind::LoadX, Kind::LoadY) && operand >= 0 && operand == Kept) {
            Held = true;
            return true;
        }
        if (Is(i, P, Kind::StackToX, Kind::StackToY)) {
            Held = false;
            StackAt = Pushed;
            return true;
        }
        if (Held || StackAt < 0)
            return false;
        if (LoadsAccumulator(i) || i.Is(Kind::LoadD))
            Loaded = operand >= Kept && operand <= Kept + 1 ? operand - Kept : -1;
        else if ((i.Is(Kind::StoreA) || i.Is(Kind::StoreB)) && Loaded >= 0 && At(i, P, StackAt + Loaded))
            ++Written;
        else if (i.Is(Kind::StoreD) && Loaded == 0 && At(i, P, StackAt))
            Written += 2;
        return true;
    }

    Pointer P = Pointer::X;
    int Pushed = 0;     // bytes the routine pushed and holds
    int OnStack = 0;    // bytes of the return address still on the stack
    bool Held = true;   // the pointer register holds the return address
    int Kept = -1;      // the memory that holds a copy of it
    int StackAt = -1;   // the stack pointer in the register: the return address's offset
    int Loaded = -1;    // the byte of the copy the accumulator holds
    int Written = 0;    // bytes of the return address written over
};

}  // namespace

InlineRoutine ReadInlineRoutine(const TargetMemory& memory, const OpcodeTable& opcodes, uint16_t routine)
{
    // Most routines begin otherwise: they are passed over before a walk is set up.
    const DecodedInstruction first = DecodeInstruction(memory, opcodes, routine);
    if (!first.Matched() || !(first.Is(Kind::PullX) || first.Is(Kind::PullY) || first.Is(Kind::StackToX) ||
                              first.Is(Kind::StackToY) || first.Is(Kind::PushByte) || first.Is(Kind::PushX) ||
                              first.Is(Kind::PushY)))
        return {};
    RoutineWalk walk(memory, opcodes, routine);
    ReturnAddress returnAddress;
    if (!returnAddress.Take(walk))
        return {};
    const bool fromStack = returnAddress.FromStack();
    InlineRoutine found = returnAddress.Follow(walk);
    found.FromStack = fromStack;
    return found;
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
        // A string does not run into traced code: that would be a guess gone wrong.
        if (!memory.IsLoaded(at) || memory.GetAttr(at) == AttrCode)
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
