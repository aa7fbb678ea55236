/*
 * Checks how a control file becomes a job and how a program image becomes memory, through the
 * values produced and the text printed on the way. The first fixture writes control text into a
 * scratch directory, reads it into Job, and lets the tests compare Job's records and settings with
 * what they expect. The second writes image bytes, loads them into Memory, and reads them back by
 * address. Both collect messages in one Console, and TakeConsole hands over what has gathered
 * since the last call, so a test that runs several reads takes the text after a run before it
 * compares the next one. A fatal error shows as a true result from Read or Load, with its message
 * still waiting in the console.
 */
#include <gtest/gtest.h>

#include <array>

#include "TestSupport.h"
#include "input/ControlFile.h"
#include "input/ImageFile.h"

namespace korvaten::test {
namespace {

// Leaves out the place each record carries, so that a test can compare start points with a plain
// list of addresses. Order and repeats are kept, because both are part of what the tests check.
std::vector<uint16_t> AddressesOf(const std::vector<StartRecord>& starts)
{
    std::vector<uint16_t> addresses;
    for (const StartRecord& start : starts)
        addresses.push_back(start.Address);
    return addresses;
}

// Job outlives a single Read, so a test that reads several times sees the result of the last
// successful one. Every call builds a new reader, so nothing a reader remembers passes from one
// control file to the next.
class ControlFileTest : public PhaseFixture, public ::testing::Test {
protected:
    // Reads the control file; true when the run ended there.
    bool Read(const std::string& content, const std::string& name = "JOB.CTL")
    {
        Dir.Write(name, content);
        // The plain name goes into messages and places, while the full path is what gets opened.
        // When the run ends in an error the assignment is not reached, and Job still holds what an
        // earlier Read gave.
        return Fails([&] { Job = ControlFileReader(Console).ReadControlFile(name, Dir / name); });
    }
    std::vector<uint16_t> Entries() const { return AddressesOf(Job.EntryPoints); }
};

// Addresses are hexadecimal without a prefix, so "0040" is 0x0040. COUNTER1 is cut to six
// characters and shown as COUNTE. The INDIRECT name is stored but not counted among the labels,
// and ASCII sets its flag without printing a line of its own.
TEST_F(ControlFileTest, SummaryOfTheExampleJob)
{
    EXPECT_FALSE(Read("; controller board, 8 KB program image\n"
                      "INPUT    board.bin\n"
                      "OUTPUT   board.asm\n"
                      "LOAD     E000\n"
                      "ENTRY    E000\n"
                      "ENTRY    E800      ; monitor entry\n"
                      "LABEL    E000 START\n"
                      "LABEL    0040 COUNTER1\n"
                      "INDIRECT FFF0 TIMINT\n"
                      "ADDRESSES\n"
                      "ASCII\n"));
    // The whole text is compared, so a changed blank or a moved line fails here. File names are
    // printed in capitals although Open keeps them as written. E000 stands once among the entry
    // points: an ENTRY line gave it, and LOAD adds no second one when there are ENTRY lines.
    EXPECT_EQ(TakeConsole(),
              "Reading Control File...\n"
              "        Load Address: 0xE000\n"
              "        2 Entry Points: \n"
              "                0xE000\n"
              "                0xE800\n"
              "        Source File: BOARD.BIN\n"
              "        Destination File: BOARD.ASM\n"
              "        2 Labels Defined:\n"
              "                0xE000=START:\n"
              "                0x0040=COUNTE:\n"
              "Writing program counter addresses to disassembly file.\n");
    const JobSettings& s = Job.Settings;
    EXPECT_EQ(s.ControlFile.Shown, "JOB.CTL");
    EXPECT_EQ(s.ImageFile.Open, "board.bin");
    EXPECT_EQ(s.OutputFile.Open, "board.asm");
    EXPECT_TRUE(s.AddressesFlag);
    EXPECT_TRUE(s.AsciiFlag);
    EXPECT_FALSE(s.OpcodesFlag);
    ASSERT_EQ(Job.IndirectWords.size(), 1u);
    EXPECT_EQ(Job.IndirectWords[0].Name, "TIMINT");
    EXPECT_EQ(Job.IndirectWords[0].Address, 0xFFF0);
}

// The check for both file names comes after the last line has been parsed, so warnings about
// single lines are printed first. No summary follows the error.
TEST_F(ControlFileTest, MissingInputOrOutputIsFatalAfterTheWarnings)
{
    const std::string error = "*** Error: Input and Output files MUST be specified in control file.\n";
    // Each text lacks at least one of the two names: both, the output, the input, and both again
    // with only a comment present.
    for (const char* content : {"", "INPUT a.bin\n", "OUTPUT a.asm\n", "; only a comment\n"}) {
        EXPECT_TRUE(Read(content)) << content;
        EXPECT_EQ(TakeConsole(), "Reading Control File...\n\n" + error) << content;
    }
    // FROB draws a warning and parsing goes on, so the error for the absent OUTPUT follows it. One
    // newline ends the location line and the error starts with two more, which makes the three in
    // a row below.
    EXPECT_TRUE(Read("FROB\nINPUT a.bin\n"));
    EXPECT_EQ(TakeConsole(), "Reading Control File...\n\n*** Warning: Unrecognized command in control file.\n"
                             "        in JOB.CTL, line 1: FROB\n\n\n" +
                                 error);
}

TEST_F(ControlFileTest, AMissingFileIsFatal)
{
    // The message gives the name twice: in capitals as it is shown, and as "tried as" in the
    // spelling that was passed in. The scratch directory's path does not appear in it.
    EXPECT_TRUE(Fails([&] { ControlFileReader(Console).ReadControlFile("absent.ctl", Dir / "absent.ctl"); }));
    EXPECT_EQ(TakeConsole(), "Reading Control File...\n\n*** Error: Opening Control File: ABSENT.CTL (No such file or "
                             "directory), tried as absent.ctl\n");
}

TEST_F(ControlFileTest, CommandsAreCaseInsensitiveAndNamesKeepTheirSpelling)
{
    // An indented comment and a line of blanks are skipped. A plain file name ends at the first
    // blank, so "trailing words" is dropped without a warning. The short address 1f is taken as
    // 0x001F, and counter1 becomes COUNTE, because label names are put in capitals and cut.
    EXPECT_FALSE(Read("   ; indented comment\n"
                      "\t \n"
                      "input Rom.Bin trailing words\n"
                      "output out/Rom.asm\n"
                      "label 1f counter1\n"
                      "load 2345\n"
                      "opcodes\n"));
    const JobSettings& s = Job.Settings;
    EXPECT_EQ(s.ImageFile.Shown, "ROM.BIN");
    EXPECT_EQ(s.ImageFile.Open, "Rom.Bin");
    EXPECT_EQ(s.OutputFile.Shown, "OUT/ROM.ASM");
    EXPECT_EQ(s.OutputFile.Open, "out/Rom.asm");
    EXPECT_TRUE(s.OpcodesFlag);
    EXPECT_EQ(s.LoadAddress, 0x2345);
    // With no ENTRY line, the LOAD address also serves as the one entry point.
    EXPECT_EQ(Entries(), std::vector<uint16_t>{0x2345});
    EXPECT_EQ(TakeConsole(),
              "Reading Control File...\n"
              "        Load Address: 0x2345\n"
              "        1 Entry Points: \n"
              "                0x2345\n"
              "        Source File: ROM.BIN\n"
              "        Destination File: OUT/ROM.ASM\n"
              "        1 Labels Defined:\n"
              "                0x001F=COUNTE:\n");
}

// A name in double quotes may hold blanks and ";"; it keeps its spelling for
// opening, as a plain one does. A quote left open runs to the line's end.
TEST_F(ControlFileTest, QuotedFileNamesHoldBlanks)
{
    // The included file has to exist before the read, because INCLUDE opens it while the job file
    // is being parsed.
    Dir.Write("my names.ctl", "LABEL 0040 COUNT\n");
    // A tab separates a keyword from its argument as a blank does. The HINTS name has no closing
    // quote and so takes the rest of its line.
    EXPECT_FALSE(Read("INPUT \"my rom.bin\" trailing words\n"
                      "OUTPUT\t\"out/My Rom.asm\"\n"
                      "INCLUDE \"my names.ctl\"\n"
                      "SYMBOLS \"rom 1.sym\"\n"
                      "HINTS \"rom 1.hnt\n"
                      "REPORT \"rom;1.html\" ; the page\n"
                      "LOAD E000\n"));
    const JobSettings& s = Job.Settings;
    // FileName holds the shown form first and the opened form second. Only the shown one is in
    // capitals.
    EXPECT_EQ(s.ImageFile, (FileName{"MY ROM.BIN", "my rom.bin"}));
    EXPECT_EQ(s.OutputFile, (FileName{"OUT/MY ROM.ASM", "out/My Rom.asm"}));
    EXPECT_EQ(s.SymbolsFile, (FileName{"ROM 1.SYM", "rom 1.sym"}));
    EXPECT_EQ(s.HintsFile, (FileName{"ROM 1.HNT", "rom 1.hnt"}));
    // A ";" inside the quotes is part of the name; after them, a comment.
    EXPECT_EQ(s.ReportFile, (FileName{"ROM;1.HTML", "rom;1.html"}));
    // This label stands only in the file with a blank in its name, so finding it proves that
    // INCLUDE takes quoted names too.
    ASSERT_EQ(Job.Labels.size(), 1u);
    EXPECT_EQ(Job.Labels[0].Name, "COUNT");
}

// Each file name is taken whole, its shown and its opened form together: a
// later line replaces both, and a line that gives no name changes neither.
TEST_F(ControlFileTest, AFileNameIsReplacedWholeOrNotAtAll)
{
    // SYMBOLS is given a name and then repeated bare, HINTS is given two names, and REPORT stands
    // bare only. The control file's own name is passed in mixed case to show that it gets the same
    // two forms.
    EXPECT_FALSE(Read("INPUT First.bin\nINPUT Second.bin\nOUTPUT Out.asm\n"
                      "SYMBOLS Names.sym\nSYMBOLS\nHINTS Found.hnt\nHINTS Again.hnt\nREPORT\n",
                      "Job.ctl"));
    const JobSettings& s = Job.Settings;
    EXPECT_EQ(s.ControlFile, (FileName{"JOB.CTL", "Job.ctl"}));
    EXPECT_EQ(s.ImageFile, (FileName{"SECOND.BIN", "Second.bin"}));
    EXPECT_EQ(s.OutputFile, (FileName{"OUT.ASM", "Out.asm"}));
    EXPECT_EQ(s.SymbolsFile, (FileName{"NAMES.SYM", "Names.sym"}));
    EXPECT_EQ(s.HintsFile, (FileName{"AGAIN.HNT", "Again.hnt"}));
    // A bare REPORT is no request for a report: the name stays equal to a default FileName, and
    // Given() is false.
    EXPECT_FALSE(s.ReportFile.Given());
    EXPECT_EQ(s.ReportFile, FileName{});
}

TEST_F(ControlFileTest, ACommentGluedOntoAKeywordOrArgumentIsStillAComment)
{
    // The ";" ends the keyword ASCII as well as the arguments a, E000 and COUNT. COMMENT differs:
    // once its text has begun, the rest of the line belongs to it, semicolons included. In
    // "E004;no text" the ";" comes straight after the address, before any text, so it starts a
    // comment.
    EXPECT_FALSE(Read("ASCII;text please\nINPUT a;the image\nOUTPUT b\nENTRY E000;reset\nLABEL 0040 COUNT;x\n"
                      "COMMENT E003 text; with its ; kept\nCOMMENT E004;no text\n"));
    EXPECT_TRUE(Job.Settings.AsciiFlag);
    EXPECT_EQ(Job.Settings.ImageFile.Open, "a");
    EXPECT_EQ(Entries(), std::vector<uint16_t>{0xE000});
    ASSERT_EQ(Job.Labels.size(), 1u);
    EXPECT_EQ(Job.Labels[0].Name, "COUNT");
    // The second COMMENT line still gives a record, with an empty text.
    ASSERT_EQ(Job.Comments.size(), 2u);
    EXPECT_EQ(Job.Comments[0].Text, "text; with its ; kept");
    EXPECT_EQ(Job.Comments[1].Text, "");
    EXPECT_EQ(TakeConsole().find("Warning"), std::string::npos);
}

TEST_F(ControlFileTest, SyntaxChoosesTheDialectAndAnUnknownNameLeavesItAsItWas)
{
    // The heading "Reading Control File..." does not end its line, so each warning brings two
    // newlines of its own and the summary brings one. That is why these strings start with
    // newlines.
    const std::string warning = "\n\n*** Warning: Unrecognized SYNTAX in control file (ASXXXX or GNU): ";
    struct Case {
        const char* lines;
        SourceSyntax syntax;
        std::string warnings;
    };
    const Case cases[] = {
        {"", SourceSyntax::Asxxxx, ""},
        {"SYNTAX GNU\n", SourceSyntax::Gnu, ""},
        {"syntax gnu ; for GNU as\n", SourceSyntax::Gnu, ""},
        {"SYNTAX GNU\nSYNTAX ASXXXX\n", SourceSyntax::Asxxxx, ""},
        {"SYNTAX AS6811\n", SourceSyntax::Asxxxx, warning + "AS6811\n" + "        in JOB.CTL, line 3: SYNTAX AS6811\n"},
        {"SYNTAX GNU\nSYNTAX GNUAS\nSYNTAX\n", SourceSyntax::Gnu,
         warning + "GNUAS\n        in JOB.CTL, line 4: SYNTAX GNUAS\n" + warning + "\n        in JOB.CTL, line 5: SYNTAX\n"},
    };
    const std::string summary =
        "\n        Load Address: 0x0000\n        1 Entry Points: \n                0x0000\n"
        "        Source File: A\n        Destination File: B\n        0 Labels Defined:\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        // The settings of the run before are no default for this one.
        Job.Settings.Syntax = SourceSyntax::Gnu;
        EXPECT_FALSE(Read(std::string("INPUT a\nOUTPUT b\n") + c.lines));
        EXPECT_EQ(Job.Settings.Syntax, c.syntax);
        EXPECT_EQ(TakeConsole(), "Reading Control File..." + c.warnings + summary);
    }
}

// The count is hexadecimal: "10" gives 16 and "FF" gives 255. STRINGS alone gives 4, and a job
// without a usable STRINGS line has 0.
TEST_F(ControlFileTest, StringsTakeAFewestCountOrFourAndABadCountDropsItsLine)
{
    const std::string warning =
        "\n\n*** Warning: STRINGS needs a count of 2 to FF (hexadecimal) or none, line ignored.\n";
    struct Case {
        const char* lines;
        uint32_t minimum;
        std::string warnings;
    };
    // In the last row 6 is accepted, then 100 is refused because 0x100 lies above FF, and SIX
    // because it is no number. Both draw a warning and leave the 6 in place.
    const Case cases[] = {
        {"", 0, ""},
        {"STRINGS\n", 4, ""},
        {"strings 10 ; sixteen\n", 16, ""},
        {"STRINGS 2\nSTRINGS FF\n", 255, ""},
        {"STRINGS 1\n", 0, warning + "        in JOB.CTL, line 3: STRINGS 1\n"},
        {"STRINGS 6\nSTRINGS 100\nSTRINGS SIX\n", 6,
         warning + "        in JOB.CTL, line 4: STRINGS 100\n" + warning + "        in JOB.CTL, line 5: STRINGS SIX\n"},
    };
    const std::string summary =
        "\n        Load Address: 0x0000\n        1 Entry Points: \n                0x0000\n"
        "        Source File: A\n        Destination File: B\n        0 Labels Defined:\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        // A value that no row expects, so a setting left over from the run before would show.
        Job.Settings.StringsMinimum = 9;  // no default for the next run
        EXPECT_FALSE(Read(std::string("INPUT a\nOUTPUT b\n") + c.lines));
        EXPECT_EQ(Job.Settings.StringsMinimum, c.minimum);
        EXPECT_FALSE(Job.Settings.AsciiFlag);  // ASCII keeps its meaning, apart
        EXPECT_EQ(TakeConsole(), "Reading Control File..." + c.warnings + summary);
    }
}

