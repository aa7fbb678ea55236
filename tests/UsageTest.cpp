/*
 * Checks what the tool answers when asked about itself, from two sides. The first test drives
 * whole runs over a table of command lines and compares status, console and use of memory, which
 * tells an answered option from a word taken as a control file's name. The second calls the help
 * writer directly and holds its command list against the table that ControlFileCommands returns.
 */
#include <gtest/gtest.h>

#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "driver/Run.h"
#include "driver/Usage.h"
#include "input/Commands.h"

namespace korvaten::test {
namespace {

// Has to stay ahead of InstalledHelp and HelpBeforeFiles, which read it while they are built:
// strings at namespace scope are initialised from the top of the file to the bottom, so a later
// Banner would not be constructed yet.
const std::string Banner =
    "Veltrana V1.0\n"
    "Code-seeking disassembler for 68HC11 programs\n"
    "\n";

const std::string ExitStatuses = "\nExit status: 0 complete, 1 error, 2 usage message.\n";

// The whole answer to --help as users see it, from a program whose data is
// installed in /opt/k/share/korvaten.
const std::string InstalledHelp =
    Banner +
    "Usage: korvaten [-q | --quiet] <control file>\n"
    "       korvaten --new <image>\n"
    "       korvaten --help | --version\n"
    "\n"
    "Disassembles the 68HC11, 6800, 6801 or HD6301 image that the control file\n"
    "names into assembler source, following the code from its entry points and\n"
    "jump tables.\n"
    "\n"
    "Control file commands, one a line (';' starts a comment, addresses in hex):\n"
    "  INPUT file             the image to read (required)\n"
    "  OUTPUT file            the source file to write (required)\n"
    "  LOAD address           target address of the image's first byte\n"
    "  ENTRY address          start tracing here (default: LOAD)\n"
    "  LABEL address name     name an address\n"
    "  INDIRECT address name  the word at the address points to code; name it\n"
    "  ADDRESSES              begin every output line with its address\n"
    "  OPCODES                precede instructions and table words with their bytes\n"
    "  ASCII                  write printable data bytes as text\n"
    "  STRINGS [count]        text only where it reads as text; pointers by name\n"
    "  INCLUDE file           read another control file in place of this line\n"
    "  COMMENT address text   a comment line before the line at the address\n"
    "  WORD address [count [stride]]\n"
    "                         pointers to data: .word lines, targets labelled\n"
    "  DATA address [count]   bytes that stay data: no traced path enters them\n"
    "  SYMBOLS file           write every label to the file as LABEL lines\n"
    "  CODE address [name]    code starts here (beside the entry points)\n"
    "  HINTS file             write suggested code starts and traced fill\n"
    "  REPORT file            write a page for a browser: listing, map, call graph\n"
    "  WINDOW offset size     read only this part of the image, placed at LOAD\n"
    "  SYNTAX ASXXXX|GNU      source for as6811 (the default) or for GNU as\n"
    "  CPU name               the opcode table: 6800, 6801, 6301 or 6811 (default)\n"
    "  JUMPTABLE address count [stride]\n"
    "                         pointers to code: each target named and traced\n"
    "  POINTERS               immediates of ldx, ldy, lds, cpx, cpy written as names\n"
    "  ADDRESS address [count]\n"
    "                         instructions here: 16-bit immediates are addresses\n"
    "  CONSTANT address [count]\n"
    "                         instructions here: 16-bit immediates stay numbers\n"
    "  XREF                   list above each label the places that refer to it\n"
    "  LONGNAMES              names keep 31 characters instead of 6\n"
    "\n"
    "Opcode table: KORVATEN.OP in the current directory,\n"
    "else /opt/k/share/korvaten/KORVATEN.OP (installed with the program).\n"
    "With CPU 6800, 6801 or 6301: 6800.op, 6801.op or 6301.op, found the same way.\n"
    "Included control files: beside the file that includes them,\n"
    "else in /opt/k/share/korvaten.\n" +
    ExitStatuses;
// Its text after the banner up to the lines about files, which is the same
// wherever the data is installed.
const std::string HelpBeforeFiles =
    InstalledHelp.substr(Banner.size(), InstalledHelp.find("Opcode table: ") - Banner.size());

struct Case {
    std::vector<std::string> Arguments;
    // Empty stands for a program without installed data. The help then names no second place to
    // look, so that case spells out its own lines about files.
    std::string DataDirectory;
    std::string Console;  // after the banner
    int Status;
};

// Each command line runs in a directory that holds control files named like
// the options, so that a command line taken as a job shows by reading one.
TEST(Usage, OnlyALoneOptionAsksAboutTheProgram)
{
    // The control files written below hold just a comment, so a run that reads one gets as far as
    // missing INPUT and OUTPUT. This error is the sign that an argument was taken as a file's name
    // and the file was opened.
    const std::string readJob =
        "Initializing...\nReading Control File...\n\n"
        "*** Error: Input and Output files MUST be specified in control file.\n";
    // Left open at the end: a case adds the name in capitals, the reason and the name as it was
    // tried, which for -h gives "-H (No such file or directory), tried as -h".
    const std::string noJob = "Initializing...\nReading Control File...\n\n*** Error: Opening Control File: ";
    const std::string usage =
        "Usage: KORVATEN <control filename>\n"
        "       KORVATEN -q | --quiet <control filename>\n"
        "       KORVATEN --new <image>\n"
        "       KORVATEN --help | --version\n";
    auto ignored = [](const std::string& arguments) {
        return "*** Warning: Ignored after the control file's name: " + arguments + " (options go before it).\n\n";
    };
    // A lone --help or --version ends with ExitComplete. The same word with arguments after it, or
    // with a path in front, is a file's name and ends in readJob's error. For --version the banner
    // is the whole answer, so nothing is expected after it.
    const Case cases[] = {
        {{"--help"}, "/opt/k/share/korvaten", InstalledHelp.substr(Banner.size()), ExitComplete},
        {{"--help"}, "", HelpBeforeFiles + "Opcode table: KORVATEN.OP in the current directory.\n" +
                             "With CPU 6800, 6801 or 6301: 6800.op, 6801.op or 6301.op, found the same way.\n" +
                             "Included control files: beside the file that includes them.\n" + ExitStatuses, ExitComplete},
        {{"--version"}, "/opt/k/share/korvaten", "", ExitComplete},
        {{"./--help"}, "", readJob, ExitFatal},
        // Arguments after the name are named and ignored: an option there
        // is no option.
        {{"--help", "more"}, "", ignored("more") + readJob, ExitFatal},
        {{"--version", "-q", "more"}, "", ignored("-q more") + readJob, ExitFatal},
        // A name that is a file's in another letter case: the error says so.
        {{"--HELP"}, "",
         noJob + "--HELP (No such file or directory), tried as --HELP; --help exists, in another letter case\n",
         ExitFatal},
        {{"-h"}, "", noJob + "-H (No such file or directory), tried as -h\n", ExitFatal},
        {{"--help="}, "", noJob + "--HELP= (No such file or directory), tried as --help=\n", ExitFatal},
        {{}, "", usage, ExitUsage},
        {{"--new"}, "", usage, ExitUsage},
        {{"-q", "--new"}, "", usage, ExitUsage},
    };
    for (const Case& c : cases) {
        ScratchDirectory dir;
        // The names are in small letters, so --HELP finds no file of its own. That is what lets
        // its case expect the hint about another letter case.
        dir.Write("--help", "; no job\n");
        dir.Write("--version", "; no job\n");
        std::ostringstream console;
        // Counts the blocks obtained through the allocator below. The last check works both ways:
        // a command line taken as a job must ask for memory even when its control file cannot be
        // opened, and an answer must ask for none.
        int blocks = 0;
        RunEnvironment environment{dir.Path(),
                                   [&](std::size_t size) {
                                       ++blocks;
                                       return std::make_unique<uint8_t[]>(size);
                                   },
                                   c.DataDirectory};
        korvaten::Run run(console, environment);
        const std::string shown = c.Arguments.empty() ? "(none)" : c.Arguments.front();
        EXPECT_EQ(run.Execute(c.Arguments), c.Status) << shown;
        EXPECT_EQ(console.str(), Banner + c.Console) << shown;
        // An answer is given before any memory is obtained.
        EXPECT_EQ(blocks > 0, c.Status == ExitFatal) << shown;
    }
}

// The commands --help lists are the table's, in its order, each with its
// arguments and its line, the lines in one column and within 80 columns: a
// synopsis too wide for the column has its line below it.
TEST(Usage, HelpListsTheCommandTable)
{
    std::ostringstream console;
    ASSERT_EQ(AnswerInformationRequest({"--help"}, "", console), ExitComplete);
    const std::string text = console.str();
    const std::string heading = "Control file commands, one a line (';' starts a comment, addresses in hex):\n";
    const std::size_t start = text.find(heading);
    // Ends the test here, because with start at npos the sum in the substr below would wrap round
    // to a small offset and the loop would compare unrelated text.
    ASSERT_NE(start, std::string::npos);
    std::vector<std::string> lines;
    std::istringstream list(text.substr(start + heading.size()));
    for (std::string line; std::getline(list, line) && !line.empty();) {
        EXPECT_LT(line.size(), 80u) << line;
        lines.push_back(line);
    }

    const std::span<const ControlFileCommand> commands = ControlFileCommands();
    // Where the summaries begin, taken from the first command and then demanded of the others. In
    // the help above it is 25: two blanks, "INPUT file" and 13 blanks.
    std::size_t column = 0;
    // Index of the first line not matched yet. A command takes one line, or two when its summary
    // stands below, so this runs apart from i.
    std::size_t next = 0;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const ControlFileCommand& command = commands[i];
        SCOPED_TRACE(command.Keyword);
        std::string synopsis = "  " + std::string(command.Keyword);
        if (!command.Arguments.empty())
            synopsis += " " + std::string(command.Arguments);
        ASSERT_LT(next, lines.size());
        std::string line = lines[next++];
        ASSERT_EQ(line.rfind(synopsis, 0), 0u) << line;
        // A line that is nothing but the synopsis has its summary on the next one. That is
        // accepted just where two more blanks would pass the column: "  ADDRESS address [count]"
        // has 25 characters, and 27 is over 25, while "  INDIRECT address name" has 23 and still
        // fits. The first command is left out because the column is not known until its summary
        // has been found.
        if (i > 0 && line == synopsis) {
            EXPECT_GT(synopsis.size() + 2, column) << "it fits beside its line";
            ASSERT_LT(next, lines.size());
            const std::string& below = lines[next++];
            EXPECT_EQ(below, std::string(column, ' ') + std::string(command.Summary));
            continue;
        }
        // Keeps the unsigned subtraction below from wrapping when a line is shorter than its two
        // parts.
        ASSERT_GE(line.size(), synopsis.size() + command.Summary.size());
        const std::size_t summary = line.size() - command.Summary.size();
        EXPECT_EQ(line.substr(summary), command.Summary);
        // At least two blanks between, and every summary at the same column.
        EXPECT_GE(summary, synopsis.size() + 2) << line;
        // The first character after the synopsis that is not a blank must be the summary's, so no
        // other text can stand between the two.
        EXPECT_EQ(line.find_first_not_of(' ', synopsis.size()), summary) << line;
        if (i == 0)
            column = summary;
        EXPECT_EQ(summary, column) << line;
    }
    // Lines left over would be commands that the help shows and the table lacks.
    EXPECT_EQ(next, lines.size());
}

}  // namespace
}  // namespace korvaten::test
