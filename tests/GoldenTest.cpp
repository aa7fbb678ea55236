// Whole runs compared with golden files. Each folder under tests/data/golden
// is one job:
//   args                 the command line (one argument per word)
//   NAME.hex             an image, as hex bytes with # comments; copied as NAME
//   expected.console     the whole console output
//   expected.NAME        the whole content NAME must have after the run
//   anything else        copied into the run's directory as it is
// Without its own KORVATEN.OP a job gets the table that ships with the tool.
// KORVATEN_UPDATE_GOLDEN=1 rewrites the expected files from the actual run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "TestSupport.h"

namespace korvaten::test {
namespace {

namespace fs = std::filesystem;

fs::path GoldenRoot()
{
    return fs::path(KORVATEN_TEST_DATA) / "golden";
}

std::string HexToBytes(const std::string& text)
{
    std::string bytes;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string word;
        while (words >> word)
            bytes.push_back(static_cast<char>(std::stoi(word, nullptr, 16)));
    }
    return bytes;
}

std::vector<std::string> Words(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

class GoldenJob : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenJob, MatchesItsGoldenFiles)
{
    const fs::path job = GoldenRoot() / GetParam();
    const bool update = std::getenv("KORVATEN_UPDATE_GOLDEN") != nullptr;
    ScratchDirectory dir;
    std::vector<std::string> arguments;
    std::vector<std::pair<std::string, fs::path>> expected;
    bool hasTable = false;
    for (const auto& entry : fs::directory_iterator(job)) {
        const std::string name = entry.path().filename().string();
        if (name == "args") {
            arguments = Words(ReadFile(entry.path()));
        } else if (name.rfind("expected.", 0) == 0) {
            expected.emplace_back(name.substr(9), entry.path());
        } else if (entry.path().extension() == ".hex") {
            dir.Write(entry.path().stem().string(), HexToBytes(ReadFile(entry.path())));
        } else {
            hasTable = hasTable || name == "KORVATEN.OP";
            dir.Write(name, ReadFile(entry.path()));
        }
    }
    if (!hasTable)
        dir.Write("KORVATEN.OP", ShippedOpcodeTable());

    const RunResult result = RunTool(dir, arguments);
    for (const auto& [name, path] : expected) {
        const std::string actual = name == "console" ? result.Console : dir.Read(name);
        if (update)
            WriteFile(path, actual);
        else
            EXPECT_EQ(actual, ReadFile(path)) << GetParam() << ": " << name;
    }
}

std::vector<std::string> Jobs()
{
    std::vector<std::string> jobs;
    for (const auto& entry : fs::directory_iterator(GoldenRoot()))
        jobs.push_back(entry.path().filename().string());
    std::sort(jobs.begin(), jobs.end());
    return jobs;
}

INSTANTIATE_TEST_SUITE_P(Jobs, GoldenJob, ::testing::ValuesIn(Jobs()),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

}  // namespace
}  // namespace korvaten::test
