#include "pass1/TableWords.h"

#include <string_view>

#include "core/Messages.h"
#include "core/Text.h"

namespace korvaten {

namespace {

uint16_t MarkTableWord(TargetMemory& memory, uint16_t address)
{
    const uint16_t second = static_cast<uint16_t>(address + 1);
    memory.SetAttr(address, AttrTableWord);
    memory.SetAttr(second, AttrTableWord);
    return static_cast<uint16_t>(memory.GetByte(address) << 8 | memory.GetByte(second));
}

uint16_t WordAddress(const WordTable& table, uint32_t index)
{
    return static_cast<uint16_t>(table.Address + index * table.Stride);
}

// One warning for the words of the table outside the image.
void WarnOfWordsOutside(ConsoleLog& log, std::string_view what, const WordTable& table)
{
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
    for (const NamedAddress& record : words) {
        if (!memory.IsLoadedWord(record.Address))
            continue;
        const uint16_t target = MarkTableWord(memory, record.Address);
        // A target that already has a label was named and queued before.
        if (!AddLabelOrWarn(symbols, log, LabelRecord{record.Name, target, LabelOrigin::TableWordTarget}))
            continue;
        console << "   [0x" << HexString(record.Address, 4) << "] -> 0x" << HexString(target, 4) << " = "
                << record.Name << '\n';
        targets.Add(target);
    }
}

void MarkJumpTables(TargetMemory& memory, LabelTable& symbols, ConsoleLog& log, CodeTargetQueue& targets,
                    const std::vector<WordTable>& tables)
{
    std::ostream& console = log.Stream();
    // A target outside the image is never queued: it is listed once all the same.
    std::vector<bool> listed(0x10000, false);
    for (const WordTable& table : tables) {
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
            const LabelName name = AutomaticName(target);
            AddLabelOrWarn(symbols, log, LabelRecord{name, target, LabelOrigin::Automatic});
            const LabelRecord* label = symbols.FindLabel(target);
            console << "   [0x" << HexString(address, 4) << "] -> 0x" << HexString(target, 4) << " = "
                    << (label ? label->Name : name) << '\n';
            targets.Add(target);
        }
        if (outside)
            WarnOfWordsOutside(log, "Jump Table", table);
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
        if (outside)
            WarnOfWordsOutside(log, "Word Table", table);
    }
}

}  // namespace korvaten
