// The include rule of ARCHITECTURE.md, held against the sources' own
// #include lines, so that the document cannot drift from the code; and the
// house rules the sources keep: the sizes of files and functions, pass 2
// only reading what pass 1 made, and instructions asked for by their kinds.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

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

struct SourceFile {
    std::string Name;  // relative to the source root: "pass1/Tracer.cpp"
    std::vector<std::string> Lines;
};

// The program's own sources: every .h and .cpp file of the folders the
// include rule names.
std::vector<SourceFile> ProductSources()
{
    std::vector<SourceFile> sources;
    for (const auto& [folder, targets] : DocumentedRule()) {
        std::set<fs::path> paths;
        for (const fs::directory_entry& entry : fs::directory_iterator(SourceRoot / folder)) {
            const std::string extension = entry.path().extension().string();
            if (extension == ".h" || extension == ".cpp")
                paths.insert(entry.path());
        }
        for (const fs::path& path : paths) {
            SourceFile& source = sources.emplace_back();
            source.Name = folder + "/" + path.filename().string();
            std::istringstream text(ReadFile(path));
            for (std::string line; std::getline(text, line);)
                source.Lines.push_back(line);
        }
    }
    return sources;
}

std::size_t Indentation(const std::string& line)
{
    return line.find_first_not_of(' ');
}

bool Blank(const std::string& line)
{
    return line.find_first_not_of(" \t") == std::string::npos;
}

struct FunctionSpan {
    std::size_t First = 0;  // the first line of its head, from 0
    std::size_t Last = 0;   // its closing brace
};

// The functions of a source as its layout shows them: a body opens with a
// brace alone on its line after the function's head (a block inside a
// function opens after a statement instead), and closes at the first brace
// of the same indentation; the head runs back over the lines indented
// deeper and a constructor's initializers.
std::vector<FunctionSpan> Functions(const std::vector<std::string>& lines)
{
    std::vector<FunctionSpan> functions;
    for (std::size_t open = 1; open < lines.size(); ++open) {
        const std::string& line = lines[open];
        const std::size_t indent = Indentation(line);
        if (indent == std::string::npos || line.substr(indent) != "{")
            continue;
        const std::string& before = lines[open - 1];
        if (Blank(before) || before.ends_with(";") || before.ends_with("{") || before.ends_with("}"))
            continue;
        std::size_t first = open - 1;
        while (first > 0) {
            const std::string& head = lines[first];
            const std::size_t at = Indentation(head);
            if (at != std::string::npos && (at > indent || head[at] == ':'))
                --first;
            else
                break;
        }
        std::size_t close = open + 1;
        while (close < lines.size() && !(Indentation(lines[close]) == indent && lines[close][indent] == '}'))
            ++close;
        functions.push_back({first, close});
    }
    return functions;
}

TEST(HouseRules, NoSourceFileIsLongerThan500Lines)
{
    for (const SourceFile& source : ProductSources())
        EXPECT_LE(source.Lines.size(), 500u) << source.Name;
}

// A table of rows may run longer: the command table, one row a command.
TEST(HouseRules, NoFunctionIsLongerThan80LinesButTheCommandTable)
{
    const std::vector<SourceFile> sources = ProductSources();
    std::size_t found = 0;
    for (const SourceFile& source : sources) {
        for (const FunctionSpan& function : Functions(source.Lines)) {
            ++found;
            const std::string& head = source.Lines[function.First];
            if (source.Name == "input/Commands.cpp" && head.find("ControlFileReader::Commands()") != std::string::npos)
                continue;
            EXPECT_LE(function.Last - function.First + 1, 80u)
                << source.Name << ":" << function.First + 1 << ": " << head;
        }
    }
    // The layout the measure reads is the sources' own.
    EXPECT_GT(found, 500u);
}

// A head such as the rule reads it, and the lines it spans.
TEST(HouseRules, AFunctionRunsFromItsHeadToItsClosingBrace)
{
    const std::vector<std::string> lines = {
        "int Sum(int a,",            // 0
        "        int b)",            // 1
        "{",                         // 2
        "    int total = a;",        // 3
        "    {",                     // 4: a block, not a function
        "        total += b;",       // 5
        "    }",                     // 6
        "    auto f = [&] {",        // 7
        "        return 1;",         // 8
        "    };",                    // 9
        "    return total + f();",   // 10
        "}",                         // 11
        "Counter::Counter(int n)",   // 12
        "    : Count(n)",            // 13
        "{",                         // 14
        "}",                         // 15
        "struct Row {",              // 16
        "    int Get() const",       // 17
        "    {",                     // 18
        "        return 0;",         // 19
        "    }",                     // 20
        "};",                        // 21
    };
    const std::vector<FunctionSpan> functions = Functions(lines);
    ASSERT_EQ(functions.size(), 3u);
    EXPECT_EQ(functions[0].First, 0u);
    EXPECT_EQ(functions[0].Last, 11u);
    EXPECT_EQ(functions[1].First, 12u);
    EXPECT_EQ(functions[1].Last, 15u);
    EXPECT_EQ(functions[2].First, 17u);
    EXPECT_EQ(functions[2].Last, 20u);
}

