#include "pass1/CrossReferences.h"

#include <algorithm>
#include <array>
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
    const std::size_t tableWordsFrom = Entries.size();
    for (uint16_t address : tableWords) {
        const uint16_t word = static_cast<uint16_t>(memory.GetByte(address) << 8 |
                                                    memory.GetByte(static_cast<uint16_t>(address + 1)));
        refer(word, address, ".word", nullptr);
    }
    SortByToAndFrom(Entries, tableWordsFrom);
    Entries.erase(std::unique(Entries.begin(), Entries.end(),
                              [](const Entry& a, const Entry& b) { return a.To == b.To && a.From == b.From; }),
                  Entries.end());
}

void CrossReferences::SortByToAndFrom(std::vector<Entry>& entries, std::size_t tableWordsFrom)
{
    // Instructions first at an address both an instruction and a table word
    // begin at: a stable sort keeps that order, and the first of a pair
    // stays. The instructions' entries and the table words' come each by
    // From already: merged by From, then a stable radix sort of To, a byte a
    // pass from the lower one.
    const auto split = entries.begin() + static_cast<std::ptrdiff_t>(tableWordsFrom);
    std::vector<Entry> sorted(entries.size());
    std::merge(entries.begin(), split, split, entries.end(), sorted.begin(),
               [](const Entry& a, const Entry& b) { return a.From < b.From; });
    for (const int shift : {0, 8}) {
        std::array<std::size_t, 257> start{};
        for (const Entry& entry : sorted)
            ++start[static_cast<std::size_t>(entry.To >> shift & 0xFF) + 1];
        for (std::size_t b = 1; b < start.size(); ++b)
            start[b] += start[b - 1];
        for (const Entry& entry : sorted)
            entries[start[static_cast<std::size_t>(entry.To >> shift & 0xFF)]++] = entry;
        entries.swap(sorted);
    }
    entries.swap(sorted);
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
