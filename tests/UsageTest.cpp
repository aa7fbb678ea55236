#include <gtest/gtest.h>

#include <sstream>

#include "TestSupport.h"
#include "driver/Run.h"

namespace korvaten::test {
namespace {

const std::string Banner =
    "Veltrana V1.0\n"
    "Code-seeking disassembler for 68HC11 programs\n"
    "\n";

const std::string Help =
    "Usage: korvaten <control file>\n"
    "       korvaten --help | --version\n"
    "\n"
    "Disassembles the 68HC11 image that the control file names into assembler\n"
    "source, following the code from its entry points and jump tables.\n"
    "\n"
    "Control file commands, one a line (';' starts a comment, addresses in hex):\n"
    "  INPUT file             the image to read (required)\n"
    "  OUTPUT file            the source file to write (required)\n"
    "  LOAD address           target address of the image's first byte\n"
    "  ENTRY address          start tracing here (up to 32; default: LOAD)\n"
    "  LABEL address name     name an address\n"
    "  INDIRECT address name  the word at the address points to code; name it\n"
    "  ADDRESSES              begin every output line with its address\n"
    "  OPCODES                precede instructions and table words with their bytes\n"
    "  ASCII                  write printable data bytes as text\n"
    "  INCLUDE file           read another control file in place of this line\n"
    "  COMMENT address text   a comment line before the line at the address\n"
    "  WORD address [count]   pointers to data: .word lines, targets labelled\n"
    "  DATA address [count]   bytes that stay data: no traced path enters them\n"
    "  SYMBOLS file           write every label to the file as LABEL lines\n"
    "  CODE address [name]    code starts here (beside the 32 entry points)\n"
    "  HINTS file             write suggested code starts and traced fill\n"
    "  SYNTAX ASXXXX|GNU      source for as6811 (the default) or for GNU as\n"
    "\n";

const std::string ExitStatuses = "\nExit status: 0 complete, 1 error, 2 usage message.\n";

struct Case {
    std::vector<std::string> Arguments;
    std::string DataDirectory;
    std::string Console;  // after the banner
    int Status;
};

// Each command line runs in a directory that holds control files named like
// the options, so that a command line taken as a job shows by reading one.
TEST(Usage, OnlyALoneOptionAsksAboutTheProgram)
{
    const std::string readJob =
        "Initializing...\nReading Control File...\n\n"
        "*** Error: Input and Output files MUST be specified in control file.\n";
    const std::string noJob = "Initializing...\nReading Control File...\n\n*** Error: Opening Control File: ";
    const Case cases[] = {
        {{"--help"},
         "/opt/k/share/korvaten",
         Help + "Opcode table: KORVATEN.OP in the current directory,\n"
                "else /opt/k/share/korvaten/KORVATEN.OP (installed with the program).\n"
                "Included control files: beside the file that includes them,\n"
                "else in /opt/k/share/korvaten.\n" + ExitStatuses,
         ExitComplete},
        {{"--help"}, "", Help + "Opcode table: KORVATEN.OP in the current directory.\n" +
                                "Included control files: beside the file that includes them.\n" + ExitStatuses, ExitComplete},
        {{"--version"}, "/opt/k/share/korvaten", "", ExitComplete},
        {{"./--help"}, "", readJob, ExitFatal},
        {{"--help", "more"}, "", readJob, ExitFatal},
        {{"--version", "more"}, "", readJob, ExitFatal},
        {{"--HELP"}, "", noJob + "--HELP\n", ExitFatal},
        {{"-h"}, "", noJob + "-H\n", ExitFatal},
        {{"--help="}, "", noJob + "--HELP=\n", ExitFatal},
        {{}, "", "Usage: KORVATEN <control filename>\n", ExitUsage},
    };
    for (const Case& c : cases) {
        ScratchDirectory dir;
        dir.Write("--help", "; no job\n");
        dir.Write("--version", "; no job\n");
        std::ostringstream console;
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

}  // namespace
}  // namespace korvaten::test
