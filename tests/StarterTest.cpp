// What --new reads from an image: its CPU and its place, each either known
// or said to be a guess. Each case is an image made here.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>

#include "TestSupport.h"
#include "core/InstructionSet.h"
#include "driver/Run.h"
#include "input/OpcodeFile.h"

namespace korvaten::test {
namespace {

const std::filesystem::path Source = KORVATEN_SOURCE_DIR;

// `size` bytes of `fill` ending at 0xFFFF, with the bytes given at their addresses.
std::string TopImage(std::size_t size, const std::map<uint16_t, std::string>& pieces, char fill = '\xFF')
{
    std::string image(size, fill);
    const std::size_t load = 0x10000 - size;
    for (const auto& [address, bytes] : pieces)
        image.replace(address - load, bytes.size(), bytes);
    return image;
}

// `count` vectors ending at 0xFFFF, all but the reset vector at `handler`.
std::string Vectors(int count, int handler, int reset)
{
    std::string words;
    for (int i = 0; i + 1 < count; ++i)
        words += Bytes({handler >> 8, handler & 0xFF});
    return words + Bytes({reset >> 8, reset & 0xFF});
}

// Code shared by the ROMs: a handler that waits at 0xFF20, a routine at
// 0xFF30, a text at 0xFF40.
std::map<uint16_t, std::string> RomPieces(const std::string& reset)
{
    return {{0xFF00, reset},
            {0xFF20, Bytes({0x3E, 0x20, 0xFD})},  // wai; bra
            {0xFF30, Bytes({0xB7, 0x80, 0x00, 0x39})},
            {0xFF40, "HELLO" + std::string(1, '\0')}};
}

// The reset path: lds, ldx #text, then `own` (what only some CPUs have), a
// loop that calls the routine for each byte of the text, and the wait.
std::string ResetPath(const std::string& own)
{
    return Bytes({0x8E, 0x00, 0x7F, 0xCE, 0xFF, 0x40}) + own +
           Bytes({0xA6, 0x00, 0x27, 0x06, 0xBD, 0xFF, 0x30, 0x08, 0x20, 0xF6, 0x7E, 0xFF, 0x20});
}

std::string Rom6800()
{
    auto pieces = RomPieces(ResetPath(""));
    pieces[0xFFF0] = "ROM V1.0";  // below the 6800's vectors: no words that lead in
    pieces[0xFFF8] = Vectors(4, 0xFF20, 0xFF00);
    return TopImage(0x100, pieces);
}

std::string Rom6801()
{
    auto pieces = RomPieces(ResetPath(Bytes({0xCC, 0x12, 0x34, 0x3D})));  // ldd #, mul
    pieces[0xFFF0] = Vectors(8, 0xFF20, 0xFF00);
    return TopImage(0x100, pieces);
}

std::string Rom6301()
{
    // aim #0xFE,*0x03; oim #0x01,*0x03; xgdx
    auto pieces = RomPieces(ResetPath(Bytes({0x71, 0xFE, 0x03, 0x72, 0x01, 0x03, 0x18})));
    pieces[0xFFEE] = Vectors(9, 0xFF20, 0xFF00);  // the trap, then the 6801's eight
    return TopImage(0x100, pieces);
}

std::string Rom6811()
{
    // ldy #0x1000; bset 2,y,#0x80; brclr 0x2E,x,#0x20 (to itself)
    auto pieces = RomPieces(ResetPath(Bytes({0x18, 0xCE, 0x10, 0x00, 0x18, 0x1C, 0x02, 0x80,
                                             0x1F, 0x2E, 0x20, 0xFC})));
    pieces[0xFFD6] = Vectors(21, 0xFF20, 0xFF00);
    return TopImage(0x100, pieces);
}

// A 2 KB monitor meant at 0x0800: its calls and jumps name its routines;
// its last 42 bytes, where a ROM's vectors would be, are erased.
std::string LowMonitor()
{
    std::string image(0x800, '\xFF');
    auto put = [&](uint16_t address, const std::string& bytes) { image.replace(address - 0x800, bytes.size(), bytes); };
    put(0x0800, Bytes({0x8E, 0x00, 0xFF, 0xBD, 0x08, 0x40, 0xBD, 0x08, 0x50, 0xBD, 0x08, 0x60, 0x7E, 0x08, 0x03}));
    put(0x0840, Bytes({0x86, 0x01, 0x39}));
    put(0x0850, Bytes({0xC6, 0x02, 0x39}));
    put(0x0860, Bytes({0xBD, 0x08, 0x40, 0x39}));
    return image;
}

// Straight code from the first byte, 6801 instructions only (ldd, std),
// then erased bytes: `registers` makes its stores those of the 68HC11's
// register block (TOC5, TMSK1) in place of RAM.
std::string StraightCode(bool registers)
{
    const int high = registers ? 0x10 : 0x00;
    std::string code;
    for (int i = 0; i < 8; ++i)
        code += Bytes({0xCC, 0x12, 0x34, 0xFD, high, 0x1E, 0x86, 0x80, 0xB7, high, 0x22});
    code += Bytes({0x39});
    code.resize(0x200, '\xFF');
    return code;
}

// A 256-byte image of jsr instructions and an rts, erased after them:
// `here` of them call instructions of the image when it is loaded at 0x0800,
// `there` when it is at 0x0900 (each place sees only its own as landing).
std::string Landings(int here, int there)
{
    std::string image;
    for (int i = 0; i < here + there; ++i) {
        const int target = (i < here ? 0x0800 : 0x0900) + 3 * (i < here ? i : i - here);
        image += Bytes({0xBD, target >> 8, target & 0xFF});
    }
    image += Bytes({0x39});
    image.resize(0x100, '\xFF');
    return image;
}

std::string RandomBytes()
{
    std::string image(0x1000, '\0');
    uint32_t state = 12345;
    for (char& byte : image) {
        state = state * 1103515245 + 12345;
        byte = static_cast<char>(state >> 16);
    }
    return image;
}

struct StarterCase {
    const char* Name;
    std::function<std::string()> Image;
    const char* Cpu;         // the CPU line's value; "" for any
    bool CpuGuessed;
    const char* Load;        // the LOAD line's value
    bool LoadGuessed;        // LOAD from the code, marked as a guess
    const char* Vectors;     // the vectors file included, or ""
    bool Searched;           // the search for unreached code ran
};

void PrintTo(const StarterCase& c, std::ostream* out)
{
    *out << c.Name;
}

class Starter : public testing::TestWithParam<StarterCase> {};

// The value of the line that begins with the keyword, and its comment.
std::pair<std::string, std::string> LineOf(const std::string& text, const std::string& keyword)
{
    const std::size_t at = text.find("\n" + keyword + " ");
    if (at == std::string::npos)
        return {"", ""};
    const std::size_t end = text.find('\n', at + 1);
    const std::string line = text.substr(at + 1, end - at - 1);
    const std::size_t comment = line.find(';');
    std::string value = line.substr(keyword.size(), comment - keyword.size());
    value.erase(0, value.find_first_not_of(' '));
    value.erase(value.find_last_not_of(' ') + 1);
    return {value, comment == std::string::npos ? "" : line.substr(comment)};
}

TEST_P(Starter, NamesTheCpuAndPlaceOrSaysItGuesses)
{
    const StarterCase& c = GetParam();
    ScratchDirectory dir;
    for (const char* name : {"hc11-vectors.ctl", "hc11-registers.ctl", "6801-vectors.ctl", "6801-registers.ctl",
                             "6800-vectors.ctl"})
        dir.Write(name, ReadFile(Source / "examples" / name));
    for (const char* table : {"KORVATEN.OP", "6800.op", "6801.op", "6301.op"})
        dir.Write(table, ReadFile(Source / "data" / table));
    dir.Write("rom.bin", c.Image());

    const RunResult result = RunTool(dir, {"--new", "rom.bin"});
    ASSERT_EQ(result.Status, ExitComplete) << result.Console;
    const std::string text = dir.Read("rom.ctl");
    const auto [cpu, cpuComment] = LineOf(text, "CPU");
    if (*c.Cpu) {
        EXPECT_EQ(cpu, c.Cpu) << text;
    }
    EXPECT_EQ(cpuComment.starts_with("; a guess: "), c.CpuGuessed) << cpuComment;
    EXPECT_EQ(result.Console.find("CPU " + cpu + " is a guess: ") != std::string::npos, c.CpuGuessed)
        << result.Console;
    const auto [load, loadComment] = LineOf(text, "LOAD");
    EXPECT_EQ(load, c.Load) << text;
    EXPECT_EQ(loadComment.starts_with("; a guess: "), c.LoadGuessed) << loadComment;
    EXPECT_EQ(result.Console.find("LOAD " + std::string(c.Load) + " is a guess: ") != std::string::npos,
              c.LoadGuessed);
    if (std::string(c.Load) == "0000") {
        EXPECT_NE(loadComment.find("choose it"), std::string::npos) << loadComment;
    }
    const std::string vectors = std::string(c.Vectors);
    EXPECT_EQ(text.find("\nINCLUDE " + vectors + " ") != std::string::npos, !vectors.empty()) << text;
    for (const char* file : {"hc11-vectors.ctl", "6801-vectors.ctl", "6800-vectors.ctl"}) {
        if (vectors != file) {
            EXPECT_EQ(text.find(std::string("\nINCLUDE ") + file), std::string::npos) << text;
        }
    }
    EXPECT_EQ(text.find("\nINDIRECT FFEE TRAP ") != std::string::npos, cpu == "6301") << text;
    EXPECT_EQ(result.Console.find("Search for unreached code: ") != std::string::npos, c.Searched) << result.Console;

    // The starter's own run completes, with the CPU it names.
    const RunResult run = RunTool(dir, {"rom.ctl"});
    EXPECT_EQ(run.Status, ExitComplete) << run.Console;
}

INSTANTIATE_TEST_SUITE_P(
    Images, Starter,
    testing::Values(
        StarterCase{"ErasedVectorArea", [] { return Bytes({0x7E, 0x00, 0x00}) + std::string(0x800 - 3, '\xFF'); },
                    "6811", true, "0000", false, "", false},
        // Erased memory decodes as stx 0xFFFF on every CPU: no path of code,
        // so neither the erased image nor vectors that point into it decide.
        StarterCase{"ErasedImage", [] { return std::string(0x2000, '\xFF'); }, "6811", true, "0000", false, "", false},
        StarterCase{"VectorsIntoErasedMemory",
                    [] { return TopImage(0x2000, {{0xFFF8, Vectors(4, 0xE000, 0xE000)}}); }, "", true, "0000", false,
                    "", false},
        StarterCase{"Rom6800WithItsFourVectors", Rom6800, "6800", false, "FF00", false, "6800-vectors.ctl", true},
        StarterCase{"Rom6801", Rom6801, "6801", false, "FF00", false, "6801-vectors.ctl", true},
        StarterCase{"Rom6301WithAimAndOimOnItsResetPath", Rom6301, "6301", false, "FF00", false, "6801-vectors.ctl",
                    true},
        StarterCase{"Rom6811", Rom6811, "6811", false, "FF00", false, "hc11-vectors.ctl", true},
        StarterCase{"LowMonitorPlacedByItsJumps", LowMonitor, "6811", true, "0800", true, "", true},
        StarterCase{"RandomBytesStayAGuess", RandomBytes, "", true, "0000", false, "", false},
        // Code that decodes alike under the 6801's, the HD6301's and the
        // 68HC11's tables: the smallest set, unless it writes the 68HC11's
        // registers.
        StarterCase{"CodeOfThe6801", [] { return StraightCode(false); }, "6801", true, "0000", false, "", false},
        StarterCase{"CodeThatWritesThe68HC11sRegisters", [] { return StraightCode(true); }, "6811", true, "0000",
                    false, "", false},
        // Every word at 0xFFD6-0xFFFF is 0x0101, and every byte a nop: a fill
        // pattern, not vectors, though its paths decode.
        StarterCase{"AFillPatternIsNoVectors", [] { return std::string(0x10000, '\x01'); }, "", true, "0000", false,
                    "", false},
        // A place is believed with three landings at least, twice the next
        // best place's: each side of both bounds.
        StarterCase{"ThreeLandingsPlaceIt", [] { return Landings(3, 0); }, "", true, "0800", true, "", true},
        StarterCase{"TwoLandingsDoNot", [] { return Landings(2, 0); }, "", true, "0000", false, "", false},
        StarterCase{"SixLandingsAgainstThreePlaceIt", [] { return Landings(6, 3); }, "", true, "0800", true, "", true},
        StarterCase{"FiveLandingsAgainstThreeDoNot", [] { return Landings(5, 3); }, "", true, "0000", false, "", false},
        // The reset vector points outside the image: no vectors, no place.
        StarterCase{"ResetVectorOutsideTheImage",
                    [] {
                        return TopImage(0x100, {{0xFF00, Bytes({0x8E, 0x00, 0x7F, 0x20, 0xFE})},
                                                {0xFFD6, Vectors(21, 0xFF00, 0x8000)}});
                    },
                    "6811", true, "0000", false, "", false}),
    [](const testing::TestParamInfo<StarterCase>& info) { return std::string(info.param.Name); });

// The operand bytes of each form: page-0 addresses, an immediate, offset 5,
// mask 0x80, branches to the next instruction.
std::string OperandBytesOf(OperandForm form)
{
    switch (form) {
    case OperandForm::Direct:
        return Bytes({0x40});
    case OperandForm::Extended:
        return Bytes({0x00, 0x40});
    case OperandForm::Relative8:
    case OperandForm::Immediate8:
        return Bytes({0x00});
    case OperandForm::Relative16:
        return Bytes({0x00, 0x00});
    case OperandForm::Immediate16:
        return Bytes({0x12, 0x34});
    case OperandForm::DirectMask:
        return Bytes({0x40, 0x80});
    case OperandForm::IndexedXMask:
    case OperandForm::IndexedYMask:
        return Bytes({0x05, 0x80});
    case OperandForm::IndexedX:
    case OperandForm::IndexedY:
        return Bytes({0x05});
    case OperandForm::MaskDirect:
        return Bytes({0x80, 0x40});
    case OperandForm::MaskIndexedX:
        return Bytes({0x80, 0x05});
    case OperandForm::None:
        break;
    }
    return "";
}

// An image of every instruction of a CPU's table, once each, in the table's
// order: the CPU is read from its code (as a guess: nothing in the image says
// where it lies, so LOAD is left to choose).
TEST(StarterCpu, OfAnImageOfEveryInstructionOfItsTable)
{
    for (const auto& [table, cpu] : {std::pair{"KORVATEN.OP", "6811"}, std::pair{"6800.op", "6800"},
                                    std::pair{"6801.op", "6801"}, std::pair{"6301.op", "6301"}}) {
        SCOPED_TRACE(table);
        ScratchDirectory dir;
        for (const char* name : {"KORVATEN.OP", "6800.op", "6801.op", "6301.op"})
            dir.Write(name, ReadFile(Source / "data" / name));
        std::ostringstream unseen;
        OpcodeTable opcodes;
        OpcodeFileReader(unseen, false).ReadOpcodesFile(Source / "data" / table, opcodes);
        std::string image;
        for (int i = 1; i <= opcodes.OpcodeCount; ++i) {
            const OpcodeRecord& record = opcodes.Records[static_cast<std::size_t>(i)];
            for (int b = 1; b <= record.OpcodeLength; ++b)
                image += static_cast<char>(record.OpcodeBytes[static_cast<std::size_t>(b)]);
            image += OperandBytesOf(record.Form(0)) + OperandBytesOf(record.Form(1));
        }
        dir.Write("all.bin", image);
        const RunResult result = RunTool(dir, {"--new", "all.bin"});
        ASSERT_EQ(result.Status, ExitComplete) << result.Console;
        const std::string text = dir.Read("all.ctl");
        EXPECT_EQ(LineOf(text, "CPU").first, cpu) << text;
        EXPECT_TRUE(LineOf(text, "CPU").second.starts_with("; a guess: ")) << text;
        EXPECT_EQ(LineOf(text, "LOAD").first, "0000") << text;
        EXPECT_NE(LineOf(text, "LOAD").second.find("choose it"), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace korvaten::test
