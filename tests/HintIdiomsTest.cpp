// Idioms of real firmware that hide code from a trace: small images of each,
// with the case beside it where the rule must not apply.
#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "core/Text.h"
#include "pass1/CodeHints.h"
#include "pass1/Tracer.h"

namespace korvaten::test {
namespace {

class HintIdiomsTest : public PhaseFixture, public ::testing::Test {
protected:
    // The shipped table of the CPU (KORVATEN.OP for the 68HC11).
    void UseTable(const std::string& file)
    {
        Opcodes = ReadTable(Dir, ReadFile(std::filesystem::path(KORVATEN_SOURCE_DIR) / "data" / file));
    }
    void SetUp() override { UseTable("KORVATEN.OP"); }

    // Places the bytes at 0x8000; they are the whole loaded image.
    void Image(const std::vector<int>& bytes)
    {
        Memory.Clear();
        for (std::size_t i = 0; i < bytes.size(); ++i)
            Memory.PutByte(static_cast<uint16_t>(0x8000 + i), static_cast<uint8_t>(bytes[i]));
        Memory.LoadRange(0x8000, static_cast<uint32_t>(bytes.size()));
    }
};

constexpr int Nop = 0x01, Rts = 0x39, NoOpcode = 0x41;

// A dispatch at 8000 whose index nothing bounds (ldab 0x00; ldx #8200;
// aslb; abx; ldx 0,x; jmp 0,x) through 39 words at 8200 that name the
// handlers at 8010, 8014, ...: the words end at 824E. What lies there, or
// what else the code loads, decides where the count stops.
struct UnboundedCase {
    const char* Name;
    std::vector<std::pair<uint16_t, std::vector<int>>> Put;  // bytes placed over the image
    std::vector<uint16_t> Entries;  // traced besides 8000
    uint32_t Count;
    TableBound Bound;
    uint32_t Size = 0x400;  // of the image
};

// Another dispatch at 8300 through the table at the address given.
std::vector<int> DispatchThrough(uint16_t table)
{
    return {0xD6, 0x01, 0xCE, table >> 8, table & 0xFF, 0x58, 0x3A, 0xEE, 0x00, 0x6E, 0x00};
}

const UnboundedCase UnboundedCases[] = {
    // Traced code right after the last word: that word is counted.
    {"TracedCodeAfterTheLastWord", {{0x824E, {Nop, Rts}}}, {0x824E}, 39, TableBound::Code},
    // The last word is itself the first bytes of traced code: not counted.
    {"TheLastWordIsTracedCode", {{0x824C, {Nop, Rts}}}, {0x824C}, 38, TableBound::Code},
    // Another dispatch's table right after the last word.
    {"AnotherTableAfterTheLastWord",
     {{0x824E, {0x80, 0x10, 0x80, 0x14}}, {0x8300, DispatchThrough(0x824E)}}, {0x8300}, 39, TableBound::Code},
    // Another dispatch's table begins at the last word: it is that table's.
    {"AnotherTableAtTheLastWord",
     {{0x824E, {Nop, Rts}}, {0x8300, DispatchThrough(0x824C)}}, {0x824E, 0x8300}, 38, TableBound::Code},
    // ldx #824C; stx 0x10: a pointer to the last word, no dispatch's table:
    // the word is still this table's.
    {"APointerToTheLastWord",
     {{0x824E, {Nop, Rts}}, {0x8300, {0xCE, 0x82, 0x4C, 0xDF, 0x10, Rts}}}, {0x824E, 0x8300}, 39, TableBound::Code},
    // ldx #824E: the address of a table of text right after the last word.
    {"ADataTableAfterTheLastWord",
     {{0x824E, {'0', '1', '2', '3'}}, {0x8300, {0xCE, 0x82, 0x4E, 0xDF, 0x10, Rts}}}, {0x8300}, 39, TableBound::Code},
    // ldd #824C: a number that equals the last word's address.
    {"ANumberThatIsTheLastWordsAddress",
     {{0x824E, {Nop, Rts}}, {0x8300, {0xCC, 0x82, 0x4C, Rts}}}, {0x824E, 0x8300}, 39, TableBound::Code},
    // The image ends after the last word: as firm an end as traced code.
    {"TheImageEndsAfterTheLastWord", {}, {}, 39, TableBound::ImageEnd, 0x24E},
    // The image ends inside the word after the last: that half word is not one.
    {"TheImageEndsInsideTheWordAfter", {}, {}, 39, TableBound::ImageEnd, 0x24F},
    // Text after the last word: a word that names no code, weaker.
    {"TextAfterTheLastWord", {{0x824E, {'A', 'B'}}}, {}, 39, TableBound::Word},
};

void PrintTo(const UnboundedCase& c, std::ostream* out)
{
    *out << c.Name;
}

class UnboundedTables : public HintIdiomsTest, public ::testing::WithParamInterface<UnboundedCase> {};

TEST_P(UnboundedTables, EndWhereTheWordsEnd)
{
    const UnboundedCase& c = GetParam();
    std::vector<int> bytes(c.Size, NoOpcode);
    auto put = [&](uint16_t at, const std::vector<int>& code) {
        for (std::size_t i = 0; i < code.size(); ++i) {
            if (at - 0x8000 + i < bytes.size())
                bytes[at - 0x8000 + i] = code[i];
        }
    };
    put(0x8000, {0xD6, 0x00, 0xCE, 0x82, 0x00, 0x58, 0x3A, 0xEE, 0x00, 0x6E, 0x00});
    for (int w = 0; w < 39; ++w) {
        const int handler = 0x8010 + 4 * w;
        put(static_cast<uint16_t>(0x8200 + 2 * w), {handler >> 8, handler & 0xFF});
        put(static_cast<uint16_t>(handler), {Nop, Nop, Rts});
    }
    for (const auto& [at, code] : c.Put)
        put(at, code);
    Image(bytes);
    FlowTracer tracer(Memory, Opcodes, Symbols, Log);
    tracer.TraceFrom(0x8000);
    for (uint16_t entry : c.Entries)
        tracer.TraceFrom(entry);

    const std::vector<TableHint> tables = FindTableHints(Memory, TracedInstructions(Memory, Opcodes));
    const auto table = std::find_if(tables.begin(), tables.end(), [](const TableHint& t) { return t.Address == 0x8200; });
    ASSERT_NE(table, tables.end());
    EXPECT_EQ(table->Count, c.Count);
    EXPECT_EQ(table->Bound, c.Bound);
    EXPECT_EQ(table->Weaker(), c.Bound == TableBound::Word);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnboundedTables, ::testing::ValuesIn(UnboundedCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace korvaten::test
