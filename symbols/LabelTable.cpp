/*
 * Keeps at most one label for each 16-bit address, with a slot array that leads from the address
 * to its record. AddLabel fills both and notes the names the run did not make, which automatic
 * names then avoid; Clear undoes all of it.
 */
#include "symbols/LabelTable.h"

#include <new>

#include "core/Messages.h"

namespace korvaten {

LabelTable::LabelTable() : LabelSlot(static_cast<uint32_t*>(std::calloc(0x10000, sizeof(uint32_t))))
{
    if (!LabelSlot)
        throw std::bad_alloc();
    // With room for every address reserved, adding never moves the records, so pointers from
    // FindLabel hold until Clear.
    Records.reserve(LabelCapacity);
}

void LabelTable::Clear()
{
    // Must come before Records is emptied, as the records tell which slots are in use.
    for (const LabelRecord& record : Records)
        LabelSlot[record.Address] = 0;
    Records.clear();
    GivenNames.clear();
    AutomaticNameGiven.reset();
}

Added LabelTable::AddLabel(const LabelRecord& label)
{
    if (FindLabel(label.Address))
        return Added::Taken;
    Records.push_back(label);
    // The size after the push is position + 1: the first label gets 1.
    LabelSlot[label.Address] = static_cast<uint32_t>(Records.size());
    const std::string_view name = label.Name.view();
    if (label.Origin != LabelOrigin::Automatic) {
        GivenNames.emplace(name);
        // "L" and four hex digits: the plain automatic name of one address.
        const std::optional<uint16_t> address = name.size() == 5 && name.front() == 'L'
                                                    ? ParseAddress(name.substr(1))
                                                    : std::nullopt;
        if (address && AutomaticLabelName(*address) == name)
            AutomaticNameGiven.set(*address);
    }
    return Added::Yes;
}

LabelName LabelTable::SuffixedAutomaticName(uint16_t address) const
{
    LabelName name;
    unsigned attempt = 0;
    do
        name = AutomaticLabelName(address, attempt++);
    while (GivenNames.contains(name.view()));
    return name;
}

bool AddAutomaticLabel(LabelTable& symbols, ConsoleLog& log, uint16_t address)
{
    LabelRecord label;
    label.Address = address;
    label.Name = symbols.AutomaticName(address);
    if (symbols.AddLabel(label) == Added::Taken)
        return false;
    log.AnnounceLabel(label.Name.view());
    return true;
}

}  // namespace korvaten
