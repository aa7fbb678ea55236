#include <gtest/gtest.h>

#include "TestSupport.h"
#include "input/OpcodeFile.h"
#include "pass1/AsciiMarker.h"
#include "pass1/Matcher.h"
#include "pass1/Tracer.h"
#include "symbols/IndirectTable.h"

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
        Dir.Write("KORVATEN.OP", table);
        OpcodeFileReader(R).ReadOpcodesFile();
        TakeConsole();
    }
    // Places bytes at an address and makes [load, load + size) the loaded range.
    void Image(uint16_t load, const std::string& bytes, uint16_t size = 0)
    {
        for (std::size_t i = 0; i < bytes.size(); ++i)
            R.Memory.PutByte(static_cast<uint16_t>(load + i), static_cast<uint8_t>(bytes[i]));
        R.Memory.LoadAddress = load;
        R.Memory.SourceSize = size ? size : static_cast<uint16_t>(bytes.size());
        R.Memory.Wrapped = load + (size ? size : bytes.size()) >= 0x10000;
    }
    void Decode(uint16_t address)
    {
        R.CurrentAddress = address;
        InstructionMatcher(R).DecodeInstruction();
    }
    std::string Mnemonic() const { return R.Opcodes.Records[static_cast<std::size_t>(R.Instruction.RecordIndex)].Mnemonic; }
    std::string Attrs(uint16_t from, int count) const
    {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += "DACI"[R.Memory.GetAttr(static_cast<uint16_t>(from + i))];
        return text;
    }
    std::vector<uint16_t> Branches() const { return R.Symbols.Branches(); }
};

TEST_F(Pass1Test, BranchAlwaysBackToItself)
{
    Image(0x8000, Bytes({0x20, 0xFE}));
    Decode(0x8000);
    EXPECT_EQ(Mnemonic(), "bra");
    EXPECT_EQ(R.CurrentAddress, 0x8002);
    EXPECT_EQ(Attrs(0x8000, 3), "CCD");
    EXPECT_EQ(TakeConsole(), "L8000  ");
    EXPECT_EQ(Branches(), std::vector<uint16_t>{0x8000});
}

TEST_F(Pass1Test, BitBranchNamesTheDirectAddressThenTheTarget)
{
    Image(0x8010, Bytes({0x12, 0x40, 0x80, 0x05, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01}));
    Decode(0x8010);
    EXPECT_EQ(Mnemonic(), "brset");
    EXPECT_EQ(R.CurrentAddress, 0x8014);
    const auto& bytes = R.Instruction.Bytes;
    EXPECT_EQ(std::vector<int>(bytes.begin() + 1, bytes.end()),
              (std::vector<int>{0x12, 0x00, 0x40, 0x80, 0x05, 0x01, 0x01}));
    EXPECT_EQ(TakeConsole(), "L0040  L8019  ");
    EXPECT_EQ(Branches(), std::vector<uint16_t>{0x8019});
    ASSERT_EQ(R.Symbols.Labels().size(), 2u);
    EXPECT_EQ(R.Symbols.Labels()[0].Address, 0x0040);
}

TEST_F(Pass1Test, MatcherEdgeCases)
{
    Image(0x8000, Bytes({0x18, 0xCE, 0x12, 0x34, 0x55}));
    Decode(0x8000);
    EXPECT_EQ(Mnemonic(), "ldy");
    EXPECT_EQ(R.CurrentAddress, 0x8004);
    EXPECT_EQ(Attrs(0x8000, 5), "CCCCD");

    // No record starts with 0x55: one data byte, the buffer's bytes as before.
    const auto before = R.Instruction.Bytes;
    Decode(0x8004);
    EXPECT_EQ(R.Instruction.RecordIndex, 0);
    EXPECT_EQ(R.CurrentAddress, 0x8005);
    EXPECT_EQ(R.Instruction.Bytes, before);

    // A prefix with an unknown second byte, in a run before another run and
    // in the last run of the table.
    Image(0x9000, Bytes({0x18, 0x86, 0xCD, 0x86, 0xCD, 0xA3, 0x00}));
    R.Memory.SetAttr(0x9000, AttrCode);
    Decode(0x9000);
    EXPECT_EQ(R.Instruction.RecordIndex, 0);
    EXPECT_EQ(R.CurrentAddress, 0x9001);
    EXPECT_EQ(Attrs(0x9000, 2), "DD");
    Decode(0x9002);
    EXPECT_EQ(R.Instruction.RecordIndex, 0);
    // The scattered cpd record is never reached.
    Decode(0x9004);
    EXPECT_EQ(R.Instruction.RecordIndex, 0);

    // A prefix at 0xFFFF reads its second byte at 0x0000.
    Image(0xFFFF, Bytes({0x18, 0x08}));
    Decode(0xFFFF);
    EXPECT_EQ(Mnemonic(), "iny");
    EXPECT_EQ(R.CurrentAddress, 0x0001);
    EXPECT_EQ(Attrs(0xFFFF, 2), "CC");
}

