/*
 * Keeps labels in the order they were added, beside an index with a slot for each 16-bit address,
 * so that a lookup needs no search. The table itself prints nothing. The free functions add the
 * console side: the warning of a full table and the announcement of a new automatic name.
 */
#include "symbols/LabelTable.h"

#include "core/Messages.h"

namespace korvaten {

LabelTable::LabelTable() : LabelSlot(0x10000, 0)
{
    // With the whole capacity reserved, adding a label does not move the records, so pointers from
    // FindLabel hold until Clear.
    Records.reserve(LabelCapacity);
}

void LabelTable::Clear()
{
    // Resets the slots in use rather than all 65,536; the records must still be there, as they
    // hold the addresses.
    for (const LabelRecord& record : Records)
        LabelSlot[record.Address] = 0;
    Records.clear();
}

Added LabelTable::AddLabel(const LabelRecord& label)
{
    if (FindLabel(label.Address))
        return Added::Taken;
    if (Records.size() >= LabelCapacity)
        return Added::Full;
    Records.push_back(label);
    // The size after the push is the position + 1: the first label gets slot 1, and 0 stays free
    // for "none".
    LabelSlot[label.Address] = static_cast<uint16_t>(Records.size());
    return Added::Yes;
}

bool AddLabelOrWarn(LabelTable& symbols, ConsoleLog& log, const LabelRecord& label)
{
    const Added added = symbols.AddLabel(label);
    if (added == Added::Full) {
        TableFullWarning(log.Stream(), "Label");
        log.LabelLineEnded();
    }
    return added != Added::Taken;
}

LabelName AutomaticName(uint16_t address)
{
    LabelName name = "L";
    name.AppendHex(address, 4);
    return name;
}

bool AddAutomaticLabel(LabelTable& symbols, ConsoleLog& log, uint16_t address)
{
    LabelRecord label;
    label.Address = address;
    label.Name = AutomaticName(address);
    if (!AddLabelOrWarn(symbols, log, label))
        return false;
    log.AnnounceLabel(label.Name.view());
    // AddLabelOrWarn also returns true when the table was full and nothing was stored, so the
    // table itself is asked.
    return symbols.FindLabel(address) != nullptr;
}

}  // namespace korvaten
