// The decoder on its own: memory and the shipped table in, one decoded
// instruction out, and nothing else touched.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "TestSupport.h"
#include "core/Decoder.h"

namespace korvaten::test {
namespace {

// Keeps both opcode tables at hand with one target memory, which the tests clear and refill for
// each instruction they decode.
class DecoderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Table = ReadTable(Dir, ShippedOpcodeTable());
        Hd6301 = ReadTable(Dir, ReadFile(std::filesystem::path(KORVATEN_SOURCE_DIR) / "data" / "6301.op"));
        // Blocks of exactly their size, so that the sanitizers see a read
        // past the end of one.
        ASSERT_TRUE(Memory.Obtain([](std::size_t size) { return std::make_unique<uint8_t[]>(size); }));
        // Reached only when the memory was obtained: a failed ASSERT returns from SetUp, and
        // GoogleTest then skips the test body.
        Memory.Clear();
    }
    // The cast wraps addresses at 64 KB: three bytes placed at 0xFFFE go to 0xFFFE, 0xFFFF and
    // 0x0000. The cases that cross the top of memory depend on this.
    void Place(uint16_t address, const std::vector<int>& bytes)
    {
        for (std::size_t i = 0; i < bytes.size(); ++i)
            Memory.PutByte(static_cast<uint16_t>(address + i), static_cast<uint8_t>(bytes[i]));
    }
    // Bytes can hold more than the instruction, so only the first Length entries are returned.
    // They are widened to int to compare directly with the lists in the tests.
    std::vector<int> Taken(const DecodedInstruction& decoded) const
    {
        return std::vector<int>(decoded.Bytes.begin(), decoded.Bytes.begin() + decoded.Length);
    }

    ScratchDirectory Dir;
    OpcodeTable Table;
    OpcodeTable Hd6301;
    TargetMemory Memory;
};

TEST_F(DecoderTest, InstructionsOfEveryShape)
{
    using F = OperandForm;
    using R = Reference;
    // The defaults describe an absent operand, so an empty pair of braces in a case means that the
    // slot must be unused.
    struct Operand {
        OperandForm form = OperandForm::None;
        Reference refers = Reference::None;
        bool names = false;
        uint16_t address = 0;
    };
    struct Case {
        const char* what;
        uint16_t at;
        // May run on past the instruction, to show that the rest is not taken, but must hold at
        // least length bytes, because the comparison below copies that many.
        std::vector<int> bytes;
        // Without a match the expected length is 1 and the path stops: 18 01 takes the prefix
        // alone and leaves 01 out.
        const char* mnemonic;  // null: no opcode matches
        int length;
        Operand first, second;
        bool stops;
        bool hd6301 = false;  // decoded by the HD6301's table, not the 68HC11's
    };
    // A lone operand sits in the second slot; the bit branches put their address and mask in the
    // first. Relative targets count from the next instruction: 0x8000 + 4 + 0x05 is 0x8009, and
    // with 0xFB, which is -5, 0x8000 + 5 - 5 is 0x8000. At the top they wrap: 0xFFFE + 2 + 0x10
    // gives 0x0010.
    const Case cases[] = {
        {"immediate", 0x8000, {0x86, 0x41}, "ldaa", 2, {}, {F::Immediate8, R::None, false, 0}, false},
        {"extended", 0x8000, {0xB6, 0x10, 0x30}, "ldaa", 3, {}, {F::Extended, R::Label, true, 0x1030}, false},
        {"page 2 prefix", 0x8000, {0x18, 0xCE, 0x12, 0x34}, "ldy", 4, {}, {F::Immediate16, R::None, false, 0}, false},
        {"page 3 prefix", 0x8000, {0x1A, 0x83, 0x12, 0x34}, "cpd", 4, {}, {F::Immediate16, R::None, false, 0}, false},
        {"page 4 prefix", 0x8000, {0xCD, 0xEE, 0x05}, "ldx", 3, {}, {F::IndexedY, R::None, false, 0}, false},
        {"bit branch, direct", 0x8000, {0x12, 0x40, 0x80, 0x05}, "brset", 4, {F::DirectMask, R::Label, true, 0x0040},
         {F::Relative8, R::CodeTarget, true, 0x8009}, false},
        {"bit branch, indexed Y", 0x8000, {0x18, 0x1E, 0x05, 0x80, 0xFB}, "brset", 5, {F::IndexedYMask, R::None, false, 0},
         {F::Relative8, R::CodeTarget, true, 0x8000}, false},
        {"jump: the path stops", 0x8000, {0x7E, 0xE0, 0x00}, "jmp", 3, {}, {F::Extended, R::CodeTarget, true, 0xE000},
         true},
        {"no opcode", 0x8000, {0x41, 0x86}, nullptr, 1, {}, {}, true},
        {"prefix without its second byte", 0x8000, {0x18, 0x01}, nullptr, 1, {}, {},
         true},
        {"operand bytes past 0xFFFF", 0xFFFE, {0xB6, 0x12, 0x34}, "ldaa", 3, {},
         {F::Extended, R::Label, true, 0x1234}, false},
        {"relative target past 0xFFFF", 0xFFFE, {0x20, 0x10}, "bra", 2, {}, {F::Relative8, R::CodeTarget, true, 0x0010},
         true},
        {"mask, then a direct address", 0x8000, {0x71, 0xFE, 0x33}, "aim", 3, {},
         {F::MaskDirect, R::Label, true, 0x0033}, false, true},
        {"mask, then an offset from X", 0x8000, {0x6B, 0x80, 0x44}, "tim", 3, {},
         {F::MaskIndexedX, R::None, false, 0}, false, true},
        {"a 68HC11 prefix byte that is an HD6301 instruction", 0x8000, {0x18, 0xCE, 0x12, 0x34}, "xgdx", 1, {}, {},
         false, true},
        {"a 68HC11 instruction that the HD6301 lacks", 0x8000, {0x8F}, nullptr, 1, {}, {}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Memory.Clear();
        Place(c.at, c.bytes);
        // The table alone decides the reading: 18 CE 12 34 is a four-byte ldy by one and a
        // one-byte xgdx by the other.
        const DecodedInstruction decoded = DecodeInstruction(Memory, c.hd6301 ? Hd6301 : Table, c.at);
        EXPECT_EQ(decoded.Address, c.at);
        EXPECT_EQ(decoded.Matched(), c.mnemonic != nullptr);
        EXPECT_EQ(decoded.Record->Mnemonic, c.mnemonic ? c.mnemonic : "???");
        EXPECT_EQ(decoded.Length, c.length);
        // The following address wraps as well: 0xFFFE + 3 becomes 0x0001.
        EXPECT_EQ(decoded.Next(), static_cast<uint16_t>(c.at + c.length));
        EXPECT_EQ(Taken(decoded), std::vector<int>(c.bytes.begin(), c.bytes.begin() + c.length));
        EXPECT_EQ(decoded.Stops(), c.stops);
        const Operand* expected[2] = {&c.first, &c.second};
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            const DecodedOperand& operand = decoded.Operands[static_cast<std::size_t>(i)];
            EXPECT_EQ(operand.Form, expected[i]->form);
            EXPECT_EQ(operand.Refers, expected[i]->refers);
            EXPECT_EQ(operand.NamesAddress, expected[i]->names);
            // Rows whose operand names no address carry 0 merely as a filler, so the decoded field
            // is left unchecked for them.
            if (expected[i]->names) {
                EXPECT_EQ(operand.Address, expected[i]->address);
            }
        }
        // Decoding reads and nothing more: every attribute is still data.
        for (int i = 0; i < c.length; ++i)
            EXPECT_EQ(Memory.GetAttr(static_cast<uint16_t>(c.at + i)), AttrData);
    }
}