TEST_F(ControlFileTest, CpuChoosesTheProcessorAndAnUnknownNameSaysWhereItIs)
{
    const std::string warning = "\n\n*** Warning: Unrecognized CPU in control file (6800, 6801, 6301 or 6811): ";
    struct Case {
        const char* lines;
        Cpu cpu;
        std::string warnings;
        const char* summary;  // the summary's CPU line
    };
    // Several names choose one processor: 6802 and 6808 count as 6800, 6803 as 6801, and 6303 as
    // 6301. The 6811 is the default and gets no summary line, even when a CPU line names it. The
    // summary prints "HD6301", but a CPU line takes only "6301", so "CPU HD6301" is warned about
    // and the default stays.
    const Case cases[] = {
        {"", Cpu::M68HC11, "", ""},
        {"CPU 6811\n", Cpu::M68HC11, "", ""},
        {"CPU 6800\n", Cpu::M6800, "", "        CPU: 6800\n"},
        {"cpu 6802 ; with RAM on the chip\n", Cpu::M6800, "", "        CPU: 6800\n"},
        {"CPU 6808\n", Cpu::M6800, "", "        CPU: 6800\n"},
        {"CPU 6801\n", Cpu::M6801, "", "        CPU: 6801\n"},
        {"CPU 6803\n", Cpu::M6801, "", "        CPU: 6801\n"},
        {"CPU 6301\n", Cpu::HD6301, "", "        CPU: HD6301\n"},
        {"CPU 6303\n", Cpu::HD6301, "", "        CPU: HD6301\n"},
        {"CPU 6801\nCPU 6811\n", Cpu::M68HC11, "", ""},
        {"CPU 6801\nCPU 6809\n", Cpu::M6801, warning + "6809\n        in JOB.CTL, line 4: CPU 6809\n",
         "        CPU: 6801\n"},
        {"CPU HD6301\nCPU\n", Cpu::M68HC11,
         warning + "HD6301\n        in JOB.CTL, line 3: CPU HD6301\n" + warning + "\n        in JOB.CTL, line 4: CPU\n", ""},
    };
    const std::string summary =
        "\n        Load Address: 0x0000\n        1 Entry Points: \n                0x0000\n"
        "        Source File: A\n        Destination File: B\n        0 Labels Defined:\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        // The settings of the run before are no default for this one.
        Job.Settings.Processor = Cpu::HD6301;
        EXPECT_FALSE(Read(std::string("INPUT a\nOUTPUT b\n") + c.lines));
        EXPECT_EQ(Job.Settings.Processor, c.cpu);
        EXPECT_EQ(TakeConsole(), "Reading Control File..." + c.warnings + summary + c.summary);
    }
}

