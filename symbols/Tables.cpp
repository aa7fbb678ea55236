/*
 * Holds the label side of the symbol tables: a vector in the order of adding and an index from
 * address to position. AddLabel changes both together and they must stay in step, since FindLabel
 * trusts the index. The free functions report a full table and announce automatic names.
 */
#include "symbols/Tables.h"

#include "core/Messages.h"

namespace korvaten {

SymbolTables::SymbolTables() : LabelSlot(0x10000, 0)
{
    LabelTable.reserve(LabelCapacity);
}

void SymbolTables::Clear()
{
    // The index is reset through the records' own addresses, so this has to come before they are
    // cleared.
    for (const LabelRecord& record : LabelTable)
        LabelSlot[record.Address] = 0;
    LabelTable.clear();
}

Added SymbolTables::AddLabel(const LabelRecord& label)
{
    if (FindLabel(label.Address))
        return Added::Taken;
    if (LabelTable.size() >= LabelCapacity)
        return Added::Full;
    LabelTable.push_back(label);
    // Position + 1: the third label added gets slot 3 and is found again at index 2.
    LabelSlot[label.Address] = static_cast<uint16_t>(LabelTable.size());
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
    // A full table yields true above without storing the label, so only a lookup tells whether the
    // address has a name now.
    return symbols.FindLabel(address) != nullptr;
}

}  // namespace korvaten