TEST_F(Pass1Test, AOneByteRecordHeadingItsRunMatchesAtOnce)
{
    UseTable("1 $18 $00 $00 pre\n2 $18 $08 $00 $00 iny\n");
    Image(0x8000, Bytes({0x18, 0x08}));
    Decode(0x8000);
    EXPECT_EQ(Mnemonic(), "pre");
    EXPECT_EQ(R.CurrentAddress, 0x8001);
}

TEST_F(Pass1Test, RelativeTargetsWrap)
{
    Image(0x000E, Bytes({0x8D, 0x80}));
    Decode(0x000E);  // N = 0x0010, offset -128
    EXPECT_EQ(TakeConsole(), "LFF90  \n     *** Warning:  Branch Ref: 0xFF90 is outside of Loaded Source File.\n");
    UseTable("1 $82 $04 $06 lbra\n");
    Image(0xFFF0, Bytes({0x82, 0x00, 0x20}));
    Decode(0xFFF0);  // N = 0xFFF3, + 0x0020
    EXPECT_EQ(TakeConsole(), "L0013  \n     *** Warning:  Branch Ref: 0x0013 is outside of Loaded Source File.\n");
}

TEST_F(Pass1Test, InstructionsPastTheEndAreReadAndMarked)
{
    Image(0x8000, Bytes({0x01, 0x18, 0xCE, 0x12, 0x34}), 2);
    R.CurrentAddress = 0x8000;
    FlowTracer(R).TraceFrom();
    EXPECT_EQ(R.CurrentAddress, 0x8005);
    EXPECT_EQ(Attrs(0x8000, 6), "CCCCCD");
}

TEST_F(Pass1Test, PathsEnd)
{
    // Stop bit; running into code traced before; leaving the loaded range.
    Image(0x8000, Bytes({0x01, 0x39, 0x01, 0x01, 0x01, 0x01, 0x01}));
    R.CurrentAddress = 0x8000;
    FlowTracer(R).TraceFrom();
    EXPECT_EQ(Attrs(0x8000, 7), "CCDDDDD");
    R.Memory.SetAttr(0x8005, AttrCode);
    R.CurrentAddress = 0x8002;
    FlowTracer(R).TraceFrom();
    EXPECT_EQ(R.CurrentAddress, 0x8005);
    EXPECT_EQ(Attrs(0x8002, 5), "CCCCD");
    R.CurrentAddress = 0x8003;  // code already: nothing is decoded
    FlowTracer(R).TraceFrom();
    EXPECT_EQ(R.CurrentAddress, 0x8003);
    R.CurrentAddress = 0x8006;
    FlowTracer(R).TraceFrom();
    EXPECT_EQ(R.CurrentAddress, 0x8007);

    // An entry outside the range decodes one instruction there.
    R.CurrentAddress = 0x4000;
    R.Memory.PutByte(0x4000, 0x01);
    R.Memory.PutByte(0x4001, 0x01);
    FlowTracer(R).TraceFrom();
    EXPECT_EQ(Attrs(0x4000, 2), "CD");
}

TEST_F(Pass1Test, AWrappedRangeGoesOnAtZero)
{
    std::string bytes(0x1000, '\x01');
    bytes[0x1000 - 1] = 0x39;
    Image(0xF800, bytes);
    R.CurrentAddress = 0xFFFE;
    FlowTracer(R).TraceFrom();
    EXPECT_EQ(R.CurrentAddress, 0x0800);
    EXPECT_EQ(Attrs(0xFFFE, 2), "CC");
    EXPECT_EQ(Attrs(0x0000, 1), "C");
    EXPECT_EQ(Attrs(0x07FF, 2), "CD");
}

