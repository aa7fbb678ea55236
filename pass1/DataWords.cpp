#include "pass1/DataWords.h"

#include "pass1/AsciiMarker.h"
#include "pass1/InstructionEffects.h"

namespace korvaten {

namespace {

constexpr uint32_t FewestInARow = 3;

uint16_t WordAt(const TargetMemory& memory, uint16_t address)
{
    return static_cast<uint16_t>(memory.GetByte(address) << 8 | memory.GetByte(static_cast<uint16_t>(address + 1)));
}

bool IsDataWord(const TargetMemory& memory, uint16_t address)
{
    const auto second = static_cast<uint16_t>(address + 1);
    return memory.IsLoadedWord(address) && memory.GetAttr(address) == AttrData && memory.GetAttr(second) == AttrData;
}

void MarkPointer(TargetMemory& memory, LabelTable& symbols, ConsoleLog& log, uint16_t address)
{
    memory.SetAttr(address, AttrTableWord);
    memory.SetAttr(static_cast<uint16_t>(address + 1), AttrTableWord);
    MakeAutomaticLabel(symbols, log, WordAt(memory, address));
}

// The length of the record at `address` (count, name, a word that points
// into the image), or 0; `traced`: the word points at a traced instruction.
uint32_t RecordAt(const TargetMemory& memory, uint16_t address, const std::bitset<0x10000>& starts, bool& traced)
{
    if (!memory.IsLoaded(address) || memory.GetAttr(address) != AttrData)
        return 0;
    const uint32_t count = memory.GetByte(address);
    if (count < 1 || count > 15)
        return 0;
    for (uint32_t k = 1; k <= count; ++k) {
        const auto at = static_cast<uint16_t>(address + k);
        if (!memory.IsLoaded(at) || memory.GetAttr(at) != AttrData || !IsTextByte(memory.GetByte(at)))
            return 0;
    }
    const auto word = static_cast<uint16_t>(address + count + 1);
    if (!IsDataWord(memory, word) || !memory.IsLoaded(WordAt(memory, word)))
        return 0;
    traced = starts[WordAt(memory, word)];
    return count + 3;
}

}  // namespace

void MarkRecordTables(TargetMemory& memory, LabelTable& symbols, ConsoleLog& log, CodeTargetQueue& targets,
                      const std::bitset<0x10000>& instructionStarts)
{
    for (const Segment& segment : memory.Segments()) {
        for (uint32_t i = 0; i < segment.Size;) {
            const auto start = static_cast<uint16_t>(segment.Start + i);
            uint32_t records = 0;
            uint32_t traced = 0;
            uint32_t length = 0;
            bool leads = false;
            for (uint32_t size; i + length < segment.Size &&
                                (size = RecordAt(memory, static_cast<uint16_t>(start + length), instructionStarts,
                                                 leads));
                 length += size) {
                ++records;
                traced += leads;
            }
            // Most of the words lead to code the trace found: the rest are
            // the same table's, and code too.
            if (records < FewestInARow || traced < FewestInARow || 3 * traced < 2 * records) {
                ++i;
                continue;
            }
            for (uint32_t at = 0; at < length;) {
                const auto record = static_cast<uint16_t>(start + at);
                const uint32_t count = memory.GetByte(record);
                for (uint32_t k = 1; k <= count; ++k)
                    memory.SetAttr(static_cast<uint16_t>(record + k), AttrAscii);
                const auto word = static_cast<uint16_t>(record + count + 1);
                memory.SetAttr(word, AttrTableWord);
                memory.SetAttr(static_cast<uint16_t>(word + 1), AttrTableWord);
                MakeCodeLabel(WordAt(memory, word), symbols, log, targets);
                at += count + 3;
            }
            i += length;
        }
    }
}

void MarkPointerRuns(TargetMemory& memory, LabelTable& symbols, ConsoleLog& log,
                     const std::bitset<0x10000>& instructionStarts)
{
    auto pointer = [&](uint16_t address) {
        if (!IsDataWord(memory, address))
            return false;
        const uint16_t target = WordAt(memory, address);
        if (!memory.IsLoaded(target))
            return false;
        if (instructionStarts[target])
            return symbols.FindLabel(target) != nullptr;
        return memory.GetAttr(target) == AttrAscii && memory.GetAttr(static_cast<uint16_t>(target - 1)) != AttrAscii;
    };
    for (const Segment& segment : memory.Segments()) {
        for (uint32_t i = 0; i + 1 < segment.Size;) {
            const auto start = static_cast<uint16_t>(segment.Start + i);
            uint32_t words = 0;
            while (i + 2 * words + 1 < segment.Size && pointer(static_cast<uint16_t>(start + 2 * words)))
                ++words;
            if (words < FewestInARow) {
                ++i;
                continue;
            }
            for (uint32_t k = 0; k < words; ++k)
                MarkPointer(memory, symbols, log, static_cast<uint16_t>(start + 2 * k));
            i += 2 * words;
        }
    }
}

}  // namespace korvaten
