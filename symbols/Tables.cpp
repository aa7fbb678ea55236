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

bool SymbolTables::AddLabel(const LabelRecord& label)
{
    if (FindLabel(label.Address))
        return false;
    if (LabelTable.size() >= LabelCapacity) {
        Console << "    *** Warning: Label buffer full.\n";
        LabelsOnLine = 0;
        return true;
    }
    LabelTable.push_back(label);
    LabelSlot[label.Address] = static_cast<uint16_t>(LabelTable.size());
    return true;
}

const LabelRecord* SymbolTables::FindIndirect(uint16_t address) const
{
    // At most 512 records, looked up only while the control file is read.
    for (const LabelRecord& record : IndirectTable) {
        if (record.Address == address)
            return &record;
    }
    return nullptr;
}

bool SymbolTables::AddIndirect(const LabelRecord& record)
{
    if (FindIndirect(record.Address))
        return false;
    if (IndirectTable.size() >= IndirectCapacity) {
        Console << "    *** Warning: Indirect buffer full.\n";
        return true;
    }
    IndirectTable.push_back(record);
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
    if (LabelSlot[address] != 0)
        return;
    LabelRecord label;
    label.Address = address;
    label.Name = "L";
    label.Name.AppendHex(address, 4);
    if (!AddLabel(label))
        return;
    char column[7] = {' ', ' ', ' ', ' ', ' ', ' ', ' '};
    label.Name.view().copy(column, 5);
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
    AddBranch(address);
}

}  // namespace korvaten
