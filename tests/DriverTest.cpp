#include <gtest/gtest.h>

#include "TestSupport.h"
#include "driver/StarterFile.h"
#include "driver/Run.h"
#include "pass2/ReportFile.h"

namespace korvaten::test {
namespace {

const std::string Banner =
    "Veltrana V1.0\n"
    "Code-seeking disassembler for 68HC11 programs\n"
    "\n";

// A table of four opcodes, enough for a small program.
const std::string TinyTable =
    "1 $86 $05 $00 ldaa\n"
    "1 $20 $03 $07 bra\n"
    "1 $39 $00 $01 rts\n"
    "1 $BD $02 $06 jsr\n"
    "0\n";

const std::filesystem::path Examples = std::filesystem::path(KORVATEN_SOURCE_DIR) / "examples";

// Writes the files of examples/ and the shipped opcode table into the
// directory, under `folder` (which must exist) when given.
void WriteExamples(const ScratchDirectory& dir, std::initializer_list<const char*> names,
                   const std::string& folder = "")
{
    for (const char* name : names)
        dir.Write(folder + name, ReadFile(Examples / name));
    dir.Write(folder + "KORVATEN.OP", ShippedOpcodeTable());
}

TEST(Driver, WithoutAnArgumentPrintsUsageAndObtainsNoMemory)
{
    ScratchDirectory dir;
    int blocks = 0;
    const RunResult result = RunTool(dir, {}, [&](std::size_t size) {
        ++blocks;
        return std::make_unique<uint8_t[]>(size);
    });
    EXPECT_EQ(result.Console, Banner +
                                  "Usage: KORVATEN <control filename>\n"
                                  "       KORVATEN -q | --quiet <control filename>\n"
                                  "       KORVATEN --new <image>\n"
                                  "       KORVATEN --help | --version\n");
    EXPECT_EQ(result.Status, ExitUsage);
    EXPECT_EQ(blocks, 0);
}

TEST(Driver, MissingMemoryStopsBeforeAnyPhase)
{
    ScratchDirectory dir;
    int blocks = 0;
    const RunResult result = RunTool(dir, {"job.ctl"}, [&](std::size_t size) -> std::unique_ptr<uint8_t[]> {
        return ++blocks == 3 ? nullptr : std::make_unique<uint8_t[]>(size);
    });
    EXPECT_EQ(result.Console, Banner + "Initializing...\n\nNot enough memory\n");
    EXPECT_EQ(result.Status, ExitFatal);
}

TEST(Driver, RunsThePhasesInOrder)
{
    ScratchDirectory dir;
    dir.Write("KORVATEN.OP", TinyTable);
    dir.Write("prog.bin", Bytes({0x86, 0x01, 0xBD, 0xE0, 0x06, 0x39, 0x39}));
    dir.Write("Job.ctl", "input prog.bin\noutput prog.asm\nload e000\n");
    // An argument after the control file's name is named and ignored.
    const RunResult result = RunTool(dir, {"Job.ctl", "ignored"});
    EXPECT_EQ(result.Console, Banner +
                                  "*** Warning: Ignored after the control file's name: ignored (options go before "
                                  "it).\n"
                                  "\n"
                                  "Initializing...\n"
                                  "Reading Control File...\n"
                                  "        Load Address: 0xE000\n"
                                  "        1 Entry Points: \n"
                                  "                0xE000\n"
                                  "        Source File: PROG.BIN\n"
                                  "        Destination File: PROG.ASM\n"
                                  "        0 Labels Defined:\n"
                                  "Reading Opcodes File...4 opcodes read.\n"
                                  "Reading Source File...File Size: 0x0007\n"
                                  "Compiling Indirect Branch Table as specified in Control File...\n"
                                  "\n"
                                  "Pass 1 - Finding Code, Data, and Labels...\n"
                                  "LE006  \n"
                                  "Pass 2 - Disassembling to Output File...\n"
                                  "\n"
                                  "Code: 7 bytes (100.0 %), text: 0 bytes, data: 0 bytes, table words: 0; 1 label.\n"
                                  "Disassembly Complete\n");
    EXPECT_EQ(result.Status, ExitComplete);
    EXPECT_EQ(dir.Read("prog.asm"),
              ";\n"
              ";  Veltrana Generated Source Code\n"
              ";\n"
              ";  For User Control File: JOB.CTL\n"
              ";           Program File: PROG.BIN\n"
              ";  Disassembly into File: PROG.ASM\n"
              ";\n"
              ";  Written for as6811 (ASxxxx).\n"
              ";  It comes back with\n"
              ";      as6811 -o prog.asm\n"
              ";      aslink -i prog.rel\n"
              ";      srec_cat prog.ihx -Intel -crop 0xE000 0xE007 -offset -0xE000 -o prog.rebuilt.bin -Binary\n"
              ";\n"
              "\n"
              "\n"
              "\n"
              "\t.area\tCODE1\t(ABS)\n"
              "\t.org\t0xE000\n"
              "\n"
              "\tldaa\t#0x01\n"
              "\tjsr\tLE006\n"
              "\trts\t\n"
              "LE006:\trts\t\n"
              ";\t.end\n");
}

TEST(Driver, AFailingPhaseEndsTheRunWithStatusOne)
{
    ScratchDirectory dir;
    const RunResult result = RunTool(dir, {"nothing.ctl"});
    EXPECT_EQ(result.Console, Banner +
                                  "Initializing...\n"
                                  "Reading Control File...\n"
                                  "\n"
                                  "*** Error: Opening Control File: NOTHING.CTL (No such file or directory), tried as "
                                  "nothing.ctl\n");
    EXPECT_EQ(result.Status, ExitFatal);
}

// A file that cannot be opened is named as it was tried, and a file of the
// name in another letter case, or beside the control file when the name is
// taken from the current directory, is named too.
TEST(Driver, AFileErrorNamesTheFileAsTriedAndTheOneThatIsThere)
{
    struct Case {
        const char* What;
        std::vector<std::string> Arguments;
        std::vector<std::pair<std::string, std::string>> Files;
        std::string Error;
    };
    const std::string job = "INPUT rom.bin\nOUTPUT rom.asm\n";
    const Case cases[] = {
        {"the image in another letter case",
         {"job.ctl"},
         {{"job.ctl", job}, {"ROM.BIN", "\x39"}},
         "*** Error: Opening Source File: ROM.BIN (No such file or directory), tried as rom.bin; ROM.BIN exists, in "
         "another letter case\n"},
        {"the image beside the control file",
         {"sub/job.ctl"},
         {{"sub/job.ctl", job}, {"sub/rom.bin", "\x39"}},
         "*** Error: Opening Source File: ROM.BIN (No such file or directory), tried as rom.bin; sub/rom.bin exists "
         "beside the control file, and names are taken from the current directory: run korvaten in sub\n"},
        {"neither",
         {"sub/job.ctl"},
         {{"sub/job.ctl", job}},
         "*** Error: Opening Source File: ROM.BIN (No such file or directory), tried as rom.bin\n"},
        {"an included file in another letter case",
         {"sub/job.ctl"},
         {{"sub/job.ctl", job + "INCLUDE vec.ctl\n"}, {"sub/Vec.ctl", "; vectors\n"}},
         "*** Error: Opening Include File: VEC.CTL (No such file or directory), tried as sub/vec.ctl; sub/Vec.ctl "
         "exists, in another letter case\n"},
        {"the control file in another letter case",
         {"Job.ctl"},
         {{"job.ctl", job}},
         "*** Error: Opening Control File: JOB.CTL (No such file or directory), tried as Job.ctl; job.ctl exists, in "
         "another letter case\n"},
        {"the opcode table in another letter case",
         {"job.ctl"},
         {{"job.ctl", job}, {"rom.bin", "\x39"}, {"korvaten.op", TinyTable}},
         "*** Error: Opening Opcodes File: KORVATEN.OP (No such file or directory); korvaten.op exists, in another "
         "letter case\n"},
        {"the image of --new in another letter case",
         {"--new", "rom.bin"},
         {{"ROM.BIN", "\x39"}},
         "*** Error: Opening Source File: ROM.BIN (No such file or directory), tried as rom.bin; ROM.BIN exists, in "
         "another letter case\n"},
    };
    for (const Case& c : cases) {
        ScratchDirectory dir;
        std::filesystem::create_directory(dir.Path() / "sub");
        for (const auto& [name, content] : c.Files)
            dir.Write(name, content);
        if (!dir.Exists("korvaten.op"))
            dir.Write("KORVATEN.OP", TinyTable);
        const RunResult result = RunTool(dir, c.Arguments);
        EXPECT_EQ(result.Status, ExitFatal) << c.What;
        EXPECT_TRUE(result.Console.ends_with("\n\n" + c.Error)) << c.What << "\n" << result.Console;
    }
}

TEST(Driver, AQuotedNameWithBlanksOpensThatFile)
{
    ScratchDirectory dir;
    dir.Write("KORVATEN.OP", TinyTable);
    dir.Write("my rom.bin", Bytes({0x39}));
    dir.Write("job.ctl", "INPUT \"my rom.bin\"\nOUTPUT \"my rom.asm\"\nLOAD E000\n");
    const RunResult result = RunTool(dir, {"job.ctl"});
    EXPECT_EQ(result.Status, ExitComplete) << result.Console;
    EXPECT_NE(result.Console.find("        Source File: MY ROM.BIN\n"), std::string::npos);
    EXPECT_NE(dir.Read("my rom.asm").find("\trts\t\n"), std::string::npos);
}

// Quiet, the run shows its error line alone; alone, the option is a name.
TEST(Driver, QuietShowsOnlyTheErrorOfAFailingRun)
{
    ScratchDirectory dir;
    for (const char* option : {"-q", "--quiet"}) {
        const RunResult result = RunTool(dir, {option, "nothing.ctl"});
        EXPECT_EQ(result.Console,
                  "*** Error: Opening Control File: NOTHING.CTL (No such file or directory), tried as nothing.ctl\n");
        EXPECT_EQ(result.Status, ExitFatal);
    }
    EXPECT_EQ(RunTool(dir, {"--quiet"}).Console,
              Banner + "Initializing...\nReading Control File...\n\n"
                       "*** Error: Opening Control File: --QUIET (No such file or directory), tried as --quiet\n");
}

// A request for information is answered whole, quiet or not.
TEST(Driver, QuietAnswersHelpAndVersionWhole)
{
    ScratchDirectory dir;
    for (const char* request : {"--help", "--version"}) {
        const RunResult plain = RunTool(dir, {request});
        for (const char* option : {"-q", "--quiet"}) {
            const RunResult quiet = RunTool(dir, {option, request});
            EXPECT_EQ(quiet.Console, plain.Console) << option << ' ' << request;
            EXPECT_EQ(quiet.Status, ExitComplete);
        }
    }
}

// Every loaded byte counts once in the closing summary, as the one line of
// the source that holds it: where a table word shares a byte with another
// word or an instruction, the line the walk writes there wins, and a word
// that the image ends inside counts as a word.
TEST(Driver, TheSummaryCountsEveryLoadedByteOnce)
{
    struct Case {
        const char* What;
        std::string Image;
        const char* Lines;
        const char* Summary;
    };
    const Case cases[] = {
        {"two words that share a byte; the second runs past the end", Bytes({0xFF, 0xFF, 0xFF}),
         "LOAD E001\nINDIRECT E001\nINDIRECT E002\n",
         "Code: 0 bytes (0.0 %), text: 0 bytes, data: 0 bytes, table words: 2; 1 label."},
        {"a word whose second byte an instruction had", Bytes({0x01, 0x7E, 0xE0, 0x00, 0x39, 0x39, 0x39}),
         "LOAD E000\nENTRY E000\nINDIRECT E003\nCODE E005\n",
         "Code: 4 bytes (57.1 %), text: 0 bytes, data: 1 bytes, table words: 1; 3 labels."},
        {"a word that an instruction holds whole", Bytes({0x01, 0x7E, 0xE0, 0x00, 0x39}),
         "LOAD E000\nENTRY E000\nINDIRECT E002\n",
         "Code: 4 bytes (80.0 %), text: 0 bytes, data: 1 bytes, table words: 0; 1 label."},
        {"words side by side, and a data byte after them", Bytes({0x10, 0x00, 0x10, 0x00, 0x39}),
         "LOAD E000\nINDIRECT E000\nINDIRECT E002\n",
         "Code: 0 bytes (0.0 %), text: 0 bytes, data: 1 bytes, table words: 2; 1 label."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        ScratchDirectory dir;
        dir.Write("KORVATEN.OP", ShippedOpcodeTable());
        dir.Write("prog.bin", c.Image);
        dir.Write("job.ctl", std::string("INPUT prog.bin\nOUTPUT prog.asm\n") + c.Lines);
        const RunResult result = RunTool(dir, {"job.ctl"});
        ASSERT_EQ(result.Status, ExitComplete) << result.Console;
        EXPECT_NE(result.Console.find(std::string("\n") + c.Summary + "\nDisassembly Complete\n"), std::string::npos)
            << result.Console;
    }
}

// A program of many names, as a finished control file of a large program
// has them: 3,000 LABEL lines and 8,192 names the run makes, more than a
// table of a few thousand would hold. Every name is kept and written.
TEST(Driver, AJobOfManyNamesKeepsThemAll)
{
    constexpr int instructions = 8192;
    constexpr int named = 3000;
    std::string image;
    std::string control = "INPUT prog.bin\nOUTPUT prog.asm\nLOAD 8000\n";
    for (int i = 0; i < instructions; ++i) {
        const auto target = static_cast<uint16_t>(0x0100 + 3 * i);  // ldaa of data outside the image
        image += Bytes({0xB6, target >> 8, target & 0xFF});
        if (i < named)
            control += "LABEL " + HexString(static_cast<uint16_t>(0x8000 + 3 * i), 4) + " C" + std::to_string(i) + "\n";
    }
    image += Bytes({0x39});
    ScratchDirectory dir;
    dir.Write("KORVATEN.OP", ShippedOpcodeTable());
    dir.Write("prog.bin", image);
    dir.Write("job.ctl", control);
    const RunResult result = RunTool(dir, {"job.ctl"});
    ASSERT_EQ(result.Status, ExitComplete);
    EXPECT_EQ(result.Console.find("Warning"), std::string::npos);
    EXPECT_TRUE(result.Console.ends_with("; " + std::to_string(instructions + named) + " labels.\nDisassembly Complete\n"));
    const std::string source = dir.Read("prog.asm");
    EXPECT_NE(source.find("\nC0:\tldaa\tL0100\n"), std::string::npos);
    EXPECT_NE(source.find("\nC2999:\tldaa\tL2425\n"), std::string::npos);
    EXPECT_NE(source.find("\nL60FD\t=\t0x60FD\n"), std::string::npos);
}

// CPU 6811 names the default processor: its run is the run without a CPU
// line, console and source, in both dialects.
TEST(Driver, Cpu6811IsTheRunWithoutACpuLine)
{
    ScratchDirectory dir;
    WriteExamples(dir, {"monitor11.bin", "hc11-registers.ctl"});
    const std::string control = ReadFile(Examples / "monitor11.ctl");
    for (const std::string syntax : {"", "SYNTAX GNU\n"}) {
        SCOPED_TRACE(syntax);
        dir.Write("job.ctl", control + syntax);
        const RunResult without = RunTool(dir, {"job.ctl"});
        const std::string source = dir.Read("monitor11.asm");
        dir.Write("job.ctl", control + syntax + "CPU 6811\n");
        const RunResult with = RunTool(dir, {"job.ctl"});
        EXPECT_EQ(with.Status, ExitComplete);
        EXPECT_EQ(with.Console, without.Console);
        EXPECT_EQ(dir.Read("monitor11.asm"), source);
    }
}

// Where other vectors share the reset routine, it is named RESET: the reset
// vector's line stands first in each CPU's vector file.
TEST(Driver, AResetRoutineThatOtherVectorsShareIsNamedReset)
{
    struct Case {
        const char* Cpu;
        const char* Table;
        const char* Vectors;
        std::size_t Count;
    };
    const Case cases[] = {{"6811", "KORVATEN.OP", "hc11-vectors.ctl", 21},
                          {"6801", "6801.op", "6801-vectors.ctl", 8},
                          {"6301", "6301.op", "6801-vectors.ctl", 8},
                          {"6800", "6800.op", "6800-vectors.ctl", 4}};
    for (const Case& c : cases) {
        ScratchDirectory dir;
        dir.Write(c.Table, ReadFile(std::filesystem::path(KORVATEN_SOURCE_DIR) / "data" / c.Table));
        dir.Write(c.Vectors, ReadFile(Examples / c.Vectors));
        // One routine at 0xFFC0 for every vector.
        std::string image = Bytes({0x01, 0x20, 0xFD});  // nop; bra 0xFFC0
        image.resize(0x40 - 2 * c.Count, '\xFF');
        for (std::size_t i = 0; i < c.Count; ++i)
            image += Bytes({0xFF, 0xC0});
        dir.Write("rom.bin", image);
        dir.Write("rom.ctl", std::string("CPU ") + c.Cpu + "\nINPUT rom.bin\nOUTPUT rom.asm\nLOAD FFC0\nINCLUDE " +
                                 c.Vectors + "\n");
        EXPECT_EQ(RunTool(dir, {"rom.ctl"}).Status, ExitComplete) << c.Cpu;
        const std::string source = dir.Read("rom.asm");
        EXPECT_NE(source.find("\nRESET:\tnop\t\n"), std::string::npos) << c.Cpu << "\n" << source;
        std::size_t words = 0;
        for (std::size_t at = source.find("\t.word\tRESET\n"); at != std::string::npos;
             at = source.find("\t.word\tRESET\n", at + 1))
            ++words;
        EXPECT_EQ(words, c.Count) << c.Cpu;
    }
}

// The starter of an image in another directory is run there, as the user
// runs it: the names it holds are its directory's.
TEST(Driver, TheStarterOfAnImageElsewhereIsRunBesideIt)
{
    ScratchDirectory dir;
    std::filesystem::create_directory(dir.Path() / "sub");
    WriteExamples(dir, {"hc11-vectors.ctl", "hc11-registers.ctl"}, "sub/");
    // The reset routine at 0xFFC0, a routine after its rts, the vectors.
    std::string image = Bytes({0x86, 0x01, 0x97, 0x10, 0x39, 0xC6, 0x02, 0xD7, 0x11, 0x39});
    image.resize(0x40 - 42, '\xFF');
    for (int i = 0; i < 21; ++i)
        image += Bytes({0xFF, 0xC0});
    dir.Write("sub/rom.bin", image);

    const RunResult starter = RunTool(dir, {"--new", "sub/rom.bin"});
    EXPECT_EQ(starter.Status, ExitComplete);
    EXPECT_EQ(starter.Console.substr(starter.Console.find("Reading")),
              "Reading Source File...File Size: 0x0040\n"
              "Search for unreached code: 1 line taken in 2 rounds; pass 1 traces 10 code bytes (15.6 %).\n"
              "Starter Control File: sub/rom.ctl\n"
              "Run it with: cd sub && korvaten rom.ctl\n");
    EXPECT_NE(dir.Read("sub/rom.ctl").find("\nCODE    FFC5 "), std::string::npos);
}

// An image with no bytes in it, raw or as records, gets no starter: the
// error says why and no control file is written. One byte is enough for a
// starter.
TEST(Driver, TheStarterOfAnImageWithNoBytesIsRefused)
{
    struct Case {
        const char* Name;
        std::string Content;
        bool Refused;
        const char* Shown;
    };
    const Case cases[] = {
        {"empty.bin", "", true, "Reading Source File...\n\n*** Error: Source File EMPTY.BIN holds no bytes"},
        {"none.s19", "S0030000FC\nS9030000FC\n", true, "2 S-records read.\n\n\n*** Error: Source File NONE.S19 holds"},
        {"one.bin", Bytes({0x39}), false, "Starter Control File: one.ctl\n"},
        {"one.s19", "S104000039C2\nS9030000FC\n", false, "Starter Control File: one.ctl\n"},
        // Too large to load whole, which the starter says in its file.
        {"big.bin", std::string(0x10001, '\x39'), false, "Starter Control File: big.ctl\n"},
    };
    for (const Case& c : cases) {
        ScratchDirectory dir;
        WriteExamples(dir, {"hc11-vectors.ctl", "hc11-registers.ctl"});
        dir.Write(c.Name, c.Content);
        const RunResult result = RunTool(dir, {"--new", c.Name});
        const std::string control = std::filesystem::path(c.Name).stem().string() + ".ctl";
        EXPECT_EQ(result.Status, c.Refused ? ExitFatal : ExitComplete) << c.Name << "\n" << result.Console;
        EXPECT_NE(result.Console.find(c.Shown), std::string::npos) << c.Name << "\n" << result.Console;
        EXPECT_EQ(dir.Exists(control), !c.Refused) << c.Name;
        if (c.Refused) {
            EXPECT_NE(result.Console.find(" holds no bytes to disassemble: no control file written.\n"),
                      std::string::npos)
                << c.Name;
        }
    }
}

// A round of the starter's search that runs out of memory ends as any
// failed round does: the starter keeps no found lines, and the console says
// why, its error line included.
TEST(Driver, AStarterRoundOutOfMemoryEndsLikeAnyFailedRound)
{
    ScratchDirectory dir;
    WriteExamples(dir, {"hc11-vectors.ctl", "hc11-registers.ctl"});
    std::string image = Bytes({0x86, 0x01, 0x97, 0x10, 0x39, 0xC6, 0x02, 0xD7, 0x11, 0x39});
    image.resize(0x40 - 42, '\xFF');
    for (int i = 0; i < 21; ++i)
        image += Bytes({0xFF, 0xC0});
    dir.Write("rom.bin", image);
    // The starter's own memory, then none for the round's.
    int blocks = 0;
    const RunResult starter = RunTool(dir, {"--new", "rom.bin"}, [&](std::size_t size) -> std::unique_ptr<uint8_t[]> {
        return ++blocks > 4 ? nullptr : std::make_unique<uint8_t[]>(size);
    });
    EXPECT_EQ(starter.Status, ExitComplete);
    EXPECT_NE(starter.Console.find("*** Warning: The starter's job ends in an error, so it holds no code found by a "
                                   "search:\nNot enough memory\nStarter Control File: rom.ctl\n"),
              std::string::npos)
        << starter.Console;
    EXPECT_EQ(starter.Console.find("nothing taken"), std::string::npos);
    EXPECT_EQ(dir.Read("rom.ctl").find("\nCODE "), std::string::npos);
}

// A 64-byte image to end at 0xFFFF: its code from 0xFFC0, then erased
// bytes up to its 21 vectors, all but the last (reset) given.
std::string ImageAtTheTop(const std::string& code, uint16_t reset, uint16_t others = 0xFFC0,
                          const std::string& beforeVectors = "")
{
    std::string image = code;
    image.resize(0x40 - 42 - beforeVectors.size(), '\xFF');
    image += beforeVectors;
    for (int i = 0; i < 20; ++i)
        image += Bytes({others >> 8, others & 0xFF});
    return image + Bytes({reset >> 8, reset & 0xFF});
}

// A 2 KB program for 0x0800: ldx #0x0870; stx 0x9F89; three calls; swi;
// then erased memory, the routines called, and the handler at 0x0870
// (ldaa #8; staa 0x1023; rti) that only the stored address names.
std::string RamProgram()
{
    std::string image(0x800, '\xFF');
    auto put = [&](uint16_t address, const std::string& bytes) { image.replace(address - 0x800, bytes.size(), bytes); };
    put(0x0800, Bytes({0xCE, 0x08, 0x70, 0xFF, 0x9F, 0x89, 0xBD, 0x08, 0x40, 0xBD, 0x08, 0x50, 0xBD, 0x08, 0x60,
                       0x3F}));
    put(0x0840, Bytes({0x86, 0x01, 0x39}));
    put(0x0850, Bytes({0xC6, 0x02, 0x39}));
    put(0x0860, Bytes({0x4F, 0x39}));
    put(0x0870, Bytes({0x86, 0x08, 0xB7, 0x10, 0x23, 0x3B}));
    return image;
}

// The image as S-records, one of up to 32 bytes a line, from 0x10000 minus
// its size; no start record.
std::string SRecordsAtTheTop(const std::string& image)
{
    std::string text;
    char hex[16];
    for (std::size_t at = 0; at < image.size(); at += 32) {
        const std::string part = image.substr(at, 32);
        const unsigned address = static_cast<unsigned>(0x10000 - image.size() + at);
        unsigned sum = static_cast<unsigned>(part.size() + 3) + (address >> 8) + (address & 0xFF);
        std::snprintf(hex, sizeof hex, "S1%02X%04X", static_cast<unsigned>(part.size() + 3), address);
        text += hex;
        for (char byte : part) {
            sum += static_cast<uint8_t>(byte);
            std::snprintf(hex, sizeof hex, "%02X", static_cast<uint8_t>(byte));
            text += hex;
        }
        std::snprintf(hex, sizeof hex, "%02X\n", ~sum & 0xFF);
        text += hex;
    }
    return text;
}

struct StarterCase {
    const char* Name;
    std::string Image;
    std::vector<std::string> Holds;  // lines of the starter, each whole
    std::vector<std::string> Lacks;  // text that must not be in it
    const char* FileName = "rom.bin";
};

void PrintTo(const StarterCase& c, std::ostream* out)
{
    *out << c.Name;
}

class Starters : public ::testing::TestWithParam<StarterCase> {};

// The starter's lines for images that end at 0xFFFF, and its job completes.
TEST_P(Starters, HoldTheLinesTheImageCallsFor)
{
    const StarterCase& c = GetParam();
    ScratchDirectory dir;
    WriteExamples(dir, {"hc11-vectors.ctl", "hc11-registers.ctl"});
    dir.Write(c.FileName, c.Image);
    const RunResult starter = RunTool(dir, {"--new", c.FileName});
    EXPECT_EQ(starter.Status, ExitComplete) << starter.Console;
    const std::string text = dir.Read("rom.ctl");
    for (const std::string& line : c.Holds)
        EXPECT_NE(text.find("\n" + line + "\n"), std::string::npos) << line << "\nin:\n" << text;
    for (const std::string& part : c.Lacks)
        EXPECT_EQ(text.find(part), std::string::npos) << part << "\nin:\n" << text;
    const RunResult run = RunTool(dir, {"rom.ctl"});
    EXPECT_EQ(run.Status, ExitComplete) << run.Console;
}

const StarterCase StarterCases[] = {
    // ldaa #1; staa *0x10, then the erased bytes, which the path runs into,
    // and a jmp back: the trace ends before them, so the starter needs no
    // DATA line for them. (The other vectors lead to the staa: 21 words of
    // one value would not be believed as vectors.)
    {.Name = "ErasedMemoryEndsThePath",
     .Image = ImageAtTheTop(Bytes({0x86, 0x01, 0x97, 0x10}), 0xFFC0, 0xFFC2, Bytes({0x7E, 0xFF, 0xC0})),
     .Holds = {"LOAD    FFC0                ; ends at 0xFFFF: 21 of its 21 vectors lead into it",
               "INCLUDE hc11-vectors.ctl    ; the 21 interrupt vectors: traced and named"},
     .Lacks = {"\nCODE ", "\nDATA "}},
    // The same path into zeros that a bit branch takes as its operands
    // (brset 0,x #0 +0): the search takes them as DATA.
    {.Name = "TracedZerosAreTakenAsData",
     .Image = ImageAtTheTop(Bytes({0x86, 0x01, 0x97, 0x10, 0x1E, 0x00, 0x00, 0x00}), 0xFFC0, 0xFFC2),
     .Holds = {"DATA    FFC5 03             ; 3 zero bytes traced as code, from inside the brset at FFC4"},
     .Lacks = {"\nCODE "}},
    // A program in RAM, placed at 0x0800 by its calls: it stores the
    // address of its interrupt handler in a RAM vector and ends in a swi
    // before erased memory. The search's line for the handler is taken at
    // the guessed place, with a word that it holds there only.
    {.Name = "AGuessedPlaceTakesTheSearchsLinesForIt",
     .Image = RamProgram(),
     .Holds = {"LOAD    0800                ; a guess: 3 more of its jumps, calls and pointers land on code or text "
               "there than miss, at no other place more than miss",
               "; They hold for LOAD 0800, a guess: if you change LOAD, remove them all.",
               "CODE    0870                ; loaded by the ldx at 0800 and stored by the stx at 0803"},
     .Lacks = {"\nDATA "}},
    // Records without a start record but with vectors: the vectors lead
    // into the code, so no ENTRY for the first loaded byte.
    {.Name = "RecordsWithVectorsAndNoStart",
     .Image = SRecordsAtTheTop(ImageAtTheTop(Bytes({0x86, 0x01, 0x97, 0x10, 0x39}), 0xFFC0)),
     .Holds = {"INCLUDE hc11-vectors.ctl    ; the 21 interrupt vectors: traced and named"},
     .Lacks = {"\nENTRY ", "\nLOAD "},
     .FileName = "rom.s19"},
};

INSTANTIATE_TEST_SUITE_P(Cases, Starters, ::testing::ValuesIn(StarterCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A round after the first that fails (memory runs out once the first
// round's line is in the starter) leaves the starter without the lines the
// search found: they are those of a job that did not complete.
TEST(Driver, AFailingLaterRoundLeavesTheStarterWithoutFoundLines)
{
    ScratchDirectory dir;
    WriteExamples(dir, {"hc11-vectors.ctl", "hc11-registers.ctl"});
    // The reset routine at 0xFFC0, a routine after its rts, the vectors.
    dir.Write("rom.bin", ImageAtTheTop(Bytes({0x86, 0x01, 0x97, 0x10, 0x39, 0xC6, 0x02, 0xD7, 0x11, 0x39}), 0xFFC0));
    bool failed = false;
    const RunResult starter = RunTool(dir, {"--new", "rom.bin"}, [&](std::size_t size) -> std::unique_ptr<uint8_t[]> {
        std::error_code error;
        if (std::filesystem::exists(dir / "rom.ctl", error) && dir.Read("rom.ctl").find("\nCODE ") != std::string::npos) {
            failed = true;
            return nullptr;
        }
        return std::make_unique<uint8_t[]>(size);
    });
    EXPECT_TRUE(failed);
    EXPECT_EQ(starter.Console.find("line taken"), std::string::npos) << starter.Console;
    const std::string text = dir.Read("rom.ctl");
    EXPECT_EQ(text.find("\nCODE "), std::string::npos) << text;
    EXPECT_NE(text.find("\nINCLUDE hc11-vectors.ctl "), std::string::npos) << text;
    // Without the failing allocator, the round that failed takes that line.
    std::filesystem::remove(dir / "rom.ctl");
    EXPECT_EQ(RunTool(dir, {"--new", "rom.bin"}).Status, ExitComplete);
    EXPECT_NE(dir.Read("rom.ctl").find("\nCODE    FFC5 "), std::string::npos);
}

// An image whose search takes more lines than a starter holds: the starter
// keeps the most it may, says there are more, and its run completes with
// every table of the job within bounds.
TEST(Driver, TheStarterHoldsAtMostItsShareOfTheSearch)
{
    ScratchDirectory dir;
    WriteExamples(dir, {"hc11-vectors.ctl", "hc11-registers.ctl"});
    // 16 KB of jmp 0xC000, each after one that ends a path, then the vectors.
    std::string image;
    while (image.size() < 0x4000 - 42)
        image += Bytes({0x7E, 0xC0, 0x00});
    image.resize(0x4000 - 42);
    for (int i = 0; i < 21; ++i)
        image += Bytes({0xC0, 0x00});
    dir.Write("slots.bin", image);

    const RunResult starter = RunTool(dir, {"--new", "slots.bin"});
    EXPECT_EQ(starter.Status, ExitComplete);
    EXPECT_NE(starter.Console.find("Search for unreached code: 1000 lines taken in 2 rounds (it found more: the hints "
                                   "file lists them); pass 1 traces "),
              std::string::npos)
        << starter.Console;
    const std::string text = dir.Read("slots.ctl");
    std::size_t codeLines = 0;
    for (std::size_t at = text.find("\nCODE "); at != std::string::npos; at = text.find("\nCODE ", at + 1))
        ++codeLines;
    EXPECT_EQ(codeLines, MaximumStarterLines);
    EXPECT_NE(text.find("; The search found more than these 1000 lines; the hints file of a run lists the rest.\n"),
              std::string::npos);

    const RunResult run = RunTool(dir, {"slots.ctl"});
    EXPECT_EQ(run.Status, ExitComplete);
    EXPECT_EQ(run.Console.find("buffer full"), std::string::npos);
    EXPECT_TRUE(run.Console.ends_with("Disassembly Complete\n"));
}

// The report's call graph of 253 routines: the entry point at E000 calls
// 250 routines with jsr and one more with bsr; each of the 250 calls PRINT
// at E6DA. The bsr counts as a call; more routines than the drawing holds
// leave the rest listed below it, and PRINT, the most called, is drawn.
TEST(Driver, TheReportsCallGraphCountsBsrAndDrawsTheMostCalled)
{
    constexpr int Called = 250;
    constexpr int Print = 0xE2F2 + 4 * Called;
    std::string image;
    for (int i = 0; i < Called; ++i) {
        const int routine = 0xE2F2 + 4 * i;
        image += Bytes({0xBD, routine >> 8, routine & 0xFF});
    }
    image += Bytes({0x8D, 0x01, 0x39});  // E2EE bsr E2F1; rts
    image += Bytes({0x39});              // E2F1: reached by the bsr alone
    for (int i = 0; i < Called; ++i)
        image += Bytes({0xBD, Print >> 8, Print & 0xFF, 0x39});
    image += Bytes({0x39});
    ScratchDirectory dir;
    dir.Write("KORVATEN.OP", ShippedOpcodeTable());
    dir.Write("calls.bin", image);
    dir.Write("calls.ctl", "INPUT calls.bin\nOUTPUT calls.asm\nLOAD E000\nENTRY E000\nREPORT calls.html\n");
    const RunResult run = RunTool(dir, {"calls.ctl"});
    ASSERT_EQ(run.Status, ExitComplete) << run.Console;
    const std::string page = dir.Read("calls.html");
    EXPECT_NE(page.find(">253 routines (labels that a call, an entry point or a table word reaches), 501 calls"),
              std::string::npos);
    const std::size_t from = page.find("<svg id=\"graphsvg\"");
    const std::size_t to = page.find("</svg>", from);
    ASSERT_NE(to, std::string::npos);
    const std::string drawing = page.substr(from, to - from);
    // The print routine all 250 call stands once, in the library row.
    EXPECT_NE(drawing.find("href=\"#LE6DA\" data-a=\"E6DA\"><g class=\"n lib\">"), std::string::npos);
    std::size_t nodes = 0;
    for (std::size_t at = drawing.find("<a href="); at != std::string::npos; at = drawing.find("<a href=", at + 1))
        ++nodes;
    EXPECT_LE(nodes, ReportGraphCapacity);
    EXPECT_NE(page.find("; the rest are listed below it."), std::string::npos);
    EXPECT_NE(page.find("<p class=\"rest\">", to), std::string::npos);
}

// The report names the assembler of the job's CPU, as the source's header
// does.
TEST(Driver, TheReportNamesTheCpusAssembler)
{
    ScratchDirectory dir;
    dir.Write("6800.op", ReadFile(std::filesystem::path(KORVATEN_SOURCE_DIR) / "data" / "6800.op"));
    dir.Write("rom.bin", Bytes({0x86, 0x01, 0x39}));
    for (const auto& [cpu, assembler] : {std::pair{"6800", "as6800"}, std::pair{"6811", "as6811"}}) {
        if (std::string(cpu) == "6811")
            dir.Write("KORVATEN.OP", ShippedOpcodeTable());
        dir.Write("rom.ctl", "CPU " + std::string(cpu) + "\nINPUT rom.bin\nOUTPUT rom.asm\nLOAD E000\nREPORT rom.html\n");
        const RunResult run = RunTool(dir, {"rom.ctl"});
        ASSERT_EQ(run.Status, ExitComplete) << run.Console;
        EXPECT_NE(dir.Read("rom.html").find("<tr><th>Dialect</th><td>ASxxxx (" + std::string(assembler) + ")</td></tr>"),
                  std::string::npos)
            << cpu;
        EXPECT_NE(dir.Read("rom.asm").find("Written for " + std::string(assembler) + " (ASxxxx)"), std::string::npos)
            << cpu;
    }
}

// The loop the symbols file is for: write it, rename a label in it, include
// it, and the next run's source is the first one's with the new name.
TEST(Driver, TheSymbolsFileReadBackKeepsTheSourceAndItsRenames)
{
    ScratchDirectory dir;
    WriteExamples(dir, {"monitor11.bin", "hc11-registers.ctl"});
    const std::string control = ReadFile(Examples / "monitor11.ctl");
    auto job = [&](const std::string& name, const std::string& extra) {
        std::string text = control;
        const std::size_t output = text.find("OUTPUT  monitor11.asm");
        text.replace(output, std::string("OUTPUT  monitor11.asm").size(), "OUTPUT  " + name + ".asm");
        dir.Write(name + ".ctl", text + extra);
        EXPECT_EQ(RunTool(dir, {name + ".ctl"}).Status, 0) << name;
        // The body: the header names the control file and the output.
        const std::string source = dir.Read(name + ".asm");
        return source.substr(source.find("\n\n\n"));
    };
    const std::string first = job("first", "SYMBOLS labels.ctl\n");
    std::string labels = dir.Read("labels.ctl");
    // Automatic names are lines to keep; the control file's own are comments.
    EXPECT_NE(labels.find("\nLABEL E086 LE086\n"), std::string::npos);
    EXPECT_NE(labels.find("\n; LABEL 1000 PORTA\n"), std::string::npos);
    EXPECT_NE(labels.find("\n; LABEL E099 DUMP\n"), std::string::npos);  // named by INDIRECT

    EXPECT_EQ(job("second", "INCLUDE labels.ctl\n"), first);

    labels.replace(labels.find("LABEL E086 LE086"), 16, "LABEL E086 DISPAT");
    dir.Write("labels.ctl", labels);
    std::string renamed = first;
    for (std::size_t at = renamed.find("LE086"); at != std::string::npos; at = renamed.find("LE086", at))
        renamed.replace(at, 5, "DISPAT");
    EXPECT_EQ(job("third", "INCLUDE labels.ctl\n"), renamed);
}

}  // namespace
}  // namespace korvaten::test