TEST_F(DecoderTest, ReadsExactlyItsBytesAtTheEndOfEachBlock)
{
    // Instructions of one to five bytes ending at the last address before and
    // at the end of each 32 KB block; the bytes after them come from the
    // next block (after 0xFFFF, from 0x0000).
    const std::vector<int> shapes[] = {
        {0x01},                          // nop
        {0x86, 0x5A},                    // ldaa #
        {0xB6, 0x12, 0x34},              // ldaa extended
        {0x18, 0xCE, 0xAB, 0xCD},        // ldy #
        {0x18, 0x1E, 0x05, 0x80, 0xFB},  // brset n,y,#m,rel
    };
    // For the one-byte nop, five bytes read from 0x7FFB just end on 0x7FFF, the last of the block;
    // from 0x7FFF, four of the five lie in the next one.
    for (uint16_t end : {0x7FFB, 0x7FFF, 0xFFFB, 0xFFFF}) {
        for (const std::vector<int>& bytes : shapes) {
            SCOPED_TRACE(testing::Message() << std::hex << end << " " << bytes.size());
            Memory.Clear();
            // Counts back from the end, inclusive: five bytes ending at 0xFFFF start at 0x10000 -
            // 5, or 0xFFFB. The sum is wider than 16 bits until the cast, so it does not overflow.
            const uint16_t start = static_cast<uint16_t>(end + 1 - bytes.size());
            Place(start, bytes);
            // Ascending markers reveal a byte that is skipped or read out of order. After 0xFFFF
            // the cast makes them start at 0x0000.
            Place(static_cast<uint16_t>(end + 1), {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6});
            const DecodedInstruction decoded = DecodeInstruction(Memory, Table, start);
            EXPECT_EQ(Taken(decoded), bytes);
            EXPECT_EQ(decoded.Next(), static_cast<uint16_t>(end + 1));
            // The entries behind the instruction must hold the memory that follows it: after a
            // one-byte nop, Bytes[1] is 0xA1 and Bytes[2] is 0xA2. Six markers suffice while Bytes
            // has at most seven entries.
            for (std::size_t i = bytes.size(); i < decoded.Bytes.size(); ++i)
                EXPECT_EQ(decoded.Bytes[i], 0xA1 + (i - bytes.size()));
        }
    }
}

}  // namespace
}  // namespace korvaten::test
