/*
 * Feeds labels, indirect names and branch targets to the symbol tables and compares what the
 * tables keep, what they print and the symbols file text made from them. SetUp fixes the loaded
 * address range first, because that range decides which branch targets are kept. Console output
 * gathers in the fixture until TakeConsole returns and clears it, so an expectation on it covers
 * the output since the previous take.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "pass2/SymbolsFile.h"
#include "symbols/Tables.h"

namespace korvaten::test {
namespace {

class SymbolTablesTest : public PhaseFixture, public ::testing::Test {
protected:
    void SetUp() override
    {
        // Loaded: 0xE000 to 0xEFFF.
        Memory.LoadAddress = 0xE000;
        Memory.SourceSize = 0x1000;
    }
    bool Add(uint16_t address, const std::string& name)
    {
        return Symbols().AddLabel({name, address});
    }
    // This method hides the fixture's member of the same name, so the body has to qualify the name
    // to reach the object.
    SymbolTables& Symbols() { return PhaseFixture::Symbols; }
};

TEST_F(SymbolTablesTest, AnAddressKeepsItsFirstName)
{
    EXPECT_EQ(Symbols().FindLabel(0x1234), nullptr);
    EXPECT_TRUE(Add(0x1234, "FIRST"));
    EXPECT_TRUE(Add(0x5678, "FIRST"));  // names may repeat
    // The address decides, not the name: 0x1234 is taken, so the call is refused and the count
    // below stays at two.
    EXPECT_FALSE(Add(0x1234, "SECOND"));
    ASSERT_EQ(Symbols().Labels().size(), 2u);
    ASSERT_NE(Symbols().FindLabel(0x1234), nullptr);
    EXPECT_EQ(Symbols().FindLabel(0x1234)->Name, "FIRST");
    EXPECT_EQ(Symbols().FindLabel(0x5678)->Address, 0x5678);

    EXPECT_EQ(Symbols().FindIndirect(0xFFFE), nullptr);
    EXPECT_TRUE(Symbols().AddIndirect({"RESET", 0xFFFE}));
    EXPECT_FALSE(Symbols().AddIndirect({"AGAIN", 0xFFFE}));
    ASSERT_NE(Symbols().FindIndirect(0xFFFE), nullptr);
    EXPECT_EQ(Symbols().FindIndirect(0xFFFE)->Name, "RESET");
}

TEST_F(SymbolTablesTest, NewLabelNamesNineToALine)
{
    Add(0xE005, "USER");
    // Eleven addresses, but 0xE005 already has a name and prints nothing. Of the ten names made,
    // nine fill the first line and LE00A opens the second, which leaves LabelsOnLine at 1.
    for (uint16_t a = 0xE000; a < 0xE00B; ++a)
        Symbols().MakeLabel(a);
    EXPECT_EQ(TakeConsole(),
              "LE000  LE001  LE002  LE003  LE004  LE006  LE007  LE008  LE009  \n"
              "LE00A  ");
    EXPECT_EQ(Symbols().LabelsOnLine, 1);
    // USER was added first and stays at index 0 although 0xE000 is lower: the table keeps the
    // order of adding.
    EXPECT_EQ(Symbols().Labels()[0].Name, "USER");
}

TEST_F(SymbolTablesTest, OutOfRangeTargetsAreAnnouncedAndNeverKept)
{
    Symbols().MakeCodeLabel(0xE010);
    Symbols().MakeCodeLabel(0x00A3);
    // The label L00A3 exists by now, so its name is not printed again. The address was not kept as
    // a branch, so the warning is repeated.
    Symbols().MakeCodeLabel(0x00A3);
    Symbols().MakeCodeLabel(0xE010);
    EXPECT_EQ(TakeConsole(),
              "LE010  L00A3  \n"
              "     *** Warning:  Branch Ref: 0x00A3 is outside of Loaded Source File.\n"
              "\n"
              "     *** Warning:  Branch Ref: 0x00A3 is outside of Loaded Source File.\n");
    EXPECT_EQ(Symbols().Branches(), std::vector<uint16_t>{0xE010});
    // The warning breaks the line of names, so the count restarts.
    EXPECT_EQ(Symbols().LabelsOnLine, 0);
    EXPECT_FALSE(Symbols().FindBranch(0x00A3));
}

TEST_F(SymbolTablesTest, FullTablesWarnAndGoOn)
{
    // Fills the table with 0x1000 to 0x1FFF; one shared name is enough, as only addresses must
    // differ.
    for (int i = 0; i < 4096; ++i)
        ASSERT_TRUE(Add(static_cast<uint16_t>(0x1000 + i), "N"));
    // With no room left the name is still printed after the warning, but the lookup below finds
    // nothing.
    Symbols().MakeLabel(0xE000);
    Symbols().MakeLabel(0xE001);
    EXPECT_EQ(TakeConsole(),
              "    *** Warning: Label buffer full.\nLE000  "
              "    *** Warning: Label buffer full.\nLE001  ");
    EXPECT_EQ(Symbols().FindLabel(0xE000), nullptr);


    PhaseFixture full;
    full.Memory.LoadAddress = 0x0000;
    full.Memory.SourceSize = 0x2000;
    // Takes 0x0000 to 0x0FFF, all inside the range. 0x1800 is inside as well, so lack of room is
    // the only ground for refusing it.
    for (int i = 0; i < 4096; ++i)
        full.Symbols.AddBranch(static_cast<uint16_t>(i));
    full.Symbols.AddBranch(0x0005);  // listed already: nothing, even when full
    full.Symbols.AddBranch(0x1800);
    full.Symbols.AddBranch(0x9000);  // outside, but the full test comes first
    EXPECT_EQ(full.TakeConsole(), "    *** Warning: Branch buffer full.\n    *** Warning: Branch buffer full.\n");
    EXPECT_EQ(full.Symbols.Branches().size(), 4096u);
}

// Only the names the run made stand as LABEL lines; the ones the control
// file gave, itself or through a table word, wherever they are in the table.
TEST_F(SymbolTablesTest, TheSymbolsFileCommentsOutTheNamesTheControlFileGave)
{
    // No origin is given here, and the label comes out as a live LABEL line, like one the run
    // made.
    Symbols().AddLabel({"LE000", 0xE000});
    Symbols().AddLabel({"START", 0xE100, LabelOrigin::ControlFile});
    Symbols().AddLabel({"RESET", 0x8000, LabelOrigin::TableWordTarget});
    Symbols().MakeLabel(0x0040);
    // The labels went in as E000, E100, 8000, 0040 and come out sorted by address.
    EXPECT_EQ(SymbolsFileText(Symbols(), "JOB.CTL"),
              "; Labels of the run of JOB.CTL, in address order.\n"
              "; INCLUDE this file to keep them; rename any here first. The lines\n"
              "; with \"; LABEL\" are names the control file gives: change them there.\n"
              "LABEL 0040 L0040\n"
              "; LABEL 8000 RESET\n"
              "LABEL E000 LE000\n"
              "; LABEL E100 START\n");
}

}  // namespace
}  // namespace korvaten::test
