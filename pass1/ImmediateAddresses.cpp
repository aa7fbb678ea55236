#include "pass1/ImmediateAddresses.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "core/Messages.h"
#include "core/Text.h"

namespace korvaten {

namespace {

// The instructions whose immediate is most often an address: the index and
// stack registers' loads and compares.
constexpr Kind PointerKinds[] = {Kind::LoadX, Kind::LoadY, Kind::LoadS, Kind::CompareX, Kind::CompareY};

}  // namespace

bool ImmediateWord(const DecodedInstruction& instruction, uint16_t& value)
{
    for (const DecodedOperand& operand : instruction.Operands) {
        if (operand.Form == OperandForm::Immediate16) {
            value = static_cast<uint16_t>(operand.B1 << 8 | operand.B2);
            return true;
        }
    }
    return false;
}

ImmediateAddresses::ImmediateAddresses(const Job& job, const OpcodeTable& opcodes)
    : Pointers(job.Settings.PointersFlag), PointerRecords(static_cast<std::size_t>(opcodes.OpcodeCount) + 1)
{
    for (const AddressRange& range : job.AddressRanges)
        AddressRanges.Add(range.Address, range.Count);
    for (const AddressRange& range : job.ConstantRanges)
        ConstantRanges.Add(range.Address, range.Count);
    for (int r = 1; r <= opcodes.OpcodeCount; ++r) {
        const OpcodeRecord& record = opcodes.Records[static_cast<std::size_t>(r)];
        PointerRecords[static_cast<std::size_t>(r)] =
            std::any_of(std::begin(PointerKinds), std::end(PointerKinds), [&](Kind kind) { return record.Is(kind); });
    }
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
    if (Pointers && PointerRecords[static_cast<std::size_t>(instruction.RecordIndex)])
        return ImmediateUse::Pointer;
    return ImmediateUse::Constant;
}

void WarnOfRangesWithoutImmediates(const Job& job, const std::vector<uint16_t>& starts, const TargetMemory& memory,
                                   const OpcodeTable& opcodes, ConsoleLog& log)
{
    auto check = [&](const char* keyword, const std::vector<AddressRange>& ranges,
                     const std::vector<ControlLinePlace>& lines, std::size_t index) {
        const AddressRange& range = ranges[index];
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
        ControlLineLocation(log.Stream(), lines, index);
        log.LabelLineEnded();
    };
    for (std::size_t i = 0; i < job.AddressRanges.size(); ++i)
        check("ADDRESS", job.AddressRanges, job.AddressRangeLines, i);
    for (std::size_t i = 0; i < job.ConstantRanges.size(); ++i)
        check("CONSTANT", job.ConstantRanges, job.ConstantRangeLines, i);
}

}  // namespace korvaten
