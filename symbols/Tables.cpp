#include "symbols/Tables.h"

#include "core/Messages.h"

namespace korvaten {

SymbolTables::SymbolTables() : LabelSlot(0x10000, 0)
{
    LabelTable.reserve(LabelCapacity);
    IndirectTable.reserve(IndirectCapacity);
    EntryList.reserve(EntryCapacity);
}

void SymbolTables::Clear()
{
    for (const LabelRecord& record : LabelTable)
        LabelSlot[record.Address] = 0;
    LabelTable.clear();
    IndirectTable.clear();
    EntryList.clear();
}

Added SymbolTables::AddLabel(const LabelRecord& label)
{
    if (FindLabel(label.Address))
        return Added::Taken;
    if (LabelTable.size() >= LabelCapacity)
        return Added::Full;
    LabelTable.push_back(label);
    LabelSlot[label.Address] = static_cast<uint16_t>(LabelTable.size());
    return Added::Yes;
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

Added SymbolTables::AddIndirect(const LabelRecord& record)
{
    if (FindIndirect(record.Address))
        return Added::Taken;
    if (IndirectTable.size() >= IndirectCapacity)
        return Added::Full;
    IndirectTable.push_back(record);
    return Added::Yes;
}

bool AddLabelOrWarn(SymbolTables& symbols, ConsoleLog& log, const LabelRecord& label)
{
    const Added added = symbols.AddLabel(label);
    if (added == Added::Full) {
        TableFullWarning(log.Stream(), "Label");
        log.LabelLineEnded();
    }
    return added != Added::Taken;
}

bool AddAutomaticLabel(SymbolTables& symbols, ConsoleLog& log, uint16_t address)
{
    LabelRecord label;
    label.Address = address;
    label.Name = "L";
    label.Name.AppendHex(address, 4);
    if (!AddLabelOrWarn(symbols, log, label))
        return false;
    log.AnnounceLabel(label.Name.view());
    return symbols.FindLabel(address) != nullptr;
}

}  // namespace korvaten
