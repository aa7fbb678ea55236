#include "pass1/CrossReferences.h"

#include <algorithm>
#include <string>

#include "core/Decoder.h"

namespace korvaten {

CrossReferences::CrossReferences(const TargetMemory& memory, const OpcodeTable& opcodes, const LabelTable& symbols,
                                 const ImmediateAddresses* immediates, const std::vector<uint16_t>& instructions,
                                 const std::vector<uint16_t>& tableWords, const std::vector<DecodedInstruction>& decoded)
{
    // The instructions decoded already (those of the lines), put in address
    // order and taken in step with the ascending addresses; the others are
    // decoded here.
    std::vector<const DecodedInstruction*> known;
    known.reserve(decoded.size());
    for (const DecodedInstruction& instruction : decoded)
        known.push_back(&instruction);
    auto byAddress = [](const DecodedInstruction* a, const DecodedInstruction* b) { return a->Address < b->Address; };
    if (!std::is_sorted(known.begin(), known.end(), byAddress))
        std::sort(known.begin(), known.end(), byAddress);
    std::size_t next = 0;
    auto refer = [&](uint16_t to, uint16_t from, std::string_view mnemonic, const OpcodeRecord* record) {
        if (symbols.FindLabel(to))
            Entries.push_back({to, from, mnemonic, record});
    };
    for (uint16_t address : instructions) {
        while (next < known.size() && known[next]->Address < address)
            ++next;
        const DecodedInstruction instruction = next < known.size() && known[next]->Address == address
                                                   ? *known[next]
                                                   : DecodeInstruction(memory, opcodes, address);
        if (!instruction.Matched())
            continue;
        const std::string_view mnemonic = instruction.Record->Mnemonic;
        for (const DecodedOperand& operand : instruction.Operands) {
            if (operand.NamesAddress)
                refer(operand.Address, address, mnemonic, instruction.Record);
        }
        uint16_t value = 0;
        if (immediates && immediates->UseOf(instruction, value) != ImmediateUse::Constant)
            refer(value, address, mnemonic, instruction.Record);
        if (const std::optional<NamedOffset> names = immediates ? immediates->OffsetNames(instruction) : std::nullopt)
            refer(names->Register->Address, address, mnemonic, instruction.Record);
    }
    for (uint16_t address : tableWords) {
        const uint16_t word = static_cast<uint16_t>(memory.GetByte(address) << 8 |
                                                    memory.GetByte(static_cast<uint16_t>(address + 1)));
        refer(word, address, ".word", nullptr);
    }
    // Instructions first at an address both an instruction and a table word
    // begin at: the stable sort keeps that order, and the first of a pair stays.
    std::stable_sort(Entries.begin(), Entries.end(),
                     [](const Entry& a, const Entry& b) { return a.To != b.To ? a.To < b.To : a.From < b.From; });
    Entries.erase(std::unique(Entries.begin(), Entries.end(),
                              [](const Entry& a, const Entry& b) { return a.To == b.To && a.From == b.From; }),
                  Entries.end());
}

bool CrossReferences::AppendList(FixedText& line, uint16_t address) const
{
    auto at = std::lower_bound(Entries.begin(), Entries.end(), address,
                               [](const Entry& entry, uint16_t to) { return entry.To < to; });
    const auto end = std::find_if(at, Entries.end(), [&](const Entry& entry) { return entry.To != address; });
    if (at == end)
        return false;
    line.append("<- ");
    std::size_t shown = 0;
    for (; at != end && shown < Shown; ++at, ++shown) {
        if (shown > 0)
            line.append(", ");
        line.AppendHex(at->From, 4);
        line.push_back(' ');
        line.append(at->Mnemonic);
    }
    if (at != end) {
        line.append(", +");
        line.append(std::to_string(end - at));
        line.append(" more");
    }
    return true;
}

}  // namespace korvaten