TEST_F(ControlFileTest, TheLineOfAWarningInAnIncludedFileIsCountedInThatFile)
{
    // The comment line is counted too, which puts the CPU line at number 2.
    Dir.Write("cpu.ctl", "; the processor\nCPU 6809\n");
    EXPECT_FALSE(Read("INPUT a\nINCLUDE cpu.ctl\nOUTPUT b\nCPU Z80\n"));
    const std::string warning = "\n\n*** Warning: Unrecognized CPU in control file (6800, 6801, 6301 or 6811): ";
    EXPECT_EQ(TakeConsole(), "Reading Control File..." + warning + "6809\n        in CPU.CTL, line 2: CPU 6809\n" + warning +
                                 "Z80\n        in JOB.CTL, line 4: CPU Z80\n"
                                 "\n        Load Address: 0x0000\n        1 Entry Points: \n                0x0000\n"
                                 "        Source File: A\n        Destination File: B\n        0 Labels Defined:\n"
                                 "        1 Included Files\n");
}

// The LOAD address becomes an entry point only when nothing else leads to code that way. ENTRY,
// INDIRECT and JUMPTABLE lines each keep it out. CODE, WORD and DATA lines do not, as the
// summaries expected by later tests show.
TEST_F(ControlFileTest, DefaultEntryOnlyWithoutEntryAndIndirect)
{
    EXPECT_FALSE(Read("INPUT a\nOUTPUT b\nLOAD C000\n"));
    EXPECT_EQ(Entries(), std::vector<uint16_t>{0xC000});
    EXPECT_FALSE(Read("INPUT a\nOUTPUT b\nLOAD C000\nINDIRECT FFFE RESET\n"));
    EXPECT_TRUE(Entries().empty());
    // The console holds the text of both reads so far. Only the second one has a count of 0, so
    // the search can match nothing but that one.
    EXPECT_NE(TakeConsole().find("        0 Entry Points: \n        Source File: A\n"), std::string::npos);
    EXPECT_FALSE(Read("INPUT a\nOUTPUT b\nLOAD C000\nJUMPTABLE FFF0 8\n"));
    EXPECT_TRUE(Entries().empty());
}

