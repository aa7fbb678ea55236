/*
 * Checks the reader of the opcode table: which texts it accepts, what records and first-byte index
 * it builds, and how it reports a table it refuses. Most tests pass a text to Read, which stores
 * it as the table file in a scratch directory and runs the reader on it, then compare the records,
 * put into words by Describe, and the console output. The tests of a missing or unreadable file
 * call the reader directly, since Read would first write a file of that name.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "input/OpcodeFile.h"

namespace korvaten::test {
namespace {

class OpcodeFileTest : public PhaseFixture, public ::testing::Test {
protected:
    // True means that the reader ended with a fatal error. The same table is filled again by each
    // call, so a test can read several files in turn.
    bool Read(const std::string& content)
    {
        Dir.Write("KORVATEN.OP", content);
        return Fails([&] { OpcodeFileReader(Console).ReadOpcodesFile(Dir / OpcodesFileName, Opcodes); });
    }
    const OpcodeTable& Table() const { return Opcodes; }
    // Gives length, opcode bytes in hex, operand mode and flow code in decimal, and mnemonic: "2
    // $18 $CE $06 $00 ldy" becomes "2:18CE 6 0 [ldy]".
    std::string Describe(int n) const
    {
        const OpcodeRecord& r = Table().Records[static_cast<std::size_t>(n)];
        std::string text = std::to_string(r.OpcodeLength) + ":";
        // The opcode bytes are counted from 1, as the records of the file are.
        for (int i = 1; i <= r.OpcodeLength; ++i)
            text += HexString(r.OpcodeBytes[static_cast<std::size_t>(i)], 2);
        return text + " " + std::to_string(r.FormNumbers) + " " + std::to_string(r.ReferenceNumbers) + " [" +
               r.Mnemonic + "]";
    }
};

TEST_F(OpcodeFileTest, ReadsRecordsAndIndexesTheirFirstBytes)
{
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
    // Record 0 does not come from the file: it has no opcode bytes, and the file's own records
    // begin at 1.
    EXPECT_EQ(Describe(0), "0: 0 1 [???]");
    // For each first byte the index holds how many records share it and the number of the first of
    // them. The rts after the closing zero must leave no trace here.
    EXPECT_EQ(Table().FirstByteIndex[0x18].Used, 1);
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
    // Numbers may be spread over lines, but the mnemonic must stand on the line of the flow code,
    // or it is empty. Where the input ends inside a record, the numbers not read are 0 and the
    // record still counts. Some literals are split in two because a hex escape takes every hex
    // digit that follows: "\x1A1" would be one character.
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
    for (const Case& c : cases) {
        EXPECT_FALSE(Read(c.content)) << c.name;
        std::vector<std::string> records;
        for (int n = 1; n <= Table().OpcodeCount; ++n)
            records.push_back(Describe(n));
        EXPECT_EQ(records, c.records) << c.name;
        // The count on the console must agree with the records stored, also for an empty file,
        // which is no error.
        EXPECT_EQ(TakeConsole(), "Reading Opcodes File..." + std::to_string(c.records.size()) + " opcodes read.\n")
            << c.name;
    }
}

TEST_F(OpcodeFileTest, TablesTheStructuresCannotHoldAreRefused)
{
    std::string tooMany;
    // The remainder keeps the second byte within 0 to 255, so that the number of records is the
    // only reason to refuse. Equal records, such as those for 0 and 256, are accepted.
    for (int i = 0; i < 501; ++i)
        tooMany += "2 $18 " + std::to_string(i % 256) + " 0 0 x\n";
    struct Case {
        std::string content;
        const char* message;
    };
    // The line named is that of the offending word, not of the record's start: a flow code of -1
    // on the second line is reported there. CR LF counts as one line end, two CRs as two.
    // 4294967296 is 2 to the 32nd and is reported as not a number, rather than as out of range. A
    // byte that cannot be shown appears as a question mark.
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
        // The progress line stays without its count, because the error comes before the reading is
        // complete.
        EXPECT_EQ(TakeConsole(),
                  std::string("Reading Opcodes File...\n\n*** Error: Opcodes File, ") + c.message + ".\n");
    }
    // Exactly 500 records fit.
    tooMany.resize(tooMany.rfind("2 $18"));
    // The text was cut where its last record begins, which leaves the 500 before it whole.
    EXPECT_FALSE(Read(tooMany));
    EXPECT_EQ(Table().OpcodeCount, 500);
}

TEST_F(OpcodeFileTest, AMissingTableIsFatal)
{
    EXPECT_TRUE(Fails([&] { OpcodeFileReader(Console).ReadOpcodesFile(Dir / OpcodesFileName, Opcodes); }));
    EXPECT_EQ(TakeConsole(), "Reading Opcodes File...\n\n*** Error: Opening Opcodes File: KORVATEN.OP (No such file or directory)\n");
}

TEST_F(OpcodeFileTest, AReadErrorIsFatalNotAShorterTable)
{
    // Reading this process's memory from offset 0 fails with an I/O error.
    std::filesystem::create_symlink("/proc/self/mem", Dir / "KORVATEN.OP");
    EXPECT_TRUE(Fails([&] { OpcodeFileReader(Console).ReadOpcodesFile(Dir / OpcodesFileName, Opcodes); }));
    // The message says Reading, not Opening: the file opens, and the failure that follows must not
    // pass for the end of the input.
    EXPECT_EQ(TakeConsole(), "Reading Opcodes File...\n\n*** Error: Reading Opcodes File: KORVATEN.OP (Input/output error)\n");
}

TEST_F(OpcodeFileTest, TheShippedTableLoads)
{
    EXPECT_FALSE(Read(ShippedOpcodeTable()));
    EXPECT_GT(Table().OpcodeCount, 300);
    // Every first byte's records stand together, so each one can be matched.
    for (int n = 2; n <= Table().OpcodeCount; ++n) {
        // The loop starts at 2 because each record is compared with the one before it.
        const uint8_t first = Table().Records[static_cast<std::size_t>(n)].OpcodeBytes[1];
        if (first != Table().Records[static_cast<std::size_t>(n - 1)].OpcodeBytes[1]) {
            // The index keeps one start for each first byte. With first bytes 18, 86, 18 the third
            // record would begin a second run while the index still gave 1, and the matcher would
            // not reach it.
            EXPECT_EQ(Table().FirstByteIndex[first].Index, n) << "record " << n << " is separated from its run";
        }
    }
}

}  // namespace
}  // namespace korvaten::test
