/*
 * Checks the simulated 64 KB address space: its bytes, the attribute of each address, and which
 * addresses count as loaded. The fixture obtains and clears the memory before each of its tests; a
 * test then places a range or segments, each placement replacing the one before, and asks about
 * single addresses and words. The last test works without the fixture, because it needs an
 * allocator that fails.
 */
#include <gtest/gtest.h>

#include "core/Memory.h"

namespace korvaten {
namespace {

// The allocator handed to Obtain; a null pointer from such a function means that the block is
// refused.
std::unique_ptr<uint8_t[]> Block(std::size_t size)
{
    return std::make_unique<uint8_t[]>(size);
}

class MemoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here also keeps the test body from running, so no test touches memory
        // that was not obtained.
        ASSERT_TRUE(Memory.Obtain(Block));
        Memory.Clear();
    }
    // Sets only the loaded range and writes no bytes. The count has 32 bits because a full image,
    // 0x10000, does not fit in 16.
    void Load(uint16_t load, uint32_t count) { Memory.LoadRange(load, count); }
    TargetMemory Memory;
};

TEST_F(MemoryTest, StartsClearedAndKeepsTheTwoBlocksApart)
{
    // The counter is wider than an address: a uint16_t would wrap from 0xFFFF to 0 and the loop
    // would not end.
    for (uint32_t a = 0; a <= 0xFFFF; ++a) {
        ASSERT_EQ(Memory.GetByte(static_cast<uint16_t>(a)), 0);
        ASSERT_EQ(Memory.GetAttr(static_cast<uint16_t>(a)), AttrData);
    }
    // The two addresses on either side of the middle, with different values, show up a write that
    // lands in the wrong block; their outer neighbours must stay zero.
    Memory.PutByte(0x7FFF, 0x11);
    Memory.PutByte(0x8000, 0x22);
    Memory.SetAttr(0x7FFF, AttrCode);
    Memory.SetAttr(0x8000, AttrTableWord);
    EXPECT_EQ(Memory.GetByte(0x7FFF), 0x11);
    EXPECT_EQ(Memory.GetByte(0x8000), 0x22);
    EXPECT_EQ(Memory.GetAttr(0x7FFF), AttrCode);
    EXPECT_EQ(Memory.GetAttr(0x8000), AttrTableWord);
    EXPECT_EQ(Memory.GetByte(0x7FFE), 0);
    EXPECT_EQ(Memory.GetByte(0x8001), 0);
}

TEST_F(MemoryTest, LoadedRangeFollowsTheWorkedCases)
{
    struct Case {
        uint16_t load;
        uint32_t size;
        uint32_t first, last;  // loaded range, possibly wrapping; first > 0xFFFF: none
        uint32_t count;
        bool wraps;
    };
    // The last address is load + size - 1 modulo 0x10000: 0xF800 + 0x1000 - 1 gives 0x07FF, which
    // lies below the start, so the range wraps. A full 64 KB wraps from 0xC000 but not from
    // 0x0000.
    const Case cases[] = {
        {0xE000, 0x1000, 0xE000, 0xEFFF, 0x1000, false},
        {0x8000, 0x8000, 0x8000, 0xFFFF, 0x8000, false},
        {0xF800, 0x1000, 0xF800, 0x07FF, 0x1000, true},
        {0xC000, 0x10000, 0xC000, 0xBFFF, 0x10000, true},
        {0x0000, 0x10000, 0x0000, 0xFFFF, 0x10000, false},
        {0x0000, 0x0000, 0x10000, 0, 0, false},
        {0x1000, 0x0000, 0x10000, 0, 0, false},
    };
    for (const Case& c : cases) {
        Load(c.load, c.size);
        uint32_t count = 0;
        for (uint32_t a = 0; a <= 0xFFFF; ++a) {
            bool expected;
            // A wrapped range is the union of its two ends, hence "or" where the plain range has
            // "and".
            if (c.first > 0xFFFF)
                expected = false;
            else if (c.first <= c.last)
                expected = a >= c.first && a <= c.last;
            else
                expected = a >= c.first || a <= c.last;
            ASSERT_EQ(Memory.IsLoaded(static_cast<uint16_t>(a)), expected)
                << std::hex << "load " << c.load << " size " << c.size << " address " << a;
            count += expected;
        }
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(Memory.LoadedCount(), c.count);
        EXPECT_EQ(Memory.Wraps(), c.wraps);
        EXPECT_EQ(Memory.Segments().size(), c.count ? 1u : 0u);
        // An empty load still moves the load address, as the case at 0x1000 shows, unlike an empty
        // list of segments.
        EXPECT_EQ(Memory.LoadAddress, c.load);
    }
}

