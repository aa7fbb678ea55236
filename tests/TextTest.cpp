/*
 * Pins down the text helpers: upper-casing, hex output and parsing, symbol name rules, splitting a
 * line into names and tokens, and strings with a length limit. Most tests run a table of cases and
 * print the failing input. LineBuffer removes what it returns from its Text, so the expectations
 * in the splitting tests depend on the calls before them.
 */
#include <gtest/gtest.h>

#include "core/Text.h"

namespace korvaten {
namespace {

TEST(UpperCase, ChangesOnlyLettersAToZ)
{
    EXPECT_EQ(UpperCase("Ab1_z"), "AB1_Z");
    // The semicolon also ends the hex escape, which would otherwise swallow the c as a further
    // digit.
    EXPECT_EQ(UpperCase("\xE4;ctl.txt/x"), "\xE4;CTL.TXT/X");
    // The explicit length keeps the zero byte in the string; the letter after it must be converted
    // too.
    EXPECT_EQ(UpperCase(std::string("a\0b", 3)), std::string("A\0B", 3));
}

TEST(HexString, GivesExactlyTheWidthAskedFor)
{
    struct Case {
        uint16_t value;
        int16_t width;
        const char* expected;
    };
    // Short values are padded with zeros on the left and long ones keep their low digits, so
    // 0x1234 at width 2 gives 34. A width of zero or less gives an empty string.
    const Case cases[] = {
        {0xABCD, 4, "ABCD"}, {5, 4, "0005"},  {0xFF, 2, "FF"},   {0x1234, 2, "34"},
        {0x12, 5, "00012"},  {0x1234, 0, ""}, {0x1234, -3, ""}, {0xFFFF, 1, "F"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HexString(c.value, c.width), c.expected) << c.value << " width " << c.width;
}

TEST(ParseHex, CountsEveryCharacterAsADigit)
{
    struct Case {
        const char* text;
        uint16_t expected;
    };
    // A character that is no upper-case hex digit still shifts the value by one digit and adds
    // zero: 1G gives 0x10. Only the low 16 bits stay, so the two characters after E000 push it out
    // entirely and leave 0.
    const Case cases[] = {
        {"1F", 0x1F},      {"001F", 0x1F}, {"0X1F", 0x1F}, {"$FF", 0x00FF}, {"12345", 0x2345},
        {"ff", 0},         {"1G", 0x0010}, {"", 0},         {"FFFF", 0xFFFF}, {"E000;X", 0x0000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseHex(c.text), c.expected) << '"' << c.text << '"';
}

TEST(ParseAddress, TakesOneToFourDigitsAfterAnOptionalPrefix)
{
    struct Case {
        const char* token;
        std::optional<uint16_t> address;
    };
    // Unlike ParseHex, this refuses bad characters. Leading zeros do not count towards the four
    // digits: 0001F passes, E0000 does not. One prefix is allowed, and it needs a digit after it.
    const Case cases[] = {
        {"1F", 0x1F},         {"001F", 0x1F},       {"0X1F", 0x1F},       {"$FF", 0xFF},
        {"0001F", 0x1F},      {"000000", 0x0000},   {"FFFF", 0xFFFF},     {"0", 0},
        {"E51Z", std::nullopt}, {"12345", std::nullopt}, {"E0000", std::nullopt}, {"", std::nullopt},
        {"$", std::nullopt},  {"0X", std::nullopt}, {"$0X1", std::nullopt}, {"E000;", std::nullopt},
        {"ff", std::nullopt}, {"-1", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseAddress(c.token), c.address) << '"' << c.token << '"';
}

TEST(ParseCount, TakesWhatAnAddressTakesAndTheWholeSpace)
{
    struct Case {
        const char* token;
        std::optional<uint32_t> count;
    };
    // The limit is 0x10000, one more than 16 bits hold, hence the wider type. 1O ends in the
    // letter, not a zero.
    const Case cases[] = {
        {"1F", 0x1F},       {"$FFFF", 0xFFFF},      {"10000", 0x10000},     {"0010000", 0x10000},
        {"0X10000", 0x10000}, {"0", 0},             {"10001", std::nullopt}, {"20000", std::nullopt},
        {"1O", std::nullopt}, {"", std::nullopt},   {"$", std::nullopt},     {"-1", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseCount(c.token), c.count) << '"' << c.token << '"';
}

TEST(AssemblerNames, AreThoseBothAssemblersReadAsSymbols)
{
    // Digits and dollar signs may follow the first character but not start a name, and a lone
    // period is refused.
    for (const char* name : {"START", "_X", ".LOOP", "A$1", "L1234", "A", "X9_.$"})
        EXPECT_TRUE(IsAssemblerName(name)) << name;
    for (const char* name : {"", ".", "3GET", "C~", ";", "$FF", "A-B", "\"Q\"", "A:B", "N\x80"})
        EXPECT_FALSE(IsAssemblerName(name)) << name;
    EXPECT_EQ(AutomaticLabelName(0x00A3), "L00A3");
    // The second argument tells apart names for one address: 1 adds a bare underscore, and from 2
    // on the number after it is one less, so 12 gives _11.
    EXPECT_EQ(AutomaticLabelName(0xE000, 1), "LE000_");
    EXPECT_EQ(AutomaticLabelName(0xE000, 2), "LE000_1");
    EXPECT_EQ(AutomaticLabelName(0xE000, 12), "LE000_11");
}

TEST(SignExtend8, CoversTheWholeByteRange)
{
    EXPECT_EQ(SignExtend8(0x00), 0);
    EXPECT_EQ(SignExtend8(0x7F), 127);
    EXPECT_EQ(SignExtend8(0x80), -128);
    EXPECT_EQ(SignExtend8(0xFE), -2);
}

TEST(NextName, AQuotedNameRunsToTheNextQuoteOrTheEnd)
{
    LineBuffer line;
    line.Text = " \"my rom.bin\"rest";
    EXPECT_EQ(line.NextName(), "my rom.bin");
    EXPECT_EQ(line.Text, "rest");
    line.Text = "\t\"\" x";
    EXPECT_EQ(line.NextName(), "");
    EXPECT_EQ(line.Text, " x");
    // Without a closing quote the name takes the rest of the line, trailing blank included.
    line.Text = " \"open to the end ";
    EXPECT_EQ(line.NextName(), "open to the end ");
    EXPECT_EQ(line.Text, "");
    // A quote counts only at the start of a name; here it is an ordinary character and the blank
    // ends the name.
    line.Text = " plain\"name\" x";
    EXPECT_EQ(line.NextName(), "plain\"name\"");
}

TEST(NextToken, SplitsOnBlanksAndTabsOnly)
{
    LineBuffer line;
    line.Text = "  LOAD\t8000 ";
    EXPECT_EQ(line.NextToken(), "LOAD");
    // The separator stays in the buffer and the next call skips it.
    EXPECT_EQ(line.Text, "\t8000 ");
    EXPECT_EQ(line.NextToken(), "8000");
    EXPECT_EQ(line.Text, " ");
    EXPECT_EQ(line.NextToken(), "");
    EXPECT_EQ(line.Text, "");
    EXPECT_EQ(line.NextToken(), "");

    line.Text = "A,B C";
    EXPECT_EQ(line.NextToken(), "A,B");
    line.Text = "X=1;\r\x01 y";
    EXPECT_EQ(line.NextToken(), "X=1;\r\x01");
    EXPECT_EQ(line.NextToken(), "y");
}

TEST(TextFields, KeepTheirFirstCharacters)
{
    std::string field;
    AssignText(field, "COUNTER1", 6);
    EXPECT_EQ(field, "COUNTE");
    AssignText(field, std::string(300, 'x'));
    EXPECT_EQ(field.size(), MaxTextLength);

    FixedText line;
    line.assign(std::string(250, 'x'));
    // These five characters bring the line from 250 to exactly 255, so the hex digits and the
    // exclamation mark after them are dropped.
    line.append("\t=\t0x");
    line.AppendHex(0x1234, 4);
    line.push_back('!');
    EXPECT_EQ(line.size(), MaxTextLength);
    EXPECT_EQ(line.view().substr(248), "xx\t=\t0x");

    // The longest name LONGNAMES keeps; the reader cuts to the job's length.
    LabelName name("PRINT_THE_STRING_AT_X_THEN_CRLF_AND_MORE");
    EXPECT_EQ(name, "PRINT_THE_STRING_AT_X_THEN_CRLF");
    EXPECT_EQ(name.size(), LongNameLength);
    // Assigning replaces the cut name, so the full length is free again.
    name = "L";
    name.AppendHex(0x00A3, 4);
    EXPECT_EQ(name, "L00A3");
    name.append("");
    EXPECT_EQ(name.size(), 5u);
}

}  // namespace
}  // namespace korvaten