// The names of a job keep six characters, or 31 after a LONGNAMES line,
// in an included file too; a LONGNAMES line after a name that was cut says
// so. Cut to six, PRINTSTAR would name E000 as PRINTSTRING does: E010 gets
// its automatic name.
TEST_F(ControlFileTest, NamesKeepSixCharactersOrAfterLongNamesThirtyOne)
{
    // PRINTSTRING and PRINTSTAR share their first six letters, so the two collide when cut and
    // stay apart when kept longer. The CODE name is longer than 31 characters, to show that
    // LONGNAMES has a limit as well.
    const std::string names = "LABEL E000 PRINTSTRING\nLABEL E010 PRINTSTAR\nINDIRECT FFFE RESET_HANDLER\n"
                              "CODE E020 A_NAME_LONGER_THAN_THIRTY_ONE_CHARACTERS\n";
    struct Row {
        std::string job;
        std::vector<std::string> labels;
        const char* indirect;
        bool cutBefore;  // LONGNAMES came after a name it would have kept whole
    };
    const std::vector<std::string> cut = {"PRINTS", "LE010", "A_NAME"};
    // The last name stops after its 31st character, the "C" of CHARACTERS.
    const std::vector<std::string> whole = {"PRINTSTRING", "PRINTSTAR", "A_NAME_LONGER_THAN_THIRTY_ONE_C"};
    // LONGNAMES acts on the names that come after it. In the last row it follows them, so they
    // stay cut and only the warning is added. An INCLUDE line carries the setting back into the
    // job file.
    const Row rows[] = {
        {names, cut, "RESET_", false},
        {"LONGNAMES\n" + names, whole, "RESET_HANDLER", false},
        {"INCLUDE long.ctl\n" + names, whole, "RESET_HANDLER", false},
        {names + "LONGNAMES\n", cut, "RESET_", true},
    };
    Dir.Write("long.ctl", "longnames ; in an included file\n");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.job);
        EXPECT_FALSE(Read("INPUT a\nOUTPUT b\n" + row.job));
        ASSERT_EQ(Job.Labels.size(), row.labels.size());
        for (std::size_t i = 0; i < row.labels.size(); ++i)
            EXPECT_EQ(Job.Labels[i].Name, row.labels[i]);
        const std::string console = TakeConsole();
        EXPECT_EQ(console.find("*** Warning: LONGNAMES comes after names that were cut to 6 characters; put it "
                               "before them.\n        in JOB.CTL, line 7: LONGNAMES\n") != std::string::npos,
                  row.cutBefore)
            << console;
        ASSERT_EQ(Job.IndirectWords.size(), 1u);
        EXPECT_EQ(Job.IndirectWords[0].Name, row.indirect);
    }
}

// WORD and JUMPTABLE take an address, a count and a stride: a missing or
// zero count is 1, a missing or zero stride 2; DATA, ADDRESS and CONSTANT an
// address and a count of bytes.
TEST_F(ControlFileTest, TablesTakeACountAndAStrideAndRangesACount)
{
    // Counts and strides are hexadecimal, so "10 3" means 0x10 entries, 3 bytes apart. "4 0" falls
    // back to stride 2, and "0 7" to a count of 1 with its stride kept.
    EXPECT_FALSE(Read("INPUT a\nOUTPUT b\n"
                      "WORD E000\nWORD E010 4 0\nJUMPTABLE E020 10 3\nJUMPTABLE E040 0 7 ; records\n"
                      "ADDRESS E100\nADDRESS E110 6\nCONSTANT E120 2\nXREF\nPOINTERS\n"));
    // The records also carry the place of their line. Reducing them to numbers lets a whole table
    // list be compared at once.
    auto words = [](const std::vector<WordTable>& tables) {
        std::vector<std::array<uint32_t, 3>> rows;
        for (const WordTable& table : tables)
            rows.push_back({table.Address, table.Count, table.Stride});
        return rows;
    };
    auto bytes = [](const std::vector<RangeRecord>& ranges) {
        std::vector<std::array<uint32_t, 2>> rows;
        for (const RangeRecord& range : ranges)
            rows.push_back({range.Address, range.Count});
        return rows;
    };
    using Words = std::vector<std::array<uint32_t, 3>>;
    using Bytes = std::vector<std::array<uint32_t, 2>>;
    EXPECT_EQ(words(Job.WordTables), (Words{{0xE000, 1, 2}, {0xE010, 4, 2}}));
    EXPECT_EQ(words(Job.JumpTables), (Words{{0xE020, 0x10, 3}, {0xE040, 1, 7}}));
    EXPECT_EQ(bytes(Job.AddressRanges), (Bytes{{0xE100, 1}, {0xE110, 6}}));
    EXPECT_EQ(bytes(Job.ConstantRanges), (Bytes{{0xE120, 2}}));
    // XREF and POINTERS only set flags: the summary below has no line for them.
    EXPECT_TRUE(Job.Settings.XrefFlag);
    EXPECT_TRUE(Job.Settings.PointersFlag);
    EXPECT_FALSE(Job.Settings.LongNamesFlag);
    // There are 0 entry points although no ENTRY line was given, because the jump tables keep the
    // LOAD address from becoming one.
    EXPECT_EQ(TakeConsole(), "Reading Control File...\n        Load Address: 0x0000\n        0 Entry Points: \n"
                             "        Source File: A\n        Destination File: B\n"
                             "        0 Labels Defined:\n        2 Word Tables\n        2 Jump Tables\n"
                             "        2 Address Ranges\n        1 Constant Ranges\n");
}

