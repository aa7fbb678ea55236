#include <gtest/gtest.h>

#include <optional>

#include "TestSupport.h"
#include "input/OpcodeFile.h"
#include "core/Decoder.h"
#include "pass1/AsciiMarker.h"
#include "pass1/DataWords.h"
#include "pass1/InstructionEffects.h"
#include "pass1/Layout.h"
#include "pass1/Tracer.h"
#include "pass1/TableWords.h"

namespace korvaten::test {
namespace {

// A table small enough to read at a glance: a one-byte run, prefix runs at
// the end of the table and before another run, and a branch, a call and a
// return.
const char* const SmallTable =
    "1 $20 $03 $07 bra\n"
    "1 $39 $00 $01 rts\n"
    "1 $8D $03 $06 bsr\n"
    "1 $12 $73 $26 brset\n"
    "1 $96 $01 $02 ldaa\n"
    "1 $01 $00 $00 nop\n"
    "2 $18 $CE $06 $00 ldy\n"
    "2 $18 $08 $00 $00 iny\n"
    "1 $86 $05 $00 ldaa\n"
    "2 $CD $EE $0B $00 ldx\n"
    "1 $8C $06 $00 cpx\n"
    "2 $CD $A3 $0B $00 cpd\n";  // scattered: loaded, counted, never matched

class Pass1Test : public PhaseFixture, public ::testing::Test {
protected:
    void SetUp() override { UseTable(SmallTable); }
    void UseTable(const std::string& table)
    {
        Opcodes = ReadTable(Dir, table);
    }
    // Places bytes at an address and makes [load, load + size) the loaded range.
    void Image(uint16_t load, const std::string& bytes, uint16_t size = 0)
    {
        for (std::size_t i = 0; i < bytes.size(); ++i)
            Memory.PutByte(static_cast<uint16_t>(load + i), static_cast<uint8_t>(bytes[i]));
        Memory.LoadRange(load, size ? size : static_cast<uint32_t>(bytes.size()));
    }
    // Decodes as pass 1 does: the bytes are marked, the references labelled.
    void Decode(uint16_t address)
    {
        Last = DecodeInstruction(Memory, Opcodes, address);
        MarkInstruction(Memory, Last);
        AnalyseOperands(Last, Symbols, Log, Tracer().Targets());
    }
    std::string Mnemonic() const { return Last.Record->Mnemonic; }
    std::string Attrs(uint16_t from, int count) const
    {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += "DACI"[Memory.GetAttr(static_cast<uint16_t>(from + i))];
        return text;
    }
    std::vector<uint16_t> Branches() { return Tracer().Targets().Targets(); }
    // One tracer for the test, with its queue of code targets.
    FlowTracer& Tracer()
    {
        if (!TheTracer)
            TheTracer.emplace(Memory, Opcodes, Symbols, Log);
        return *TheTracer;
    }