TEST_F(MemoryTest, SegmentsLeaveTheirGapsUnloaded)
{
    Load(0x1000, 0x100);
    // The segments end at 0x000F, 0xFEFB, 0xFFD2 and 0xFFFF. The last one reaches the top exactly,
    // which is not a wrap, and the range loaded at 0x1000 before must be gone.
    Memory.LoadSegments({{0x0000, 0x10}, {0xE000, 0x1EFC}, {0xFF7C, 0x57}, {0xFFD6, 0x2A}});
    EXPECT_EQ(Memory.LoadAddress, 0x0000);
    EXPECT_EQ(Memory.LoadedCount(), 0x10u + 0x1EFC + 0x57 + 0x2A);
    EXPECT_FALSE(Memory.Wraps());
    for (uint32_t a = 0; a <= 0xFFFF; ++a) {
        const bool expected = a < 0x10 || (a >= 0xE000 && a <= 0xFEFB) || (a >= 0xFF7C && a <= 0xFFD2) || a >= 0xFFD6;
        ASSERT_EQ(Memory.IsLoaded(static_cast<uint16_t>(a)), expected) << std::hex << a;
    }
    // The word at 0xFEFB has its second byte in a gap, the one at 0xFFD5 its first.
    EXPECT_FALSE(Memory.IsLoadedWord(0xFEFB));
    EXPECT_FALSE(Memory.IsLoadedWord(0xFFD5));
    EXPECT_TRUE(Memory.IsLoadedWord(0xFFFE));
    // The first and last address of each segment, with its index in the list given to
    // LoadSegments.
    const std::pair<uint16_t, std::size_t> owners[] = {
        {0x0000, 0}, {0x000F, 0}, {0xE000, 1}, {0xFEFB, 1}, {0xFF7C, 2}, {0xFFD2, 2}, {0xFFD6, 3}, {0xFFFF, 3}};
    for (const auto& [address, segment] : owners)
        EXPECT_EQ(Memory.SegmentOf(address), segment) << std::hex << address;

    // A copy of the placement answers the same.
    TargetMemory copy;
    // The copy has obtained no blocks: questions about placement do not need them.
    copy.PlaceAs(Memory);
    EXPECT_EQ(copy.Segments().size(), 4u);
    EXPECT_EQ(copy.LoadedCount(), Memory.LoadedCount());
    EXPECT_FALSE(copy.IsLoaded(0xFF7B));
    EXPECT_TRUE(copy.IsLoaded(0xFF7C));

    // None: the load address stays where it was.
    Memory.LoadAddress = 0x4000;
    Memory.LoadSegments({});
    EXPECT_EQ(Memory.LoadAddress, 0x4000);
    EXPECT_EQ(Memory.LoadedCount(), 0u);
    EXPECT_FALSE(Memory.IsLoaded(0xE000));
}

TEST_F(MemoryTest, WordsNeedBothBytesLoaded)
{
    Load(0xE000, 0x1000);
    EXPECT_FALSE(Memory.IsLoaded(0xDFFF));
    EXPECT_TRUE(Memory.IsLoaded(0xE000));
    EXPECT_TRUE(Memory.IsLoaded(0xEFFF));
    EXPECT_FALSE(Memory.IsLoaded(0xF000));
    EXPECT_TRUE(Memory.IsLoadedWord(0xEFFE));
    EXPECT_FALSE(Memory.IsLoadedWord(0xEFFF));

    Load(0xF800, 0x1000);
    EXPECT_TRUE(Memory.IsLoaded(0x07FF));
    EXPECT_FALSE(Memory.IsLoaded(0x0800));
    EXPECT_FALSE(Memory.IsLoaded(0xF7FF));
    // The second byte of a word at 0xFFFF is at 0x0000, which this wrapped range includes; the
    // range from 0x8000 below stops short of it.
    EXPECT_TRUE(Memory.IsLoadedWord(0xFFFF));

    Load(0x8000, 0x8000);
    EXPECT_FALSE(Memory.IsLoadedWord(0xFFFF));
}

TEST_F(MemoryTest, AnImageOfTheWholeSpaceLoadsEveryAddress)
{
    // 70,000 bytes at 0x0000: the size modulo 65,536 alone would leave a gap.
    Load(0x0000, 70000);
    // 70,000 modulo 65,536 is 4,464, which would load only 0x0000 to 0x116F.
    for (uint32_t a = 0; a <= 0xFFFF; ++a)
        ASSERT_TRUE(Memory.IsLoaded(static_cast<uint16_t>(a)));
    EXPECT_EQ(Memory.LoadedCount(), 0x10000u);
}

TEST(MemoryBlocks, ObtainedInOrderAndRefusedOnce)
{
    int calls = 0;
    TargetMemory memory;
    EXPECT_FALSE(memory.Obtain([&](std::size_t size) -> std::unique_ptr<uint8_t[]> {
        EXPECT_EQ(size, TargetMemory::BlockSize);
        return ++calls == 3 ? nullptr : std::make_unique<uint8_t[]>(size);
    }));
    // Obtain gives up at the first refusal: there is no fourth call.
    EXPECT_EQ(calls, 3);
}

}  // namespace
}  // namespace korvaten
