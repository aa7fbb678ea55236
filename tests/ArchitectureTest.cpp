// The include rule of ARCHITECTURE.md, held against the sources' own
// #include lines, so that the document cannot drift from the code.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "TestSupport.h"

namespace korvaten::test {
namespace {

namespace fs = std::filesystem;

using Graph = std::map<std::string, std::set<std::string>>;

const fs::path SourceRoot = KORVATEN_SOURCE_DIR;

// The fenced block under "## Include rule": "folder -> folder folder" lines.
Graph DocumentedRule()
{
    // Reads the rule out of the document as text, so the heading and the block's layout are part
    // of what the tests depend on.
    const std::string text = ReadFile(SourceRoot / "ARCHITECTURE.md");
    // The newline on each side makes the heading match as a whole line, not as part of a longer
    // one.
    const std::size_t heading = text.find("\n## Include rule\n");
    EXPECT_NE(heading, std::string::npos) << "ARCHITECTURE.md has no include rule";
    // Three backquotes followed at once by the line end: an opening fence with a language name
    // after it would not be found. The 4 added below skips the fence and its newline.
    const std::size_t open = text.find("```\n", heading);
    const std::size_t close = text.find("```", open + 4);
    std::istringstream block(text.substr(open + 4, close - open - 4));
    Graph rule;
    for (std::string line; std::getline(block, line);) {
        std::istringstream words(line);
        std::string folder, arrow, target;
        words >> folder >> arrow;
        EXPECT_EQ(arrow, "->") << line;
        // The entry is made even when no target follows, so "folder -> (none)" becomes a folder
        // with an empty set.
        std::set<std::string>& targets = rule[folder];
        while (words >> target) {
            if (target != "(none)")
                targets.insert(target);
        }
    }
    return rule;
}

// What the files of each folder include from the other folders.
Graph ActualIncludes(const std::set<std::string>& folders)
{
    // Takes the first folder of a quoted include, so "core/Text.h" gives core. Angle brackets and
    // a quoted name without a folder do not match, and neither does an include behind comment
    // signs, as only blanks may come before the "#".
    const std::regex include(R"(^\s*#\s*include\s+"([A-Za-z0-9_]+)/)");
    Graph actual;
    for (const std::string& folder : folders) {
        // Made before any file is read, so that a folder that includes nothing from outside
        // compares equal to "(none)" in the document.
        std::set<std::string>& targets = actual[folder];
        // Looks at the folder itself, not at folders inside it, and reads each entry whatever its
        // extension.
        for (const fs::directory_entry& entry : fs::directory_iterator(SourceRoot / folder)) {
            std::ifstream file(entry.path());
            for (std::string line; std::getline(file, line);) {
                std::smatch match;
                if (std::regex_search(line, match, include) && match[1] != folder)
                    targets.insert(match[1]);
            }
        }
    }
    return actual;
}

// The graphs must be equal, so the test fails both ways: for an include that the rule does not
// allow, and for a documented dependency that no file uses any more.
TEST(Architecture, TheIncludeRuleIsTheOneTheCodeFollows)
{
    const Graph rule = DocumentedRule();
    std::set<std::string> folders;
    for (const auto& [folder, targets] : rule)
        folders.insert(folder);
    // Every folder of the program's source is in the rule.
    for (const fs::directory_entry& entry : fs::directory_iterator(SourceRoot)) {
        if (!entry.is_directory())
            continue;
        for (const fs::directory_entry& file : fs::directory_iterator(entry.path())) {
            const std::string extension = file.path().extension().string();
            const std::string name = entry.path().filename().string();
            if ((extension == ".h" || extension == ".cpp") && name != "tests" && name != "bench" &&
                !name.starts_with("build") && !name.starts_with(".")) {
                // One source file is enough to demand an entry, and the break below keeps it to
                // one failure for each folder.
                EXPECT_TRUE(folders.contains(name)) << name << " holds sources but is not in the rule";
                break;
            }
        }
    }
    EXPECT_EQ(ActualIncludes(folders), rule);
}

TEST(Architecture, TheIncludeRuleHasNoCycle)
{
    const Graph rule = DocumentedRule();
    for (const auto& [folder, targets] : rule) {
        for (const std::string& target : targets) {
            // Each target needs a line of its own in the rule; otherwise the search below would
            // pass it over.
            EXPECT_TRUE(rule.contains(target)) << folder << " -> " << target;
            EXPECT_NE(target, folder);
        }
    }
    // Depth-first search for a way back to where it started.
    std::map<std::string, int> state;  // 1: on the path, 2: done
    // A std::function, because the lambda has to call itself by name. A folder met again while its
    // state is 1 closes a cycle: with a -> b and b -> a, a is marked, then b, and b's target a is
    // found still on the path.
    std::function<bool(const std::string&)> cyclic = [&](const std::string& folder) {
        if (state[folder] == 1)
            return true;
        if (state[folder] == 2)
            return false;
        state[folder] = 1;
        for (const std::string& target : rule.at(folder)) {
            // The check keeps rule.at from throwing on a folder without an entry. An early return
            // leaves the folders of the path in state 1, so the loop at the end reports each of
            // them too.
            if (rule.contains(target) && cyclic(target))
                return true;
        }
        // All targets have been followed without coming back, so later visits can stop here at
        // once.
        state[folder] = 2;
        return false;
    };
    for (const auto& [folder, targets] : rule)
        EXPECT_FALSE(cyclic(folder)) << "a cycle through " << folder;
}

}  // namespace
}  // namespace korvaten::test
