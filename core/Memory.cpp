/*
 * Holds the content and attributes of the target address space in four 32 KB blocks, a low and a
 * high half of each, and keeps beside them one loaded flag per address. Obtain has to succeed
 * before Clear or any access to a byte, because these go straight through the block pointers.
 * Placement is separate state: LoadRange and LoadSegments set the flags, segments and total but
 * write no content. CountLoadedAttributes joins the two, counting attributes only where a flag is
 * set.
 */
#include "core/Memory.h"

#include <algorithm>
#include <cstring>

namespace korvaten {

// On failure the blocks already obtained stay held until Release or destruction.
bool TargetMemory::Obtain(const BlockAllocator& allocator)
{
    for (auto* block : {&ImageLow, &ImageHigh, &AttrLow, &AttrHigh}) {
        *block = allocator(BlockSize);
        if (!*block)
            return false;
    }
    return true;
}

void TargetMemory::Clear()
{
    // Only content and attributes are reset; the loaded flags and segments stay as they were.
    std::memset(ImageLow.get(), 0, BlockSize);
    std::memset(ImageHigh.get(), 0, BlockSize);
    std::memset(AttrLow.get(), AttrData, BlockSize);
    std::memset(AttrHigh.get(), AttrData, BlockSize);
}

void TargetMemory::Release()
{
    ImageLow.reset();
    ImageHigh.reset();
    AttrLow.reset();
    AttrHigh.reset();
}

void TargetMemory::PutBytes(uint16_t address, const uint8_t* bytes, std::size_t count)
{
    while (count > 0) {
        uint8_t* block = address < 0x8000 ? ImageLow.get() + address : ImageHigh.get() + (address - 0x8000);
        // A chunk ends at the block's edge, since the halves are separate allocations. Four bytes
        // at 0x7FFE go two to the end of the low block and two to the start of the high one.
        const std::size_t room = 0x8000 - (address & 0x7FFF);
        const std::size_t chunk = count < room ? count : room;
        std::memcpy(block, bytes, chunk);
        address = static_cast<uint16_t>(address + chunk);
        bytes += chunk;
        count -= chunk;
    }
}

void TargetMemory::LoadRange(uint16_t start, uint32_t count)
{
    // The cap also keeps `wrapped` at or below `start`, so the ranges filled below never run
    // backwards.
    if (count > 0x10000)
        count = 0x10000;
    Placed.clear();
    LoadAddress = start;
    Total = count;
    // [start, start + below) and the wrapped [0, wrapped) are loaded; each
    // address written once.
    const uint32_t below = std::min<uint32_t>(count, 0x10000u - start);
    // With start 0xC000 and count 0x5000, `below` is 0x4000 and `wrapped` 0x1000: 0xC000-0xFFFF
    // and 0x0000-0x0FFF are flagged.
    const uint32_t wrapped = count - below;
    std::fill_n(Loaded.begin(), wrapped, 1);
    std::fill(Loaded.begin() + wrapped, Loaded.begin() + start, 0);
    std::fill_n(Loaded.begin() + start, below, 1);
    std::fill(Loaded.begin() + start + below, Loaded.end(), 0);
    // A segment has at least one byte, so an empty load leaves the list empty.
    if (count == 0)
        return;
    Placed.push_back({start, count});
}

void TargetMemory::LoadSegments(std::vector<Segment> segments)
{
    std::fill(Loaded.begin(), Loaded.end(), 0);
    Total = 0;
    for (const Segment& segment : segments) {
        // The sum equals the number of flags set only while the segments do not overlap and end by
        // 0xFFFF.
        Total += segment.Size;
        std::fill_n(Loaded.begin() + segment.Start, std::min<uint32_t>(segment.Size, 0x10000u - segment.Start), 1);
    }
    if (!segments.empty())
        LoadAddress = segments.front().Start;
    Placed = std::move(segments);
}

std::size_t TargetMemory::SegmentOf(uint16_t address) const
{
    // Ascending: the last one that starts at or before it.
    const auto after = std::upper_bound(Placed.begin(), Placed.end(), address,
                                        [](uint16_t a, const Segment& segment) { return a < segment.Start; });
    // An address below the first start belongs to the wrapped part of a raw image, whose one
    // segment has index 0.
    return after == Placed.begin() ? 0 : static_cast<std::size_t>(after - Placed.begin() - 1);
}

void TargetMemory::PlaceAs(const TargetMemory& other)
{
    Loaded = other.Loaded;
    Placed = other.Placed;
    Total = other.Total;
    LoadAddress = other.LoadAddress;
    Format = other.Format;
    StartAddress = other.StartAddress;
}

AttributeCounts CountLoadedAttributes(const TargetMemory& memory)
{
    // Loaded addresses by attribute, a block at a time, without a branch:
    // the compiler takes many addresses a step.
    uint32_t code = 0;
    uint32_t text = 0;
    uint32_t words = 0;
    uint32_t all = 0;
    const uint8_t* loaded = memory.LoadedFlags();
    for (uint32_t block = 0; block < 0x10000; block += TargetMemory::BlockSize) {
        const uint8_t* attrs = memory.AttrsAt(static_cast<uint16_t>(block));
        const uint8_t* flags = loaded + block;
        // Counts of a byte each, over runs short enough for a byte.
        constexpr uint32_t Run = 128;
        static_assert(TargetMemory::BlockSize % Run == 0);
        for (uint32_t run = 0; run < TargetMemory::BlockSize; run += Run) {
            uint8_t runCode = 0;
            uint8_t runText = 0;
            uint8_t runWords = 0;
            uint8_t runAll = 0;
            for (uint32_t i = run; i < run + Run; ++i) {
                const uint8_t in = flags[i] != 0;
                runCode = static_cast<uint8_t>(runCode + (in & (attrs[i] == AttrCode)));
                runText = static_cast<uint8_t>(runText + (in & (attrs[i] == AttrAscii)));
                runWords = static_cast<uint8_t>(runWords + (in & (attrs[i] == AttrTableWord)));
                runAll = static_cast<uint8_t>(runAll + in);
            }
            code += runCode;
            text += runText;
            words += runWords;
            all += runAll;
        }
    }
    AttributeCounts counts;
    counts.Code = code;
    counts.Text = text;
    counts.TableWordBytes = words;
    // The three attributes exclude each other, so the rest cannot go below zero.
    counts.Data = all - code - text - words;
    return counts;
}

}  // namespace korvaten
