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
    // Found in the order of the referring addresses (instructions, then the
    // table words, merged in): what a counting sort by the label then keeps
    // in order within each label's run.
    std::vector<Entry> found;
    found.reserve(instructions.size() + tableWords.size());
    auto refer = [&](uint16_t to, uint16_t from, std::string_view mnemonic, const OpcodeRecord* record) {
        if (symbols.FindLabel(to))
            found.push_back({to, from, mnemonic, record});
    };
    DecodedInstruction decodedHere;
    for (uint16_t address : instructions) {
        while (next < known.size() && known[next]->Address < address)
            ++next;
        const DecodedInstruction* instruction = &decodedHere;
        if (next < known.size() && known[next]->Address == address)
            instruction = known[next];
        else
            DecodeInstruction(memory, opcodes, address, decodedHere);
        if (!instruction->Matched())
            continue;
        const std::string_view mnemonic = instruction->Record->Mnemonic;
        for (const DecodedOperand& operand : instruction->Operands) {
            if (operand.NamesAddress)
                refer(operand.Address, address, mnemonic, instruction->Record);
        }
        uint16_t value = 0;
        if (immediates && immediates->UseOf(*instruction, value) != ImmediateUse::Constant)
            refer(value, address, mnemonic, instruction->Record);
        if (const std::optional<NamedOffset> names = immediates ? immediates->OffsetNames(*instruction) : std::nullopt)
            refer(names->Register->Address, address, mnemonic, instruction->Record);
    }
    const std::size_t fromInstructions = found.size();
    for (uint16_t address : tableWords) {
        const uint16_t word = static_cast<uint16_t>(memory.GetByte(address) << 8 |
                                                    memory.GetByte(static_cast<uint16_t>(address + 1)));
        refer(word, address, ".word", nullptr);
    }
    // Instructions first at an address both an instruction and a table word
    // begin at: the merge keeps that order, and the first of a pair stays.
    std::inplace_merge(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(fromInstructions), found.end(),
                       [](const Entry& a, const Entry& b) { return a.From < b.From; });
    std::size_t kept = 0;
    for (std::size_t k = 0; k < found.size(); ++k) {
        bool twice = false;
        for (std::size_t j = kept; j-- > 0 && found[j].From == found[k].From && !twice;)
            twice = found[j].To == found[k].To;
        if (!twice)
            found[kept++] = found[k];
    }
    found.resize(kept);
    SortByLabel(found);
}

void CrossReferences::SortByLabel(const std::vector<Entry>& found)
{
    // Each label's run ends where the next one's begins; filled from the
    // back, so that each run keeps the order found.
    Starts.assign(0x10001, 0);
    for (const Entry& entry : found)
        ++Starts[entry.To];
    uint32_t sum = 0;
    for (uint32_t& start : Starts) {
        sum += start;
        start = sum;
    }
    Entries.resize(found.size());
    for (auto at = found.rbegin(); at != found.rend(); ++at)
        Entries[--Starts[at->To]] = *at;
}

bool CrossReferences::AppendList(FixedText& line, uint16_t address) const
{
    auto at = Entries.begin() + Starts[address];
    const auto end = Entries.begin() + Starts[address + 1u];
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