TEST_F(Pass1Test, TargetsFoundWhileTracingAreTracedInTurn)
{
    // 8000: bsr 8004; rts; 8003: data; 8004: bsr 8008; rts; ...; 8008: rts
    Image(0x8000, Bytes({0x8D, 0x02, 0x39, 0xFF, 0x8D, 0x02, 0x39, 0xFF, 0x39}));
    R.Symbols.EntryList = {0x8000, 0x8000};
    FlowTracer tracer(R);
    tracer.TraceEntryPoints();
    EXPECT_EQ(Branches(), std::vector<uint16_t>{0x8004});
    tracer.TraceBranches();
    EXPECT_EQ(Branches(), (std::vector<uint16_t>{0x8004, 0x8008}));
    EXPECT_EQ(Attrs(0x8000, 9), "CCCDCCCDC");
    EXPECT_EQ(TakeConsole(), "L8004  L8008  ");
}

TEST_F(Pass1Test, IndirectTableWords)
{
    // Words at 8000 (-> 8010), 8002 (-> 8010 again), 8004 (-> 8012, labelled
    // by the user), 8006 (-> 4000, outside), and 801F, whose second byte lies
    // outside the image.
    std::string bytes = Bytes({0x80, 0x10, 0x80, 0x10, 0x80, 0x12, 0x40, 0x00});
    bytes.resize(0x20, '\x01');
    Image(0x8000, bytes);
    auto indirect = [&](uint16_t address, const char* name) {
        R.Symbols.ScratchIndirect = {name, address};
        R.Symbols.AddIndirect();
    };
    indirect(0x8000, "FIRST");
    indirect(0x8002, "AGAIN");
    indirect(0x8004, "THIRD");
    indirect(0x8006, "AWAY");
    indirect(0x801F, "HALF");
    R.Symbols.ScratchLabel = {"USER", 0x8012};
    R.Symbols.AddLabel();
    IndirectTableCompiler(R).CompileIndirectTable();
    EXPECT_EQ(TakeConsole(),
              "Compiling Indirect Branch Table as specified in Control File...\n"
              "   [0x8000] -> 0x8010 = FIRST\n"
              "   [0x8006] -> 0x4000 = AWAY\n"
              "\n     *** Warning:  Branch Ref: 0x4000 is outside of Loaded Source File.\n");
    EXPECT_EQ(Attrs(0x8000, 8), "IIIIIIII");
    EXPECT_EQ(Attrs(0x801F, 1), "D");
    EXPECT_EQ(Branches(), std::vector<uint16_t>{0x8010});
    R.Symbols.ScratchLabel.Address = 0x8010;
    ASSERT_TRUE(R.Symbols.FindLabel());
    EXPECT_EQ(R.Symbols.ScratchLabel.Name, "FIRST");
}

TEST_F(Pass1Test, TextMarking)
{
    Image(0xFFFC, Bytes({'A', '\'', '\\', 0x1F, 0x7F, ' ', '~', 'z'}));
    R.Memory.SetAttr(0xFFFD, AttrCode);
    R.Memory.SetAttr(0x0003, AttrIndirect);
    R.Memory.PutByte(0x0008, 'Q');  // outside the range
    AsciiMarker(R).MarkAscii();
    EXPECT_EQ(Attrs(0xFFFC, 8), "DCDDDDDI");  // flag clear: nothing but the marks above changes
    R.Settings.AsciiFlag = true;
    AsciiMarker(R).MarkAscii();
    EXPECT_EQ(Attrs(0xFFFC, 8), "ACDDDAAI");
    EXPECT_EQ(Attrs(0x0008, 1), "D");
    EXPECT_EQ(R.CurrentAddress, 0x0004);

    // A size of 0 walks every address: an empty image is all zeros.
    R.Memory.SourceSize = 0;
    R.Memory.Wrapped = false;
    AsciiMarker(R).MarkAscii();
    EXPECT_EQ(Attrs(0x0008, 1), "A");
}

}  // namespace
}  // namespace korvaten::test
