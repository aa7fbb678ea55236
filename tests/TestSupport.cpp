/*
 * Gives tests a scratch directory that cleans up after itself, file access that keeps bytes as
 * they are, and a way to execute the whole tool inside the test process with its status and
 * console text handed back. The fixture for single phases collects console text in a string
 * stream, which is emptied after set-up and again at each take.
 */
#include "TestSupport.h"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "driver/Run.h"

namespace korvaten::test {

ScratchDirectory::ScratchDirectory()
{
    std::random_device seed;
    const auto base = std::filesystem::temp_directory_path();
    // create_directory returns false when the name is already there, so another number is drawn.
    // Other failures throw, which keeps the loop from spinning on an unusable temp directory.
    for (;;) {
        Root = base / ("korvaten-test-" + std::to_string(seed()));
        if (std::filesystem::create_directory(Root))
            break;
    }
}

ScratchDirectory::~ScratchDirectory()
{
    // The overloads with an error code do not throw on file system errors, which matters in a
    // destructor.
    std::error_code error;
    // A test may have taken rights away from the directory; without them its entries could not be
    // removed.
    std::filesystem::permissions(Root, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 error);
    std::filesystem::remove_all(Root, error);
}

void ScratchDirectory::Write(const std::string& name, const std::string& content) const
{
    WriteFile(Root / name, content);
}

std::string ScratchDirectory::Read(const std::string& name) const
{
    return ReadFile(Root / name);
}

bool ScratchDirectory::Exists(const std::string& name) const
{
    std::error_code error;
    // symlink_status does not follow links, so a link whose target is gone still counts as an
    // entry.
    return std::filesystem::exists(std::filesystem::symlink_status(Root / name, error));
}

std::vector<std::string> ScratchDirectory::Entries() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Root))
        names.push_back(entry.path().filename().string());
    // directory_iterator gives no fixed order, and tests compare the list as a whole.
    std::sort(names.begin(), names.end());
    return names;
}

RunResult RunTool(const ScratchDirectory& directory, const std::vector<std::string>& arguments,
                  BlockAllocator allocator)
{
    std::ostringstream console;
    RunEnvironment environment;
    environment.Directory = directory.Path();
    environment.Allocator = std::move(allocator);
    Run run(console, environment);
    RunResult result;
    result.Status = run.Execute(arguments);
    result.Console = console.str();
    return result;
}

std::string ReadFile(const std::filesystem::path& path)
{
    // Binary mode keeps line ends and control bytes unchanged on every platform.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    // Taking int lets callers list values such as 0xE4 without a narrowing error; the cast keeps
    // one byte of each.
    for (int value : values)
        bytes.push_back(static_cast<char>(value));
    return bytes;
}

std::string ShippedOpcodeTable()
{
    return ReadFile(std::filesystem::path(KORVATEN_SOURCE_DIR) / "data" / "KORVATEN.OP");
}

std::string Golden(const std::string& name)
{
    return ReadFile(std::filesystem::path(KORVATEN_TEST_DATA) / name);
}

}  // namespace korvaten::test

namespace korvaten::test {

PhaseFixture::PhaseFixture() : R(Console, RunEnvironment{Dir.Path(), {}, {}})
{
    R.Initialize();
    // Drops what initialisation printed, so the first take holds only the test's own output.
    Console.str("");
}

std::string PhaseFixture::TakeConsole()
{
    std::string text = Console.str();
    Console.str("");
    return text;
}

}  // namespace korvaten::test
