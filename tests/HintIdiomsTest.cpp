// Idioms of real firmware that hide code from a trace: small images of each,
// with the case beside it where the rule must not apply.
#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "core/Text.h"
#include "pass1/CodeHints.h"
#include "pass1/Tracer.h"
#include "pass2/HintsFile.h"

namespace korvaten::test {
namespace {

class HintIdiomsTest : public PhaseFixture, public ::testing::Test {
protected:
    // The shipped table of the CPU (KORVATEN.OP for the 68HC11).
    void UseTable(const std::string& file)
    {
        Opcodes = ReadTable(Dir, ReadFile(std::filesystem::path(KORVATEN_SOURCE_DIR) / "data" / file));
    }
    void SetUp() override { UseTable("KORVATEN.OP"); }

    // Places the bytes at 0x8000; they are the whole loaded image.
    void Image(const std::vector<int>& bytes)
    {
        Memory.Clear();
        for (std::size_t i = 0; i < bytes.size(); ++i)
            Memory.PutByte(static_cast<uint16_t>(0x8000 + i), static_cast<uint8_t>(bytes[i]));
        Memory.LoadRange(0x8000, static_cast<uint32_t>(bytes.size()));
    }
};

constexpr int Nop = 0x01, Rts = 0x39, NoOpcode = 0x41;

// A dispatch at 8000 whose index nothing bounds (ldab 0x00; ldx #8200;
// aslb; abx; ldx 0,x; jmp 0,x) through 39 words at 8200 that name the
// handlers at 8010, 8014, ...: the words end at 824E. What lies there, or
// what else the code loads, decides where the count stops.
struct UnboundedCase {
    const char* Name;
    std::vector<std::pair<uint16_t, std::vector<int>>> Put;  // bytes placed over the image
    std::vector<uint16_t> Entries;  // traced besides 8000
    uint32_t Count;
    TableBound Bound;
    uint32_t Size = 0x400;  // of the image
};

// Another dispatch at 8300 through the table at the address given.
std::vector<int> DispatchThrough(uint16_t table)
{
    return {0xD6, 0x01, 0xCE, table >> 8, table & 0xFF, 0x58, 0x3A, 0xEE, 0x00, 0x6E, 0x00};
}

const UnboundedCase UnboundedCases[] = {
    // Traced code right after the last word: that word is counted.
    {"TracedCodeAfterTheLastWord", {{0x824E, {Nop, Rts}}}, {0x824E}, 39, TableBound::Code},
    // The last word is itself the first bytes of traced code: not counted.
    {"TheLastWordIsTracedCode", {{0x824C, {Nop, Rts}}}, {0x824C}, 38, TableBound::Code},
    // Another dispatch's table right after the last word.
    {"AnotherTableAfterTheLastWord",
     {{0x824E, {0x80, 0x10, 0x80, 0x14}}, {0x8300, DispatchThrough(0x824E)}}, {0x8300}, 39, TableBound::Code},
    // Another dispatch's table begins at the last word: it is that table's.
    {"AnotherTableAtTheLastWord",
     {{0x824E, {Nop, Rts}}, {0x8300, DispatchThrough(0x824C)}}, {0x824E, 0x8300}, 38, TableBound::Code},
    // ldx #824C; stx 0x10: a pointer to the last word, no dispatch's table:
    // the word is still this table's.
    {"APointerToTheLastWord",
     {{0x824E, {Nop, Rts}}, {0x8300, {0xCE, 0x82, 0x4C, 0xDF, 0x10, Rts}}}, {0x824E, 0x8300}, 39, TableBound::Code},
    // ldx #824E: the address of a table of text right after the last word.
    {"ADataTableAfterTheLastWord",
     {{0x824E, {'0', '1', '2', '3'}}, {0x8300, {0xCE, 0x82, 0x4E, 0xDF, 0x10, Rts}}}, {0x8300}, 39, TableBound::Code},
    // ldaa 0x824E: bytes right after the last word that the code reads.
    {"BytesReadAfterTheLastWord",
     {{0x824E, {'A', 'B'}}, {0x8300, {0xB6, 0x82, 0x4E, Rts}}}, {0x8300}, 39, TableBound::Code},
    // ldaa 0x824C: the last word read by its address, a word that names
    // code: it is still this table's.
    {"TheLastWordReadByItsAddress",
     {{0x824E, {Nop, Rts}}, {0x8300, {0xFE, 0x82, 0x4C, Rts}}}, {0x824E, 0x8300}, 39, TableBound::Code},
    // ldd #824C: a number that equals the last word's address.
    {"ANumberThatIsTheLastWordsAddress",
     {{0x824E, {Nop, Rts}}, {0x8300, {0xCC, 0x82, 0x4C, Rts}}}, {0x824E, 0x8300}, 39, TableBound::Code},
    // The image ends after the last word: as firm an end as traced code.
    {"TheImageEndsAfterTheLastWord", {}, {}, 39, TableBound::ImageEnd, 0x24E},
    // The image ends inside the word after the last: that half word is not one.
    {"TheImageEndsInsideTheWordAfter", {}, {}, 39, TableBound::ImageEnd, 0x24F},
    // Text after the last word: a word that names no code, weaker.
    {"TextAfterTheLastWord", {{0x824E, {'A', 'B'}}}, {}, 39, TableBound::Word},
};

void PrintTo(const UnboundedCase& c, std::ostream* out)
{
    *out << c.Name;
}

class UnboundedTables : public HintIdiomsTest, public ::testing::WithParamInterface<UnboundedCase> {};

TEST_P(UnboundedTables, EndWhereTheWordsEnd)
{
    const UnboundedCase& c = GetParam();
    std::vector<int> bytes(c.Size, NoOpcode);
    auto put = [&](uint16_t at, const std::vector<int>& code) {
        for (std::size_t i = 0; i < code.size(); ++i) {
            if (at - 0x8000 + i < bytes.size())
                bytes[at - 0x8000 + i] = code[i];
        }
    };
    put(0x8000, {0xD6, 0x00, 0xCE, 0x82, 0x00, 0x58, 0x3A, 0xEE, 0x00, 0x6E, 0x00});
    for (int w = 0; w < 39; ++w) {
        const int handler = 0x8010 + 4 * w;
        put(static_cast<uint16_t>(0x8200 + 2 * w), {handler >> 8, handler & 0xFF});
        put(static_cast<uint16_t>(handler), {Nop, Nop, Rts});
    }
    for (const auto& [at, code] : c.Put)
        put(at, code);
    Image(bytes);
    FlowTracer tracer(Memory, Opcodes, Symbols, Log);
    tracer.TraceFrom(0x8000);
    for (uint16_t entry : c.Entries)
        tracer.TraceFrom(entry);

    const std::vector<TableHint> tables = FindTableHints(Memory, TracedInstructions(Memory, Opcodes));
    const auto table = std::find_if(tables.begin(), tables.end(), [](const TableHint& t) { return t.Address == 0x8200; });
    ASSERT_NE(table, tables.end());
    EXPECT_EQ(table->Count, c.Count);
    EXPECT_EQ(table->Bound, c.Bound);
    EXPECT_EQ(table->Weaker(), c.Bound == TableBound::Word);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnboundedTables, ::testing::ValuesIn(UnboundedCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace korvaten::test

namespace korvaten::test {
namespace {

// A routine at 8010 that reads the bytes after its call, under each CPU
// that has its instructions; the caller at 8000 is jsr 8010, then 'H' 'I'
// 00, then nop; rts. Where the routine returns past the text the three
// bytes are data and the path goes on after them; where it does not, the
// caller's path runs into them.
struct InlineCase {
    const char* Name;
    const char* Table;
    std::vector<int> Routine;
    bool Inline;
    bool FromStack = false;
};

// The loop every case shares at its place in the routine: ldaa 0,x; beq
// +3; inx; bra back to the ldaa (the offsets are filled in where it is
// placed).
constexpr int Loop = -1;

const InlineCase InlineCases[] = {
    // pulx ... inx; jmp 0,x
    {"PulxAndJmpOn6801", "6801.op", {0x38, Loop, 0x08, 0x6E, 0x00}, true},
    // pulx ... inx; pshx; rts: the return address stepped and pushed back.
    {"PulxAndPshxRtsOn6301", "6301.op", {0x38, Loop, 0x08, 0x3C, 0x39}, true},
    // puly; ldaa 0,y; beq; iny; bra; iny; jmp 0,y.
    {"PulyOn68HC11",
     "KORVATEN.OP",
     {0x18, 0x38, 0x18, 0xA6, 0x00, 0x27, 0x04, 0x18, 0x08, 0x20, 0xF7, 0x18, 0x08, 0x18, 0x6E, 0x00},
     true},
    // tsx; ldx 0,x ... inx; ins; ins; jmp 0,x: the 6800's own way.
    {"TsxAndInsInsOn6800", "6800.op", {0x30, 0xEE, 0x00, Loop, 0x08, 0x31, 0x31, 0x6E, 0x00}, true, true},
    // psha; tsx; ldx 1,x ... inx; stx 0x40; pula; ins; ins; ldx 0x40; jmp 0,x:
    // past a byte pushed first, the pointer kept in memory while the stack
    // is put right.
    {"PastAPushOn6800",
     "6800.op",
     {0x36, 0x30, 0xEE, 0x01, Loop, 0x08, 0xDF, 0x40, 0x32, 0x31, 0x31, 0xDE, 0x40, 0x6E, 0x00},
     true,
     true},
    // tsx; ldx 0,x ... inx; stx 0x40; tsx; ldaa 0x40; staa 0,x; ldaa 0x41;
    // staa 1,x; rts: the stepped pointer written over the return address.
    {"WrittenBackOn6800",
     "6800.op",
     {0x30, 0xEE, 0x00, Loop, 0x08, 0xDF, 0x40, 0x30, 0x96, 0x40, 0xA7, 0x00, 0x96, 0x41, 0xA7, 0x01, 0x39},
     true,
     true},
    // The same on the 6801 with D: inx; stx 0x40; tsx; ldd 0x40; std 0,x; rts.
    {"WrittenBackWithStdOn6801",
     "6801.op",
     {0x30, 0xEE, 0x00, Loop, 0x08, 0xDF, 0x40, 0x30, 0xDC, 0x40, 0xED, 0x00, 0x39},
     true,
     true},
    // The other side of each: pulx; pshx before the loop; rts: the return
    // address pushed back as it was.
    {"PulledAndPushedBackOn6801", "6801.op", {0x38, 0x3C, Loop, 0x39}, false},
    // tsx; ldx 0,x ... rts: the return address only read.
    {"ReadAndReturnedToOn6800", "6800.op", {0x30, 0xEE, 0x00, Loop, 0x39}, false},
    // tsx; ldx 0,x ... inx; jmp 0,x with the return address left on the stack.
    {"NotDroppedOn6800", "6800.op", {0x30, 0xEE, 0x00, Loop, 0x08, 0x6E, 0x00}, false},
    // ldd 0x40; std 2,x: written below the return address.
    {"WrittenBackBelowItOn6801",
     "6801.op",
     {0x30, 0xEE, 0x00, Loop, 0x08, 0xDF, 0x40, 0x30, 0xDC, 0x40, 0xED, 0x02, 0x39},
     false},
    // The pointer written back one byte off its place (staa 1,x; staa 2,x).
    {"WrittenBackElsewhereOn6800",
     "6800.op",
     {0x30, 0xEE, 0x00, Loop, 0x08, 0xDF, 0x40, 0x30, 0x96, 0x40, 0xA7, 0x01, 0x96, 0x41, 0xA7, 0x02, 0x39},
     false},
};

void PrintTo(const InlineCase& c, std::ostream* out)
{
    *out << c.Name;
}

class InlineText : public HintIdiomsTest, public ::testing::WithParamInterface<InlineCase> {};

TEST_P(InlineText, IsDataOnlyWhereTheRoutineReturnsPastIt)
{
    const InlineCase& c = GetParam();
    UseTable(c.Table);
    std::vector<int> bytes = {0xBD, 0x80, 0x10, 'H', 'I', 0x00, Nop, Rts};
    bytes.resize(0x10, NoOpcode);
    for (int byte : c.Routine) {
        if (byte != Loop) {
            bytes.push_back(byte);
            continue;
        }
        const int loop = static_cast<int>(bytes.size());
        const std::vector<int> code = {0xA6, 0x00, 0x27, 0x03, 0x08, 0x20, loop - (loop + 7)};
        bytes.insert(bytes.end(), code.begin(), code.end());
    }
    bytes.resize(0x40, NoOpcode);
    Image(bytes);
    FlowTracer tracer(Memory, Opcodes, Symbols, Log);
    tracer.TraceFrom(0x8000);
    tracer.TraceQueuedTargets();

    std::string map;
    for (uint16_t a = 0x8000; a < 0x8008; ++a)
        map += Memory.GetAttr(a) == AttrCode ? 'C' : '.';
    // 'H' 'I' traced as asla; rola, and the 00 after them matches no opcode.
    EXPECT_EQ(map, c.Inline ? "CCC...CC" : "CCCCC...");
    ASSERT_EQ(tracer.InlineCalls().size(), c.Inline ? 1u : 0u);
    if (c.Inline) {
        const InlineCall& call = tracer.InlineCalls()[0];
        EXPECT_EQ(call.Call, 0x8000);
        EXPECT_EQ(call.Routine, 0x8010);
        EXPECT_EQ(call.Reads.Kind, InlineKind::String);
        EXPECT_EQ(call.Reads.FromStack, c.FromStack);
        EXPECT_EQ(call.Arguments.First, 0x8003);
        EXPECT_EQ(call.Arguments.Count, 3u);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, InlineText, ::testing::ValuesIn(InlineCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A text after the call runs to its terminator; one whose terminator lies
// only in traced code (here the routine's own ldaa 0,x) is no text: the
// caller's path goes on after the call.
TEST_F(HintIdiomsTest, ATextDoesNotRunIntoTracedCode)
{
    UseTable("6801.op");
    // pulx; ldaa 0,x; beq +3; inx; bra; inx; jmp 0,x at 8008, right after
    // jsr 8008; 'H' 'I' 'S' 'O' 'K'.
    Image({0xBD, 0x80, 0x08, 'H', 'I', 'S', 'O', 'K', 0x38, 0xA6, 0x00, 0x27, 0x03, 0x08, 0x20, 0xF9, 0x08, 0x6E,
           0x00});
    FlowTracer tracer(Memory, Opcodes, Symbols, Log);
    tracer.TraceFrom(0x8008);
    tracer.TraceFrom(0x8000);
    EXPECT_TRUE(tracer.InlineCalls().empty());
    EXPECT_EQ(Memory.GetAttr(0x8003), AttrCode);
}

// A table after the call on the HD6301, as its firmware's jumpoff reads it:
// pulx; tst 1,x; beq; cmpb 1,x; bcs; inx; inx; bra; pshb; ldab 0,x; abx;
// pulb; jmp 0,x. Entries of an offset and a number up to the one numbered
// zero; each target is traced, and the call never returns there. The same
// routine that leaves B pushed when it jumps returns nowhere the trace can
// follow: the bytes after the call are the caller's.
TEST_F(HintIdiomsTest, ATableAfterTheCallIsReadOnlyWhereTheRoutineJumpsThroughIt)
{
    UseTable("6301.op");
    for (const bool balanced : {true, false}) {
        SCOPED_TRACE(balanced ? "the routine pulls what it pushed" : "the routine leaves B pushed");
        std::vector<int> bytes = {0xBD, 0x80, 0x20, 0x05, 0x01, 0x06, 0x00, NoOpcode, Nop, Rts, NoOpcode, Nop, Rts};
        bytes.resize(0x20, NoOpcode);
        const std::vector<int> routine = {0x38, 0x6D, 0x01, 0x27, 0x08, 0xE1, 0x01, 0x25, 0x04, 0x08, 0x08,
                                          0x20, 0xF4, 0x37, 0xE6, 0x00, 0x3A, balanced ? 0x33 : Nop, 0x6E, 0x00};
        bytes.insert(bytes.end(), routine.begin(), routine.end());
        Image(bytes);
        FlowTracer tracer(Memory, Opcodes, Symbols, Log);
        tracer.TraceFrom(0x8000);
        tracer.TraceQueuedTargets();
        std::string map;
        for (uint16_t a = 0x8000; a < 0x800D; ++a)
            map += Memory.GetAttr(a) == AttrCode ? 'C' : '.';
        ASSERT_EQ(tracer.InlineCalls().size(), balanced ? 1u : 0u);
        if (!balanced) {
            EXPECT_EQ(map.substr(0, 4), "CCCC");
            EXPECT_EQ(map.substr(8), ".....");
            continue;
        }
        EXPECT_EQ(map, "CCC.....CC.CC");
        const InlineCall& call = tracer.InlineCalls()[0];
        EXPECT_EQ(call.Reads.Kind, InlineKind::NumberedTable);
        EXPECT_FALSE(call.Reads.FromStack);
        EXPECT_EQ(call.Arguments.First, 0x8003);
        EXPECT_EQ(call.Arguments.Count, 4u);
        EXPECT_EQ(call.Arguments.Targets, (std::vector<uint16_t>{0x8008, 0x800B}));
    }
}

// The hints file and the starter say, for each call, what the trace left
// as the routine's arguments and why: a text, and a table whose call never
// returns.
TEST_F(HintIdiomsTest, TheHintsFileSaysWhichBytesACallsRoutineReads)
{
    CodeHints hints;
    InlineCall text{0x8000, "jsr", 0x8010, {InlineKind::String, 0, false, true}, {}};
    text.Arguments.First = 0x8003;
    text.Arguments.Count = 3;
    InlineCall table{0x8020, "jsr", 0x8040, {InlineKind::NumberedTable}, {}};
    table.Arguments.First = 0x8023;
    table.Arguments.Count = 4;
    table.Arguments.Targets = {0x8030, 0x8034};
    hints.Inline = {text, table};
    const std::string file = FormatHintsFile("JOB.CTL", hints);
    EXPECT_NE(file.find("\nDATA 8003 03 ; the text after the jsr at 8000: the routine at 8010 finds its return "
                        "address on the stack, reads up to the 00 that ends the text and returns past it\n"),
              std::string::npos)
        << file;
    EXPECT_NE(file.find("\nDATA 8023 04 ; the table after the jsr at 8020: the routine at 8040 pulls its return "
                        "address and jumps to one of its 2 entries (an offset and a number, up to the one "
                        "numbered 00), whose targets are traced; the call does not return there\n"),
              std::string::npos)
        << file;
    EXPECT_EQ(file.find("Nothing found"), std::string::npos);
    const std::vector<HintLine> lines = TakenHintLines(hints);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].Command, "DATA 8003 03");
    EXPECT_EQ(lines[1].Command, "DATA 8023 04");
}

}  // namespace
}  // namespace korvaten::test
