#include <gtest/gtest.h>

#include <sstream>

#include "core/Console.h"

namespace korvaten::test {
namespace {

const std::string BranchRef = "     *** Warning:  Branch Ref: 0x5000 is outside of Loaded Source File.\n";

// Pass 2 repeats the warnings of the instructions it decodes again: quiet, a
// warning and its location line stand once; the same warning of another
// place, and a warning without a location line, stand each time.
TEST(QuietConsole, ShowsAWarningWithItsLocationLineOnce)
{
    std::ostringstream out;
    {
        QuietConsole quiet(out);
        out << "Pass 1 - Finding Code, Data, and Labels...\nL5000  \n" << BranchRef << "        at 0xE000: jsr 0x5000\n"
            << BranchRef << "        at 0xE008: jsr 0x5000\n"
            << "Pass 2 - Disassembling to Output File...\n\n"
            << BranchRef << "        at 0xE000: jsr 0x5000\n"
            << "\n*** Warning: No location.\n*** Warning: No location.\n"
            << "LE008  \n        in JOB.CTL, line 1: not after a warning\n";
    }
    EXPECT_EQ(out.str(), BranchRef + "        at 0xE000: jsr 0x5000\n" + BranchRef + "        at 0xE008: jsr 0x5000\n" +
                             "*** Warning: No location.\n*** Warning: No location.\n");
}

// A warning held to see whether a location line follows comes before what
// passes unfiltered after it (a source written to the console).
TEST(QuietConsole, ShowsAHeldWarningBeforeWhatPassesAfterIt)
{
    std::ostringstream out;
    {
        QuietConsole quiet(out);
        out << BranchRef;
        quiet.PassEverything(true);
        out << "\tjsr\tL5000\n";
        quiet.PassEverything(false);
        out << BranchRef << "        at 0xE000: jsr 0x5000\nDisassembly Complete\n";
    }
    EXPECT_EQ(out.str(), BranchRef + "\tjsr\tL5000\n" + BranchRef + "        at 0xE000: jsr 0x5000\nDisassembly Complete\n");
}

}  // namespace
}  // namespace korvaten::test
