#include "pass1/TableWords.h"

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

void MarkWordTables(TargetMemory& memory, LabelTable& symbols, ConsoleLog& log,
                    const std::vector<AddressRange>& tables)
{
    for (const AddressRange& table : tables) {
        bool outside = false;
        for (uint32_t i = 0; i < table.Count; ++i) {
            const uint16_t address = static_cast<uint16_t>(table.Address + 2 * i);
            if (!memory.IsLoadedWord(address)) {
                outside = true;
                continue;
            }
            MakeAutomaticLabel(symbols, log, MarkTableWord(memory, address));
        }
        if (outside) {
            const uint16_t last = static_cast<uint16_t>(table.Address + 2 * table.Count - 1);
            log.EndLabelLine();
            RangeWarning(log.Stream(), "Word Table", table.Address, last, RunsOutsideImage);
        }
    }
}

}  // namespace korvaten
