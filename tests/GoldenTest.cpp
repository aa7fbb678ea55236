// Whole runs compared with golden files. Each folder under tests/data/golden
// is one job:
//   args                 the command line (one argument per word)
//   NAME.hex             an image, as hex bytes with # comments; copied as NAME.
//                        BB*COUNT stands for COUNT (decimal) bytes of value BB,
//                        so that a 64 KB image of mostly zeros stays a few lines
//   expected.console     the whole console output
//   expected.NAME        the whole content NAME must have after the run
//   expected.NAME.packed the same, with runs of equal lines packed: a line
//                        *COUNT (decimal) after a line means that the line
//                        stands COUNT times in all. No line the tool writes
//                        looks like that (a label field always holds a tab).
//   README               what the job shows; not copied
//   copy                 files of the project to copy into the run's
//                        directory, one path a line, from the source tree's top;
//                        ../shared/... names a third-party image beside it, read
//                        from there (the job is skipped where it is missing)
//   anything else        copied into the run's directory as it is
// Without its own KORVATEN.OP a job gets the table that ships with the tool.
// KORVATEN_UPDATE_GOLDEN=1 rewrites the expected files from the actual run
// (packed files are packed again: every run of three or more equal lines
// that are not empty).
#include <gtest/gtest.h>

#include <algorithm>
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
        while (words >> word) {
            const auto star = word.find('*');
            const auto value = static_cast<char>(std::stoi(word.substr(0, star), nullptr, 16));
            const std::size_t count = star == std::string::npos ? 1 : std::stoul(word.substr(star + 1));
            bytes.append(count, value);
        }
    }
    return bytes;
}

// The lines of a text, each with its line end; the last one may lack it.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t end = std::min(text.find('\n', pos), text.size() - 1);
        lines.push_back(text.substr(pos, end + 1 - pos));
        pos = end + 1;
    }
    return lines;
}

bool IsRepeat(const std::string& line)
{
    return line.size() > 2 && line.front() == '*' && line.back() == '\n' &&
           std::all_of(line.begin() + 1, line.end() - 1, [](char ch) { return ch >= '0' && ch <= '9'; });
}

std::string Unpack(const std::string& packed)
{
    std::string text;
    std::string previous;
    for (const std::string& line : Lines(packed)) {
        if (!IsRepeat(line)) {
            text += line;
            previous = line;
            continue;
        }
        const std::size_t count = std::stoul(line.substr(1));
        for (std::size_t i = 1; i < count; ++i)
            text += previous;
    }
    return text;
}

std::string Pack(const std::string& text)
{
    const std::vector<std::string> lines = Lines(text);
    std::string packed;
    for (std::size_t i = 0; i < lines.size();) {
        std::size_t run = 1;
        while (i + run < lines.size() && lines[i + run] == lines[i])
            ++run;
        if (run >= 3 && lines[i] != "\n" && lines[i].back() == '\n') {
            packed += lines[i] + "*" + std::to_string(run) + "\n";
        } else {
            for (std::size_t k = 0; k < run; ++k)
                packed += lines[i];
        }
        i += run;
    }
    return packed;
}

// Where two long texts part, for a failure message that stays short.
std::string FirstDifference(const std::string& actual, const std::string& expected)
{
    const std::vector<std::string> got = Lines(actual);
    const std::vector<std::string> want = Lines(expected);
    std::size_t line = 0;
    while (line < got.size() && line < want.size() && got[line] == want[line])
        ++line;
    const auto show = [&](const std::vector<std::string>& lines) {
        return line < lines.size() ? ::testing::PrintToString(lines[line]) : std::string("(end of text)");
    };
    return "first difference at line " + std::to_string(line + 1) + " of " + std::to_string(want.size()) +
           " expected (actual has " + std::to_string(got.size()) + ")\n  expected: " + show(want) +
           "\n  actual:   " + show(got);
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
        } else if (name == "README") {
            continue;
        } else if (name == "copy") {
            for (const std::string& source : Words(ReadFile(entry.path()))) {
                const fs::path path = fs::path(KORVATEN_SOURCE_DIR) / source;
                // The third-party images beside the project may be absent.
                if (source.rfind("../shared/", 0) == 0 && !fs::exists(path))
                    GTEST_SKIP() << path << " is not there";
                dir.Write(path.filename().string(), ReadFile(path));
            }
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
    // A job without an expected file would hold nothing.
    EXPECT_TRUE(std::any_of(expected.begin(), expected.end(), [](const auto& e) { return e.first == "console"; }))
        << GetParam() << " has no expected.console";

    const RunResult result = RunTool(dir, arguments);
    for (const auto& [file, path] : expected) {
        const bool packed = path.extension() == ".packed";
        const std::string name = packed ? fs::path(file).stem().string() : file;
        const std::string actual = name == "console" ? result.Console : dir.Read(name);
        if (update)
            WriteFile(path, packed ? Pack(actual) : actual);
        else if (const std::string want = packed ? Unpack(ReadFile(path)) : ReadFile(path); want.size() < 20000)
            EXPECT_EQ(actual, want) << GetParam() << ": " << name;
        else
            EXPECT_TRUE(actual == want) << GetParam() << ": " << name << ": " << FirstDifference(actual, want);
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
