/*
 * Feeds opcode tables as text through the opcode file reader and checks the records, the
 * first-byte index, the console output and the fatal errors that result. Most tests write a table
 * into a scratch directory, read it into the fixture's table and compare each record as one line
 * of text. The last test goes a step further: it reads the CPU tables from the data directory,
 * decodes a few bytes with them and compares the kinds of the instruction found. Both halves
 * depend on record numbers that start at 1 and on a table whose records with the same first byte
 * stand together.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/Decoder.h"
#include "input/OpcodeFile.h"

namespace korvaten::test {
namespace {

class OpcodeFileTest : public PhaseFixture, public ::testing::Test {
protected:
    // Returns true when reading ended in a fatal error, so a good table is EXPECT_FALSE. It can be
    // called repeatedly in one test: the file and the fixture's table are reused.
    bool Read(const std::string& content)
    {
        // This literal has to be the same name as OpcodesFileName, which the reader is given
        // below.
        Dir.Write("KORVATEN.OP", content);
        return Fails([&] { OpcodeFileReader(Console).ReadOpcodesFile(Dir / OpcodesFileName, Opcodes); });
    }
    const OpcodeTable& Table() const { return Opcodes; }
    // Puts a record on one line as length:bytes, operand mode, flow control and [mnemonic]. "2 $18
    // $CE $06 $00 ldy" becomes "2:18CE 6 0 [ldy]": the bytes are in hex, the two numbers in
    // decimal.
    std::string Describe(int n) const
    {
        const OpcodeRecord& r = Table().Records[static_cast<std::size_t>(n)];
        std::string text = std::to_string(r.OpcodeLength) + ":";
        // Opcode bytes are stored from index 1, so the loop includes OpcodeLength itself. Record 0
        // has length 0 and prints no bytes.
        for (int i = 1; i <= r.OpcodeLength; ++i)
            text += HexString(r.OpcodeBytes[static_cast<std::size_t>(i)], 2);
        return text + " " + std::to_string(r.FormNumbers) + " " + std::to_string(r.ReferenceNumbers) + " [" +
               r.Mnemonic + "]";
    }
};

TEST_F(OpcodeFileTest, ReadsRecordsAndIndexesTheirFirstBytes)
{
    // A length of 0 closes the table, so the rts after it must leave no trace: five records are
    // counted and 0x39 stays unused in the index.
    EXPECT_FALSE(Read("1 $86 $05 $00 ldaa   ; load A\n"
                      "2 $18 $CE $06 $00 ldy\n"
                      "1 $20 $03 $07 bra\n"
                      "1 $6E $0A $05 jmp\n"
                      "1 $12 $73 $26 brset\n"
                      "0\n"
                      "1 $39 0 1 rts  this is never read\n"));
    EXPECT_EQ(TakeConsole(), "Reading Opcodes File...5 opcodes read.\n");
    EXPECT_EQ(Table().OpcodeCount, 5);
    EXPECT_EQ(Describe(1), "1:86 5 0 [ldaa]");
    EXPECT_EQ(Describe(2), "2:18CE 6 0 [ldy]");
    EXPECT_EQ(Describe(5), "1:12 115 38 [brset]");
    // Record 0 is a placeholder that no line of the file fills. An index of 0 therefore cannot be
    // mistaken for a real record.
    EXPECT_EQ(Describe(0), "0: 0 1 [???]");
    EXPECT_EQ(Table().FirstByteIndex[0x18].Used, 1);
    // Index is the record's number in the table: $18 first appears as the first byte of record 2.
    EXPECT_EQ(Table().FirstByteIndex[0x18].Index, 2);
    EXPECT_EQ(Table().FirstByteIndex[0x39].Used, 0);
    EXPECT_EQ(Table().FirstByteIndex[0x39].Index, 0);
}

TEST_F(OpcodeFileTest, FormatRules)
{
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::string> records;
    };
    // Line ends separate numbers like blanks, so a record may span lines, but the mnemonic is
    // taken only from the line of the last number. Input that ends early leaves the missing
    // numbers 0 and still counts as a record. Some literals are split because a hex escape takes
    // in every hex digit after it: "\x1A1" would be one escape, not ctrl-z and a 1.
    const Case cases[] = {
        {"empty file", "", {}},
        {"no closing zero", "1 $39 0 1 rts\n1 $3B 0 1 rti", {"1:39 0 1 [rts]", "1:3B 0 1 [rti]"}},
        {"CR line ends", "1 $39 0 1 rts\r1 $3B 0 1 rti\r0\r", {"1:39 0 1 [rts]", "1:3B 0 1 [rti]"}},
        {"CRLF line ends", "1 $39 0 1 rts\r\n1 $3B 0 1 rti\r\n0\r\n", {"1:39 0 1 [rts]", "1:3B 0 1 [rti]"}},
        {"LF line ends", "1 $39 0 1 rts\n1 $3B 0 1 rti\n0\n", {"1:39 0 1 [rts]", "1:3B 0 1 [rti]"}},
        {"ctrl-z ends the input", "1 $39 0 1 rts\n\x1A" "1 $3B 0 1 rti\n", {"1:39 0 1 [rts]"}},
        {"ctrl-z inside a mnemonic", "1 $39 0 1 rt\x1As\n1 $3B 0 1 rti\n", {"1:39 0 1 [rt]"}},
        {"decimal and hex mixed", "2 24 $ce +6 -0 ldy\n", {"2:18CE 6 0 [ldy]"}},
        {"record over several lines", "2\n$18\n\t$CE\n6 0 ldy\n", {"2:18CE 6 0 [ldy]"}},
        {"long mnemonic cut to 7", "1 $39 0 1 returnfromsub x\n", {"1:39 0 1 [returnf]"}},
        {"nothing after flow", "1 $39 0 1\n1 $3B 0 1 rti\n", {"1:39 0 1 []", "1:3B 0 1 [rti]"}},
        {"input ends inside a record", "2 $18 $CE", {"2:18CE 0 0 []"}},
        {"control characters separate numbers", "1\x01$39\x1F" "0\x0B" "1 rts\n", {"1:39 0 1 [rts]"}},
    };
    // The cases share one table, so a read must also replace what the previous one left. The
    // one-record ctrl-z case follows a two-record case and would show a count that was not reset.
    for (const Case& c : cases) {
        EXPECT_FALSE(Read(c.content)) << c.name;
        std::vector<std::string> records;
        for (int n = 1; n <= Table().OpcodeCount; ++n)
            records.push_back(Describe(n));
        EXPECT_EQ(records, c.records) << c.name;
        EXPECT_EQ(TakeConsole(), "Reading Opcodes File..." + std::to_string(c.records.size()) + " opcodes read.\n")
            << c.name;
    }
}

TEST_F(OpcodeFileTest, TablesTheStructuresCannotHoldAreRefused)
{
    std::string tooMany;
    for (int i = 0; i < 501; ++i)
        tooMany += "2 $18 " + std::to_string(i % 256) + " 0 0 x\n";
    struct Case {
        std::string content;
        const char* message;
    };
    const Case cases[] = {
        {"1 $39 0 1 rts\n3 $18 $CE $00 6 0 huge\n", "line 2: opcode length 3 is not 1 or 2"},
        {"-1 $39 0 1 rts\n", "line 1: opcode length -1 is not 1 or 2"},
        {"1 256 0 1 rts\n", "line 1: opcode byte 256 is outside 0 to 255"},
        {"2 $18 -1 0 1 x\n", "line 1: opcode byte -1 is outside 0 to 255"},
        {"1 $39 300 1 rts\n", "line 1: operand mode 300 is outside 0 to 255"},
        {"1 $39 0\n-1 rts\n", "line 2: flow control -1 is outside 0 to 255"},
        {"1 $39 0 1 rts\r\nabc $39 0 1 rts\r\n", "line 2: 'abc' is not a number (an opcode length expected)"},
        {"1 $39 0 1 rts\r\r1 $3G 0 1 rts\r", "line 3: '$3G' is not a number (opcode byte expected)"},
        {"1 4294967296 0 1 x\n", "line 1: '4294967296' is not a number (opcode byte expected)"},
        {"1 $39 $ 1 x\n", "line 1: '$' is not a number (operand mode expected)"},
        {"1 $39 0 1 x\n\xff\x01\n", "line 2: '?' is not a number (an opcode length expected)"},
        {tooMany, "line 501: more than 500 opcodes"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Read(c.content)) << c.message;
        EXPECT_EQ(TakeConsole(),
                  std::string("Reading Opcodes File...\n\n*** Error: Opcodes File, ") + c.message + ".\n");
    }
    // Exactly 500 records fit.
    tooMany.resize(tooMany.rfind("2 $18"));
    // The cut above falls at the start of the last record, which removes number 501 whole and
    // leaves no partial record behind.
    EXPECT_FALSE(Read(tooMany));
    EXPECT_EQ(Table().OpcodeCount, 500);
}

TEST_F(OpcodeFileTest, AMissingTableIsFatal)
{
    // Calls the reader directly because Read would create the file first.
    EXPECT_TRUE(Fails([&] { OpcodeFileReader(Console).ReadOpcodesFile(Dir / OpcodesFileName, Opcodes); }));
    EXPECT_EQ(TakeConsole(), "Reading Opcodes File...\n\n*** Error: Opening Opcodes File: KORVATEN.OP (No such file or directory)\n");
}

TEST_F(OpcodeFileTest, AReadErrorIsFatalNotAShorterTable)
{
    // Reading this process's memory from offset 0 fails with an I/O error.
    std::filesystem::create_symlink("/proc/self/mem", Dir / "KORVATEN.OP");
    // Opening the link succeeds and only the read fails, so the message must say Reading, not
    // Opening. Without this check an error could pass for the end of the input, which is a valid
    // end of a table.
    EXPECT_TRUE(Fails([&] { OpcodeFileReader(Console).ReadOpcodesFile(Dir / OpcodesFileName, Opcodes); }));
    EXPECT_EQ(TakeConsole(), "Reading Opcodes File...\n\n*** Error: Reading Opcodes File: KORVATEN.OP (Input/output error)\n");
}

TEST_F(OpcodeFileTest, TheShippedTableLoads)
{
    EXPECT_FALSE(Read(ShippedOpcodeTable()));
    // Keeps the loop below from passing on an empty or truncated table.
    EXPECT_GT(Table().OpcodeCount, 300);
    // Every first byte's records stand together, so each one can be matched.
    for (int n = 2; n <= Table().OpcodeCount; ++n) {
        const uint8_t first = Table().Records[static_cast<std::size_t>(n)].OpcodeBytes[1];
        // A change of first byte between neighbours starts a run, and the index must name that
        // record. A byte has only one index, so it cannot match the starts of two separate runs.
        if (first != Table().Records[static_cast<std::size_t>(n - 1)].OpcodeBytes[1]) {
            EXPECT_EQ(Table().FirstByteIndex[first].Index, n) << "record " << n << " is separated from its run";
        }
    }
}

// Each record's kinds come from its mnemonic, so that an instruction has
// the same kinds under every CPU whatever its opcode: xgdx is 0x8F on the
// 68HC11 and 0x18 on the HD6301, where the 68HC11 has its prefix page.
TEST_F(OpcodeFileTest, EveryRecordHasTheKindsOfItsInstruction)
{
    struct Case {
        const char* table;
        std::vector<uint8_t> bytes;
        std::vector<Kind> kinds;  // all it has
        bool matches = true;
    };
    using K = Kind;
    // Kinds add up: clrb (0x5F) is LoadB, WritesB and ClearB, while orab (0xCA) has only WritesB.
    // Instructions on D write both A and B, its two halves, but a compare writes no register.
    // Prefixed marks two-byte opcodes. Where matches is false, the CPU's table has no record for
    // the byte.
    const Case cases[] = {
        {"KORVATEN.OP", {0x8F}, {K::ExchangeDX, K::WritesA, K::WritesB, K::WritesX}},
        {"KORVATEN.OP", {0x18, 0x8F}, {K::ExchangeDY, K::WritesA, K::WritesB, K::WritesY, K::Prefixed}},
        {"KORVATEN.OP", {0x18, 0x3A}, {K::AddBToY, K::WritesY, K::Prefixed}},
        {"KORVATEN.OP", {0x1A, 0x83, 0x12, 0x34}, {K::CompareD, K::Prefixed}},
        {"KORVATEN.OP", {0xCD, 0xEE, 0x00}, {K::LoadX, K::WritesX, K::Prefixed}},
        {"KORVATEN.OP", {0x3F}, {K::SoftwareInterrupt}},
        {"6301.op", {0x18}, {K::ExchangeDX, K::WritesA, K::WritesB, K::WritesX}},
        {"6301.op", {0x3A}, {K::AddBToX, K::WritesX}},
        {"6301.op", {0x71, 0x0F, 0x40}, {}},
        {"6801.op", {0x18}, {}, false},
        {"6801.op", {0x05}, {K::ShiftLeftD, K::WritesA, K::WritesB}},
        {"6801.op", {0x38}, {K::PullX, K::WritesX}},
        {"6800.op", {0x3A}, {}, false},
        {"6800.op", {0xBD, 0x12, 0x34}, {K::Call}},
        {"6800.op", {0x8D, 0x00}, {K::Call}},
        {"6800.op", {0x7E, 0x12, 0x34}, {K::Jump}},
        {"6800.op", {0x20, 0x00}, {K::Jump}},
        {"6800.op", {0x39}, {K::Return}},
        {"6800.op", {0x3B}, {K::Return}},
        {"6800.op", {0x22, 0x00}, {K::ConditionalBranch, K::BranchHigher}},
        {"6800.op", {0x24, 0x00}, {K::ConditionalBranch, K::BranchHigherOrSame}},
        {"6800.op", {0x25, 0x00}, {K::ConditionalBranch, K::BranchLower}},
        {"6800.op", {0x27, 0x00}, {K::ConditionalBranch, K::BranchEqual}},
        {"6800.op", {0x2B, 0x00}, {K::ConditionalBranch, K::BranchMinus}},
        {"6800.op", {0x2E, 0x00}, {K::ConditionalBranch}},
        {"6800.op", {0x08}, {K::IncrementX, K::WritesX}},
        {"6800.op", {0x09}, {K::DecrementX, K::WritesX}},
        {"KORVATEN.OP", {0x18, 0x08}, {K::IncrementY, K::WritesY, K::Prefixed}},
        {"KORVATEN.OP", {0x18, 0x09}, {K::DecrementY, K::WritesY, K::Prefixed}},
        {"6801.op", {0xC3, 0x12, 0x34}, {K::AddD, K::WritesA, K::WritesB}},
        {"6301.op", {0xA3, 0x00}, {K::SubtractD, K::WritesA, K::WritesB}},
        {"6800.op", {0xC1, 0x03}, {K::CompareB}},
        {"6800.op", {0xC4, 0x03}, {K::AndB, K::WritesB}},
        {"6800.op", {0x58}, {K::ShiftLeftB, K::WritesB}},
        {"6800.op", {0x5A}, {K::DecrementB, K::WritesB}},
        {"6800.op", {0x5F}, {K::LoadB, K::WritesB, K::ClearB}},
        {"6800.op", {0x16}, {K::LoadB, K::WritesB}},
        {"6800.op", {0xF6, 0x12, 0x34}, {K::LoadB, K::WritesB}},
        {"6800.op", {0xCA, 0x01}, {K::WritesB}},
        {"6800.op", {0xD7, 0x40}, {K::StoreB}},
        {"6800.op", {0xCE, 0x12, 0x34}, {K::LoadX, K::WritesX}},
        {"6800.op", {0xDF, 0x40}, {K::StoreX}},
        {"6800.op", {0x30}, {K::StackToX, K::WritesX}},
        {"6800.op", {0x8C, 0x12, 0x34}, {K::CompareX}},
        {"6800.op", {0x5D}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + HexString(c.bytes[0], 2));
        // A new table for each case keeps one CPU's records out of the next.
        OpcodeTable table;
        OpcodeFileReader(Console).ReadOpcodesFile(std::filesystem::path(KORVATEN_SOURCE_DIR) / "data" / c.table,
                                                  table);
        for (std::size_t i = 0; i < c.bytes.size(); ++i)
            Memory.PutByte(static_cast<uint16_t>(0x8000 + i), c.bytes[i]);
        // The loaded range covers just this case's bytes, although memory may still hold bytes of
        // a longer earlier case.
        Memory.LoadRange(0x8000, static_cast<uint32_t>(c.bytes.size()));
        const DecodedInstruction instruction = DecodeInstruction(Memory, table, 0x8000);
        EXPECT_EQ(instruction.Matched(), c.matches);
        // Tests every kind up to Prefixed, so an unexpected kind fails as well as a missing one. A
        // kind added after Prefixed in the enum would not be checked here.
        for (int k = 0; k <= static_cast<int>(Kind::Prefixed); ++k) {
            const Kind kind = static_cast<Kind>(k);
            const bool expected = std::find(c.kinds.begin(), c.kinds.end(), kind) != c.kinds.end();
            EXPECT_EQ(instruction.Is(kind), expected) << "kind " << k;
        }
    }
    // A table of one's own may write its mnemonics in capitals, or by their
    // other names.
    EXPECT_EQ(InstructionKinds("ASLB", 1), InstructionKinds("lslb", 1));
    EXPECT_EQ(InstructionKinds("BCC", 1), InstructionKinds("bhs", 1));
    // The second argument is the opcode's length: 2 adds the Prefixed bit to what the mnemonic
    // gives. Kinds are a 64-bit mask with bit k for kind k, hence the uint64_t, since shifting a
    // plain int would fail for high kinds.
    EXPECT_EQ(InstructionKinds("ldy", 2), InstructionKinds("LDY", 1) | uint64_t{1} << static_cast<int>(Kind::Prefixed));
}

}  // namespace
}  // namespace korvaten::test