// A count that is not one drops its line with a warning, rather than
// standing for some other count; 10000 is the whole address space.
TEST_F(ControlFileTest, ACountThatIsNotANumberDropsItsLine)
{
    // "1O" ends in the letter O, not a zero. A bad stride drops the line as a bad count does, so
    // WORD E010 is lost although its count of 4 is good. "$10" and "0X3" are accepted prefixes.
    // 10001 is one more than the whole address space.
    EXPECT_FALSE(Read("INPUT a\nOUTPUT b\nDATA 0000 10000\nDATA E000 1O\nWORD E010 4 Z\n"
                      "WORD E020 $10 0X3\nDATA F000 10001\nJUMPTABLE E030 -2\n"));
    ASSERT_EQ(Job.DataRanges.size(), 1u);
    EXPECT_EQ(Job.DataRanges[0].Address, 0x0000);
    // The count of 0x10000 does not fit in 16 bits, so Count has to be wider than an address.
    EXPECT_EQ(Job.DataRanges[0].Count, 0x10000u);
    ASSERT_EQ(Job.WordTables.size(), 1u);
    EXPECT_EQ(Job.WordTables[0].Address, 0xE020);
    EXPECT_EQ(Job.WordTables[0].Count, 0x10u);
    EXPECT_EQ(Job.WordTables[0].Stride, 3u);
    EXPECT_TRUE(Job.JumpTables.empty());
    // The refused JUMPTABLE leaves no trace in the job. The default entry point 0x0000 is
    // therefore added, as it would be had the line not been there.
    const std::string warning = "\n\n*** Warning: Not a count (1 to 4 hexadecimal digits, or 10000): ";
    EXPECT_EQ(TakeConsole(), "Reading Control File..." + warning + "1O\n        in JOB.CTL, line 4: DATA E000 1O\n" +
                                 warning + "Z\n        in JOB.CTL, line 5: WORD E010 4 Z\n" + warning +
                                 "10001\n        in JOB.CTL, line 7: DATA F000 10001\n" + warning +
                                 "-2\n        in JOB.CTL, line 8: JUMPTABLE E030 -2\n"
                                 "\n        Load Address: 0x0000\n        1 Entry Points: \n                0x0000\n"
                                 "        Source File: A\n        Destination File: B\n        0 Labels Defined:\n"
                                 "        1 Word Tables\n        1 Data Ranges\n");
}

// STRINGS takes its count as every other count is written ($ and 0X too),
// 2 to FF; any other drops the line, so the count before it stands.
TEST_F(ControlFileTest, StringsTakesACountWrittenAsCountsAreAndRefusesOneOutOfItsRange)
{
    const std::string warning = "STRINGS needs a count of 2 to FF (hexadecimal) or none, line ignored.";
    struct Case {
        const char* Line;
        uint32_t Minimum;  // after "STRINGS 6" and the line
        bool Warned;
    };
    // Each line follows "STRINGS 6". A good line replaces the 6, and STRINGS alone does so with 4.
    // A refused one leaves it. A leading zero does no harm, so 0FF is 0xFF, while "$" without
    // digits is no count.
    for (const Case& c : {Case{"STRINGS", 4, false}, Case{"STRINGS 10", 0x10, false}, Case{"STRINGS $10", 0x10, false},
                          Case{"STRINGS 0X2", 2, false}, Case{"STRINGS 0FF", 0xFF, false},
                          Case{"STRINGS 1", 6, true}, Case{"STRINGS 0", 6, true}, Case{"STRINGS 100", 6, true},
                          Case{"STRINGS $", 6, true}, Case{"STRINGS ON", 6, true}}) {
        EXPECT_FALSE(Read(std::string("INPUT a\nOUTPUT b\nSTRINGS 6\n") + c.Line + "\n")) << c.Line;
        EXPECT_EQ(Job.Settings.StringsMinimum, c.Minimum) << c.Line;
        EXPECT_EQ(TakeConsole().find(warning) != std::string::npos, c.Warned) << c.Line;
    }
}

// The entry points are kept in the order given, repeats too, as many as
// there are lines.
TEST_F(ControlFileTest, EveryEntryIsKeptRepeatsToo)
{
    // 0x10010 lines are more than a 16-bit counter can hold. The addresses run through 30 values,
    // E000 to E01D, and then start again.
    std::string content = "INPUT a\nOUTPUT b\n";
    for (int i = 0; i < 0x10010; ++i)
        content += "ENTRY " + HexString(static_cast<uint16_t>(0xE000 + i % 30), 4) + "\n";
    EXPECT_FALSE(Read(content));
    ASSERT_EQ(Entries().size(), 0x10010u);
    EXPECT_EQ(Entries()[30], 0xE000);  // duplicates are kept
    // The last index is 65551, and 65551 % 30 is 1, so the last entry is 0xE001.
    EXPECT_EQ(Entries().back(), 0xE000 + (0x10010 - 1) % 30);
    EXPECT_EQ(TakeConsole().find("Warning"), std::string::npos);
}