    DecodedInstruction Last;
    std::optional<FlowTracer> TheTracer;
};

TEST_F(Pass1Test, BranchAlwaysBackToItself)
{
    Image(0x8000, Bytes({0x20, 0xFE}));
    Decode(0x8000);
    EXPECT_EQ(Mnemonic(), "bra");
    EXPECT_EQ(Last.Next(), 0x8002);
    EXPECT_EQ(Attrs(0x8000, 3), "CCD");
    EXPECT_EQ(TakeConsole(), "L8000  ");
    EXPECT_EQ(Branches(), std::vector<uint16_t>{0x8000});
}

TEST_F(Pass1Test, BitBranchNamesTheDirectAddressThenTheTarget)
{
    Image(0x8010, Bytes({0x12, 0x40, 0x80, 0x05, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01}));
    Decode(0x8010);
    EXPECT_EQ(Mnemonic(), "brset");
    EXPECT_EQ(Last.Next(), 0x8014);
    EXPECT_EQ(std::vector<int>(Last.Bytes.begin(), Last.Bytes.begin() + Last.Length),
              (std::vector<int>{0x12, 0x40, 0x80, 0x05}));
    EXPECT_EQ(TakeConsole(), "L0040  L8019  ");
    EXPECT_EQ(Branches(), std::vector<uint16_t>{0x8019});
    ASSERT_EQ(Symbols.Labels().size(), 2u);
    EXPECT_EQ(Symbols.Labels()[0].Address, 0x0040);
}

TEST_F(Pass1Test, MatcherEdgeCases)
{
    Image(0x8000, Bytes({0x18, 0xCE, 0x12, 0x34, 0x55}));
    Decode(0x8000);
    EXPECT_EQ(Mnemonic(), "ldy");
    EXPECT_EQ(Last.Next(), 0x8004);
    EXPECT_EQ(Attrs(0x8000, 5), "CCCCD");

    // No record starts with 0x55: one data byte.
    Decode(0x8004);
    EXPECT_FALSE(Last.Matched());
    EXPECT_EQ(Last.Next(), 0x8005);
    EXPECT_TRUE(Last.Stops());

    // A prefix with an unknown second byte, in a run before another run and
    // in the last run of the table.
    Image(0x9000, Bytes({0x18, 0x86, 0xCD, 0x86, 0xCD, 0xA3, 0x00}));
    Memory.SetAttr(0x9000, AttrCode);
    Decode(0x9000);
    EXPECT_FALSE(Last.Matched());
    EXPECT_EQ(Last.Next(), 0x9001);
    EXPECT_EQ(Attrs(0x9000, 2), "DD");
    Decode(0x9002);
    EXPECT_FALSE(Last.Matched());
    // The scattered cpd record is never reached.
    Decode(0x9004);
    EXPECT_FALSE(Last.Matched());

    // A prefix at 0xFFFF reads its second byte at 0x0000.
    Image(0xFFFF, Bytes({0x18, 0x08}));
    Decode(0xFFFF);
    EXPECT_EQ(Mnemonic(), "iny");
    EXPECT_EQ(Last.Next(), 0x0001);
    EXPECT_EQ(Attrs(0xFFFF, 2), "CC");
}

TEST_F(Pass1Test, AOneByteRecordHeadingItsRunMatchesAtOnce)
{
    UseTable("1 $18 $00 $00 pre\n2 $18 $08 $00 $00 iny\n");
    Image(0x8000, Bytes({0x18, 0x08}));
    Decode(0x8000);
    EXPECT_EQ(Mnemonic(), "pre");
    EXPECT_EQ(Last.Next(), 0x8001);
}

TEST_F(Pass1Test, RelativeTargetsWrap)
{
    Image(0x000E, Bytes({0x8D, 0x80}));
    Decode(0x000E);  // N = 0x0010, offset -128
    EXPECT_EQ(TakeConsole(), "LFF90  \n     *** Warning:  Branch Ref: 0xFF90 is outside of Loaded Source File.\n"
                             "        at 0x000E: bsr 0xFF90\n");
    UseTable("1 $82 $04 $06 lbra\n");
    Image(0xFFF0, Bytes({0x82, 0x00, 0x20}));
    Decode(0xFFF0);  // N = 0xFFF3, + 0x0020
    EXPECT_EQ(TakeConsole(), "L0013  \n     *** Warning:  Branch Ref: 0x0013 is outside of Loaded Source File.\n"
                             "        at 0xFFF0: lbra 0x0013\n");
}

TEST_F(Pass1Test, InstructionsPastTheEndAreReadAndMarked)
{
    Image(0x8000, Bytes({0x01, 0x18, 0xCE, 0x12, 0x34}), 2);
    EXPECT_EQ(Tracer().TraceFrom(0x8000), 0x8005);
    EXPECT_EQ(Attrs(0x8000, 6), "CCCCCD");
}

TEST_F(Pass1Test, PathsEnd)
{
    // Stop bit; running into code traced before; leaving the loaded range.
    Image(0x8000, Bytes({0x01, 0x39, 0x01, 0x01, 0x01, 0x01, 0x01}));
    Tracer().TraceFrom(0x8000);
    EXPECT_EQ(Attrs(0x8000, 7), "CCDDDDD");
    Memory.SetAttr(0x8005, AttrCode);
    EXPECT_EQ(Tracer().TraceFrom(0x8002), 0x8005);
    EXPECT_EQ(Attrs(0x8002, 5), "CCCCD");
    EXPECT_EQ(Tracer().TraceFrom(0x8003), 0x8003);  // code already: nothing is decoded
    EXPECT_EQ(Tracer().TraceFrom(0x8006), 0x8007);

    // An entry outside the range decodes one instruction there.
    Memory.PutByte(0x4000, 0x01);
    Memory.PutByte(0x4001, 0x01);
    Tracer().TraceFrom(0x4000);
    EXPECT_EQ(Attrs(0x4000, 2), "CD");
}


// Erased memory (six FF bytes, two stx 0xFFFF) that a path runs into ends it
// before them, with a warning once per place; code made of FF bytes that is
// no such run is traced.
TEST_F(Pass1Test, ErasedMemoryEndsAPath)
{
    UseTable("1 $3F $00 $00 swi\n1 $FF $02 $02 stx\n1 $CE $06 $00 ldx\n1 $39 $00 $01 rts\n1 $01 $00 $00 nop\n");
    struct Case {
        const char* what;
        std::vector<int> bytes;  // from 0x8000, traced from there
        uint16_t end;            // where the path ends
        std::string attrs;       // of the bytes
        std::string console;
    };
    const std::string warning = "\n     *** Warning:  Erased Memory: 0x8001 ends a path: six FF bytes or more, read "
                                "as stx 0xFFFF.\n";
    const Case cases[] = {
        {"after a swi: the fill and what it would swallow stay data",
         {0x3F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x39}, 0x8001, "CDDDDDDDD",
         warning + "        at 0x8000: swi\n"},
        {"where the path begins", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x39}, 0x8000, "DDDDDDD",
         "\n     *** Warning:  Erased Memory: 0x8000 ends a path: six FF bytes or more, read as stx 0xFFFF.\n"},
        {"after an operand of FF bytes", {0xCE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x39}, 0x8003,
         "CCCDDDDDDD",
         "\n     *** Warning:  Erased Memory: 0x8003 ends a path: six FF bytes or more, read as stx 0xFFFF.\n"
         "        at 0x8000: ldx #0xFFFF\n"},
        // The other side: FF bytes that are code.
        {"one stx 0xFFFF", {0x01, 0xFF, 0xFF, 0xFF, 0x39}, 0x8005, "CCCCC", ""},
        {"ldx #0xFFFF, stx 0xFFFF: five FF bytes", {0xCE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x39}, 0x8007, "CCCCCCC",
         ""},
        {"a store to 0xFF00 after a store to 0xFFFF", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x39}, 0x8007,
         "CCCCCCC", ""},
        {"erased memory the image ends in short of six bytes", {0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0x8007,
         "CCCCCC", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Memory.Clear();
        std::string bytes;
        for (int b : c.bytes)
            bytes += static_cast<char>(b);
        Image(0x8000, bytes);
        FlowTracer tracer(Memory, Opcodes, Symbols, Log);
        EXPECT_EQ(tracer.TraceFrom(0x8000), c.end);
        EXPECT_EQ(Attrs(0x8000, static_cast<int>(c.attrs.size())), c.attrs);
        // After the automatic labels of the operands, if any.
        const std::string console = TakeConsole();
        const std::size_t warned = console.find('\n');
        EXPECT_EQ(warned == std::string::npos ? "" : console.substr(warned), c.console);
        // A second path into the same fill ends there without a warning more.
        tracer.TraceFrom(c.end);
        EXPECT_EQ(TakeConsole().find("Erased Memory"), std::string::npos);
    }
}
TEST_F(Pass1Test, InsideATracedInstructionAPathGoesOn)
{
    // 8000 cpx #0x2002, rts: its operand 20 02 is bra 8005 from 8001; 8002 is
    // 02, which matches no opcode. 8005 ldaa #0x8C, whose operand begins the
    // cpx #0x0101 at 8006 that a path traced first.
    Image(0x8000, Bytes({0x8C, 0x20, 0x02, 0x39, 0x01, 0x86, 0x8C, 0x01, 0x01, 0x39}));
    FlowTracer tracer = Tracer();
    EXPECT_EQ(tracer.TraceFrom(0x8000), 0x8004);
    // A target inside the cpx is a new stream; a tracer that knows nothing
    // of the cpx takes it for code traced before, one that goes on from
    // this one does not.
    EXPECT_EQ(Tracer().TraceFrom(0x8001), 0x8001);
    FlowTracer later = Tracer();
    later.Continue(tracer);
    EXPECT_EQ(later.TraceFrom(0x8001), 0x8003);
    EXPECT_EQ(TakeConsole(), "L8005  ");
    EXPECT_EQ(tracer.TraceFrom(0x8001), 0x8003);
    EXPECT_EQ(tracer.TraceFrom(0x8001), 0x8001);  // it begins an instruction now
    EXPECT_EQ(tracer.TraceFrom(0x8002), 0x8002);  // no opcode: nothing decoded, the byte stays code
    EXPECT_EQ(Attrs(0x8000, 5), "CCCCD");

    EXPECT_EQ(tracer.TraceFrom(0x8006), 0x800A);
    // On through the cpx's operand, as two nops, to the rts the cpx ended at.
    EXPECT_EQ(tracer.TraceFrom(0x8005), 0x8009);
    EXPECT_EQ(Attrs(0x8005, 6), "CCCCCD");
}

TEST_F(Pass1Test, ReferenceCodeThreeLabelsTheAddressAndEndsThePath)
{
    // A jump whose target is named but not traced: code 3 is a label with
    // the stop bit.
    UseTable("1 $7E $02 $03 jmp\n1 $01 $00 $00 nop\n");
    Image(0x8000, Bytes({0x01, 0x7E, 0x80, 0x10, 0x01, 0x01}), 0x20);
    EXPECT_EQ(Tracer().TraceFrom(0x8000), 0x8004);
    EXPECT_EQ(Attrs(0x8000, 5), "CCCCD");
    EXPECT_EQ(TakeConsole(), "L8010  ");
    ASSERT_NE(Symbols.FindLabel(0x8010), nullptr);
    EXPECT_TRUE(Branches().empty());
    EXPECT_EQ(Attrs(0x8010, 1), "D");
}

TEST_F(Pass1Test, AWrappedRangeGoesOnAtZero)
{
    std::string bytes(0x1000, '\x01');
    bytes[0x1000 - 1] = 0x39;
    Image(0xF800, bytes);
    EXPECT_EQ(Tracer().TraceFrom(0xFFFE), 0x0800);
    EXPECT_EQ(Attrs(0xFFFE, 2), "CC");
    EXPECT_EQ(Attrs(0x0000, 1), "C");
    EXPECT_EQ(Attrs(0x07FF, 2), "CD");
}

TEST_F(Pass1Test, TargetsFoundWhileTracingAreTracedInTurn)
{
    // 8000: bsr 8004; rts; 8003: data; 8004: bsr 8008; rts; ...; 8008: rts
    Image(0x8000, Bytes({0x8D, 0x02, 0x39, 0xFF, 0x8D, 0x02, 0x39, 0xFF, 0x39}));
    FlowTracer& tracer = Tracer();
    tracer.TraceEntryPoints({{0x8000}, {0x8000}});
    EXPECT_EQ(Branches(), std::vector<uint16_t>{0x8004});
    tracer.TraceQueuedTargets();
    EXPECT_EQ(Branches(), (std::vector<uint16_t>{0x8004, 0x8008}));
    EXPECT_EQ(Attrs(0x8000, 9), "CCCDCCCDC");
    EXPECT_EQ(TakeConsole(), "L8004  L8008  ");
}

TEST_F(Pass1Test, IndirectTableWords)
{
    // Words at 8000 (-> 8010), 8002 (-> 8010 again), 8004 (-> 8012, labelled
    // by the user), 8006 (-> 4000, outside), and 801F, whose second byte lies
    // outside the image. A named target is listed under its name and queued
    // all the same.
    std::string bytes = Bytes({0x80, 0x10, 0x80, 0x10, 0x80, 0x12, 0x40, 0x00});
    bytes.resize(0x20, '\x01');
    Image(0x8000, bytes);
    Symbols.AddLabel({"USER", 0x8012});
    MarkJumpTableWords(Memory, Symbols, Log, Tracer().Targets(),
                       {{0x8000, "FIRST"}, {0x8002, "AGAIN"}, {0x8004, "THIRD"}, {0x8006, "AWAY"}, {0x801F, "HALF"}});
    EXPECT_EQ(TakeConsole(),
              "Compiling Indirect Branch Table as specified in Control File...\n"
              "   [0x8000] -> 0x8010 = FIRST\n"
              "   [0x8002] -> 0x8010 = FIRST\n"
              "   [0x8004] -> 0x8012 = USER\n"
              "   [0x8006] -> 0x4000 = AWAY\n"
              "\n     *** Warning:  Branch Ref: 0x4000 is outside of Loaded Source File.\n");
    EXPECT_EQ(Attrs(0x8000, 8), "IIIIIIII");
    EXPECT_EQ(Attrs(0x801F, 1), "D");
    EXPECT_EQ(Branches(), (std::vector<uint16_t>{0x8010, 0x8012}));
    ASSERT_NE(Symbols.FindLabel(0x8010), nullptr);
    EXPECT_EQ(Symbols.FindLabel(0x8010)->Name, "FIRST");
}

TEST_F(Pass1Test, CodeTargetsOutsideTheImageAreAnnouncedAndNeverKept)
{
    Image(0xE000, std::string(0x1000, '\x01'));
    for (uint16_t target : {0xE010, 0x00A3, 0x00A3, 0xE010})
        MakeCodeLabel(target, Symbols, Log, Tracer().Targets());
    EXPECT_EQ(TakeConsole(),
              "LE010  L00A3  \n"
              "     *** Warning:  Branch Ref: 0x00A3 is outside of Loaded Source File.\n"
              "\n"
              "     *** Warning:  Branch Ref: 0x00A3 is outside of Loaded Source File.\n");
    EXPECT_EQ(Branches(), std::vector<uint16_t>{0xE010});
    EXPECT_EQ(Log.LabelsShownOnLine(), 0);
    EXPECT_FALSE(Tracer().Targets().Contains(0x00A3));
}

// The queue of code targets holds every address of a 64 KB image, each once.
TEST_F(Pass1Test, TheQueueOfCodeTargetsHoldsEveryAddress)
{
    Image(0x0000, std::string(0x10000, '\x01'));
    CodeTargetQueue& targets = Tracer().Targets();
    for (uint32_t i = 0; i < 0x10000; ++i)
        targets.Add(static_cast<uint16_t>(0xFFFF - i));
    targets.Add(0x0005);  // queued already: nothing
    EXPECT_EQ(TakeConsole(), "");
    ASSERT_EQ(targets.Targets().size(), 0x10000u);
    EXPECT_EQ(targets.Targets().front(), 0xFFFF);
    EXPECT_EQ(targets.Targets().back(), 0x0000);
}

TEST_F(Pass1Test, TextMarking)
{
    Image(0xFFFC, Bytes({'A', '\'', '\\', 0x1F, 0x7F, ' ', '~', 'z'}));
    Memory.SetAttr(0xFFFD, AttrCode);
    Memory.SetAttr(0x0003, AttrTableWord);
    Memory.PutByte(0x0008, 'Q');  // outside the range
    MarkAscii(Memory, Job.Settings.AsciiFlag);
    EXPECT_EQ(Attrs(0xFFFC, 8), "DCDDDDDI");  // flag clear: nothing but the marks above changes
    Job.Settings.AsciiFlag = true;
    MarkAscii(Memory, Job.Settings.AsciiFlag);
    EXPECT_EQ(Attrs(0xFFFC, 8), "ACDDDAAI");
    EXPECT_EQ(Attrs(0x0008, 1), "D");

    // An image of the whole address space walks every address.
    Memory.LoadRange(0xFFFC, 0x10000);
    MarkAscii(Memory, Job.Settings.AsciiFlag);
    EXPECT_EQ(Attrs(0x0008, 1), "A");
}

// STRINGS: a run without a terminator after it is text from eight
// characters on; one character fewer stays data, unless a terminator
// follows it.
TEST_F(Pass1Test, UnterminatedTextNeedsEightCharacters)
{
    Image(0xE000, "PRINTERS" + Bytes({0xFF}) + "PRINTER" + Bytes({0xFF}) + "PRINTER" + Bytes({0x00}));
    MarkStrings(Memory, 4);
    EXPECT_EQ(Attrs(0xE000, 8), "AAAAAAAA");
    EXPECT_EQ(Attrs(0xE009, 7), "DDDDDDD");
    EXPECT_EQ(Attrs(0xE011, 7), "AAAAAAA");
}

// Words that point at labelled traced instructions are pointers three in a
// row; two such words stay data, and so do three whose targets have no
// label.
TEST_F(Pass1Test, PointerWordsComeThreeInARow)
{
    Image(0xE000, Bytes({0xE0, 0x10, 0xE0, 0x11, 0xE0, 0x12, 0xFF, 0xFF,   // three words, then none
                         0xE0, 0x10, 0xE0, 0x11, 0xFF, 0xFF, 0xFF, 0xFF,   // two words
                         0x39, 0x39, 0x39, 0x39, 0x39, 0x39, 0xFF, 0xFF,   // E010: six rts
                         0xE0, 0x13, 0xE0, 0x14, 0xE0, 0x15, 0xFF, 0xFF}));  // three words to unlabelled code
    std::bitset<0x10000> starts;
    for (uint16_t target = 0xE010; target < 0xE016; ++target) {
        starts.set(target);
        Memory.SetAttr(target, AttrCode);
        if (target < 0xE013)
            Symbols.AddLabel({"L" + HexString(target, 4), target});
    }
    MarkPointerRuns(Memory, Symbols, Log, starts);
    EXPECT_EQ(Attrs(0xE000, 8), "IIIIIIDD");
    EXPECT_EQ(Attrs(0xE008, 8), "DDDDDDDD");
    EXPECT_EQ(Attrs(0xE018, 8), "DDDDDDDD");
}

TEST_F(Pass1Test, TheLayoutStepDecodesWherePassOneDidNotAndLabelsWhatItNames)
{
    // 8000 bra 8000, whose operand FE begins the ldx #0x2002 at 8001 that a
    // second path traced; the lines go on at 8002, inside the ldx, where
    // pass 1 decoded nothing: 20 02 is bra 8006 there, a label only the
    // layout step makes. Then rts at 8004, and data.
    UseTable("1 $20 $03 $07 bra\n1 $39 $00 $01 rts\n1 $FE $06 $00 ldx\n");
    Image(0x8000, Bytes({0x20, 0xFE, 0x20, 0x02, 0x39, 0x01, 0x39, 0x00}));
    Tracer().TraceEntryPoints({{0x8000}, {0x8001}});
    EXPECT_EQ(TakeConsole(), "L8000  ");
    for (const bool references : {false, true}) {
        SCOPED_TRACE(references ? "with the cross references" : "without them");
        const Layout layout = SettleLayout({Memory, Symbols, Log, Tracer().Targets(), Opcodes, Job, nullptr,
                                            Tracer().InstructionStarts(), false, references});
        // The label is new the first time only.
        EXPECT_EQ(TakeConsole(), references ? "" : "L8006  ");
        std::string lines;
        for (const LayoutLine& line : layout.Lines)
            lines += HexString(line.Start, 4) + "-" + HexString(line.End, 4) + "IUDTW"[static_cast<int>(line.Kind)] + " ";
        EXPECT_EQ(lines, "8000-8002I 8002-8004I 8004-8005I 8005-8006D 8006-8008D ");
        // One decoded instruction per instruction line, in their order.
        ASSERT_EQ(layout.Instructions.size(), 3u);
        EXPECT_EQ(layout.Instructions[1].Address, 0x8002);
        EXPECT_EQ(layout.Instructions[1].Operands[1].Address, 0x8006);
        EXPECT_EQ(layout.End, 0x8008);
        EXPECT_NE(Symbols.FindLabel(0x8006), nullptr);
        EXPECT_EQ(Attrs(0x8000, 8), "CCCCCDDD");
        ASSERT_EQ(layout.References.has_value(), references);
        if (references) {
            std::string refs;
            for (const CrossReferences::Entry& entry : layout.References->All())
                refs += HexString(entry.From, 4) + ">" + HexString(entry.To, 4) + " ";
            // Every instruction either pass decoded: 8001's ldx names no label.
            EXPECT_EQ(refs, "8000>8000 8002>8006 ");
        }
    }
}

}  // namespace
}  // namespace korvaten::test

