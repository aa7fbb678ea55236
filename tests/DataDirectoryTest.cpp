/*
 * Checks where the opcode table is looked for. The first tests call the path functions directly:
 * one derives the data directory from an executable's path, another chooses between the job's
 * table and the installed one. The fixture's tests run a whole job in a scratch directory and
 * compare the console text exactly. The choice depends on what is on disk, so a test that needs
 * another layout changes it before it calls RunJob.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "TestSupport.h"
#include "driver/Run.h"
#include "input/DataDirectory.h"

namespace korvaten::test {
namespace {

namespace fs = std::filesystem;

TEST(DataDirectory, LiesBesideTheProgramsDirectory)
{
    struct Case {
        const char* Executable;
        const char* Expected;
    };
    // The file name is dropped, then one directory level, and share/korvaten is added:
    // /usr/bin/korvaten gives /usr/bin, /usr, then /usr/share/korvaten. The root is its own
    // parent, so /korvaten gives /share/korvaten. A relative path, an empty one or one without a
    // file name gives the empty string.
    const Case cases[] = {
        {"/usr/bin/korvaten", "/usr/share/korvaten"},
        {"/opt/tools/bin/korvaten", "/opt/tools/share/korvaten"},
        {"/home/me/build/korvaten", "/home/me/share/korvaten"},
        {"/korvaten", "/share/korvaten"},
        {"bin/korvaten", ""},  // not where the kernel says a program runs from
        {"", ""},
        {"/usr/bin/", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DataDirectoryBeside(c.Executable), c.Expected) << c.Executable;
}

TEST(DataDirectory, OfTheRunningProgramFollowsItsExecutable)
{
    // Holds only while the test executable is built directly in KORVATEN_TEST_BINARY_DIR, because
    // the expected path starts from that directory's parent.
    EXPECT_EQ(InstalledDataDirectory(),
              (fs::path(KORVATEN_TEST_BINARY_DIR).parent_path() / "share" / "korvaten").string());
}

TEST(DataDirectory, TheJobsOwnTableWins)
{
    ScratchDirectory dir;
    fs::create_directories(dir / "job");
    fs::create_directories(dir / "data");
    // Stays empty, to stand for a data directory that exists but has no table.
    fs::create_directories(dir / "bare");
    dir.Write("data/KORVATEN.OP", "0\n");
    const fs::path local = dir / "job" / "KORVATEN.OP";
    const fs::path installed = dir / "data" / "KORVATEN.OP";

    struct Case {
        const char* What;
        // A plain function pointer, so the lambdas below can capture nothing and get the path as
        // an argument.
        void (*Prepare)(const fs::path& local);
        fs::path DataDirectory;
        fs::path Expected;
    };
    // The installed table is chosen only when nothing has the job's name for it and the installed
    // file exists. A dangling link or a directory of that name still counts as the job's own, and
    // with no table anywhere the job's path is the answer.
    const Case cases[] = {
        {"a table in the job's directory", [](const fs::path& p) { WriteFile(p, "0\n"); }, dir / "data", local},
        {"none there", [](const fs::path&) {}, dir / "data", installed},
        {"none in either place", [](const fs::path&) {}, dir / "bare", local},
        {"no data directory known", [](const fs::path&) {}, fs::path(), local},
        {"a dangling link in the job's directory",
         [](const fs::path& p) { fs::create_symlink("nowhere", p); }, dir / "data", local},
        {"a directory of that name", [](const fs::path& p) { fs::create_directory(p); }, dir / "data", local},
    };
    for (const Case& c : cases) {
        // Clears what the previous case left, be it a file, link or directory; create_symlink
        // would throw if the name were still taken.
        fs::remove_all(local);
        c.Prepare(local);
        EXPECT_EQ(ChooseOpcodeTable(local, c.DataDirectory), c.Expected) << c.What;
    }
}

// Whole runs of a one-instruction job with a table installed beside it; the
// two tables differ in their count of opcodes, which the console shows.
class InstalledTableRun : public ::testing::Test {
protected:
    InstalledTableRun()
    {
        fs::create_directories(Dir / "job");
        fs::create_directories(Dir / "share");
        Dir.Write("share/KORVATEN.OP", "1 $39 $00 $01 rts\n0\n");
        Dir.Write("job/prog.bin", Bytes({0x39}));
        Dir.Write("job/job.ctl", "input prog.bin\noutput prog.asm\n");
    }
    RunResult RunJob()
    {
        std::ostringstream console;
        // The share directory is handed over directly, so the result does not depend on where the
        // test program is installed.
        korvaten::Run run(console, RunEnvironment{Dir / "job", {}, Dir / "share"});
        RunResult result;
        result.Status = run.Execute({"job.ctl"});
        result.Console = console.str();
        return result;
    }
    // The opcodesLine text continues an unfinished console line and must bring its own newline.
    // Pass an empty rest for a run that stops at the table.
    static std::string Console(const std::string& opcodesLine, const std::string& rest)
    {
        return "Veltrana V1.0\n"
               "Code-seeking disassembler for 68HC11 programs\n"
               "\n"
               "Initializing...\n"
               "Reading Control File...\n"
               "        Load Address: 0x0000\n"
               "        1 Entry Points: \n"
               "                0x0000\n"
               "        Source File: PROG.BIN\n"
               "        Destination File: PROG.ASM\n"
               "        0 Labels Defined:\n"
               "Reading Opcodes File..." +
               opcodesLine + rest;
    }

    const std::string Completed =
        "Reading Source File...File Size: 0x0001\n"
        "Compiling Indirect Branch Table as specified in Control File...\n"
        "\n"
        "Pass 1 - Finding Code, Data, and Labels...\n"
        "\n"
        "Pass 2 - Disassembling to Output File...\n"
        "\n"
        "Code: 1 bytes (100.0 %), text: 0 bytes, data: 0 bytes, table words: 0; 0 labels.\n"
        "Disassembly Complete\n";
    ScratchDirectory Dir;
};

TEST_F(InstalledTableRun, IsReadWhenTheJobHasNone)
{
    const RunResult result = RunJob();
    EXPECT_EQ(result.Console, Console("1 opcodes read.\n", Completed));
    EXPECT_EQ(result.Status, ExitComplete);
    // With no load line the image starts at 0x0000, and its single byte makes the crop end, which
    // is exclusive, 0x0001.
    EXPECT_EQ(Dir.Read("job/prog.asm"),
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
              ";      srec_cat prog.ihx -Intel -crop 0x0000 0x0001 -o prog.rebuilt.bin -Binary\n"
              ";\n"
              "\n"
              "\n"
              "\n"
              "\t.area\tCODE1\t(ABS)\n"
              "\t.org\t0x0000\n"
              "\n"
              "\trts\t\n"
              ";\t.end\n");
}

TEST_F(InstalledTableRun, GivesWayToTheJobsOwnTable)
{
    // Two entries against the installed table's one, so the count shows which file was read; the
    // closing 0 line is not counted. The program uses only rts, so the remaining output is
    // unchanged.
    Dir.Write("job/KORVATEN.OP", "1 $01 $00 $00 nop\n1 $39 $00 $01 rts\n0\n");
    const RunResult result = RunJob();
    EXPECT_EQ(result.Console, Console("2 opcodes read.\n", Completed));
    EXPECT_EQ(result.Status, ExitComplete);
}

TEST_F(InstalledTableRun, MissingInBothPlacesNamesBoth)
{
    // The share directory itself stays, so the run still has a data directory to name in its
    // error.
    fs::remove(Dir / "share" / "KORVATEN.OP");
    const RunResult result = RunJob();
    // The first newline ends the open "Reading Opcodes File..." line and the second leaves a blank
    // one before the error.
    EXPECT_EQ(result.Console,
              Console("\n\n*** Error: Opening Opcodes File: KORVATEN.OP (not in the current directory, nor in " +
                          (Dir / "share").string() + ")\n",
                      ""));
    EXPECT_EQ(result.Status, ExitFatal);
}

}  // namespace
}  // namespace korvaten::test
