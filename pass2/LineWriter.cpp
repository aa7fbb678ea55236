#include "pass2/LineWriter.h"

#include <cerrno>
#include <random>
#include <system_error>

#include "core/Text.h"
#include "driver/Run.h"

namespace korvaten {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t FlushSize = 1 << 16;
constexpr int MaxLinkHops = 40;
constexpr int BytesPerDumpLine = 8;

// Names under /dev and /proc stand for devices and descriptors (/dev/stdout
// may lead to a regular file through /proc); renaming over them would
// replace the node itself.
bool NamesDeviceOrDescriptor(const fs::path& path)
{
    const std::string text = path.lexically_normal().string();
    return text.rfind("/dev/", 0) == 0 || text.rfind("/proc/", 0) == 0;
}

// Follows a chain of symbolic links to the name that it ends at, existing or
// not.
fs::path FollowLinks(fs::path path)
{
    std::error_code error;
    for (int hop = 0; hop < MaxLinkHops && fs::is_symlink(fs::symlink_status(path, error)); ++hop) {
        const fs::path link = fs::read_symlink(path, error);
        if (error)
            break;
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
    return path;
}

}  // namespace

bool OutputFile::Open(const fs::path& path)
{
    Abort();
    Failed = false;
    Buffer.clear();
    Buffer.reserve(FlushSize + 512);
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if ((fs::exists(status) && !fs::is_regular_file(status)) || NamesDeviceOrDescriptor(path)) {
        FinalPath = path;
        File = std::fopen(path.c_str(), "wb");
        return File != nullptr;
    }

    FinalPath = FollowLinks(path);
    const fs::path directory = FinalPath.parent_path();
    std::random_device seed;
    std::minstd_rand generator(seed());
    for (int attempt = 0; attempt < 100 && !File; ++attempt) {
        const fs::path candidate =
            directory / ("." + FinalPath.filename().string() + "." + std::to_string(generator()) + ".tmp");
        // "x": never reuse a name that exists, whoever made it.
        File = std::fopen(candidate.c_str(), "wbx");
        if (File)
            TemporaryPath = candidate;
        else if (errno != EEXIST)
            return false;
    }
    if (!File)
        return false;
    // A new file gets what the umask allows, as fopen created it; a file
    // that is replaced keeps its permissions.
    const fs::file_status old = fs::status(FinalPath, error);
    if (!error && fs::is_regular_file(old))
        fs::permissions(TemporaryPath, old.permissions(), error);
    return true;
}

bool OutputFile::Write(std::string_view text)
{
    Buffer.append(text);
    if (Buffer.size() >= FlushSize)
        return Flush();
    return !Failed;
}

bool OutputFile::Flush()
{
    if (!Buffer.empty() && !Failed && std::fwrite(Buffer.data(), 1, Buffer.size(), File) != Buffer.size())
        Failed = true;
    Buffer.clear();
    return !Failed;
}

bool OutputFile::Commit()
{
    if (!File)
        return false;
    bool ok = Flush();
    ok = std::fflush(File) == 0 && ok;
    ok = std::fclose(File) == 0 && ok;
    File = nullptr;
    if (ok && !TemporaryPath.empty()) {
        std::error_code error;
        fs::rename(TemporaryPath, FinalPath, error);
        ok = !error;
    }
    if (!ok)
        Abort();
    TemporaryPath.clear();
    return ok;
}

void OutputFile::Abort()
{
    if (File) {
        std::fclose(File);
        File = nullptr;
    }
    if (!TemporaryPath.empty()) {
        std::error_code error;
        fs::remove(TemporaryPath, error);
        TemporaryPath.clear();
    }
    Buffer.clear();
}

void LineWriter::WriteLine()
{
    OutputState& output = R.Output;
    std::string_view line = output.OutputLine;
    bool ok = true;
    if (R.Settings.AddressesFlag) {
        char column[6];
        const std::string digits = HexString(output.LineStart, 4);
        for (int i = 0; i < 4; ++i)
            column[i] = digits[static_cast<std::size_t>(i)];
        column[4] = '\t';
        ok = output.File.Write(std::string_view(column, 5));
        line = line.substr(0, MaxTextLength - 5);
    }
    ok = output.File.Write(line) && ok;
    ok = output.File.Write("\n") && ok;
    if (!ok)
        WriteFailed();
}

void LineWriter::WriteFailed()
{
    R.Output.File.Abort();
    R.Fatal("\n*** Error Writing Output File: " + R.Settings.OutputFileName + "\n");
}

void LineWriter::EmitLine()
{
    OutputState& output = R.Output;
    const TargetMemory& memory = R.Memory;
    output.SavedLine.assign(output.OutputLine);

    const uint8_t attr = memory.GetAttr(output.LineStart);
    const bool dumpDue = output.InBody && (R.Settings.OpcodesFlag || attr == AttrAscii) && attr != AttrData;
    const uint16_t last = static_cast<uint16_t>(R.CurrentAddress - 1);
    if (dumpDue && output.LineStart <= last) {
        int counter = 0;
        for (uint32_t a = output.LineStart; a <= last; ++a) {
            const uint16_t address = static_cast<uint16_t>(a);
            if (memory.IsLoaded(address)) {
                if (counter == 0) {
                    output.OutputLine.assign("; ");
                    AppendHex(output.OutputLine, address, 4);
                    output.OutputLine.append(": ");
                } else {
                    output.OutputLine.push_back(',');
                }
                AppendHex(output.OutputLine, memory.GetByte(address), 2);
            }
            if (++counter == BytesPerDumpLine) {
                WriteLine();
                counter = 0;
            }
        }
        if (counter != 0)
            WriteLine();
    }

    output.OutputLine.swap(output.SavedLine);
    WriteLine();
    output.LineStart = R.CurrentAddress;
}

}  // namespace korvaten