namespace korvaten::test {
namespace {

// STRINGS on one run of bytes each, laid out as the case gives them, with
// 0x01 around them, in an image of 0x200 bytes from Origin: which bytes
// become text ('A'), which stay data ('D').
struct StringCase {
    const char* Name;
    std::vector<uint8_t> Bytes;
    const char* Attrs;
    uint16_t Origin = 0xE000;
};

std::vector<uint8_t> Text(const std::string& text, std::vector<uint8_t> after = {})
{
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.insert(bytes.end(), after.begin(), after.end());
    return bytes;
}

class Strings : public PhaseFixture, public ::testing::TestWithParam<StringCase> {};

TEST_P(Strings, MarkOnlyWhatReadsAsText)
{
    const StringCase& c = GetParam();
    std::vector<uint8_t> image{0x01};
    image.insert(image.end(), c.Bytes.begin(), c.Bytes.end());
    image.push_back(0x01);
    Memory.PutBytes(c.Origin, image.data(), image.size());
    Memory.LoadRange(c.Origin, std::max<uint32_t>(0x200, static_cast<uint32_t>(image.size())));
    MarkStrings(Memory, 4);
    std::string attrs;
    for (std::size_t i = 0; i < c.Bytes.size(); ++i)
        attrs += "DACI"[Memory.GetAttr(static_cast<uint16_t>(c.Origin + 1 + i))];
    EXPECT_EQ(attrs, c.Attrs);
}

const StringCase StringCases[] = {
    {"ALongTextUnended", Text("PRESS ANY KEY"), "AAAAAAAAAAAAA"},
    {"FourLettersBeforeEot", Text("HELP", {0x04}), "AAAAD"},
    {"FourLettersUnended", Text("HELP"), "DDDD"},  // a short text needs its end
    {"ALastCharacterWithBitSeven", Text("READY", {'!' | 0x80}), "AAAAAD"},
    {"AFillOfOneCharacter", Text("????????", {0x00}), "DDDDDDDDD"},
    {"NumbersOfATable", Text("88DZXH8  88LZXP<"), "DDDDDDDDDDDDDDDD"},
    {"CapitalsOfATable", Text("OOHD:rsssNND@_qsssNNB>YpsssXXWR"), "DDDDDDDDDDDDDDDDDDDDDDDDDDDDDDD"},
    {"ThreeCharactersBeforeAnEndNoOtherTextHas", Text("ABC", {0x04}), "DDDD"},
    // A two-character text before the terminator of a longer one.
    {"ShortBeforeTheSameEnd", Text("HELLO WORLD", {0x04, 'O', 'K', 0x04}), "AAAAAAAAAAADAAD"},
    // A menu's line beside a text, apart from it by CR LF alone; one of
    // numbers there stays bytes.
    {"ALineBesideAText", Text("MAIN MENU", {0x0D, 0x0A, '1', ' ', 'R', 'U', 'N', 0x04}), "AAAAAAAAADDAAAAAD"},
    {"NumbersBesideAText", Text("MAIN MENU", {0x0D, 0x0A, '1', ',', ' ', '2', 0x04}), "AAAAAAAAADDDDDDD"},
    // Four names in records of six bytes, each with two bytes of its own.
    {"NamesOfRecordsOfOneSize", Text("ABA ", {0x1B, 0x05, 'A', 'B', 'X', ' ', 0x3A, 0x05, 'C', 'L', 'R', 'A', 0x4F,
                                              0x05, 'D', 'E', 'C', 'A', 0x4A, 0x05}),
     "AAAADDAAAADDAAAADDAAAADD"},
    // The apostrophe and the backslash are characters of a text.
    {"AnApostropheInAText", Text(" can't write", {0x0D}), "AAAAAAAAAAAAD"},
    {"ABackslashInAText", Text("PATH C:\\DOS", {0x04}), "AAAAAAAAAAAD"},
    // Words 5020 5029 5038 515F 515A 5155 4F9B, their high bytes 50 and 51:
    // a table when they point into the image, text when they point nowhere.
    {"WordsThatPointIntoTheImage", Text("P P)P8Q_QZQUO", {0x9B}), "DDDDDDDDDDDDDD", 0x5000},
    {"TheSameBytesPointingNowhere", Text("P P)P8Q_QZQUO", {0x9B}), "AAAAAAAAAAAAAD"},
    // A message in an image whose words it would point into.
    {"AMessageAmongItsAddresses", Text("PRESS ANY KEY", {0x00}), "AAAAAAAAAAAAAD", 0x5000},
};

INSTANTIATE_TEST_SUITE_P(Cases, Strings, ::testing::ValuesIn(StringCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace korvaten::test
