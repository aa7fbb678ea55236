// The report page's rules that a small image shows best: the call graph's
// depth is the longest call chain, a call that closes a cycle is drawn as
// such, and the map of an image fills the map's width at every size.
#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"

namespace korvaten::test {

namespace {

std::string PageOf(const std::string& image, const std::string& load = "E000")
{
    ScratchDirectory dir;
    dir.Write("KORVATEN.OP", ShippedOpcodeTable());
    dir.Write("job.bin", image);
    dir.Write("job.ctl", "INPUT job.bin\nOUTPUT job.asm\nLOAD " + load + "\nENTRY " + load + "\nREPORT job.html\n");
    const RunResult run = RunTool(dir, {"job.ctl"});
    EXPECT_EQ(run.Status, 0) << run.Console;
    return dir.Read("job.html");
}

std::string Padded(std::string bytes, std::size_t size)
{
    bytes.resize(size, '\x01');  // nop
    return bytes;
}

// The text between `from` and the next `to` after it.
std::string Between(const std::string& page, const std::string& from, const std::string& to)
{
    const std::size_t at = page.find(from);
    if (at == std::string::npos)
        return {};
    return page.substr(at, page.find(to, at) - at);
}

}  // namespace

TEST(Report, DepthIsTheLongestCallChainAndACycleIsDrawnAsOne)
{
    // E000 calls A and C; A calls B, B calls C, and C calls A back.
    std::string image = Padded(Bytes({0xBD, 0xE0, 0x10, 0xBD, 0xE0, 0x20, 0x20, 0xFE}), 0x10);
    image = Padded(image + Bytes({0xBD, 0xE0, 0x18, 0x39}), 0x18);
    image = Padded(image + Bytes({0xBD, 0xE0, 0x20, 0x39}), 0x20);
    image += Bytes({0xBD, 0xE0, 0x10, 0x39});
    const std::string graph = Between(PageOf(image), "<svg id=\"graphsvg\"", "</svg>");
    ASSERT_FALSE(graph.empty());
    EXPECT_NE(graph.find("<title>E010 LE010: called from 2 routines, depth 1</title>"), std::string::npos);
    EXPECT_NE(graph.find("<title>E018 LE018: called from 1 routine, depth 2</title>"), std::string::npos);
    // The shortest chain from E000 to C is one call; the longest is three.
    EXPECT_NE(graph.find("<title>E020 LE020: called from 2 routines, depth 3</title>"), std::string::npos);
    EXPECT_NE(graph.find(">depth 3</text>"), std::string::npos);
    // C's call back to A is the one dashed line.
    std::size_t back = 0;
    for (std::size_t at = graph.find("class=\"e b\""); at != std::string::npos; at = graph.find("class=\"e b\"", at + 1))
        ++back;
    EXPECT_EQ(back, 1u);
}

TEST(Report, TheImagesOwnMapFillsItsWidthAtEverySize)
{
    struct Case {
        std::size_t Size;
        const char* Cell;   // bytes a cell
        const char* Width;  // of the map: the row addresses and the cells
    };
    // 640 pixels of cells: 64 cells a row of 10; fewer and wider where the
    // image has fewer bytes than a row has cells (19 of 33).
    for (const Case& c : {Case{19, "1", "667"}, Case{485, "1", "680"}, Case{0x2000, "2", "680"},
                          Case{0x4000, "4", "680"}}) {
        const std::string page = PageOf(Padded(Bytes({0x20, 0xFE}), c.Size));
        const std::string map = Between(page, "<svg id=\"mapsvg\"", ">");
        EXPECT_NE(map.find(std::string("data-cell=\"") + c.Cell + "\""), std::string::npos) << c.Size << map;
        EXPECT_NE(map.find(std::string("width=\"") + c.Width + "\""), std::string::npos) << c.Size << map;
        // Only what was loaded: its grey is in the 64 KB view alone.
        const std::string cells = Between(page, "<svg id=\"mapsvg\"", "</svg>");
        EXPECT_EQ(cells.find("class=\"k6\""), std::string::npos) << c.Size;
        EXPECT_NE(page.find("<svg id=\"map64svg\""), std::string::npos) << c.Size;
    }
    // A whole 64 KB image is its own 64 KB view.
    const std::string page = PageOf(Padded(Bytes({0x20, 0xFE}), 0x10000), "0000");
    EXPECT_EQ(page.find("<svg id=\"map64svg\""), std::string::npos);
}

}  // namespace korvaten::test
