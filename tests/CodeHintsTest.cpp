#include <gtest/gtest.h>

#include "TestSupport.h"
#include "pass1/CodeHintSearch.h"
#include "pass1/CodeHints.h"
#include "pass2/HintsFile.h"
#include "pass1/Tracer.h"

namespace korvaten::test {
namespace {

// Opcodes used below.
constexpr int Nop = 0x01, Inx = 0x08, Bra = 0x20, Rts = 0x39, Swi = 0x3F, Jmp = 0x7E, LdaaImm = 0x86,
              LdxImm = 0xCE, StxExt = 0xFF, Jsr = 0xBD, NoOpcode = 0x41;

// The shipped instruction set, with the test-mode opcode at 0x00 that it
// leaves out: a table that has one must still not take zeros for code.
class CodeHintsTest : public PhaseFixture, public ::testing::Test {
protected:
    // With this row in the table a zero byte decodes as a one-byte instruction named test, so the
    // zero cases below are refused by the rule against zero opcodes and not merely because nothing
    // matches.
    void SetUp() override { Opcodes = ReadTable(Dir, "1 $00 $00 $00 test\n" + ShippedOpcodeTable()); }

    // Places the bytes at the address; they are the whole loaded image.
    void Image(const std::vector<int>& bytes, uint16_t load = 0x8000)
    {
        Memory.Clear();
        for (std::size_t i = 0; i < bytes.size(); ++i)
            Memory.PutByte(static_cast<uint16_t>(load + i), static_cast<uint8_t>(bytes[i]));
        Memory.LoadRange(load, static_cast<uint32_t>(bytes.size()));
    }
    void Trace(uint16_t from) { FlowTracer(Memory, Opcodes, Symbols, Log).TraceFrom(from); }
    LinearRun Examine(uint16_t start)
    {
        return ExamineRun(Memory, TracedInstructions(Memory, Opcodes), start);
    }
    // A chain: 8002 is found after the entry's rts, 8008 only once 8002 is
    // traced; 800C runs into code that 8002 calls, 8014 into code traced
    // from the start.
    void ChainImage()
    {
        Image({
            Nop, Rts,                             // 8000: the entry
            LdaaImm, 0x01, Jsr, 0x80, 0x10, Rts,  // 8002: found after 8001; calls 8010
            Nop, Inx, Nop, Rts,                   // 8008: found once 8002 is traced
            Nop, Nop, Nop, Nop,                   // 800C: runs into 8010, traced from 8002
            Inx, Inx, Rts,                        // 8010: called from 8002
            Rts,                                  // 8013: traced
            Nop, Nop, Nop,                        // 8014: runs into 8017 at every search
            Inx, Rts,                             // 8017: traced
            NoOpcode,
        });
        for (uint16_t from : {0x8000, 0x8013, 0x8017})
            Trace(from);
    }
    std::string CodeMap(uint16_t from, int count) const
    {
        std::string map;
        for (int i = 0; i < count; ++i)
            map += Memory.GetAttr(static_cast<uint16_t>(from + i)) == AttrCode ? 'C' : '.';
        return map;
    }
};

TEST_F(CodeHintsTest, RunsAreJudgedByTheRule)
{
    struct Case {
        const char* what;
        // The whole image; its first byte is the traced rts after which the
        // run begins.
        std::vector<int> bytes;
        std::vector<uint16_t> tracedFrom;  // besides 0x8000
        std::vector<uint16_t> tableWords;
        RunVerdict verdict;
        int instructions;
        uint16_t end;
        const char* lastMnemonic;
        uint16_t load = 0x8000;
    };
    const Case cases[] = {
        {"three instructions ending in rts", {Rts, LdaaImm, 0x01, Inx, Rts}, {}, {}, RunVerdict::EndsPath, 3,
         0x8005, "rts"},
        {"ending in bra", {Rts, Nop, Nop, Bra, 0xFE}, {}, {}, RunVerdict::EndsPath, 3, 0x8005, "bra"},
        {"ending in jmp", {Rts, Nop, Nop, Jmp, 0x80, 0x00}, {}, {}, RunVerdict::EndsPath, 3, 0x8006, "jmp"},
        {"one swi is code", {Rts, Nop, Swi, Nop, Rts}, {}, {}, RunVerdict::EndsPath, 4, 0x8005, "rts"},
        {"two instructions are too few", {Rts, Nop, Rts}, {}, {}, RunVerdict::TooShort, 2, 0x8003, "rts"},
        {"a byte that matches nothing", {Rts, Nop, Nop, NoOpcode, Rts}, {}, {}, RunVerdict::Unmatched, 2, 0x8003,
         ""},
        {"a zero opcode", {Rts, Nop, Nop, 0x00, Rts}, {}, {}, RunVerdict::ZeroOpcode, 2, 0x8003, "test"},
        {"a zero operand is code", {Rts, LdaaImm, 0x00, Nop, Rts}, {}, {}, RunVerdict::EndsPath, 3, 0x8005, "rts"},
        {"stx 0xFFFF", {Rts, Nop, StxExt, 0xFF, 0xFF, Rts}, {}, {}, RunVerdict::ErasedStore, 1, 0x8002, "stx"},
        {"stx elsewhere is code", {Rts, Nop, StxExt, 0xFF, 0xFE, Rts}, {}, {}, RunVerdict::EndsPath, 3, 0x8006,
         "rts"},
        {"two swi in a row", {Rts, Nop, Swi, Swi, Rts}, {}, {}, RunVerdict::SwiTwice, 2, 0x8003, "swi"},
        {"two swi apart", {Rts, Swi, Nop, Swi, Rts}, {}, {}, RunVerdict::EndsPath, 4, 0x8005, "rts"},
        {"an operand over a table word", {Rts, Nop, Nop, LdxImm, 0x12, 0x34, Rts}, {}, {0x8004},
         RunVerdict::Overlaps, 2, 0x8003, "ldx"},
        {"a run that starts on a table word", {Rts, Nop, Nop, Rts}, {}, {0x8001}, RunVerdict::Overlaps, 0, 0x8001,
         ""},
        {"an operand over traced code", {Rts, Nop, Nop, LdxImm, 0x12, Rts}, {0x8005}, {}, RunVerdict::Overlaps, 2,
         0x8003, "ldx"},
        {"running into traced code", {Rts, Nop, Nop, Nop, Rts}, {0x8004}, {}, RunVerdict::RunsIntoCode, 3, 0x8004,
         "nop"},
        {"running into traced code too soon", {Rts, Nop, Nop, Rts}, {0x8003}, {}, RunVerdict::TooShort, 2, 0x8003,
         "nop"},
        // A branch into the operand of the traced ldx at 8007, and one to
        // its first byte.
        {"a branch inside a traced instruction", {Rts, Nop, Nop, Bra, 0x03, Nop, Nop, LdxImm, 0x12, 0x34, Rts},
         {0x8007}, {}, RunVerdict::TargetInsideCode, 2, 0x8003, "bra"},
        {"a branch to a traced instruction", {Rts, Nop, Nop, Bra, 0x02, Nop, Nop, LdxImm, 0x12, 0x34, Rts},
         {0x8007}, {}, RunVerdict::EndsPath, 3, 0x8005, "bra"},
        {"a call inside a traced instruction", {Rts, Nop, Jsr, 0x80, 0x09, Rts, Nop, LdxImm, 0x12, 0x34, Rts},
         {0x8007}, {}, RunVerdict::TargetInsideCode, 1, 0x8002, "jsr"},
        {"leaving the image", {Rts, Nop, Nop, Nop}, {}, {}, RunVerdict::LeavesImage, 3, 0x8004, "nop"},
        {"an operand past the image", {Rts, Nop, Nop, LdxImm, 0x12}, {}, {}, RunVerdict::LeavesImage, 2, 0x8003,
         "ldx"},
        // suba #0x0A, suba #0x0E, rts: the words 800A and 800E name traced
        // code, and the bytes are a jump table.
        {"words naming traced code", {Rts, 0x80, 0x0A, 0x80, 0x0E, Rts, NoOpcode, NoOpcode, NoOpcode, NoOpcode,
                                      Nop, Nop, Nop, Nop, Rts},
         {0x800A}, {}, RunVerdict::NamesCode, 3, 0x8006, "rts"},
        // The word 800B names no instruction start of the traced code.
        {"a word inside a traced instruction", {Rts, 0x80, 0x0A, 0x80, 0x0B, Rts, NoOpcode, NoOpcode, NoOpcode,
                                                NoOpcode, LdxImm, 0x12, 0x34, Rts},
         {0x800A}, {}, RunVerdict::EndsPath, 3, 0x8006, "rts"},
        // 800A is not traced, but decodes to a return: code by its looks.
        {"words naming free code", {Rts, 0x80, 0x0A, 0x80, 0x0A, Rts, NoOpcode, NoOpcode, NoOpcode, NoOpcode, Nop,
                                    Rts},
         {}, {}, RunVerdict::NamesCode, 3, 0x8006, "rts"},
        {"a word naming bytes that are not code", {Rts, 0x80, 0x0A, 0x80, 0x06, Rts, NoOpcode, NoOpcode, NoOpcode,
                                                    NoOpcode, Nop, Rts},
         {}, {}, RunVerdict::EndsPath, 3, 0x8006, "rts"},
        // inx, dex, rts: the one word 0809 names code, but one word is no table.
        {"a single word", {Rts, Inx, 0x09, Rts, NoOpcode, NoOpcode, NoOpcode, NoOpcode, NoOpcode, Nop, Rts}, {}, {},
         RunVerdict::EndsPath, 3, 0x0804, "rts", 0x0800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image(c.bytes, c.load);
        Trace(c.load);
        for (uint16_t from : c.tracedFrom)
            Trace(from);
        for (uint16_t word : c.tableWords) {
            Memory.SetAttr(word, AttrTableWord);
            Memory.SetAttr(static_cast<uint16_t>(word + 1), AttrTableWord);
        }
        const uint16_t start = static_cast<uint16_t>(c.load + 1);
        const LinearRun run = Examine(start);
        EXPECT_EQ(run.Start, start);
        EXPECT_EQ(static_cast<int>(run.Verdict), static_cast<int>(c.verdict));
        EXPECT_EQ(run.Instructions, c.instructions);
        EXPECT_EQ(run.End, c.end);
        EXPECT_EQ(run.LastMnemonic, c.lastMnemonic);
    }
}

// A single look, with nothing traced in between. It covers path ends by rts, bra and jmp, and gaps
// that must give no start: one too short, and one whose first byte matches no instruction.
TEST_F(CodeHintsTest, StartsAreLookedForAfterEveryTracedInstructionThatEndsAPath)
{
    Image({
        Nop, Rts,                         // 8000: traced
        Nop, Inx, Rts,                    // 8002: taken, after the rts at 8001
        Nop, Bra, 0xF9,                   // 8005: traced, bra 8001
        Nop, Nop, Nop,                    // 8008: runs into 800B, after the bra at 8006
        Nop, Jmp, 0x80, 0x11,             // 800B: traced
        Nop, Rts,                         // 800F: too short, after the jmp at 800C
        Nop, Jsr, 0x80, 0x00, Rts,        // 8011: traced; a jsr ends no path
        NoOpcode, Nop, Nop, Rts,          // 8016: a byte that matches nothing, after the rts at 8015
    });
    // The jsr at 0x8012 and the branch at 0x8006 lead back to code already traced from 0x8000, so
    // these four entries mark nothing inside the gaps.
    for (uint16_t from : {0x8000, 0x8005, 0x800B, 0x8011})
        Trace(from);
    // Pins the premise. If tracing had reached into a gap, the starts expected below would be
    // wrong for a reason that has nothing to do with the search.
    ASSERT_EQ(CodeMap(0x8000, 0x1A), "CC...CCC...CCCC..CCCCC....");

    // Strong and weaker starts come back in one list here, told apart by the Weaker flag, while
    // CodeHints keeps them in two lists.
    const std::vector<CodeStart> starts = FindCodeStarts(Memory, Opcodes);
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0].Address, 0x8002);
    EXPECT_FALSE(starts[0].Weaker);
    EXPECT_EQ(starts[0].Instructions, 3);
    EXPECT_EQ(starts[0].EndMnemonic, "rts");
    EXPECT_EQ(starts[0].After, 0x8001);
    EXPECT_EQ(starts[0].AfterMnemonic, "rts");
    EXPECT_EQ(starts[1].Address, 0x8008);
    EXPECT_TRUE(starts[1].Weaker);
    EXPECT_EQ(starts[1].Instructions, 3);
    // A weaker start has no ending instruction of its own. Into names the traced instruction it
    // flows into: three nops at 0x8008 lead to 0x800B.
    EXPECT_EQ(starts[1].Into, 0x800B);
    EXPECT_EQ(starts[1].After, 0x8006);
    EXPECT_EQ(starts[1].AfterMnemonic, "bra");
}

// The first look finds 0x8002 after the rts at 0x8001. Tracing it marks 0x8002 to 0x8007 and the
// called code at 0x8010, so the rts at 0x8007 now ends a path and the next look finds 0x8008.
// Tracing that makes the rts at 0x800B a path end as well, and the nops at 0x800C become a weaker
// start.
TEST_F(CodeHintsTest, TheSearchTracesEachStartAndLooksAgain)
{
    ChainImage();
    FlowTracer tracer(Memory, Opcodes, Symbols, Log);
    const CodeHints hints = TraceCodeHints(tracer, Memory, Opcodes, Symbols, Log);

    ASSERT_EQ(hints.Starts.size(), 2u);
    EXPECT_EQ(hints.Starts[0].Address, 0x8002);
    // The rts before 0x8002 was traced before the search began, so this start depends on no other
    // hint. The next one follows an rts known only because 0x8002 was traced, and must say so.
    EXPECT_FALSE(hints.Starts[0].AfterSuggested);
    EXPECT_EQ(hints.Starts[1].Address, 0x8008);
    EXPECT_TRUE(hints.Starts[1].AfterSuggested);
    EXPECT_EQ(hints.Starts[1].SuggestedFrom, 0x8002);
    // The weaker hints are those of the image as finally traced.
    ASSERT_EQ(hints.Weaker.size(), 2u);
    EXPECT_EQ(hints.Weaker[0].Address, 0x800C);
    EXPECT_EQ(hints.Weaker[0].Into, 0x8010);
    EXPECT_EQ(hints.Weaker[1].Address, 0x8014);
    EXPECT_TRUE(hints.Fill.empty());

    // The two gaps left, at 0x800C and 0x8014, are the weaker starts: those are reported but not
    // traced.
    EXPECT_EQ(CodeMap(0x8000, 0x1A), "CCCCCCCCCCCC....CCCC...CC.");
    for (uint16_t start : {0x8002, 0x8008, 0x8010})
        EXPECT_NE(Symbols.FindLabel(start), nullptr) << HexString(start, 4);
    // The order shows the rounds: 0x8010 is labelled while 0x8002 is being traced, before 0x8008
    // has been found.
    EXPECT_EQ(TakeConsole(), "L8002  L8010  L8008  ");
}

// Thousands of starts, more than a table of code targets of a few thousand
// would hold: the search traces them all and lists every start once.
TEST_F(CodeHintsTest, TheSearchListsThousandsOfStartsOnce)
{
    constexpr int slots = 5000;
    std::vector<int> bytes;
    for (int i = 0; i < slots; ++i)
        bytes.insert(bytes.end(), {Jmp, 0x80, 0x00});
    Image(bytes);
    Trace(0x8000);
    const BlockAllocator allocator = [](std::size_t size) { return std::make_unique<uint8_t[]>(size); };
    const std::optional<CodeHints> hints = SearchCodeHints(Memory, Opcodes, allocator);
    ASSERT_TRUE(hints.has_value());
    ASSERT_EQ(hints->Starts.size(), static_cast<std::size_t>(slots - 1));
    for (std::size_t i = 0; i < hints->Starts.size(); ++i)
        ASSERT_EQ(hints->Starts[i].Address, 0x8003 + 3 * i) << i;
}

// The search has to trace in order to find the second start, yet the caller's marks, labels and
// console must show nothing of it. The starts expected are the ones that tracing in place gives
// for the same image.
TEST_F(CodeHintsTest, TheSearchOnACopyLeavesTheRunAsItWas)
{
    ChainImage();
    // Taken before the search, as the reference for the comparison afterwards.
    const std::string traced = CodeMap(0x8000, 0x1A);
    const BlockAllocator allocator = [](std::size_t size) { return std::make_unique<uint8_t[]>(size); };
    const std::optional<CodeHints> hints = SearchCodeHints(Memory, Opcodes, allocator);
    ASSERT_TRUE(hints.has_value());
    std::vector<uint16_t> starts, weaker;
    for (const CodeStart& start : hints->Starts)
        starts.push_back(start.Address);
    for (const CodeStart& start : hints->Weaker)
        weaker.push_back(start.Address);
    EXPECT_EQ(starts, (std::vector<uint16_t>{0x8002, 0x8008}));
    EXPECT_EQ(weaker, (std::vector<uint16_t>{0x800C, 0x8014}));
    EXPECT_EQ(CodeMap(0x8000, 0x1A), traced);
    EXPECT_TRUE(Symbols.Labels().empty());
    EXPECT_EQ(TakeConsole(), "");

    // The copy takes four blocks, as the run's memory does.
    int blocks = 0;
    // Hands out three blocks and returns null for the fourth, so the copy fails at its last block.
    const BlockAllocator three = [&](std::size_t size) {
        return ++blocks > 3 ? nullptr : std::make_unique<uint8_t[]>(size);
    };
    // Running out of memory gives an empty optional, which a caller can tell from a search that
    // ran and found nothing.
    EXPECT_FALSE(SearchCodeHints(Memory, Opcodes, three).has_value());
}

// Text that STRINGS writes after the search ("ILLOP" and its terminator,
// which decode as six instructions running into traced code) is no start,
// not even a weaker one; a start beside it still is, and the run's own
// image keeps no mark of the text the search was told of.
TEST_F(CodeHintsTest, NoStartIsSuggestedInTheTextTheRunWrites)
{
    for (const uint32_t strings : {0u, 4u}) {
        SCOPED_TRACE(strings ? "STRINGS 4" : "no STRINGS");
        Image({Rts,                                  // 8000: the entry
               'I', 'L', 'L', 'O', 'P', 0x04,        // 8001: text before its terminator
               Inx, Rts,                             // 8007: traced
               Nop, Nop, Inx, Rts,                   // 8009: after the rts at 8008
               NoOpcode});
        Trace(0x8000);
        Trace(0x8007);
        const BlockAllocator allocator = [](std::size_t size) { return std::make_unique<uint8_t[]>(size); };
        const std::optional<CodeHints> hints = SearchCodeHints(Memory, Opcodes, allocator, NoAddresses(), nullptr, strings);
        ASSERT_TRUE(hints.has_value());
        std::vector<uint16_t> starts, weaker;
        for (const CodeStart& start : hints->Starts)
            starts.push_back(start.Address);
        for (const CodeStart& start : hints->Weaker)
            weaker.push_back(start.Address);
        EXPECT_EQ(starts, (std::vector<uint16_t>{0x8009}));
        EXPECT_EQ(weaker, strings ? std::vector<uint16_t>{} : std::vector<uint16_t>{0x8001});
        for (uint16_t a = 0x8001; a < 0x8007; ++a)
            EXPECT_EQ(Memory.GetAttr(a), AttrData) << HexString(a, 4);
    }
}

// Addresses are 16 bits wide, so a scan that stopped at 0xFFFF, or compared addresses without
// allowing for the wrap, would miss the start at 0x0002.
TEST_F(CodeHintsTest, TheSearchGoesOnPastTheWrap)
{
    // FFFC to 0005: the traced code ends in the rts at 0001, past the wrap,
    // and a start follows it.
    Image({Nop, Nop, Nop, Nop, Nop, Rts, Nop, Inx, Rts, NoOpcode}, 0xFFFC);
    Trace(0xFFFC);
    const BlockAllocator allocator = [](std::size_t size) { return std::make_unique<uint8_t[]>(size); };
    const std::optional<CodeHints> hints = SearchCodeHints(Memory, Opcodes, allocator);
    ASSERT_TRUE(hints.has_value());
    ASSERT_EQ(hints->Starts.size(), 1u);
    EXPECT_EQ(hints->Starts[0].Address, 0x0002);
    EXPECT_EQ(hints->Starts[0].After, 0x0001);
    EXPECT_EQ(hints->Starts[0].Instructions, 3);
}

TEST_F(CodeHintsTest, TracedFillIsFound)
{
    struct Case {
        const char* what;
        std::vector<int> bytes;  // from 0x8000, traced from there
        std::vector<FillRun> runs;
    };
    auto fill = [](uint16_t address, uint32_t count, uint8_t value, int stores, bool swallows, uint16_t upTo,
                   bool hasBefore, bool holds, uint16_t before, const char* mnemonic) {
        FillRun run;
        run.Address = address;
        run.Count = count;
        run.Value = value;
        run.ErasedStores = stores;
        run.Swallows = swallows;
        run.SwallowedUpTo = upTo;
        run.HasBefore = hasBefore;
        run.BeforeHoldsFirst = holds;
        run.Before = before;
        run.BeforeMnemonic = mnemonic;
        return run;
    };
    std::vector<int> erased = {Nop, Swi};
    erased.insert(erased.end(), 3 * 45 + 2, 0xFF);
    // ldaa #8: the last instruction of the fill takes its first byte.
    erased.insert(erased.end(), {LdaaImm, 0x08, Rts});
    const Case cases[] = {
        // The trace ends a path before erased memory (two stx 0xFFFF), so
        // none is traced to be found.
        {"erased memory after a swi, into the code after it", erased, {}},
        {"two stores in a row and no more", {Swi, StxExt, 0xFF, 0xFF, StxExt, 0xFF, 0xFF, Rts}, {}},
        {"one store is not fill", {Swi, StxExt, 0xFF, 0xFF, Rts}, {}},
        {"zero opcodes", {Nop, 0x00, 0x00, 0x00, Rts}, {fill(0x8001, 3, 0x00, 0, false, 0, true, false, 0x8000, "nop")}},
        {"zeros from inside an operand", {Nop, LdxImm, 0x00, 0x00, 0x00, Rts},
         {fill(0x8002, 3, 0x00, 0, false, 0, true, true, 0x8001, "ldx")}},
        {"two zero operand bytes are code", {Nop, LdxImm, 0x00, 0x00, Rts}, {}},
        {"fill at the first traced byte", {0x00, 0x00, 0x00, Rts},
         {fill(0x8000, 3, 0x00, 0, false, 0, false, false, 0, "")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image(c.bytes);
        Trace(0x8000);
        const std::vector<FillRun> runs = FindTracedFill(Memory, Opcodes);
        ASSERT_EQ(runs.size(), c.runs.size());
        for (std::size_t i = 0; i < runs.size(); ++i) {
            const FillRun& got = runs[i];
            const FillRun& want = c.runs[i];
            EXPECT_EQ(got.Address, want.Address);
            EXPECT_EQ(got.Count, want.Count);
            EXPECT_EQ(got.Value, want.Value);
            EXPECT_EQ(got.ErasedStores, want.ErasedStores);
            EXPECT_EQ(got.Swallows, want.Swallows);
            if (want.Swallows) {
                EXPECT_EQ(got.SwallowedUpTo, want.SwallowedUpTo);
            }
            EXPECT_EQ(got.HasBefore, want.HasBefore);
            EXPECT_EQ(got.BeforeHoldsFirst, want.BeforeHoldsFirst);
            if (want.HasBefore) {
                EXPECT_EQ(got.Before, want.Before);
                EXPECT_EQ(got.BeforeMnemonic, want.BeforeMnemonic);
            }
        }
    }
}

// Compares the whole text, so spacing, number widths, singular and plural, and the order of the
// sections are all fixed here.
TEST_F(CodeHintsTest, TheHintsFileSaysWhy)
{
    CodeHints hints;
    CodeStart start;
    start.Address = 0xE19C;
    start.Instructions = 4;
    start.EndMnemonic = "rts";
    start.After = 0xE19B;
    start.AfterMnemonic = "rts";
    hints.Starts.push_back(start);
    // The same object is reused, so any field not set again keeps its value from the first hint.
    start.Address = 0xE1B0;
    start.Instructions = 1;  // not a count the rule takes, but one the text must say right
    start.EndMnemonic = "jmp";
    start.After = 0xE1AD;
    start.AfterMnemonic = "bra";
    start.AfterSuggested = true;
    start.SuggestedFrom = 0xE19C;
    hints.Starts.push_back(start);
    // A fresh object, so the dependence on 0xE19C set just above does not carry over into this
    // line.
    CodeStart weaker;
    weaker.Address = 0xF5F5;
    weaker.Weaker = true;
    weaker.Instructions = 6;
    weaker.Into = 0xF5FB;
    weaker.After = 0xF5F4;
    weaker.AfterMnemonic = "rti";
    hints.Weaker.push_back(weaker);
    FillRun run;
    run.Address = 0x6077;
    run.Count = 137;
    run.Value = 0xFF;
    run.ErasedStores = 45;
    run.Swallows = true;
    // One past the last byte taken. The fill ends at 0x6077 + 0x89 = 0x6100, so a single address
    // is printed, while the next run ends at 0x7123 and goes up to 0x7125, which prints as the
    // range 7123-7124.
    run.SwallowedUpTo = 0x6101;
    run.HasBefore = true;
    run.Before = 0x6076;
    run.BeforeMnemonic = "swi";
    hints.Fill.push_back(run);
    run.Address = 0x7000;
    // Too large for two hex digits, so it prints as 0123, where 137 prints as 89.
    run.Count = 0x123;
    run.SwallowedUpTo = 0x7125;
    // Before and its mnemonic still hold the values of the first run. The flag alone must keep
    // them out of the text.
    run.HasBefore = false;
    hints.Fill.push_back(run);
    FillRun zeros;
    zeros.Address = 0x9002;
    zeros.Count = 3;
    zeros.HasBefore = true;
    zeros.BeforeHoldsFirst = true;
    zeros.Before = 0x9001;
    zeros.BeforeMnemonic = "ldx";
    hints.Fill.push_back(zeros);

    const std::string header =
        "; Hints for JOB.CTL: code starts that no path reached, and\n"
        "; traced code that looks like fill. Review them, then INCLUDE this file, or the\n"
        "; lines you keep, in the control file and run again.\n"
        ";   CODE     a start right after an instruction that ends a path. The search traced\n"
        ";            it and looked again: \"in the code of\" names the start it depends on.\n"
        ";   ;? CODE  weaker: the run goes on into traced code, as data that decodes does too.\n"
        ";   ; DATA   traced code that looks like fill: address and count. Taking it changes\n"
        ";            what is traced.\n";
    // Only the strong starts are live control lines. Weaker starts and fill stand behind a
    // semicolon, so including the file unedited applies neither.
    EXPECT_EQ(FormatHintsFile("JOB.CTL", hints),
              header +
                  "\n"
                  "CODE E19C ; 4 instructions ending in rts, after the rts at E19B\n"
                  "CODE E1B0 ; 1 instruction ending in jmp, after the bra at E1AD in the code of E19C\n"
                  "\n"
                  ";? CODE F5F5 ; 6 instructions running into the code at F5FB, after the rti at F5F4\n"
                  "\n"
                  "; DATA 6077 89 ; traced as 45 times stx 0xFFFF and an instruction that takes 6100, "
                  "after the swi at 6076\n"
                  "; DATA 7000 0123 ; traced as 45 times stx 0xFFFF and an instruction that takes 7123-7124\n"
                  "; DATA 9002 03 ; 3 zero bytes traced as code, from inside the ldx at 9001\n");
    // The explanation is written even when there are no hints, followed by a line saying so in
    // place of empty sections.
    EXPECT_EQ(FormatHintsFile("JOB.CTL", CodeHints{}), header + "\n; Nothing found.\n");
}

}  // namespace
}  // namespace korvaten::test

namespace korvaten::test {
namespace {

// The pointers the search reads out of traced code: a table that the code
// indexes and jumps through, a block of jump slots no path reaches, and a
// handler address loaded as an immediate and stored.
TEST_F(CodeHintsTest, TablesSlotsAndCodePointersAreFound)
{
    // The background byte matches no instruction, so a run or table read too far meets something
    // that is not code.
    std::vector<int> bytes(0x40, NoOpcode);
    // Offsets are taken from 0x8000 and not checked, so code placed here has to stay below 0x8040,
    // the end of the vector.
    auto put = [&](uint16_t at, std::vector<int> code) {
        for (std::size_t i = 0; i < code.size(); ++i)
            bytes[at - 0x8000 + i] = code[i];
    };
    // The bhs leaves when B is 3 or more, so B is 0 to 2 at the ldx. Doubled and added to 0x8020,
    // it selects the words at 0x8020, 0x8022 and 0x8024, which is how the compare bounds the table
    // at three entries.
    put(0x8000, {0xC1, 0x03,          // cmpb #3
                 0x24, 0x0A,          // bhs 800E
                 LdxImm, 0x80, 0x20,  // ldx #8020
                 0x58, 0x3A,          // lslb, abx
                 0xEE, 0x00,          // ldx 0,x
                 0x6E, 0x00});        // jmp 0,x
    put(0x800E, {Rts});
    put(0x8010, {LdxImm, 0x80, 0x3C, StxExt, 0x01, 0x00, Rts});  // a handler stored into a RAM vector
    put(0x8020, {0x80, 0x30, 0x80, 0x34, 0x80, 0x38});          // the table, three words
    // The slots follow the table directly, so a count that went past the bound would take their
    // bytes for more entries.
    put(0x8026, {Jmp, 0x80, 0x30, Jmp, 0x80, 0x34, Jmp, 0x80, 0x38});  // slots no path reaches
    for (uint16_t handler : {0x8030, 0x8034, 0x8038, 0x803C})
        put(handler, {Nop, Nop, Rts});
    Image(bytes);
    // The two entries are traced separately, as neither leads to the other. The handlers stay
    // untraced, leaving their addresses to be found through the table, the slots and the
    // immediate.
    Trace(0x8000);
    Trace(0x8010);

    const PointerHints hints = FindPointerHints(Memory, Opcodes, TracedInstructions(Memory, Opcodes));
    ASSERT_EQ(hints.Tables.size(), 1u);
    EXPECT_EQ(hints.Tables[0].Address, 0x8020);
    EXPECT_EQ(hints.Tables[0].Count, 3u);
    EXPECT_EQ(hints.Tables[0].Bound, TableBound::Compare);
    EXPECT_EQ(hints.Tables[0].Dispatch, 0x800B);
    EXPECT_FALSE(hints.Tables[0].Weaker());

    std::vector<uint16_t> slots;
    bool stored = false;
    // Picks out starts by reason and address without checking the length of the list, so starts
    // found for other reasons do not fail the test.
    for (const CodeStart& start : hints.Starts) {
        if (start.Reason == StartReason::JumpSlot && !start.Weaker) {
            slots.push_back(start.Address);
            // Each slot carries the size of its whole block, not its position in it.
            EXPECT_EQ(start.Slots, 3);
        }
        if (start.Reason == StartReason::Immediate && start.Address == 0x803C) {
            // The hint must name both ends of the evidence: the ldx at 0x8010 that loads the
            // address and the stx at 0x8013 that stores it. If no such start is listed, the flag
            // stays false and the last check fails.
            stored = !start.Weaker && start.Used && start.LoadAt == 0x8010 && start.UseAt == 0x8013;
        }
    }
    EXPECT_EQ(slots, (std::vector<uint16_t>{0x8026, 0x8029, 0x802C}));
    EXPECT_TRUE(stored);
}

// A slot of a jsr would return into the slot after it, so only a run of
// jmp is a block of slots: three jsr in a row no path reaches (as in the
// middle of a routine the trace has not reached) are not slots, and a jsr
// breaks a run of jmp.
TEST_F(CodeHintsTest, OnlyJmpInstructionsAreJumpSlots)
{
    struct Case {
        const char* what;
        std::vector<int> opcodes;  // of the four instructions from 8010
        std::vector<uint16_t> slots;
    };
    const Case cases[] = {
        {"three jsr", {Jsr, Jsr, Jsr, NoOpcode}, {}},
        {"jmp, jsr, jmp, jmp", {Jmp, Jsr, Jmp, Jmp}, {}},
        {"jsr before three jmp", {Jsr, Jmp, Jmp, Jmp}, {0x8013, 0x8016, 0x8019}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> bytes(0x40, NoOpcode);
        bytes[0] = Rts;
        for (std::size_t i = 0; i < c.opcodes.size(); ++i) {
            bytes[0x10 + 3 * i] = c.opcodes[i];
            bytes[0x11 + 3 * i] = 0x80;
            bytes[0x12 + 3 * i] = static_cast<int>(0x30 + 4 * i);
        }
        for (int handler = 0x30; handler < 0x40; handler += 4)
            for (int k = 0; k < 3; ++k)
                bytes[static_cast<std::size_t>(handler + k)] = k == 2 ? Rts : Nop;
        Image(bytes);
        Trace(0x8000);

        std::vector<uint16_t> slots;
        for (const CodeStart& start : FindPointerHints(Memory, Opcodes, TracedInstructions(Memory, Opcodes)).Starts)
            if (start.Reason == StartReason::JumpSlot)
                slots.push_back(start.Address);
        EXPECT_EQ(slots, c.slots);
    }
}

// A record file loads segments anywhere, its load address 0: the jump
// slots and the data words of the segments after the first are found as in
// a raw image.
TEST_F(CodeHintsTest, SlotsAndWordsOfEverySegmentAreFound)
{
    Memory.Clear();
    auto put = [&](uint16_t at, const std::vector<int>& bytes) {
        for (std::size_t i = 0; i < bytes.size(); ++i)
            Memory.PutByte(static_cast<uint16_t>(at + i), static_cast<uint8_t>(bytes[i]));
    };
    // An rts, then six handlers of nop, nop, rts at 8001 to 8010.
    put(0x8000, {Rts});
    for (uint16_t handler = 0x8001; handler <= 0x8010; handler = static_cast<uint16_t>(handler + 3))
        put(handler, {Nop, Nop, Rts});
    // Three slots to the first three handlers; three words side by side
    // naming the others.
    put(0x9000, {Jmp, 0x80, 0x01, Jmp, 0x80, 0x04, Jmp, 0x80, 0x07});
    put(0xA000, {NoOpcode, NoOpcode, 0x80, 0x0A, 0x80, 0x0D, 0x80, 0x10});
    Memory.LoadSegments({{0x8000, 0x13}, {0x9000, 0x09}, {0xA000, 0x08}});
    Memory.LoadAddress = 0;
    Trace(0x8000);
    std::vector<uint16_t> slots;
    std::vector<uint16_t> tableWords;
    for (const CodeStart& start : FindPointerHints(Memory, Opcodes, TracedInstructions(Memory, Opcodes)).Starts) {
        if (start.Reason == StartReason::JumpSlot)
            slots.push_back(start.Address);
        if (start.Reason == StartReason::DataWord && !start.Weaker && start.Word >= 0xA000)
            tableWords.push_back(start.Word);
    }
    EXPECT_EQ(slots, (std::vector<uint16_t>{0x9000, 0x9003, 0x9006}));
    std::sort(tableWords.begin(), tableWords.end());
    EXPECT_EQ(tableWords, (std::vector<uint16_t>{0xA002, 0xA004, 0xA006}));
}

}  // namespace
}  // namespace korvaten::test

namespace korvaten::test {
namespace {

// A dispatch through a table at 8020 whose eight words all name code (the
// handlers at 8030 to 803C): each case's bound must stop the count where
// its instructions say, not where the words stop naming code.
struct TableBoundCase {
    const char* Name;
    std::vector<int> Dispatch;  // at 8000
    std::vector<uint16_t> Words = {0x8030, 0x8034, 0x8038, 0x803C, 0x8030, 0x8034, 0x8038, 0x803C};
    uint16_t TracedFrom = 0;  // another entry, 0 for none
    uint16_t Address = 0x8020;
    uint32_t Count = 0;
    TableBound Bound = TableBound::Mask;
    bool Weaker = false;
    uint16_t CutAt = 0;
};

// andb #3 is met after the doubling, seen back from the abx: it bounds the
// index, four words; met before it, it bounds the offset, two words.
const TableBoundCase TableBoundCases[] = {
    {.Name = "MaskOfADoubledIndex",
     .Dispatch = {0xC4, 0x03, LdxImm, 0x80, 0x20, 0x58, 0x3A, 0xEE, 0x00, 0x6E, 0x00},
     .Count = 4},
    {.Name = "MaskOfAnOffset",
     .Dispatch = {0x58, 0xC4, 0x03, LdxImm, 0x80, 0x20, 0x3A, 0xEE, 0x00, 0x6E, 0x00},
     .Count = 2},
    {.Name = "AsldDoubles",
     .Dispatch = {0xC4, 0x03, 0x05, LdxImm, 0x80, 0x20, 0x3A, 0xEE, 0x00, 0x6E, 0x00},
     .Count = 4},
    // cmpb #4; bhs: four words, the first of them traced code (01 39 at
    // 8020, an entry): the table starts past it and keeps the bound's
    // remaining three.
    {.Name = "TracedWordsInsideTheBound",
     .Dispatch = {0xC1, 0x04, 0x24, 0x09, LdxImm, 0x80, 0x20, 0x58, 0x3A, 0xEE, 0x00, 0x6E, 0x00, Rts},
     .Words = {0x0139, 0x8030, 0x8034, 0x8038, 0x803C, 0x8030, 0x8034, 0x8038},
     .TracedFrom = 0x8020,
     .Address = 0x8022,
     .Count = 3,
     .Bound = TableBound::Compare},
    // The third word names no code: the bound is not met, the table is
    // weaker.
    {.Name = "BoundedTableWithAWordThatNamesNoCode",
     .Dispatch = {0xC4, 0x03, LdxImm, 0x80, 0x20, 0x58, 0x3A, 0xEE, 0x00, 0x6E, 0x00},
     .Words = {0x8030, 0x8034, 0x4141, 0x803C, 0x8030, 0x8034, 0x8038, 0x803C},
     .Count = 2,
     .Bound = TableBound::Word,
     .Weaker = true},
    // cmpb #3; blo 8005; clrb; lslb; ldx #8020; abx; ldx 0,x; jmp 0,x: an
    // index out of bounds is set to 0, so the compare bounds it: three words.
    {.Name = "AnIndexSetWithinItsBound",
     .Dispatch = {0xC1, 0x03, 0x25, 0x01, 0x5F, 0x58, LdxImm, 0x80, 0x20, 0x3A, 0xEE, 0x00, 0x6E, 0x00},
     .Count = 3,
     .Bound = TableBound::Compare},
    // The same, the branch taken when lower or the same: four words; and
    // with ldab #2 in the place of clrb.
    {.Name = "AnIndexSetWithinItsBoundOrSame",
     .Dispatch = {0xC1, 0x03, 0x23, 0x02, 0xC6, 0x02, 0x58, LdxImm, 0x80, 0x20, 0x3A, 0xEE, 0x00, 0x6E, 0x00},
     .Count = 4,
     .Bound = TableBound::Compare},
    // cmpb #3; bhs 8005; clrb: the index is set to 0 when it is in bounds
    // and left as it is when it is not: no bound, all eight words, weaker.
    {.Name = "AnIndexLeftOutOfBounds",
     .Dispatch = {0xC1, 0x03, 0x24, 0x01, 0x5F, 0x58, LdxImm, 0x80, 0x20, 0x3A, 0xEE, 0x00, 0x6E, 0x00},
     .Count = 8,
     .Bound = TableBound::Word,
     .Weaker = true},
    // ldab #5 where the compare lets in three: not set within the bound.
    {.Name = "AnIndexSetOutOfItsBound",
     .Dispatch = {0xC1, 0x03, 0x25, 0x02, 0xC6, 0x05, 0x58, LdxImm, 0x80, 0x20, 0x3A, 0xEE, 0x00, 0x6E, 0x00},
     .Count = 8,
     .Bound = TableBound::Word,
     .Weaker = true},
    // andb #7 lets in eight words, but traced code (01 39 at 802A) follows
    // the fifth: the five that fit are the table's.
    {.Name = "ABoundedTableCutByTracedCode",
     .Dispatch = {0xC4, 0x07, LdxImm, 0x80, 0x20, 0x58, 0x3A, 0xEE, 0x00, 0x6E, 0x00},
     .Words = {0x8030, 0x8034, 0x8038, 0x803C, 0x8030, 0x0139, 0x8038, 0x803C},
     .TracedFrom = 0x802A,
     .Count = 5,
     .CutAt = 0x802A},
    // Only three of the eight fit: fewer than half the bound's words, weaker.
    {.Name = "ABoundedTableCutShort",
     .Dispatch = {0xC4, 0x07, LdxImm, 0x80, 0x20, 0x58, 0x3A, 0xEE, 0x00, 0x6E, 0x00},
     .Words = {0x8030, 0x8034, 0x8038, 0x0139, 0x8030, 0x8034, 0x8038, 0x803C},
     .TracedFrom = 0x8026,
     .Count = 3,
     .Bound = TableBound::Word,
     .Weaker = true},
};

void PrintTo(const TableBoundCase& c, std::ostream* out)
{
    *out << c.Name;
}

class TableBounds : public CodeHintsTest, public ::testing::WithParamInterface<TableBoundCase> {};

TEST_P(TableBounds, StopTheCountWhereTheDispatchSays)
{
    const TableBoundCase& c = GetParam();
    std::vector<int> bytes(0x40, NoOpcode);
    auto put = [&](uint16_t at, const std::vector<int>& code) {
        for (std::size_t i = 0; i < code.size(); ++i)
            bytes[at - 0x8000 + i] = code[i];
    };
    put(0x8000, c.Dispatch);
    for (std::size_t w = 0; w < c.Words.size(); ++w)
        put(static_cast<uint16_t>(0x8020 + 2 * w), {c.Words[w] >> 8, c.Words[w] & 0xFF});
    for (uint16_t handler : {0x8030, 0x8034, 0x8038, 0x803C})
        put(handler, {Nop, Nop, Rts});
    Image(bytes);
    Trace(0x8000);
    if (c.TracedFrom != 0)
        Trace(c.TracedFrom);

    const PointerHints hints =
        FindPointerHints(Memory, Opcodes, TracedInstructions(Memory, Opcodes));
    ASSERT_EQ(hints.Tables.size(), 1u);
    const TableHint& table = hints.Tables[0];
    EXPECT_EQ(table.Address, c.Address);
    EXPECT_EQ(table.Count, c.Count);
    EXPECT_EQ(table.Bound, c.Bound);
    EXPECT_EQ(table.Weaker(), c.Weaker);
    EXPECT_EQ(table.CutAt, c.Weaker ? 0 : c.CutAt);
}

// The words of a table that a round finds name its handlers, which a look
// at data words would suggest too: the table's round holds those back, and
// traces the handlers through the table.
TEST_F(CodeHintsTest, ATableFoundInARoundHoldsBackTheDataWordsInsideIt)
{
    std::vector<int> bytes(0x40, NoOpcode);
    auto put = [&](uint16_t at, const std::vector<int>& code) {
        for (std::size_t i = 0; i < code.size(); ++i)
            bytes[at - 0x8000 + i] = code[i];
    };
    put(0x8000, {0xC4, 0x03, LdxImm, 0x80, 0x20, 0x58, 0x3A, 0xEE, 0x00, 0x6E, 0x00});
    put(0x8020, {0x80, 0x30, 0x80, 0x34, 0x80, 0x38, 0x80, 0x3C});
    for (uint16_t handler : {0x8030, 0x8034, 0x8038, 0x803C})
        put(handler, {Nop, Nop, Rts});
    Image(bytes);
    Trace(0x8000);
    FlowTracer tracer(Memory, Opcodes, Symbols, Log);
    const CodeHints hints = TraceCodeHints(tracer, Memory, Opcodes, Symbols, Log);
    ASSERT_EQ(hints.Tables.size(), 1u);
    EXPECT_EQ(hints.Tables[0].Address, 0x8020);
    EXPECT_EQ(hints.Tables[0].Count, 4u);
    for (const CodeStart& start : hints.Starts)
        EXPECT_NE(start.Reason, StartReason::DataWord) << HexString(start.Address, 4);
    EXPECT_EQ(CodeMap(0x8030, 16), "CCC.CCC.CCC.CCC.");
}

// A weaker table is written as what it is: a word jumped through as a
// JUMPTABLE, one read and not jumped through as a WORD table.
TEST_F(CodeHintsTest, AWeakerTableIsAJumpTableOnlyWhereItIsJumpedThrough)
{
    CodeHints hints;
    for (const int last : {0x6E, Rts}) {  // jmp 0,x; or rts after the ldx 0,x
        std::vector<int> bytes(0x40, NoOpcode);
        const std::vector<int> code = {0xC4, 0x03, LdxImm, 0x80, 0x20, 0x58, 0x3A, 0xEE, 0x00, last, 0x00};
        std::copy(code.begin(), code.end(), bytes.begin());
        // Two words that name code, then one that names none: weaker.
        const std::vector<int> words = {0x80, 0x30, 0x80, 0x34, 0x41, 0x41};
        std::copy(words.begin(), words.end(), bytes.begin() + 0x20);
        for (int handler : {0x30, 0x34})
            std::copy_n(std::vector<int>{Nop, Nop, Rts}.begin(), 3, bytes.begin() + handler);
        Image(bytes);
        Trace(0x8000);
        const PointerHints found = FindPointerHints(Memory, Opcodes, TracedInstructions(Memory, Opcodes));
        ASSERT_EQ(found.Tables.size(), 1u);
        EXPECT_TRUE(found.Tables[0].Weaker());
        EXPECT_EQ(found.Tables[0].Jumped, last == 0x6E);
        hints.WeakerTables.push_back(found.Tables[0]);
    }
    const std::string text = FormatHintsFile("JOB.CTL", hints);
    EXPECT_NE(text.find("\n;? JUMPTABLE 8020 02 ; "), std::string::npos) << text;
    EXPECT_NE(text.find("\n;? WORD 8020 02 ; "), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Cases, TableBounds, ::testing::ValuesIn(TableBoundCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace korvaten::test

namespace korvaten::test {
namespace {

// Routines that read the bytes after their call: the trace leaves those
// bytes as data, traces a table's targets, and goes on after a string.
TEST_F(CodeHintsTest, TheBytesAfterACallToARoutineThatReadsThemAreNotCode)
{
    struct Case {
        const char* what;
        std::vector<int> caller;   // at 8000: jsr 8010, then what follows the call
        std::vector<int> routine;  // at 8010
        const char* map;           // 8000-800F traced as code (C) or not (.)
    };
    // pulx; tst 1,x; beq 801D; cmpb 1,x; bcs 801D; inx; inx; bra 8011;
    // pshb; ldab 0,x; abx; pulb; jmp 0,x: entries of an offset and a number,
    // the last one numbered zero.
    const std::vector<int> numbered = {0x38, 0x6D, 0x01, 0x27, 0x08, 0xE1, 0x01, 0x25, 0x04, 0x08,
                                       0x08, 0x20, 0xF4, 0x37, 0xE6, 0x00, 0x3A, 0x33, 0x6E, 0x00};
    // pulx; pshb; abx; ldab 0,x; abx; pulb; jmp 0,x: one offset an entry,
    // chosen by B.
    const std::vector<int> indexed = {0x38, 0x37, 0x3A, 0xE6, 0x00, 0x3A, 0x33, 0x6E, 0x00};
    // pulx; ldaa 0,x; beq 8018; inx; bra 8011; inx; jmp 0,x: a string that a
    // zero ends, the caller going on after it.
    const std::vector<int> string = {0x38, 0xA6, 0x00, 0x27, 0x03, 0x08, 0x20, 0xF9, 0x08, 0x6E, 0x00};
    const Case cases[] = {
        {"a table of numbered entries", {Jsr, 0x80, 0x10, 0x06, 0x01, 0x06, 0x00, NoOpcode, NoOpcode, Nop, Rts, Nop,
                                         Rts, NoOpcode, NoOpcode, NoOpcode},
         numbered, "CCC......CCCC..."},
        {"a table of entries chosen by an index", {Jsr, 0x80, 0x10, 0x03, 0x04, 0x05, Nop, Rts, Nop, Rts, Nop, Rts,
                                                   NoOpcode, NoOpcode, NoOpcode, NoOpcode},
         indexed, "CCC...CCCCCC...."},
        {"a string", {Jsr, 0x80, 0x10, 'H', 'I', 0x00, Nop, Rts, NoOpcode, NoOpcode, NoOpcode, NoOpcode, NoOpcode,
                      NoOpcode, NoOpcode, NoOpcode},
         string, "CCC...CC........"},
        // The same string loop, but the routine pushes its return address
        // back before it steps and returns with rts: the bytes after the
        // call are the caller's.
        {"a routine that returns", {Jsr, 0x80, 0x10, Nop, Nop, Rts, NoOpcode, NoOpcode, NoOpcode, NoOpcode, NoOpcode,
                                    NoOpcode, NoOpcode, NoOpcode, NoOpcode, NoOpcode},
         {0x38, 0x3C, 0xA6, 0x00, 0x27, 0x03, 0x08, 0x20, 0xF9, 0x39}, "CCCCCC.........."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> bytes = c.caller;
        bytes.insert(bytes.end(), c.routine.begin(), c.routine.end());
        Image(bytes);
        FlowTracer tracer(Memory, Opcodes, Symbols, Log);
        tracer.TraceFrom(0x8000);
        tracer.TraceQueuedTargets();
        EXPECT_EQ(CodeMap(0x8000, 0x10), c.map);
        EXPECT_EQ(CodeMap(0x8010, static_cast<int>(c.routine.size())), std::string(c.routine.size(), 'C'));
    }
}

// Bytes after a path's end that decode as a run ending in a return, but
// are data: a table of addresses in the image, text, and bytes that end in
// a branch to the traced code right after them. None is taken.
TEST_F(CodeHintsTest, DataThatDecodesIsNotTakenForCode)
{
    struct Case {
        const char* what;
        std::vector<int> bytes;  // at 8000, traced from there; the run begins at 8001
        RunVerdict verdict;
    };
    const Case cases[] = {
        // suba #0x20, suba #0x24, suba #0x28, rts: three words that point at
        // the text at 8020 in a 64-byte image.
        {"a table of addresses", {Rts, 0x80, 0x20, 0x80, 0x24, 0x80, 0x28, Rts}, RunVerdict::PointsIntoImage},
        // inca, clra, inca, rts: "LOL9".
        {"text", {Rts, 'L', 'O', 'L', '9'}, RunVerdict::Printable},
        // subb 0x4300, dex, bra to the traced rts after it.
        {"a branch to the code after it", {Rts, 0xF0, 0x43, 0x00, Inx, Bra, 0x00, Rts}, RunVerdict::RunsIntoCode},
        // The same words in an image that fills the address space (loaded at
        // 0x0000, the words pointing at bytes that are no code) could be
        // code's bytes by chance.
        {"the words of a whole address space", {Rts, 0x80, 0x20, 0x80, 0x24, 0x80, 0x28, Rts}, RunVerdict::EndsPath},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> bytes = c.bytes;
        const bool whole = std::string(c.what).find("whole") != std::string::npos;
        bytes.resize(whole ? 0x10000 : 0x40, NoOpcode);
        for (int i = 0; i < 12; ++i)
            bytes[static_cast<std::size_t>(0x20 + i)] = 'T';
        Image(bytes, whole ? 0x0000 : 0x8000);
        const uint16_t base = whole ? 0x0000 : 0x8000;
        Trace(base);
        if (c.verdict == RunVerdict::RunsIntoCode)
            Trace(static_cast<uint16_t>(base + 7));
        EXPECT_EQ(static_cast<int>(Examine(static_cast<uint16_t>(base + 1)).Verdict), static_cast<int>(c.verdict));
        for (const CodeStart& start : FindCodeStarts(Memory, Opcodes))
            EXPECT_TRUE(start.Weaker || c.verdict == RunVerdict::EndsPath) << HexString(start.Address, 4);
    }
}

}  // namespace
}  // namespace korvaten::test

namespace korvaten::test {
namespace {

// Tables whose load is not in one straight line with the dispatch: a
// second table joining a shared dispatch by a branch after a compare, and a
// table whose load reaches the dispatch only through branches.
TEST_F(CodeHintsTest, TablesOnPathsThatJoinTheDispatchAreFound)
{
    struct Table {
        uint16_t address;
        uint32_t count;
        TableBound bound;
        uint16_t joinsAt;  // 0: in one line with the dispatch
    };
    struct Case {
        const char* what;
        std::vector<int> code;          // at 8000
        std::vector<uint16_t> entries;  // traced from
        std::vector<Table> tables;
    };
    const Case cases[] = {
        // ldx #8040; andb #1; lslb; L: abx; ldx 0,x; jmp 0,x; and from 800B
        // ldx #8050; cmpb #3; bcs L; rts.
        {"a second table joining the dispatch",
         {LdxImm, 0x80, 0x40, 0xC4, 0x01, 0x58, 0x3A, 0xEE, 0x00, 0x6E, 0x00, LdxImm, 0x80, 0x50, 0xC1, 0x03, 0x25,
          0xF4, Rts},
         {0x8000, 0x800B},
         {{0x8040, 2, TableBound::Mask, 0}, {0x8050, 2, TableBound::Compare, 0x8010}}},
        // ldx #8040; andb #3; beq 800A; nop; bra 800B; nop; lslb; abx;
        // ldx 0,x; jmp 0,x: both paths from the load reach the dispatch.
        {"branches between the load and the dispatch",
         {LdxImm, 0x80, 0x40, 0xC4, 0x03, 0x27, 0x03, Nop, Bra, 0x01, Nop, 0x58, 0x3A, 0xEE, 0x00, 0x6E, 0x00},
         {0x8000},
         {{0x8040, 4, TableBound::Mask, 0x8008}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> bytes(0x80, NoOpcode);
        std::copy(c.code.begin(), c.code.end(), bytes.begin());
        // The words of the tables at 8040 and 8050, and a handler at each
        // address they name.
        for (int w = 0; w < 4; ++w) {
            for (int t = 0; t < 2; ++t) {
                const int handler = 0x60 + 8 * t + 2 * w;
                bytes[static_cast<std::size_t>(0x40 + 0x10 * t + 2 * w)] = 0x80;
                bytes[static_cast<std::size_t>(0x41 + 0x10 * t + 2 * w)] = handler;
                bytes[static_cast<std::size_t>(handler)] = Nop;
                bytes[static_cast<std::size_t>(handler + 1)] = Rts;
            }
        }
        Image(bytes);
        FlowTracer tracer(Memory, Opcodes, Symbols, Log);
        for (uint16_t entry : c.entries)
            tracer.TraceFrom(entry);
        tracer.TraceQueuedTargets();
        const std::vector<TableHint> tables = FindTableHints(Memory, TracedInstructions(Memory, Opcodes));
        ASSERT_EQ(tables.size(), c.tables.size());
        for (std::size_t i = 0; i < tables.size(); ++i) {
            EXPECT_EQ(tables[i].Address, c.tables[i].address);
            EXPECT_EQ(tables[i].Count, c.tables[i].count);
            EXPECT_EQ(static_cast<int>(tables[i].Bound), static_cast<int>(c.tables[i].bound));
            EXPECT_EQ(tables[i].JoinsAt, c.tables[i].joinsAt);
            EXPECT_FALSE(tables[i].Weaker());
        }
    }
}

}  // namespace
}  // namespace korvaten::test

namespace korvaten::test {
namespace {

// andb #7; decb; lslb; ldx #8040; abx; ldx 0,x; jmp 0,x: the mask bounds
// the index before it is counted down, so the table holds seven words, and
// the eighth, which names no code, does not make the count a guess.
TEST_F(CodeHintsTest, AnIndexCountedBetweenItsBoundAndItsScalingKeepsItsBound)
{
    for (const int change : {0x5A, 0x5C}) {  // decb, incb
        SCOPED_TRACE(change == 0x5A ? "decb" : "incb");
        std::vector<int> bytes(0x80, NoOpcode);
        const std::vector<int> code = {0xC4, 0x07, change, 0x58, LdxImm, 0x80, 0x40, 0x3A, 0xEE, 0x00, 0x6E, 0x00};
        std::copy(code.begin(), code.end(), bytes.begin());
        const int words = change == 0x5A ? 7 : 9;
        for (int w = 0; w < words; ++w) {
            bytes[static_cast<std::size_t>(0x40 + 2 * w)] = 0x80;
            bytes[static_cast<std::size_t>(0x41 + 2 * w)] = 0x60 + 2 * w;
            bytes[static_cast<std::size_t>(0x60 + 2 * w)] = Nop;
            bytes[static_cast<std::size_t>(0x61 + 2 * w)] = Rts;
        }
        Image(bytes);
        Trace(0x8000);
        const std::vector<TableHint> tables = FindTableHints(Memory, TracedInstructions(Memory, Opcodes));
        ASSERT_EQ(tables.size(), 1u);
        EXPECT_EQ(tables[0].Address, 0x8040);
        EXPECT_EQ(tables[0].Count, change == 0x5A ? 7u : 9u);
        EXPECT_EQ(tables[0].Bound, TableBound::Mask);
        EXPECT_EQ(tables[0].BoundAt, 0x8000);
        EXPECT_FALSE(tables[0].Weaker());
    }
}

}  // namespace
}  // namespace korvaten::test

namespace korvaten::test {
namespace {

// A handler handed over in a register to a routine that jumps through it,
// and a handler of one instruction whose address is stored: both are taken.
// One as short that is only loaded is not suggested.
TEST_F(CodeHintsTest, CodePointersUsedByARoutineOrShortAreTaken)
{
    struct Case {
        const char* what;
        std::vector<int> code;  // at 8000, traced from there
        uint16_t handler;
        bool taken;  // else not suggested at all
        bool viaCall;
    };
    const Case cases[] = {
        // ldy #8020; jsr 8010; rts; ... 8010: jmp 0,y; 8020: nop, nop, rts.
        {"a register jumped through by the routine called",
         {0x18, 0xCE, 0x80, 0x20, Jsr, 0x80, 0x10, Rts, NoOpcode, NoOpcode, NoOpcode, NoOpcode, NoOpcode, NoOpcode,
          NoOpcode, NoOpcode, 0x18, 0x6E, 0x00},
         0x8020, true, true},
        // ldx #8020; stx 0x0100; rts; ... 8020: rts.
        {"a stored pointer to a lone rts", {LdxImm, 0x80, 0x20, StxExt, 0x01, 0x00, Rts}, 0x8020, true, false},
        // ldx #8020; rts; ... 8020: rts.
        {"a pointer to a lone rts only loaded", {LdxImm, 0x80, 0x20, Rts}, 0x8020, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> bytes(0x30, NoOpcode);
        std::copy(c.code.begin(), c.code.end(), bytes.begin());
        if (c.viaCall)
            bytes[0x20] = bytes[0x21] = Nop, bytes[0x22] = Rts;
        else
            bytes[0x20] = Rts;
        Image(bytes);
        FlowTracer tracer(Memory, Opcodes, Symbols, Log);
        tracer.TraceFrom(0x8000);
        tracer.TraceQueuedTargets();
        const PointerHints hints = FindPointerHints(Memory, Opcodes, TracedInstructions(Memory, Opcodes));
        const CodeStart* found = nullptr;
        for (const CodeStart& start : hints.Starts) {
            if (start.Address == c.handler && start.Reason == StartReason::Immediate)
                found = &start;
        }
        ASSERT_EQ(found != nullptr, c.taken);
        if (found) {
            EXPECT_FALSE(found->Weaker);
            EXPECT_EQ(found->UseCalls, c.viaCall);
            EXPECT_EQ(found->UseJumps, c.viaCall);
            EXPECT_EQ(found->UseAt, c.viaCall ? 0x8004 : 0x8003);
        }
    }
}

}  // namespace
}  // namespace korvaten::test

namespace korvaten::test {
namespace {

// The reasons of the rules that look past one straight line: a table whose
// load joins the dispatch by a branch, and a pointer that a called routine
// jumps through.
TEST_F(CodeHintsTest, TheHintsFileSaysWhereAPathJoins)
{
    CodeHints hints;
    CodeStart start;
    start.Address = 0x8020;
    start.Reason = StartReason::Immediate;
    start.LoadAt = 0x8000;
    start.LoadMnemonic = "ldy";
    start.Used = true;
    start.UseAt = 0x8004;
    start.UseMnemonic = "jsr";
    start.UseJumps = true;
    start.UseCalls = true;
    hints.Starts.push_back(start);
    TableHint table;
    table.Address = 0x8050;
    table.Count = 2;
    table.Dispatch = 0x8009;
    table.DispatchMnemonic = "jmp";
    table.Base = 0x800B;
    table.Bound = TableBound::Compare;
    table.BoundAt = 0x800E;
    table.BoundMnemonic = "cmpb";
    table.JoinsAt = 0x8010;
    table.JoinMnemonic = "bcs";
    hints.Tables.push_back(table);
    const std::string text = FormatHintsFile("JOB.CTL", hints);
    EXPECT_NE(text.find("\nCODE 8020 ; loaded by the ldy at 8000 and jumped through by the routine the jsr at 8004 "
                        "calls\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\nJUMPTABLE 8050 02 ; indexed by the jmp at 8009 from the address loaded at 800B, joining it "
                        "by the bcs at 8010, as many words as the cmpb at 800E lets in\n"),
              std::string::npos)
        << text;
}

}  // namespace
}  // namespace korvaten::test

namespace korvaten::test {
namespace {

// A command table of records (a count, that many bytes, the handler's
// address) whose other handlers are traced: the last one's word is taken
// beside them. Alone, with no record beside it, it is only weaker.
TEST_F(CodeHintsTest, ARecordBesideATracedOneIsTaken)
{
    for (const bool beside : {true, false}) {
        SCOPED_TRACE(beside ? "beside a traced record" : "alone");
        std::vector<int> bytes(0x40, NoOpcode);
        const std::vector<int> records = {0x02, 'A', 'B', 0x80, beside ? 0x30 : 0x3C, 0x02, 'C', 'D', 0x80, 0x34, 0xFF};
        std::copy(records.begin(), records.end(), bytes.begin() + 0x10);
        for (int handler : {0x30, 0x34}) {
            bytes[static_cast<std::size_t>(handler)] = Nop;
            bytes[static_cast<std::size_t>(handler + 1)] = Nop;
            bytes[static_cast<std::size_t>(handler + 2)] = Rts;
        }
        Image(bytes);
        Trace(0x8030);
        const PointerHints hints = FindPointerHints(Memory, Opcodes, TracedInstructions(Memory, Opcodes));
        const auto found = std::find_if(hints.Starts.begin(), hints.Starts.end(), [](const CodeStart& s) {
            return s.Address == 0x8034 && s.Reason == StartReason::DataWord;
        });
        ASSERT_NE(found, hints.Starts.end());
        EXPECT_EQ(found->Weaker, !beside);
        EXPECT_EQ(found->Word, 0x8018);
    }
}


// Three words side by side that point at code starts are a table; where one
// start lies inside the first instruction of another (8031 inside the ldaa
// #1 at 8030), the words are bytes of code read as words, each weaker.
TEST_F(CodeHintsTest, WordsWhoseStartsOverlapAreNoTable)
{
    for (const bool overlapping : {false, true}) {
        SCOPED_TRACE(overlapping ? "overlapping starts" : "starts apart");
        std::vector<int> bytes(0x40, NoOpcode);
        const int second = overlapping ? 0x31 : 0x38;
        const std::vector<int> words = {0x80, 0x30, 0x80, second, 0x80, 0x34};
        std::copy(words.begin(), words.end(), bytes.begin() + 0x10);
        for (const std::vector<int>& code : {std::vector<int>{0x30, LdaaImm, Nop, Nop, Rts},
                                             std::vector<int>{0x34, Nop, Nop, Rts},
                                             std::vector<int>{0x38, Nop, Nop, Rts}})
            std::copy(code.begin() + 1, code.end(), bytes.begin() + code[0]);
        Image(bytes);
        const PointerHints hints = FindPointerHints(Memory, Opcodes, TracedInstructions(Memory, Opcodes));
        for (const uint16_t start : {uint16_t{0x8030}, static_cast<uint16_t>(0x8000 + second), uint16_t{0x8034}}) {
            SCOPED_TRACE(HexString(start, 4));
            const auto found = std::find_if(hints.Starts.begin(), hints.Starts.end(), [&](const CodeStart& s) {
                return s.Address == start && s.Reason == StartReason::DataWord;
            });
            ASSERT_NE(found, hints.Starts.end());
            EXPECT_EQ(found->Weaker, overlapping);
            EXPECT_EQ(found->TableWords, overlapping ? 0 : 3);
        }
    }
}

}  // namespace
}  // namespace korvaten::test

namespace korvaten::test {
namespace {

// pulx; tst 1,x; beq; cmpb 1,x; bcs; inx; inx; bra; pshb; ldab 0,x; abx;
// pulb; jmp 0,x: a routine that takes a table of (offset, number) entries
// after its call and jumps to one; and the same routine that
// pushes its return address back (pulx; pshx) and returns with rts, which
// leaves the bytes after the call the caller's. (pshx; rts in place of the
// jmp would go to the entry's target just the same.)
std::vector<int> NumberedTableRoutine(bool jumps)
{
    std::vector<int> routine = {0x38, 0x6D, 0x01, 0x27, 0x08, 0xE1, 0x01, 0x25, 0x04, 0x08,
                                0x08, 0x20, 0xF4, 0x37, 0xE6, 0x00, 0x3A, 0x33, 0x6E, 0x00};
    if (!jumps) {
        routine.resize(routine.size() - 2);
        routine.insert(routine.begin() + 1, 0x3C);
        routine.push_back(Rts);
    }
    return routine;
}

// A linear run that reaches a call to a routine that jumps through the
// table after the call ends there, as its path does; a call to one that
// returns goes on into the bytes after it (here a zero: refused).
TEST_F(CodeHintsTest, ARunEndsAtACallToARoutineThatJumpsThroughTheTableAfterIt)
{
    for (const bool jumps : {true, false}) {
        SCOPED_TRACE(jumps ? "the routine jumps" : "the routine returns");
        // 8000: rts (traced); 8001: nop; ldab #1; jsr 8010; 8007: the
        // entries (4, 1), (4, 0); 800B, 800D: nop; rts.
        std::vector<int> bytes = {Rts, Nop, 0xC6, 0x01, Jsr, 0x80, 0x10, 0x04, 0x01, 0x04, 0x00,
                                  Nop, Rts, Nop, Rts, NoOpcode};
        const std::vector<int> routine = NumberedTableRoutine(jumps);
        bytes.insert(bytes.end(), routine.begin(), routine.end());
        Image(bytes);
        Trace(0x8000);
        const LinearRun run = Examine(0x8001);
        EXPECT_EQ(static_cast<int>(run.Verdict),
                  static_cast<int>(jumps ? RunVerdict::EndsPath : RunVerdict::ZeroOpcode));
        if (jumps) {
            EXPECT_EQ(run.Instructions, 3);
            EXPECT_EQ(run.End, 0x8007);
            EXPECT_EQ(run.LastMnemonic, "jsr");
        }
    }
}

// cmpb #2; blo; clrb; lslb; ldx #8040; abx; ldx 0,x; jmp 0,x through the
// words 8050 and 8060. The handler at 8050 is ldab #1 and a call to the
// routine at 8070, with its table after the call: with a routine that
// jumps through the table, the word names code, the table is taken and the
// targets of the handler's table are traced; with one that returns, the
// bytes after the call (a zero) are no code, and nothing is taken.
TEST_F(CodeHintsTest, AHandlerThatEndsInACallToATableRoutineIsFound)
{
    for (const bool jumps : {true, false}) {
        SCOPED_TRACE(jumps ? "the routine jumps" : "the routine returns");
        std::vector<int> bytes(0x90, NoOpcode);
        auto put = [&](int at, const std::vector<int>& code) { std::copy(code.begin(), code.end(), bytes.begin() + at); };
        put(0x00, {0xC1, 0x02, 0x25, 0x01, 0x5F, 0x58, LdxImm, 0x80, 0x40, 0x3A, 0xEE, 0x00, 0x6E, 0x00});
        put(0x40, {0x80, 0x50, 0x80, 0x60});
        put(0x50, {0xC6, 0x01, Jsr, 0x80, 0x70, 0x04, 0x01, 0x04, 0x00, Nop, Rts, Nop, Rts});
        put(0x60, {Nop, Nop, Rts});
        put(0x70, NumberedTableRoutine(jumps));
        Image(bytes);
        FlowTracer tracer(Memory, Opcodes, Symbols, Log);
        tracer.TraceFrom(0x8000);
        tracer.TraceQueuedTargets();
        const CodeHints hints = TraceCodeHints(tracer, Memory, Opcodes, Symbols, Log);
        if (!jumps) {
            EXPECT_TRUE(hints.Tables.empty());
            EXPECT_EQ(CodeMap(0x8050, 0x13), "...................");
            continue;
        }
        ASSERT_EQ(hints.Tables.size(), 1u);
        EXPECT_EQ(hints.Tables[0].Address, 0x8040);
        EXPECT_EQ(hints.Tables[0].Count, 2u);
        EXPECT_EQ(hints.Tables[0].Bound, TableBound::Compare);
        EXPECT_EQ(hints.Tables[0].BoundAt, 0x8000);
        EXPECT_EQ(CodeMap(0x8050, 0x13), "CCCCC....CCCC...CCC");
    }
}

// A bounded table cut by traced code says where: its count is not the
// bound's.
TEST_F(CodeHintsTest, TheHintsFileSaysWhereTracedCodeCutsATable)
{
    CodeHints hints;
    TableHint table;
    table.Address = 0x8020;
    table.Count = 5;
    table.Dispatch = 0x8009;
    table.DispatchMnemonic = "jmp";
    table.Base = 0x8002;
    table.Bound = TableBound::Mask;
    table.BoundAt = 0x8000;
    table.BoundMnemonic = "andb";
    table.CutAt = 0x802A;
    hints.Tables.push_back(table);
    const std::string text = FormatHintsFile("JOB.CTL", hints);
    EXPECT_NE(text.find("\nJUMPTABLE 8020 05 ; indexed by the jmp at 8009 from the address loaded at 8002, as many "
                        "words as the andb at 8000 leaves, up to the code or table word at 802A\n"),
              std::string::npos)
        << text;
}

// A table after a call whose last entry is not numbered zero (the numbers
// the caller passes never reach it): the routine's own end would read on
// into the caller's code. Where a branch of the caller's goes to the bytes
// after the entries, the table ends there, and the code there is traced as
// the branch reaches it, not from the targets of entries read past it.
// Without the branch, the entries are read up to the zero.
TEST_F(CodeHintsTest, AnInlineTableEndsWhereTheCallersBranchGoes)
{
    for (const bool branch : {true, false}) {
        SCOPED_TRACE(branch ? "a branch to the bytes after the entry" : "no branch");
        std::vector<int> bytes(0x50, NoOpcode);
        auto put = [&](int at, const std::vector<int>& code) { std::copy(code.begin(), code.end(), bytes.begin() + at); };
        // beq 8009 (or nop; nop); ldab #1; jsr 8020; 8007: the entry (6,
        // 0x80); 8009: ldaa #0x39; rts; 800C: a zero; 800D: nop; rts.
        put(0x00, {branch ? 0x27 : Nop, branch ? 0x07 : Nop, 0xC6, 0x01, Jsr, 0x80, 0x20, 0x06, 0x80, LdaaImm, 0x39,
                   Rts, 0x00, Nop, Rts});
        put(0x20, NumberedTableRoutine(true));
        put(0x44, {Nop, Rts});  // 800B + 0x39: the target of the entry read past the table
        Image(bytes);
        FlowTracer tracer(Memory, Opcodes, Symbols, Log);
        tracer.TraceFrom(0x8000);
        tracer.TraceQueuedTargets();
        EXPECT_EQ(CodeMap(0x8000, 0x10), branch ? "CCCCCCC..CCC.CC." : "CCCCCCC......CC.");
        EXPECT_EQ(CodeMap(0x8044, 2), branch ? ".." : "CC");
        // The hints file says where the entries end, and why.
        ASSERT_EQ(tracer.InlineCalls().size(), 1u);
        CodeHints hints;
        hints.Inline = tracer.InlineCalls();
        const std::string text = FormatHintsFile("JOB.CTL", hints);
        const std::string line = branch ? "\nDATA 8007 02 ; the table after the jsr at 8004: the routine at 8020 pulls "
                                          "its return address and jumps to one of its 1 entry (an offset and a "
                                          "number, up to the code at 8009 that a path reaches), whose targets are "
                                          "traced; the call does not return there\n"
                                        : "\nDATA 8007 06 ; the table after the jsr at 8004: the routine at 8020 pulls "
                                          "its return address and jumps to one of its 3 entries (an offset and a "
                                          "number, up to the one numbered 00), whose targets are traced; the call "
                                          "does not return there\n";
        EXPECT_NE(text.find(line), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace korvaten::test