TEST_F(ControlFileTest, DuplicatesKeepTheFirstDefinition)
{
    // Three kinds of repeat: an address that already has a label, a name that already stands for
    // another address, and an address that already has an INDIRECT line. The first and last drop
    // the later line. The second keeps the address and gives it the automatic name L2000.
    EXPECT_FALSE(Read("INPUT a\nOUTPUT b\n"
                      "LABEL 1000 FIRST\nLABEL 1000 SECOND\nLABEL 2000 FIRST\n"
                      "INDIRECT FFFE RESET\nINDIRECT FFFE OTHER\n"));
    ASSERT_EQ(Job.Labels.size(), 2u);
    EXPECT_EQ(Job.Labels[0].Name, "FIRST");
    EXPECT_EQ(Job.Labels[1].Address, 0x2000);
    EXPECT_EQ(Job.Labels[1].Name, "L2000");
    ASSERT_EQ(Job.IndirectWords.size(), 1u);
    EXPECT_EQ(Job.IndirectWords[0].Name, "RESET");
    const std::string console = TakeConsole();
    // rfind with position 0 matches only at the start, so this compares the beginning of the text
    // and leaves the rest of the summary open. The load address follows right after the second
    // warning, which shows that the repeated INDIRECT line is dropped without one.
    EXPECT_EQ(console.rfind("Reading Control File...\n\n*** Warning: Duplicate Label Definition.\n"
                            "        in JOB.CTL, line 4: LABEL 1000 SECOND\n"
                            "\n\n*** Warning: Label name FIRST cannot be used (already names 0x1000); 0x2000 is "
                            "named L2000.\n        in JOB.CTL, line 5: LABEL 2000 FIRST\n\n        Load",
                            0),
              0u);
}

TEST_F(ControlFileTest, LabelAndCodeNameAddressesAlikeAndEachLabelKeepsItsCommand)
{
    // An address has one name, whichever of the two commands gave it first. CODE 3000 appears
    // twice without a name and so leaves the address free for the LABEL line after it.
    EXPECT_FALSE(Read("INPUT a\nOUTPUT b\n"
                      "CODE 1000 START\nLABEL 1000 OTHER\n"
                      "LABEL 2000 TABLE\nCODE 2000 AGAIN\n"
                      "CODE 3000 ; a comment, no name\nCODE 3000\nLABEL 3000 LATER\n"));
    struct Expected {
        uint16_t address;
        const char* name;
        LabelCommand command;
    };
    const Expected expected[] = {
        {0x1000, "START", LabelCommand::Code},
        {0x2000, "TABLE", LabelCommand::Label},
        {0x3000, "LATER", LabelCommand::Label},
    };
    ASSERT_EQ(Job.Labels.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(Job.Labels[i].Address, expected[i].address);
        EXPECT_EQ(Job.Labels[i].Name, expected[i].name);
        EXPECT_EQ(Job.Labels[i].Command, expected[i].command);
    }
    // A CODE line whose name is refused still starts code.
    EXPECT_EQ(AddressesOf(Job.CodeStarts), (std::vector<uint16_t>{0x1000, 0x2000, 0x3000, 0x3000}));
    const std::string duplicate = "\n\n*** Warning: Duplicate Label Definition.\n";
    EXPECT_EQ(TakeConsole(), "Reading Control File..." + duplicate + "        in JOB.CTL, line 4: LABEL 1000 OTHER\n" + duplicate +
                                 "        in JOB.CTL, line 6: CODE 2000 AGAIN\n" +
                                 "\n        Load Address: 0x0000\n        1 Entry Points: \n                0x0000\n"
                                 "        Source File: A\n        Destination File: B\n        3 Labels Defined:\n"
                                 "                0x1000=START:\n                0x2000=TABLE:\n"
                                 "                0x3000=LATER:\n        4 Code Starts\n");
}

