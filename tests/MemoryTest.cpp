#include <gtest/gtest.h>

#include "core/Memory.h"

namespace korvaten {
namespace {

std::unique_ptr<uint8_t[]> Block(std::size_t size)
{
    return std::make_unique<uint8_t[]>(size);
}

class MemoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Memory.Obtain(Block));
        Memory.Clear();
    }
    void Load(uint16_t load, uint16_t size, bool wrapped)
    {
        Memory.LoadAddress = load;
        Memory.SourceSize = size;
        Memory.Wrapped = wrapped;
    }
    TargetMemory Memory;
};

TEST_F(MemoryTest, StartsClearedAndKeepsTheTwoBlocksApart)
{
    for (uint32_t a = 0; a <= 0xFFFF; ++a) {
        ASSERT_EQ(Memory.GetByte(static_cast<uint16_t>(a)), 0);
        ASSERT_EQ(Memory.GetAttr(static_cast<uint16_t>(a)), AttrData);
    }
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
        uint16_t load, size;
        bool wrapped;
        uint32_t first, last;  // loaded range, possibly wrapping; first > 0xFFFF: none
        uint32_t count;
    };
    const Case cases[] = {
        {0xE000, 0x1000, false, 0xE000, 0xEFFF, 0x1000},
        {0x8000, 0x8000, true, 0x8000, 0xFFFF, 0x8000},
        {0xF800, 0x1000, true, 0xF800, 0x07FF, 0x1000},
        {0xC000, 0x0000, true, 0xC000, 0xBFFF, 0x10000},
        {0x0000, 0x0000, false, 0x10000, 0, 0},
        {0x1000, 0x0000, false, 0x10000, 0, 0},
    };
    for (const Case& c : cases) {
        Load(c.load, c.size, c.wrapped);
        uint32_t count = 0;
        for (uint32_t a = 0; a <= 0xFFFF; ++a) {
            bool expected;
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
    }
}

TEST_F(MemoryTest, WordsNeedBothBytesLoaded)
{
    Load(0xE000, 0x1000, false);
    EXPECT_FALSE(Memory.IsLoaded(0xDFFF));
    EXPECT_TRUE(Memory.IsLoaded(0xE000));
    EXPECT_TRUE(Memory.IsLoaded(0xEFFF));
    EXPECT_FALSE(Memory.IsLoaded(0xF000));
    EXPECT_TRUE(Memory.IsLoadedWord(0xEFFE));
    EXPECT_FALSE(Memory.IsLoadedWord(0xEFFF));

    Load(0xF800, 0x1000, true);
    EXPECT_TRUE(Memory.IsLoaded(0x07FF));
    EXPECT_FALSE(Memory.IsLoaded(0x0800));
    EXPECT_FALSE(Memory.IsLoaded(0xF7FF));
    EXPECT_TRUE(Memory.IsLoadedWord(0xFFFF));

    Load(0x8000, 0x8000, true);
    EXPECT_FALSE(Memory.IsLoadedWord(0xFFFF));
}

TEST_F(MemoryTest, AnImageOfTheWholeSpaceLoadsEveryAddress)
{
    // 70,000 bytes at 0x0000: the size modulo 65,536 alone would leave a gap.
    Load(0x0000, static_cast<uint16_t>(70000), true);
    Memory.AllLoaded = true;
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
    EXPECT_EQ(calls, 3);
}

}  // namespace
}  // namespace korvaten
