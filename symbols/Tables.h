// The label table, the indirect-table records, the list of code targets to
// trace and the entry points, with the console list of new label names.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core/Memory.h"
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

class SymbolTables {
public:
    static constexpr std::size_t LabelCapacity = 4096;
    static constexpr std::size_t IndirectCapacity = 512;
    static constexpr std::size_t BranchCapacity = 4096;
    static constexpr std::size_t EntryCapacity = 32;

    SymbolTables(std::ostream& console, const TargetMemory& memory);

    // Empties all four tables; LabelsOnLine stays.
    void Clear();

    // The label at the address, or null.
    const LabelRecord* FindLabel(uint16_t address) const
    {
        const uint16_t slot = LabelSlot[address];
        return slot == 0 ? nullptr : &LabelTable[slot - 1];
    }
    // Adds the label. False only when the address already has one; a full
    // table warns and still yields true.
    bool AddLabel(const LabelRecord& label);
    // The indirect record of the table word at the address, or null.
    const LabelRecord* FindIndirect(uint16_t address) const;
    // As AddLabel, for the indirect records.
    bool AddIndirect(const LabelRecord& record);

    bool FindBranch(uint16_t address) const;
    void AddBranch(uint16_t address);

    // Names the address "L" and its four hex digits unless it has a label,
    // announcing a new name on the console.
    void MakeLabel(uint16_t address);
    // MakeLabel, and the address becomes a code target to trace.
    void MakeCodeLabel(uint16_t address);

    // Ends the console line of new label names, when one is open, so that
    // a warning starts a line of its own.
    void EndLabelLine()
    {
        if (LabelsOnLine != 0)
            Console << '\n';
        LabelsOnLine = 0;
    }

    const std::vector<LabelRecord>& Labels() const { return LabelTable; }
    const std::vector<LabelRecord>& Indirects() const { return IndirectTable; }
    const std::vector<uint16_t>& Branches() const { return BranchList; }

    std::vector<uint16_t> EntryList;
    // Automatic label names on the current console line.
    int16_t LabelsOnLine = 0;

private:
    std::ostream& Console;
    const TargetMemory& Memory;

    std::vector<LabelRecord> LabelTable;
    std::vector<LabelRecord> IndirectTable;
    std::vector<uint16_t> BranchList;
    // Lookups by address beside the ordered tables: the label's position + 1
    // (0: none), and whether the address is in the branch list.
    std::vector<uint16_t> LabelSlot;
    std::vector<bool> Branched;
};

}  // namespace korvaten