// Every record carries the place of the line that gave it, counted in the
// file it stands in, so that a warning given once the image is read can say
// where; an entry point that no line gave has the place of no line.
TEST_F(ControlFileTest, EachRecordCarriesThePlaceOfItsLine)
{
    Dir.Write("tables.ctl", "; the tables\nWORD E000 2\njumptable E010 3 ; vectors\nDATA E100 10\n");
    EXPECT_FALSE(Read("INPUT a\nOUTPUT b\nENTRY E000\nINCLUDE tables.ctl\nCODE E200 START\n"
                      "ADDRESS E300\nCONSTANT E310 2\nLABEL 0040 COUNT\nCOMMENT E000 here\nINDIRECT FFFE RESET\n"));
    struct Case {
        const char* record;
        // Refers into Job and does not copy. The second Read in this test replaces Job, so the
        // cases must not be used after it.
        const ControlLinePlace& place;
        const char* file;
        std::size_t number;
        const char* text;
    };
    // These sizes have to hold before the table below takes elements by index, so ASSERT ends the
    // test where EXPECT would let it run on. There are two labels because CODE E200 START gives a
    // label as well as a code start.
    ASSERT_EQ(Job.EntryPoints.size(), 1u);
    ASSERT_EQ(Job.WordTables.size(), 1u);
    ASSERT_EQ(Job.JumpTables.size(), 1u);
    ASSERT_EQ(Job.DataRanges.size(), 1u);
    ASSERT_EQ(Job.CodeStarts.size(), 1u);
    ASSERT_EQ(Job.AddressRanges.size(), 1u);
    ASSERT_EQ(Job.ConstantRanges.size(), 1u);
    ASSERT_EQ(Job.Labels.size(), 2u);
    ASSERT_EQ(Job.Comments.size(), 1u);
    ASSERT_EQ(Job.IndirectWords.size(), 1u);
    const Case cases[] = {
        {"entry", Job.EntryPoints[0].Place, "JOB.CTL", 3, "ENTRY E000"},
        {"word", Job.WordTables[0].Place, "TABLES.CTL", 2, "WORD E000 2"},
        {"jumptable", Job.JumpTables[0].Place, "TABLES.CTL", 3, "jumptable E010 3 ; vectors"},
        {"data", Job.DataRanges[0].Place, "TABLES.CTL", 4, "DATA E100 10"},
        {"code", Job.CodeStarts[0].Place, "JOB.CTL", 5, "CODE E200 START"},
        {"code label", Job.Labels[0].Place, "JOB.CTL", 5, "CODE E200 START"},
        {"address", Job.AddressRanges[0].Place, "JOB.CTL", 6, "ADDRESS E300"},
        {"constant", Job.ConstantRanges[0].Place, "JOB.CTL", 7, "CONSTANT E310 2"},
        {"label", Job.Labels[1].Place, "JOB.CTL", 8, "LABEL 0040 COUNT"},
        {"comment", Job.Comments[0].Place, "JOB.CTL", 9, "COMMENT E000 here"},
        {"indirect", Job.IndirectWords[0].Place, "JOB.CTL", 10, "INDIRECT FFFE RESET"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        EXPECT_EQ(c.place.File, c.file);
        EXPECT_EQ(c.place.Number, c.number);
        EXPECT_EQ(c.place.Text, c.text);
    }
    // LOAD's address as the entry point: no line gave it.
    EXPECT_FALSE(Read("INPUT a\nOUTPUT b\nLOAD C000\n"));
    ASSERT_EQ(Job.EntryPoints.size(), 1u);
    // Number 0 marks a record without a line, since real lines are counted from 1.
    EXPECT_EQ(Job.EntryPoints[0].Place.Number, 0u);
}

TEST_F(ControlFileTest, LinesParsedAfterTheFileJoinItsJob)
{
    Dir.Write("job.ctl", "INPUT a\nOUTPUT b\nLABEL 1000 FIRST\n");
    ControlFileReader reader(Console);
    // Inside the fixture the plain name Job means its member, so the type has to be written with
    // its namespace.
    korvaten::Job job;
    EXPECT_FALSE(Fails([&] { job = reader.ReadControlFile("job.ctl", Dir / "job.ctl"); }));
    // Throws away the summary of the file, so that the next comparison sees only what the single
    // lines print.
    TakeConsole();
    reader.ParseControlLine("code 1000 again", job);
    reader.ParseControlLine("CODE 2000 second", job);
    // A line handed over by itself stands in no file, so the warning has no location line. The
    // refused name still leaves 0x1000 among the code starts, as it does for a CODE line in a
    // file.
    EXPECT_EQ(TakeConsole(), "\n\n*** Warning: Duplicate Label Definition.\n");
    ASSERT_EQ(job.Labels.size(), 2u);
    EXPECT_EQ(job.Labels[1].Name, "SECOND");
    EXPECT_EQ(AddressesOf(job.CodeStarts), (std::vector<uint16_t>{0x1000, 0x2000}));
}

TEST_F(ControlFileTest, LineEndsOfEveryKindAndOverlongLines)
{
    // INPUT ends in CR LF, OUTPUT in a CR alone and the others in LF. If a CR did not end a line,
    // LOAD would be read as part of the OUTPUT line.
    EXPECT_FALSE(Read("INPUT rom.bin\r\nOUTPUT rom.asm\rLOAD " + std::string(251, ' ') + "E000\n" +
                      "ENTRY " + std::string(249, '0') + "F000 and more\n"));
    EXPECT_EQ(Job.Settings.ImageFile.Open, "rom.bin");
    EXPECT_EQ(Job.Settings.OutputFile.Open, "rom.asm");
    // The first 255 characters hold "LOAD", 251 blanks: no address.
    EXPECT_EQ(Job.Settings.LoadAddress, 0x0000);
    // ... and "ENTRY ", 249 zeros: the address was cut off too.
    EXPECT_EQ(Entries(), std::vector<uint16_t>{0x0000});
}

// A name for every address and a table word at every address fit; only a
// second line for an address is refused, the one a name has with a warning.
TEST_F(ControlFileTest, EveryAddressCanHaveALabelAndAnIndirectLine)
{
    std::string content = "INPUT a\nOUTPUT b\n";
    // The counter is wider than 16 bits because a uint16_t would go from 0xFFFF back to 0 and the
    // loop would not end.
    for (uint32_t i = 0; i < 0x10000; ++i) {
        const std::string address = HexString(static_cast<uint16_t>(i), 4);
        content += "LABEL " + address + " N" + address + "\nINDIRECT " + address + "\n";
    }
    // One repeat of each kind: the label is refused with a warning, while the INDIRECT line goes
    // without one and its T must not appear as a name.
    content += "LABEL 0000 AGAIN\nINDIRECT FFFF T\n";
    EXPECT_FALSE(Read(content));
    ASSERT_EQ(Job.Labels.size(), 0x10000u);
    ASSERT_EQ(Job.IndirectWords.size(), 0x10000u);
    EXPECT_EQ(Job.Labels.back().Name, "NFFFF");
    EXPECT_EQ(Job.IndirectWords.back().Address, 0xFFFF);
    EXPECT_TRUE(Job.IndirectWords.back().Name.empty());
    const std::string console = TakeConsole();
    EXPECT_EQ(console.find("buffer full"), std::string::npos);
    EXPECT_EQ(console.rfind("Reading Control File...\n\n*** Warning: Duplicate Label Definition.\n"
                            "        in JOB.CTL, line 131075: LABEL 0000 AGAIN\n\n        Load Address: 0x0000\n",
                            0),
              0u);
}

TEST_F(ControlFileTest, AnIncludedFileIsTakenBesideItsIncluderElseFromTheDataDirectory)
{
    // job/job.ctl includes sub/a.ctl, which includes b.ctl and c.ctl: b.ctl
    // lies beside a.ctl and in the data directory (the one beside wins),
    // c.ctl only in the data directory.
    std::filesystem::create_directories(Dir / "job" / "sub");
    std::filesystem::create_directories(Dir / "share");
    Dir.Write("job/job.ctl", "INPUT i.bin\nOUTPUT o.asm\nINCLUDE sub/a.ctl\n");
    Dir.Write("job/sub/a.ctl", "INCLUDE b.ctl\nINCLUDE c.ctl\n");
    Dir.Write("job/sub/b.ctl", "LABEL 1000 BESIDE\n");
    // Gives the same address another name than the copy beside a.ctl does, so the label shows
    // which of the two files was read.
    Dir.Write("share/b.ctl", "LABEL 1000 SHARED\n");
    Dir.Write("share/c.ctl", "LABEL 2000 FROMDD\n");
    EXPECT_FALSE(Fails([&] {
        // The second argument is the data directory. It is searched only when the file is not
        // beside its includer.
        Job = ControlFileReader(Console, Dir / "share").ReadControlFile("job.ctl", Dir / "job" / "job.ctl");
    }));
    ASSERT_EQ(Job.Labels.size(), 2u);
    EXPECT_EQ(Job.Labels[0].Name, "BESIDE");
    EXPECT_EQ(Job.Labels[1].Name, "FROMDD");
    // The paths are listed in the order the files were opened, each built from the directory it
    // was found in. The unused share/b.ctl is not among them. Paths are compared part by part, so
    // "sub/a.ctl" and "sub" / "a.ctl" are equal.
    EXPECT_EQ(Job.IncludedFiles,
              (std::vector<std::filesystem::path>{Dir / "job" / "sub/a.ctl", Dir / "job" / "sub" / "b.ctl",
                                                  Dir / "share" / "c.ctl"}));

    // Without a data directory, c.ctl is nowhere.
    EXPECT_TRUE(Fails([&] { ControlFileReader(Console).ReadControlFile("job.ctl", Dir / "job" / "job.ctl"); }));
    // The error names it as tried: beside the file that includes it, named
    // from the current directory as that file is.
    EXPECT_NE(TakeConsole().find("*** Error: Opening Include File: C.CTL (No such file or directory), tried as "
                                 "sub/c.ctl\n"),
              std::string::npos);
}

// Works on the image loader instead of the control file. Load makes a file of a given size and
// reads it, while Read takes a request as it is, for files that cannot be opened or read.
class SourceFileTest : public PhaseFixture, public ::testing::Test {
protected:
    bool Load(uint16_t load, std::size_t size, std::vector<uint16_t> entries = {})
    {
        std::string image(size, '\0');
        // Adding the number of the 256-byte page makes neighbouring pages differ: byte 0 is 0,
        // byte 256 is 1. A block loaded one page off would not match.
        for (std::size_t i = 0; i < size; ++i)
            image[i] = static_cast<char>(i * 7 + i / 256);
        Dir.Write("image.bin", image);
        Image = image;
        return Read({Dir / "image.bin", {"IMAGE.BIN"}, load}, entries);
    }
    bool Read(const ImageFileRequest& request, const std::vector<uint16_t>& entries = {})
    {
        // The records are given an address and no place, and the warnings expected for them have
        // no location line.
        std::vector<StartRecord> starts;
        for (const uint16_t entry : entries)
            starts.push_back({entry});
        return Fails([&] { ReadImageFile(request, starts, Memory, Console); });
    }
    std::string Image;
};

TEST_F(SourceFileTest, SizesAndWrapWarnings)
{
    const std::string wrap = "\n\n*** Warning: Memory wrap around encountered, Check Load Offset/File Length.\n";
    struct Case {
        uint16_t load;
        std::size_t size;
        int warnings;
        const char* sizeLine;
        uint32_t loaded;  // addresses
        bool wraps;       // the loaded range runs on past 0xFFFF
    };
    // The warning counts fit one for each 0x800-byte step of the image that starts past 0xFFFF.
    // With 0x3000 bytes at 0xF000 the steps at 0x10000, 0x10800, 0x11000 and 0x11800 do, which
    // makes 4. With 0x800 bytes at 0xFC00 none does, though the range wraps. 70000 bytes from 0
    // fill each address and wrap nothing in the sense of Wraps(), yet 3 steps lie past the end.
    const Case cases[] = {
        {0xE000, 0x2000, 0, "File Size: 0x2000\n", 0x2000, false},
        {0xE000, 0x1000, 0, "File Size: 0x1000\n", 0x1000, false},
        {0xF800, 0x1000, 1, "File Size: 0x1000\n", 0x1000, true},
        {0xF000, 0x3000, 4, "File Size: 0x3000\n", 0x3000, true},
        {0xFC00, 0x0800, 0, "File Size: 0x0800\n", 0x0800, true},
        {0x0000, 0, 0, "File Size: 0x0000\n", 0, false},
        {0x0000, 70000, 3, "File Size: 0x11170\n", 0x10000, false},
        {0x1234, 0x10000, 2, "File Size: 0x10000\n", 0x10000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_FALSE(Load(c.load, c.size));
        // The heading leaves its line open here too: without a warning the file size follows
        // directly on the same line.
        std::string expected = "Reading Source File...";
        for (int i = 0; i < c.warnings; ++i)
            expected += wrap;
        expected += c.sizeLine;
        EXPECT_EQ(TakeConsole(), expected);
        EXPECT_EQ(Memory.LoadedCount(), c.loaded);
        EXPECT_EQ(Memory.Wraps(), c.wraps);
        // The last byte written to an address is the one kept.
        for (std::size_t i = c.size > 0x10000 ? c.size - 0x10000 : 0; i < c.size; ++i)
            ASSERT_EQ(Memory.GetByte(static_cast<uint16_t>(c.load + i)), static_cast<uint8_t>(Image[i]));
    }
}

TEST_F(SourceFileTest, EntryPointsOutsideTheImageAreWarnedAbout)
{
    // The image covers 0xE000 to 0xFFFF. 0xE000 is its first address and passes, while 0xDFFF is
    // just below it and does not. The warnings come after the size, in the order of the entries,
    // and do not end the run.
    EXPECT_FALSE(Load(0xE000, 0x2000, {0x1234, 0xE000, 0xDFFF}));
    EXPECT_EQ(TakeConsole(),
              "Reading Source File...File Size: 0x2000\n"
              "     *** Warning:  Entry Point: 0x1234 is outside of Loaded Source File.\n"
              "     *** Warning:  Entry Point: 0xDFFF is outside of Loaded Source File.\n");

    // An empty image holds no address, so even an entry point at its load address is outside.
    EXPECT_FALSE(Load(0x0000, 0, {0x0000}));
    EXPECT_EQ(TakeConsole(),
              "Reading Source File...File Size: 0x0000\n"
              "     *** Warning:  Entry Point: 0x0000 is outside of Loaded Source File.\n");
}

TEST_F(SourceFileTest, AMissingImageIsFatal)
{
    // The error comes before a size is known, so no size line is printed.
    EXPECT_TRUE(Read({Dir / "absent.bin", {"ABSENT.BIN"}, 0}));
    EXPECT_EQ(TakeConsole(), "Reading Source File...\n\n*** Error: Opening Source File: ABSENT.BIN (No such file or directory)\n");
}

TEST_F(SourceFileTest, ANameWithANulNamesNoFile)
{
    Dir.Write("image.bin", "x");
    // The length 14 keeps the NUL and ".old" in the string. A C string would end at the NUL and
    // name image.bin, which exists because of the line above, so opening it by mistake would make
    // the read succeed and this check fail.
    EXPECT_TRUE(Read({Dir / std::string("image.bin\0.old", 14), {"IMAGE.BIN"}, 0}));
    EXPECT_EQ(TakeConsole(), "Reading Source File...\n\n*** Error: Opening Source File: IMAGE.BIN (Invalid argument)\n");
}

// The file opens and the failure comes only at the read, so the message says "Reading" where an
// absent file gives "Opening". The path exists on Linux.
TEST_F(SourceFileTest, AReadErrorIsFatalNotAShorterImage)
{
    // Reading this process's memory from offset 0 fails with an I/O error.
    EXPECT_TRUE(Read({"/proc/self/mem", {"/PROC/SELF/MEM"}, 0}));
    EXPECT_EQ(TakeConsole(), "Reading Source File...\n\n*** Error: Reading Source File: /PROC/SELF/MEM (Input/output error)\n");
}

}  // namespace
}  // namespace korvaten::test
