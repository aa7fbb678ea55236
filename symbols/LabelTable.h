// The label table: the names of a run. It only holds names; announcing new
// ones on the console is up to the caller.
#pragma once

#include <bitset>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/Console.h"
#include "core/Text.h"

namespace korvaten {

// Who gave a label its name: the control file (LABEL, CODE), an INDIRECT
// record of the control file (the target of its table word), or the run.
enum class LabelOrigin : uint8_t { ControlFile, TableWordTarget, Automatic };

struct LabelRecord {
    korvaten::LabelName Name;
    uint16_t Address = 0;
    LabelOrigin Origin = LabelOrigin::Automatic;
};

// What adding a name came to.
enum class Added {
    Yes,
    Taken,  // the address has a name already, which it keeps
};

class LabelTable {
public:
    // One label an address, so the table never fills.
    static constexpr std::size_t LabelCapacity = 0x10000;

    LabelTable();

    // Empties the tables.
    void Clear();

    // The label at the address, or null.
    const LabelRecord* FindLabel(uint16_t address) const
    {
        const uint32_t slot = LabelSlot[address];
        return slot == 0 ? nullptr : &Records[slot - 1];
    }
    Added AddLabel(const LabelRecord& label);

    const std::vector<LabelRecord>& Labels() const { return Records; }

    // The name the run gives the address: "L" and its four hex digits, or,
    // when a name from the control file is that, the first of "Lxxxx_",
    // "Lxxxx_1" ... that none is.
    LabelName AutomaticName(uint16_t address) const
    {
        if (!AutomaticNameGiven[address]) [[likely]]
            return AutomaticLabelName(address);
        return SuffixedAutomaticName(address);
    }

private:
    LabelName SuffixedAutomaticName(uint16_t address) const;

    std::vector<LabelRecord> Records;
    // The names of the labels that the run did not make, and the addresses
    // whose plain automatic name is one of them.
    std::set<std::string, std::less<>> GivenNames;
    std::bitset<0x10000> AutomaticNameGiven;
    // The label's position + 1 by address (0: none). From calloc: zeroed
    // pages that take memory only once a label is written to them.
    struct FreeSlots {
        void operator()(uint32_t* slots) const { std::free(slots); }
    };
    std::unique_ptr<uint32_t[], FreeSlots> LabelSlot;
};

// Names the address by its automatic name, and announces the new name. False,
// with nothing announced, when the address has a name already.
bool AddAutomaticLabel(LabelTable& symbols, ConsoleLog& log, uint16_t address);

// The same unless the address has a label: true when it has one now that it
// did not have before.
inline bool MakeAutomaticLabel(LabelTable& symbols, ConsoleLog& log, uint16_t address)
{
    // The common case in pass 2: the label exists, and no name is built.
    if (symbols.FindLabel(address)) [[likely]]
        return false;
    return AddAutomaticLabel(symbols, log, address);
}

}  // namespace korvaten
