// The label table: the names of a run. It only holds names; announcing new
// ones on the console is up to the caller.
#pragma once

#include <cstdint>
#include <string>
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
    Full,   // the table has no room: the address stays without a name
};

class LabelTable {
public:
    static constexpr std::size_t LabelCapacity = 4096;

    LabelTable();

    // Empties the tables.
    void Clear();

    // The label at the address, or null.
    const LabelRecord* FindLabel(uint16_t address) const
    {
        const uint16_t slot = LabelSlot[address];
        return slot == 0 ? nullptr : &Records[slot - 1];
    }
    Added AddLabel(const LabelRecord& label);

    const std::vector<LabelRecord>& Labels() const { return Records; }

private:
    std::vector<LabelRecord> Records;
    // The label's position + 1 by address (0: none).
    std::vector<uint16_t> LabelSlot;
};

// Adds the label, warning on the console when the table is full. False when
// the address has a name already.
bool AddLabelOrWarn(LabelTable& symbols, ConsoleLog& log, const LabelRecord& label);

// "L" and the four hex digits of the address: the name the run gives.
LabelName AutomaticName(uint16_t address);

// Names the address "L" and its four hex digits, and announces the new name.
// True when the address has a label now.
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
