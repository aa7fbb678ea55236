#include "pass1/TableWords.h"

#include <map>
#include <string>
#include <string_view>

#include "core/Messages.h"
#include "core/Text.h"

namespace korvaten {

namespace {

// Marks both bytes and returns the word, high byte first. The callers check IsLoadedWord
// beforehand, as nothing is checked here.
uint16_t MarkTableWord(TargetMemory& memory, uint16_t address)
{
    const uint16_t second = static_cast<uint16_t>(address + 1);
    memory.SetAttr(address, AttrTableWord);
    memory.SetAttr(second, AttrTableWord);
    return static_cast<uint16_t>(memory.GetByte(address) << 8 | memory.GetByte(second));
}

// The stride may exceed the word's two bytes: word 3 of a table at 0x8000 with stride 4 is at
// 0x800C. The result wraps at 16 bits.
uint16_t WordAddress(const WordTable& table, uint32_t index)
{
    return static_cast<uint16_t>(table.Address + index * table.Stride);
}

// One warning for the words of the table outside the image.
void WarnOfWordsOutside(ConsoleLog& log, std::string_view what, const WordTable& table)
{
    // The last byte of the last word: four words at 0x8000 with stride 2 end at 0x8007. Count must
    // not be 0 here, which holds because callers warn only after meeting a word outside.
    const uint16_t last = static_cast<uint16_t>(WordAddress(table, table.Count - 1) + 1);
    log.EndLabelLine();
    RangeWarning(log.Stream(), what, table.Address, last, RunsOutsideImage);
}

}  // namespace

void MarkJumpTableWords(TargetMemory& memory, LabelTable& symbols, ConsoleLog& log, CodeTargetQueue& targets,
                        const std::vector<NamedAddress>& words)
{
    std::ostream& console = log.Stream();
    console << "Compiling Indirect Branch Table as specified in Control File...\n";
    // The addresses of the names so far, to refuse a name that names
    // another address.
    std::map<std::string, uint16_t, std::less<>> named;
    for (const LabelRecord& label : symbols.Labels())
        named.emplace(std::string(label.Name.view()), label.Address);
    for (const NamedAddress& record : words) {
        if (!memory.IsLoadedWord(record.Address))
            continue;
        const uint16_t target = MarkTableWord(memory, record.Address);
        LabelRecord label{record.Name, target, LabelOrigin::TableWordTarget};
        if (const LabelRecord* held = symbols.FindLabel(target)) {
            // Named already (by the user, or by a record before): traced all
            // the same, under the name it has.
            label = *held;
        } else {
            std::string reason;
            if (record.Name.empty()) {
                label.Origin = LabelOrigin::Automatic;  // what a record without a name asks for, silently
            } else if (!IsAssemblerName(record.Name.view())) {
                reason = UnreadableNameReason;
            } else if (const auto other = named.find(record.Name.view()); other != named.end()) {
                reason = NameTakenReason(other->second);
            }
            if (!reason.empty())
                label.Origin = LabelOrigin::Automatic;
            if (label.Origin == LabelOrigin::Automatic)
                label.Name = symbols.AutomaticName(target);
            if (!reason.empty()) {
                LabelNameWarning(console, record.Name.view(), reason, target, label.Name.view());
                ControlLineLocation(console, record.Place.File, record.Place.Number, record.Place.Text);
            }
            symbols.AddLabel(label);
            named.emplace(std::string(label.Name.view()), target);
        }
        console << "   [0x" << HexString(record.Address, 4) << "] -> 0x" << HexString(target, 4) << " = "
                << label.Name << '\n';
        targets.Add(target, {nullptr, &record.Place});
    }
}

void MarkJumpTables(TargetMemory& memory, LabelTable& symbols, ConsoleLog& log, CodeTargetQueue& targets,
                    const std::vector<WordTable>& tables)
{
    std::ostream& console = log.Stream();
    // A target outside the image is never queued: it is listed once all the same.
    std::vector<bool> listed(0x10000, false);
    for (const WordTable& table : tables) {
        // The queue keeps the place of a line, which the job holds for the
        // whole run; a table that a search found has none.
        const ControlLinePlace* line = table.Place.Number != 0 ? &table.Place : nullptr;
        bool outside = false;
        for (uint32_t i = 0; i < table.Count; ++i) {
            const uint16_t address = WordAddress(table, i);
            if (!memory.IsLoadedWord(address)) {
                outside = true;
                continue;
            }
            const uint16_t target = MarkTableWord(memory, address);
            if (listed[target] || targets.Contains(target))
                continue;
            listed[target] = true;
            const LabelName name = symbols.AutomaticName(target);
            symbols.AddLabel(LabelRecord{name, target, LabelOrigin::Automatic});
            const LabelRecord* label = symbols.FindLabel(target);
            console << "   [0x" << HexString(address, 4) << "] -> 0x" << HexString(target, 4) << " = "
                    << (label ? label->Name : name) << '\n';
            targets.Add(target, {nullptr, line});
        }
        if (outside) {
            WarnOfWordsOutside(log, "Jump Table", table);
            ControlLineLocation(console, table.Place);
        }
    }
}

void MarkWordTables(TargetMemory& memory, LabelTable& symbols, ConsoleLog& log,
                    const std::vector<WordTable>& tables)
{
    for (const WordTable& table : tables) {
        bool outside = false;
        for (uint32_t i = 0; i < table.Count; ++i) {
            const uint16_t address = WordAddress(table, i);
            if (!memory.IsLoadedWord(address)) {
                outside = true;
                continue;
            }
            MakeAutomaticLabel(symbols, log, MarkTableWord(memory, address));
        }
        if (outside) {
            WarnOfWordsOutside(log, "Word Table", table);
            ControlLineLocation(log.Stream(), table.Place);
        }
    }
}

}  // namespace korvaten
