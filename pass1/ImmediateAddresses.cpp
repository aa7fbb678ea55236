#include "pass1/ImmediateAddresses.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <optional>
#include <utility>

#include "core/Messages.h"
#include "core/Text.h"

namespace korvaten {

namespace {

// How many instructions after a load of X or Y are searched for its use.
constexpr int IndexUseReach = 16;

}  // namespace

bool ImmediateWord(const DecodedInstruction& instruction, uint16_t& value)
{
    for (const DecodedOperand& operand : instruction.Operands) {
        if (operand.Form == OperandForm::Immediate16) {
            // High byte first: B1 0x12 and B2 0x34 give 0x1234. Without such an operand `value`
            // keeps what the caller put there.
            value = static_cast<uint16_t>(operand.B1 << 8 | operand.B2);
            return true;
        }
    }
    return false;
}

ImmediateAddresses::ImmediateAddresses(const Job& job, const OpcodeTable& opcodes, const TargetMemory& memory,
                                       const LabelTable& symbols)
    : Pointers(job.Settings.PointersFlag), Opcodes(opcodes), Memory(memory), Symbols(symbols)
{
    for (const RangeRecord& range : job.AddressRanges)
        AddressRanges.Add(range.Address, range.Count);
    for (const RangeRecord& range : job.ConstantRanges)
        ConstantRanges.Add(range.Address, range.Count);
}

ImmediateUse ImmediateAddresses::UseOf(const DecodedInstruction& instruction, uint16_t& value) const
{
    if (!instruction.Matched() || !ImmediateWord(instruction, value))
        return ImmediateUse::Constant;
    // A CONSTANT range wins over an ADDRESS range and over POINTERS.
    if (ConstantRanges.Contains(instruction.Address))
        return ImmediateUse::Constant;
    if (AddressRanges.Contains(instruction.Address))
        return ImmediateUse::Address;
    if (Pointers)
        return PointerUse(instruction, value);
    return ImmediateUse::Constant;
}

ImmediateUse ImmediateAddresses::PointerUse(const DecodedInstruction& instruction, uint16_t value) const
{
    const OpcodeRecord& record = *instruction.Record;
    if (record.Is(Kind::LoadD) || record.Is(Kind::CompareD) || record.Is(Kind::AddD) || record.Is(Kind::SubtractD)) {
        // A sum or a count as often as an address: only a pointer at what
        // the image holds at its place.
        const bool textStart = Memory.GetAttr(value) == AttrAscii &&
                               Memory.GetAttr(static_cast<uint16_t>(value - 1)) != AttrAscii;
        return Memory.IsLoaded(value) && (textStart || Symbols.FindLabel(value)) ? ImmediateUse::Pointer
                                                                                : ImmediateUse::Constant;
    }
    const bool y = record.Is(Kind::LoadY) || record.Is(Kind::CompareY);
    if (!y && !record.Is(Kind::LoadX) && !record.Is(Kind::LoadS) && !record.Is(Kind::CompareX))
        return ImmediateUse::Constant;
    if (Memory.IsLoaded(value))
        return ImmediateUse::Pointer;
    // Outside the image a number is an address where the program uses it as
    // one: the stack, or the index register's value, which the instructions
    // after it take as an index or store; or where the job names it. A label
    // the run made for another use does not make it one.
    const LabelRecord* label = Symbols.FindLabel(value);
    const IndexUse use = record.Is(Kind::LoadS) ? IndexUse::Used : UseAfter(instruction, y);
    // A value stored is a pointer where it points at page 0, the RAM, or at
    // what another instruction names; zero, the null pointer, stays a number.
    if (use == IndexUse::Used || (use == IndexUse::Stored && value != 0 && (value < 0x100 || label)))
        return ImmediateUse::Address;
    return label && label->Origin != LabelOrigin::Automatic ? ImmediateUse::Pointer : ImmediateUse::Constant;
}

ImmediateAddresses::IndexUse ImmediateAddresses::UseAfter(const DecodedInstruction& instruction, bool y) const
{
    int budget = IndexUseReach;
    return IndexUseFrom(instruction.Next(), y, budget, 0);
}

ImmediateAddresses::IndexUse ImmediateAddresses::IndexUseFrom(uint16_t address, bool y, int& budget, int depth) const
{
    // Along the path that falls through, into the subroutines it calls (and
    // on after them) and to the places it branches to, a few instructions.
    while (budget-- > 0) {
        if (Memory.GetAttr(address) != AttrCode)
            return IndexUse::Lost;
        const DecodedInstruction next = DecodeInstruction(Memory, Opcodes, address);
        if (!next.Matched())
            return IndexUse::Lost;
        std::optional<uint16_t> target;
        for (const DecodedOperand& operand : next.Operands) {
            const OperandForm form = operand.Form;
            const bool onX = form == OperandForm::IndexedX || form == OperandForm::IndexedXMask ||
                             form == OperandForm::MaskIndexedX;
            const bool onY = form == OperandForm::IndexedY || form == OperandForm::IndexedYMask;
            if (y ? onY : onX)
                return IndexUse::Used;
            if (operand.Refers == Reference::CodeTarget)
                target = operand.Address;
        }
        const OpcodeRecord& record = *next.Record;
        // Stored to memory, the value is a pointer the program keeps.
        if (record.Is(y ? Kind::StoreY : Kind::StoreX) && next.Operands[1].Form != OperandForm::IndexedX &&
            next.Operands[1].Form != OperandForm::IndexedY)
            return IndexUse::Stored;
        if (record.Is(y ? Kind::LoadY : Kind::LoadX) || record.Is(y ? Kind::PullY : Kind::PullX) ||
            record.Is(y ? Kind::StackToY : Kind::StackToX) || record.Is(y ? Kind::ExchangeDY : Kind::ExchangeDX))
            return IndexUse::Lost;
        if (record.Is(Kind::Return))
            return IndexUse::Open;
        const bool call = record.Is(Kind::Call);
        if (target && depth < 3) {
            const IndexUse there = IndexUseFrom(*target, y, budget, depth + 1);
            // A call returns to the next instruction with the value kept,
            // unless the subroutine set the register.
            if (there == IndexUse::Used || there == IndexUse::Stored || (call && there == IndexUse::Lost))
                return there;
            if (!call && next.Stops())
                return there;
        }
        if (record.Is(Kind::SoftwareInterrupt) || (!call && next.Stops()))
            return IndexUse::Lost;
        address = next.Next();
    }
    return IndexUse::Lost;
}

std::optional<NamedOffset> ImmediateAddresses::KnownOffsetNames(const DecodedInstruction& instruction) const
{
    if (!instruction.Matched())
        return std::nullopt;
    for (const DecodedOperand& operand : instruction.Operands) {
        const OperandForm form = operand.Form;
        const bool y = form == OperandForm::IndexedY || form == OperandForm::IndexedYMask;
        if (!y && form != OperandForm::IndexedX && form != OperandForm::IndexedXMask && form != OperandForm::MaskIndexedX)
            continue;
        const uint8_t offset = form == OperandForm::MaskIndexedX ? operand.B2 : operand.B1;
        const std::optional<uint16_t> base = Registers->Before(instruction.Address, y);
        if (!base || offset == 0)
            return std::nullopt;
        auto named = [&](uint16_t address) {
            const LabelRecord* label = Symbols.FindLabel(address);
            return label && label->Origin == LabelOrigin::ControlFile ? label : nullptr;
        };
        NamedOffset names{named(static_cast<uint16_t>(*base + offset)), named(*base)};
        if (names.Register && names.Base)
            return names;
        return std::nullopt;
    }
    return std::nullopt;
}

void WarnOfRangesWithoutImmediates(const Job& job, const std::vector<uint16_t>& starts, const TargetMemory& memory,
                                   const OpcodeTable& opcodes, ConsoleLog& log)
{
    auto check = [&](const char* keyword, const RangeRecord& range) {
        const uint32_t end = range.Address + range.Count;
        for (auto at = std::lower_bound(starts.begin(), starts.end(), range.Address); at != starts.end() && *at < end;
             ++at) {
            uint16_t value = 0;
            if (ImmediateWord(DecodeInstruction(memory, opcodes, *at), value))
                return;
        }
        // The warning's first line end ends a line of label names.
        Warning(log.Stream(), std::string(keyword) + " range 0x" + HexString(range.Address, 4) + "-0x" +
                                  HexString(static_cast<uint16_t>(end - 1), 4) +
                                  " holds no instruction with a 16-bit immediate.");
        ControlLineLocation(log.Stream(), range.Place);
        log.LabelLineEnded();
    };
    for (const RangeRecord& range : job.AddressRanges)
        check("ADDRESS", range);
    for (const RangeRecord& range : job.ConstantRanges)
        check("CONSTANT", range);
}

}  // namespace korvaten