// Pass 2 writes what pass 1 settled: every reference or pointer a pass-2
// file holds to memory, labels, the queue of code targets or what pass 1
// made is const.
TEST(HouseRules, PassTwoTakesWhatPassOneMadeConst)
{
    const std::regex shared(R"(\b(TargetMemory|LabelTable|CodeTargetQueue|FlowTracer|Layout|LineEffects|)"
                            R"(ImmediateAddresses|IndexRegisters|Job)\s*[&*])");
    std::size_t seen = 0;
    for (const SourceFile& source : ProductSources()) {
        if (!source.Name.starts_with("pass2/"))
            continue;
        for (std::size_t n = 0; n < source.Lines.size(); ++n) {
            const std::string& line = source.Lines[n];
            if (line.find('&') == std::string::npos && line.find('*') == std::string::npos)
                continue;
            for (std::sregex_iterator match(line.begin(), line.end(), shared), end; match != end; ++match) {
                ++seen;
                const std::size_t at = static_cast<std::size_t>(match->position(0));
                const std::string before = line.substr(0, at);
                EXPECT_TRUE(before.ends_with("const ") || before.ends_with("const korvaten::"))
                    << source.Name << ":" << n + 1 << ": " << line;
            }
        }
    }
    EXPECT_GT(seen, 10u);
}

// The mnemonics of the shipped tables, in lower case.
std::set<std::string> ShippedMnemonics()
{
    std::set<std::string> mnemonics;
    for (const char* table : {"KORVATEN.OP", "6800.op", "6801.op", "6301.op"}) {
        std::istringstream text(ReadFile(SourceRoot / "data" / table));
        for (std::string line; std::getline(text, line);) {
            std::istringstream words(line.substr(0, line.find(';')));
            for (std::string word; words >> word;) {
                if (std::isalpha(static_cast<unsigned char>(word[0]))) {
                    for (char& c : word)
                        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                    mnemonics.insert(word);
                    break;
                }
            }
        }
    }
    return mnemonics;
}

// What an instruction is, the searches, the writers and the starter ask of
// its kinds (core/InstructionSet.h): only the table reader and the kinds
// read its opcode or its mnemonic, so that a rule holds under every CPU.
TEST(HouseRules, InstructionsAreAskedForByTheirKindsNotTheirOpcodesOrMnemonics)
{
    const std::set<std::string> mnemonics = ShippedMnemonics();
    ASSERT_TRUE(mnemonics.contains("xgdx") && mnemonics.contains("jsr")) << "the tables were not read";
    const std::set<std::string> readers = {"input/OpcodeFile.cpp", "core/InstructionSet.cpp"};
    // A mnemonic compared; a literal compared that a table names; an
    // instruction's opcode byte compared with a number, or asked for by its
    // number.
    const std::regex mnemonicCompared(R"(Mnemonic\s*(==|!=|\.\s*(compare|starts_with|ends_with|find)\b))"
                                      R"(|(==|!=)\s*[\w.>-]*Mnemonic\b)");
    const std::regex literalCompared(R"re((==|!=)\s*"(\w+)"|"(\w+)"\s*(==|!=))re");
    const std::regex opcodeCompared(R"(\b(Bytes|OpcodeBytes)\s*\[\s*\w+\s*\]\s*(==|!=|<=|>=|<|>)\s*(0x|\d))"
                                    R"(|\bIs\s*\(\s*\w+\s*,\s*\{\s*0x|\b(op|opcode)\s*(==|!=)\s*0x)");
    for (const SourceFile& source : ProductSources()) {
        if (readers.contains(source.Name))
            continue;
        for (std::size_t n = 0; n < source.Lines.size(); ++n) {
            const std::string& line = source.Lines[n];
            // The patterns only where they may match: a regex is slow in
            // the sanitizer build.
            const bool compares = line.find("==") != std::string::npos || line.find("!=") != std::string::npos;
            if (!compares && line.find("Mnemonic") == std::string::npos && line.find("Is") == std::string::npos &&
                line.find("Bytes") == std::string::npos)
                continue;
            const std::string where = source.Name + ":" + std::to_string(n + 1) + ": " + line;
            EXPECT_FALSE(std::regex_search(line, mnemonicCompared)) << where;
            EXPECT_FALSE(std::regex_search(line, opcodeCompared)) << where;
            if (!compares)
                continue;
            for (std::sregex_iterator match(line.begin(), line.end(), literalCompared), end; match != end; ++match) {
                std::string literal = (*match)[2].matched ? (*match)[2].str() : (*match)[3].str();
                for (char& c : literal)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                EXPECT_FALSE(mnemonics.contains(literal)) << where;
            }
        }
    }
}

}  // namespace
}  // namespace korvaten::test
