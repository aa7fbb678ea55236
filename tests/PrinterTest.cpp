// The printer, one line per instruction: bytes in, the statement of its line
// out, in both dialects, for every CPU of the family. Each row is checked on
// every CPU it names, with that CPU's shipped opcode table (and, for GNU as
// and another CPU, the 68HC11's table that GNU as knows). A printer fault
// shows here at its row, not as a diff far down a golden listing.
#include <gtest/gtest.h>

#include <bitset>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/Decoder.h"
#include "input/OpcodeFile.h"
#include "pass2/Dialect.h"
#include "pass2/InstructionFormat.h"

namespace korvaten::test {
namespace {

// The CPUs a row holds for.
enum : unsigned {
    On6800 = 1,
    On6801 = 2,
    On6301 = 4,
    On6811 = 8,
    OnAll = On6800 | On6801 | On6301 | On6811,
    OnFrom6801 = On6801 | On6301 | On6811,  // the 6801's instructions
};

struct Row {
    const char* What;
    unsigned Cpus;
    uint16_t At;
    std::vector<uint8_t> Bytes;
    const char* Asxxxx;  // the statement as6811 (as6800, as6801) reads
    const char* Gnu;     // the statement GNU as reads
    // The image: one raw range from its first segment's start, or the
    // segments of a record file. Empty: 256 bytes from At.
    std::vector<Segment> Image = {};
    // Addresses with a label (by their automatic names); those of them that
    // lines before this one have defined.
    std::vector<uint16_t> Labels = {};
    std::vector<uint16_t> Defined = {};
    // Bytes the line keeps of an instruction cut at the end of its room; 0:
    // all of them.
    int Kept = 0;
};

// clang-format off
const Row Rows[] = {
    // Inherent, immediate, direct, extended and indexed: the same on all four.
    {"inherent", OnAll, 0xE000, {0x01}, "nop\t", "nop\t"},
    {"immediate 8", OnAll, 0xE000, {0x86, 0x41}, "ldaa\t#0x41", "ldaa\t#0x41"},
    {"immediate 16", OnAll, 0xE000, {0xCE, 0x12, 0x34}, "ldx\t#0x1234", "ldx\t#0x1234"},
    {"direct", OnAll, 0xE000, {0x96, 0x12}, "ldaa\t*0x12", "ldaa\t*0x12"},
    {"direct, labelled", OnAll, 0xE000, {0x97, 0x40}, "staa\t*L0040", "staa\t*L0040", {}, {0x0040}},
    {"extended", OnAll, 0xE000, {0xB6, 0x12, 0x34}, "ldaa\t0x1234", "ldaa\t0x1234"},
    {"extended, labelled", OnAll, 0xE000, {0x7E, 0xE0, 0x10}, "jmp\tLE010", "jmp\tLE010", {}, {0xE010}},
    {"indexed X", OnAll, 0xE000, {0xA6, 0x05}, "ldaa\t0x05,x", "ldaa\t0x05,x"},
    {"indexed X, jump: its target unknown", OnAll, 0xE000, {0x6E, 0x00},
     "jmp\t0x00,x\t\t; Undetermined Branch Address", "jmp\t0x00,x\t\t; Undetermined Branch Address"},
    // An extended operand in page 0: as6811 would take it for direct where
    // the mnemonic has a direct form, so it is written as its bytes.
    {"page-0 extended", OnAll, 0xE000, {0xB6, 0x00, 0x12}, ".byte\t0xB6,0x00,0x12\t\t; ldaa\t0x0012",
     ".byte\t0xB6,0x00,0x12\t\t; ldaa\t0x0012"},
    {"page-0 extended, labelled", OnAll, 0xE000, {0xF7, 0x00, 0x40},
     ".byte\t0xF7,0x00,0x40\t\t; stab\tL0040", ".byte\t0xF7,0x00,0x40\t\t; stab\tL0040", {}, {0x0040}},
    // Without a direct form as6800 and as6811 take it as extended; as6801
    // refuses any operand below 0x100 there, so its form holds the bytes.
    {"page-0 extended, no direct form", On6800 | On6811, 0xE000, {0x7E, 0x00, 0x12}, "jmp\t0x0012", "jmp\t0x0012"},
    {"page-0 extended, no direct form (as6801)", On6801 | On6301, 0xE000, {0x7E, 0x00, 0x12},
     ".byte\t0x7E,0x00,0x12\t\t; jmp\t0x0012", "jmp\t0x0012"},
    // Relative branches: a label ahead in the same section, or behind and
    // defined, is named in both; GNU as takes a number for a displacement.
    {"branch to a number", OnAll, 0xE000, {0x20, 0x0E}, "bra\t0xE010", "bra\t.+14\t\t; 0xE010"},
    {"branch back to a number", OnAll, 0xE010, {0x26, 0xEE}, "bne\t0xE000", "bne\t.-18\t\t; 0xE000",
     {{0xE000, 0x100}}},
    {"branch to a label ahead", OnAll, 0xE000, {0x27, 0x0E}, "beq\tLE010", "beq\tLE010", {}, {0xE010}},
    {"branch to a label behind, defined", OnAll, 0xE010, {0x20, 0xEE}, "bra\tLE000", "bra\tLE000",
     {{0xE000, 0x100}}, {0xE000}, {0xE000}},
    {"branch to a label behind, not yet defined", OnAll, 0xE010, {0x20, 0xEE}, "bra\tLE000",
     "bra\t.-18\t\t; LE000", {{0xE000, 0x100}}, {0xE000}},
    {"branch to a label outside the image", OnAll, 0xE000, {0x8D, 0x7E}, "bsr\tLE080",
     "bsr\t.+126\t\t; LE080", {{0xE000, 0x80}}, {0xE080}},
    {"branch to itself", OnAll, 0xE000, {0x20, 0xFE}, "bra\tLE000", "bra\tLE000", {}, {0xE000}, {0xE000}},
    // Near the wrap: an image from 0xFF00 that goes on at 0x0000.
    {"branch across the wrap", OnAll, 0xFFF0, {0x20, 0x1E}, "bra\tL0010", "bra\t.+30\t\t; L0010",
     {{0xFF00, 0x200}}, {0x0010}},
    {"branch at the top, ahead", OnAll, 0xFFF0, {0x20, 0x0C}, "bra\tLFFFE", "bra\tLFFFE", {{0xFF00, 0x200}},
     {0xFFFE}},
    // Across the segments of a record file, each a section for GNU as.
    {"branch into the next segment", OnAll, 0xE0F0, {0x20, 0x1E}, "bra\tLE110", "bra\t.+30\t\t; LE110",
     {{0xE000, 0x100}, {0xE100, 0x100}}, {0xE110}},
    {"branch within its segment", OnAll, 0xE100, {0x20, 0x0E}, "bra\tLE110", "bra\tLE110",
     {{0xE000, 0x100}, {0xE100, 0x100}}, {0xE110}},
    // A statement cut at the end of its room keeps the bytes in it.
    {"cut after two bytes", OnAll, 0xE0FE, {0xBD, 0xE0, 0x12}, ".byte\t0xBD,0xE0\t\t; jsr\t0xE012",
     ".byte\t0xBD,0xE0\t\t; jsr\t0xE012", {{0xE000, 0x200}}, {}, {}, 2},
    // The 6801's instructions.
    {"16-bit load, direct", OnFrom6801, 0xE000, {0xDC, 0x20}, "ldd\t*0x20", "ldd\t*0x20"},
    {"call, direct", OnFrom6801, 0xE000, {0x9D, 0x80}, "jsr\t*0x80", "jsr\t*0x80"},
    {"call, page-0 extended", OnFrom6801, 0xE000, {0xBD, 0x00, 0x80}, ".byte\t0xBD,0x00,0x80\t\t; jsr\t0x0080",
     ".byte\t0xBD,0x00,0x80\t\t; jsr\t0x0080"},
    {"multiply", OnFrom6801, 0xE000, {0x3D}, "mul\t", "mul\t"},
    // The 68HC11's bit instructions and its Y forms.
    {"direct mask", On6811, 0xE000, {0x14, 0x20, 0x80}, "bset\t*0x20,#0x80", "bset\t*0x20,#0x80"},
    {"indexed X mask", On6811, 0xE000, {0x1D, 0x05, 0x01}, "bclr\t0x05,x,#0x01", "bclr\t0x05,x,#0x01"},
    {"indexed Y mask", On6811, 0xE000, {0x18, 0x1C, 0x05, 0x01}, "bset\t0x05,y,#0x01", "bset\t0x05,y,#0x01"},
    {"direct mask branch", On6811, 0xE000, {0x12, 0x20, 0x80, 0x0C}, "brset\t*0x20,#0x80,0xE010",
     "brset\t*0x20,#0x80,.+12\t\t; 0xE010"},
    {"indexed Y mask branch, labelled", On6811, 0xE000, {0x18, 0x1F, 0x05, 0x01, 0x0B},
     "brclr\t0x05,y,#0x01,LE010", "brclr\t0x05,y,#0x01,LE010", {}, {0xE010}},
    {"indexed Y", On6811, 0xE000, {0x18, 0xA6, 0x05}, "ldaa\t0x05,y", "ldaa\t0x05,y"},
    {"prefixed immediate 16", On6811, 0xE000, {0x1A, 0x83, 0x12, 0x34}, "cpd\t#0x1234", "cpd\t#0x1234"},
    {"prefix 0xCD", On6811, 0xE000, {0xCD, 0xEE, 0x05}, "ldx\t0x05,y", "ldx\t0x05,y"},
    {"prefixed extended", On6811, 0xE000, {0x18, 0xFE, 0x12, 0x34}, "ldy\t0x1234", "ldy\t0x1234"},
    {"prefixed page-0 extended", On6811, 0xE000, {0x18, 0xFF, 0x00, 0x20},
     ".byte\t0x18,0xFF,0x00,0x20\t\t; sty\t0x0020",
     ".byte\t0x18,0xFF,0x00,0x20\t\t; sty\t0x0020"},
    {"exchange D and X", On6811, 0xE000, {0x8F}, "xgdx\t", "xgdx\t"},
    {"no opcode: a prefix alone", On6811, 0xE000, {0x18, 0x01}, "", ""},
    // The HD6301's own instructions: GNU as lacks them, so in its form they
    // are their bytes.
    {"exchange D and X (HD6301)", On6301, 0xE000, {0x18}, "xgdx\t", ".byte\t0x18\t\t; xgdx\t"},
    {"sleep", On6301, 0xE000, {0x1A}, "slp\t", ".byte\t0x1A\t\t; slp\t"},
    {"mask direct", On6301, 0xE000, {0x71, 0xFE, 0x12}, "aim\t#0xFE,*0x12",
     ".byte\t0x71,0xFE,0x12\t\t; aim\t#0xFE,*0x12"},
    {"mask direct, labelled", On6301, 0xE000, {0x7B, 0x01, 0x40}, "tim\t#0x01,*L0040",
     ".byte\t0x7B,0x01,0x40\t\t; tim\t#0x01,*L0040", {}, {0x0040}},
    {"mask indexed X", On6301, 0xE000, {0x62, 0x80, 0x03}, "oim\t#0x80,0x03,x",
     ".byte\t0x62,0x80,0x03\t\t; oim\t#0x80,0x03,x"},
    {"mask indexed X, eim", On6301, 0xE000, {0x65, 0x0F, 0x00}, "eim\t#0x0F,0x00,x",
     ".byte\t0x65,0x0F,0x00\t\t; eim\t#0x0F,0x00,x"},
};
// clang-format on

const std::pair<Cpu, unsigned> Cpus[] = {
    {Cpu::M6800, On6800}, {Cpu::M6801, On6801}, {Cpu::HD6301, On6301}, {Cpu::M68HC11, On6811}};

const OpcodeTable& ShippedTable(Cpu cpu)
{
    static std::map<Cpu, std::unique_ptr<OpcodeTable>> tables;
    std::unique_ptr<OpcodeTable>& table = tables[cpu];
    if (!table) {
        table = std::make_unique<OpcodeTable>();
        std::ostringstream console;
        OpcodeFileReader(console, false)
            .ReadOpcodesFile(std::filesystem::path(KORVATEN_SOURCE_DIR) / "data" / OpcodeTableName(cpu), *table);
    }
    return *table;
}

// The statement of the row's line on the CPU in the dialect; empty for
// bytes that match no opcode.
std::string Statement(const Row& row, Cpu cpu, SourceSyntax syntax)
{
    TargetMemory memory;
    if (!memory.Obtain([](std::size_t size) { return std::make_unique<uint8_t[]>(size); }))
        throw std::bad_alloc();
    memory.Clear();
    const std::vector<Segment> image = row.Image.empty() ? std::vector<Segment>{{row.At, 0x100}} : row.Image;
    if (image.size() == 1) {
        memory.LoadRange(image.front().Start, image.front().Size);
    } else {
        memory.LoadSegments(image);
        memory.Format = ImageFormat::SRecords;
    }
    memory.PutBytes(row.At, row.Bytes.data(), row.Bytes.size());
    LabelTable symbols;
    std::bitset<0x10000> defined;
    for (const uint16_t address : row.Labels)
        symbols.AddLabel({symbols.AutomaticName(address), address, LabelOrigin::Automatic});
    for (const uint16_t address : row.Defined)
        defined.set(address);
    JobSettings settings;
    settings.Processor = cpu;
    settings.Syntax = syntax;
    const OpcodeTable& opcodes = ShippedTable(cpu);
    const bool gnuOfAnother = syntax == SourceSyntax::Gnu && cpu != Cpu::M68HC11;
    const Dialect dialect(settings, memory, opcodes, gnuOfAnother ? ShippedTable(Cpu::M68HC11) : opcodes, symbols);
    const DecodedInstruction instruction = DecodeInstruction(memory, opcodes, row.At);
    if (!instruction.Matched())
        return "";
    EXPECT_EQ(instruction.Length, row.Bytes.size()) << "the row's bytes are one instruction";
    FixedText line;
    AppendInstructionStatement(line, instruction, row.Kept ? row.Kept : instruction.Length, symbols, dialect, defined);
    return std::string(line.view());
}

TEST(Printer, EachInstructionIsTheLineItsRowGives)
{
    for (const Row& row : Rows) {
        for (const auto& [cpu, bit] : Cpus) {
            if (!(row.Cpus & bit))
                continue;
            SCOPED_TRACE(std::string(row.What) + " on " + std::string(CpuTitle(cpu)));
            EXPECT_EQ(Statement(row, cpu, SourceSyntax::Asxxxx), row.Asxxxx) << "ASxxxx";
            EXPECT_EQ(Statement(row, cpu, SourceSyntax::Gnu), row.Gnu) << "GNU as";
        }
    }
}

}  // namespace
}  // namespace korvaten::test
