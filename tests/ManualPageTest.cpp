#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "TestSupport.h"
#include "input/Commands.h"

namespace korvaten::test {
namespace {

// The keywords that the CONTROL FILE section of the manual page describes:
// each command is the tag of a paragraph, the line after ".TP", set in bold
// (".B", or ".BI" and ".BR" with its arguments in another font).
std::multiset<std::string> ManualPageKeywords(const std::string& page)
{
    std::multiset<std::string> keywords;
    std::istringstream lines(page);
    bool inSection = false;
    bool tagLine = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(".SH", 0) == 0) {
            inSection = line == ".SH CONTROL FILE";
            tagLine = false;
            continue;
        }
        if (!inSection)
            continue;
        if (tagLine) {
            std::istringstream words(line);
            std::string macro, keyword;
            words >> macro >> keyword;
            if (macro == ".B" || macro == ".BI" || macro == ".BR")
                keywords.insert(keyword);
        }
        tagLine = line == ".TP";
    }
    return keywords;
}

TEST(ManualPage, DescribesExactlyTheCommandsOfTheTable)
{
    const std::string page = ReadFile(std::filesystem::path(KORVATEN_SOURCE_DIR) / "man" / "korvaten.1");
    std::multiset<std::string> commands;
    for (const ControlFileCommand& command : ControlFileCommands())
        commands.insert(std::string(command.Keyword));
    EXPECT_EQ(ManualPageKeywords(page), commands);
}

}  // namespace
}  // namespace korvaten::test
