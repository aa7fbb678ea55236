#include <gtest/gtest.h>

#include "TestSupport.h"
#include "pass2/SymbolsFile.h"
#include "symbols/LabelTable.h"

namespace korvaten::test {
namespace {

class LabelTableTest : public PhaseFixture, public ::testing::Test {
protected:
    void SetUp() override
    {
        // Loaded: 0xE000 to 0xEFFF.
        Memory.LoadRange(0xE000, 0x1000);
    }
    bool Add(uint16_t address, const std::string& name)
    {
        // A refused address and a full table both come back as false here, so a test that must
        // tell them apart calls AddLabel itself.
        return Symbols().AddLabel({name, address}) == Added::Yes;
    }
    // Hides the fixture's field of the same name, so the body has to qualify the name to reach it.
    LabelTable& Symbols() { return PhaseFixture::Symbols; }
};

TEST_F(LabelTableTest, AnAddressKeepsItsFirstName)
{
    EXPECT_EQ(Symbols().FindLabel(0x1234), nullptr);
    EXPECT_TRUE(Add(0x1234, "FIRST"));
    EXPECT_TRUE(Add(0x5678, "FIRST"));  // names may repeat
    EXPECT_FALSE(Add(0x1234, "SECOND"));
    ASSERT_EQ(Symbols().Labels().size(), 2u);
    ASSERT_NE(Symbols().FindLabel(0x1234), nullptr);
    EXPECT_EQ(Symbols().FindLabel(0x1234)->Name, "FIRST");
    EXPECT_EQ(Symbols().FindLabel(0x5678)->Address, 0x5678);
}

TEST_F(LabelTableTest, NewLabelNamesNineToALine)
{
    Add(0xE005, "USER");
    // Eleven addresses, but 0xE005 has a name already and is passed over: ten new labels, nine on
    // the first line and one on the next.
    for (uint16_t a = 0xE000; a < 0xE00B; ++a)
        MakeAutomaticLabel(Symbols(), Log, a);
    EXPECT_EQ(TakeConsole(),
              "LE000  LE001  LE002  LE003  LE004  LE006  LE007  LE008  LE009  \n"
              "LE00A  ");
    EXPECT_EQ(Log.LabelsShownOnLine(), 1);
    // USER stays ahead of the labels for 0xE000 to 0xE004: the table keeps the order of adding,
    // not of addresses.
    EXPECT_EQ(Symbols().Labels()[0].Name, "USER");
}

// An automatic name that a user name takes gets "_" (then "_1", ...);
// the console shows it whole, in a column two blanks wider than the name.
TEST_F(LabelTableTest, ALongerAutomaticNameIsShownWhole)
{
    for (const auto& [address, name] : {std::pair{0x0040, "LE010"}, {0x0041, "LE012"}, {0x0042, "LE012_"}})
        Symbols().AddLabel({name, static_cast<uint16_t>(address), LabelOrigin::ControlFile});
    for (uint16_t a = 0xE010; a < 0xE019; ++a)
        MakeAutomaticLabel(Symbols(), Log, a);
    MakeAutomaticLabel(Symbols(), Log, 0xE020);
    EXPECT_EQ(TakeConsole(),
              "LE010_  LE011  LE012_1  LE013  LE014  LE015  LE016  LE017  LE018  \n"
              "LE020  ");
    EXPECT_EQ(Symbols().FindLabel(0xE010)->Name, "LE010_");
    EXPECT_EQ(Symbols().FindLabel(0xE012)->Name, "LE012_1");
}

// A label for every address of the target fits, and those added first stay
// where they are (the passes hold them while they add more).
TEST_F(LabelTableTest, EveryAddressCanHaveALabel)
{
    ASSERT_TRUE(Add(0xE000, "FIRST"));
    const LabelRecord* first = Symbols().FindLabel(0xE000);
    for (uint32_t a = 0; a < 0x10000; ++a)
        MakeAutomaticLabel(Symbols(), Log, static_cast<uint16_t>(a));
    EXPECT_EQ(Symbols().Labels().size(), 0x10000u);
    EXPECT_EQ(Symbols().FindLabel(0xE000), first);
    EXPECT_EQ(first->Name, "FIRST");
    ASSERT_NE(Symbols().FindLabel(0xFFFF), nullptr);
    EXPECT_EQ(Symbols().FindLabel(0xFFFF)->Name, "LFFFF");
    EXPECT_EQ(TakeConsole().find("Warning"), std::string::npos);
}

// Only the names the run made stand as LABEL lines; the ones the control
// file gave, itself or through a table word, wherever they are in the table.
TEST_F(LabelTableTest, TheSymbolsFileCommentsOutTheNamesTheControlFileGave)
{
    // Added out of address order on purpose: 0xE000, 0xE100, 0x8000, 0x0040 must come out sorted.
    Symbols().AddLabel({"LE000", 0xE000});
    Symbols().AddLabel({"START", 0xE100, LabelOrigin::ControlFile});
    Symbols().AddLabel({"RESET", 0x8000, LabelOrigin::TableWordTarget});
    MakeAutomaticLabel(Symbols(), Log, 0x0040);
    EXPECT_EQ(SymbolsFileText(Symbols(), "JOB.CTL"),
              "; Labels of the run of JOB.CTL, in address order.\n"
              "; INCLUDE this file to keep them; rename any here first. The lines\n"
              "; with \"; LABEL\" are names the control file gives: change them there.\n"
              "LABEL 0040 L0040\n"
              "; LABEL 8000 RESET\n"
              "LABEL E000 LE000\n"
              "; LABEL E100 START\n");
}

// A name longer than six characters reads back whole only under LONGNAMES:
// the file says so itself.
TEST_F(LabelTableTest, TheSymbolsFileOfLongNamesAsksForThem)
{
    // Eleven characters. LONGNAMES is written even though the only long name stands in a commented
    // line.
    Symbols().AddLabel({"PRINTSTRING", 0xE000, LabelOrigin::ControlFile});
    MakeAutomaticLabel(Symbols(), Log, 0x0040);
    EXPECT_EQ(SymbolsFileText(Symbols(), "JOB.CTL"),
              "; Labels of the run of JOB.CTL, in address order.\n"
              "; INCLUDE this file to keep them; rename any here first. The lines\n"
              "; with \"; LABEL\" are names the control file gives: change them there.\n"
              "LONGNAMES\n"
              "LABEL 0040 L0040\n"
              "; LABEL E000 PRINTSTRING\n");
}

// The bound itself: six characters stand without LONGNAMES, seven need it
// (an automatic name with two suffixes, LE000__, among them).
TEST_F(LabelTableTest, LongNamesBeginAtSevenCharacters)
{
    Symbols().AddLabel({"PRINTS", 0xE000, LabelOrigin::ControlFile});
    EXPECT_EQ(SymbolsFileText(Symbols(), "JOB.CTL").find("LONGNAMES"), std::string::npos);
    Symbols().AddLabel({"LE000__", 0xE002});
    EXPECT_NE(SymbolsFileText(Symbols(), "JOB.CTL").find("\nLONGNAMES\n; LABEL E000 PRINTS\nLABEL E002 LE000__\n"),
              std::string::npos);
}

}  // namespace
}  // namespace korvaten::test
