#include "symbols/Tables.h"

#include "core/Text.h"

namespace korvaten {

SymbolTables::SymbolTables(std::ostream& console, const TargetMemory& memory)
    : Console(console), Memory(memory), LabelSlot(0x10000, 0), Branched(0x10000, false)
{
    LabelTable.reserve(LabelCapacity);
    IndirectTable.reserve(IndirectCapacity);
    BranchList.reserve(BranchCapacity);
    EntryList.reserve(EntryCapacity);
}

void SymbolTables::Clear()
{
    for (const LabelRecord& record : LabelTable)
        LabelSlot[record.Address] = 0;
    for (uint16_t address : BranchList)
        Branched[address] = false;
    LabelTable.clear();
    IndirectTable.clear();
    BranchList.clear();
    EntryList.clear();
}

bool SymbolTables::FindLabel()
{
    const uint16_t slot = LabelSlot[ScratchLabel.Address];
    if (slot == 0)
        return false;
    ScratchLabel = LabelTable[slot - 1];
    return true;
}

bool SymbolTables::AddLabel()
{
    if (FindLabel())
        return false;
    if (LabelTable.size() >= LabelCapacity) {
        Console << "    *** Warning: Label buffer full.\n";
        LabelsOnLine = 0;
        return true;
    }
    LabelTable.push_back(ScratchLabel);
    LabelSlot[ScratchLabel.Address] = static_cast<uint16_t>(LabelTable.size());
    return true;
}

bool SymbolTables::FindIndirect()
{
    // At most 512 records, looked up only while the control file is read.
    for (const LabelRecord& record : IndirectTable) {
        if (record.Address == ScratchIndirect.Address) {
            ScratchIndirect = record;
            return true;
        }
    }
    return false;
}

bool SymbolTables::AddIndirect()
{
    if (FindIndirect())
        return false;
    if (IndirectTable.size() >= IndirectCapacity) {
        Console << "    *** Warning: Indirect buffer full.\n";
        return true;
    }
    IndirectTable.push_back(ScratchIndirect);
    return true;
}

bool SymbolTables::FindBranch(uint16_t address) const
{
    return Branched[address];
}

void SymbolTables::AddBranch(uint16_t address)
{
    if (FindBranch(address))
        return;
    if (BranchList.size() >= BranchCapacity) {
        Console << "    *** Warning: Branch buffer full.\n";
        LabelsOnLine = 0;
        return;
    }
    if (!Memory.IsLoaded(address)) {
        // Appended and taken back at once: the list stays as it was.
        Console << "\n     *** Warning:  Branch Ref: 0x" << HexString(address, 4)
                << " is outside of Loaded Source File.\n";
        LabelsOnLine = 0;
        return;
    }
    BranchList.push_back(address);
    Branched[address] = true;
}

void SymbolTables::MakeLabel(uint16_t address)
{
    // The common case in pass 2: the label exists, and the new name that
    // AddLabel would refuse is not built at all.
    if (const uint16_t slot = LabelSlot[address]) {
        ScratchLabel = LabelTable[slot - 1];
        return;
    }
    ScratchLabel.Address = address;
    ScratchLabel.Name = "L";
    ScratchLabel.Name.AppendHex(address, 4);
    if (!AddLabel())
        return;
    char column[7] = {' ', ' ', ' ', ' ', ' ', ' ', ' '};
    ScratchLabel.Name.view().copy(column, 5);
    // Straight to the stream's buffer: thousands of names, one call each.
    Console.rdbuf()->sputn(column, sizeof column);
    if (++LabelsOnLine == 9) {
        Console << '\n';
        LabelsOnLine = 0;
    }
}

void SymbolTables::MakeCodeLabel(uint16_t address)
{
    MakeLabel(address);
    AddBranch(ScratchLabel.Address);
}

}  // namespace korvaten
