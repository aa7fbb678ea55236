#include "pass2/LineWriter.h"

#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>

#include "core/Console.h"
#include "core/Text.h"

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
// not. False for a chain that does not end (a loop), as for open().
bool FollowLinks(fs::path& path)
{
    std::error_code error;
    for (int hop = 0; hop <= MaxLinkHops; ++hop) {
        if (!fs::is_symlink(fs::symlink_status(path, error)))
            return true;
        const fs::path link = fs::read_symlink(path, error);
        if (error)
            return false;
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
    return false;
}

}  // namespace

bool IsOneOf(const fs::path& file, const std::vector<fs::path>& others)
{
    for (const fs::path& other : others) {
        std::error_code error;
        if (fs::equivalent(file, other, error) && !error)
            return true;
        // Two names of a file not yet written: the same once resolved.
        std::error_code first;
        std::error_code second;
        const fs::path a = fs::weakly_canonical(file, first);
        const fs::path b = fs::weakly_canonical(other, second);
        if (error && !first && !second && a == b)
            return true;
    }
    return false;
}

bool OutputFile::WritesInPlace(const fs::path& path)
{
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    return (fs::exists(status) && !fs::is_regular_file(status)) || NamesDeviceOrDescriptor(path);
}

bool OutputFile::Open(const fs::path& path)
{
    Abort();
    Failed = false;
    if (path.native().find('\0') != std::string::npos)
        return false;
    if (!Buffer)
        Buffer.reset(new char[FlushSize + MaxLine]);  // no need to clear it
    std::error_code error;
    if (WritesInPlace(path)) {
        FinalPath = path;
        File = std::fopen(path.c_str(), "wb");
        return File != nullptr;
    }

    FinalPath = path;
    if (!FollowLinks(FinalPath))
        return false;
    const fs::path directory = FinalPath.parent_path();
    std::random_device seed;
    std::minstd_rand generator(seed());
    for (int attempt = 0; attempt < 100 && !File; ++attempt) {
        // A short name: the output's own name may be as long as a name can be.
        const fs::path candidate = directory / (".korvaten-" + std::to_string(generator()) + ".tmp");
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

bool OutputFile::Open(std::ostream& stream)
{
    Abort();
    Failed = false;
    if (!Buffer)
        Buffer.reset(new char[FlushSize + MaxLine]);
    Stream = &stream;
    return true;
}

bool OutputFile::Written(std::size_t count)
{
    Used += count;
    if (Used >= FlushSize)
        return Flush();
    return !Failed;
}

bool OutputFile::Flush()
{
    if (Used != 0 && !Failed && Stream)
        Failed = !Stream->write(Buffer.get(), static_cast<std::streamsize>(Used));
    else if (Used != 0 && !Failed && std::fwrite(Buffer.get(), 1, Used, File) != Used)
        Failed = true;
    Used = 0;
    return !Failed;
}

bool OutputFile::Commit()
{
    if (Stream) {
        const bool ok = Flush() && Stream->flush();
        Stream = nullptr;
        return ok;
    }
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
    Stream = nullptr;
    if (File) {
        std::fclose(File);
        File = nullptr;
    }
    if (!TemporaryPath.empty()) {
        std::error_code error;
        fs::remove(TemporaryPath, error);
        TemporaryPath.clear();
    }
    Used = 0;
}

void LineWriter::Open(const fs::path& path, bool throughConsole)
{
    if (throughConsole ? !File.Open(Console) : path.empty() || !File.Open(path))
        Fatal(Console, "\n*** Error Opening Output File: " + Settings.OutputFileName + "\n");
}

void LineWriter::Commit()
{
    if (!File.Commit())
        WriteFailed();
}

void LineWriter::WriteLine(std::string_view line)
{
    char* room = File.Room();
    char* p = room;
    if (Settings.AddressesFlag) {
        p = PutHex4(p, LineStart);
        *p++ = '\t';
        line = line.substr(0, MaxTextLength - 5);
    }
    line = line.substr(0, MaxTextLength);
    std::memcpy(p, line.data(), line.size());
    p += line.size();
    *p++ = '\n';
    if (!File.Written(static_cast<std::size_t>(p - room)))
        WriteFailed();
}

void LineWriter::WriteFailed()
{
    File.Abort();
    Fatal(Console, "\n*** Error Writing Output File: " + Settings.OutputFileName + "\n");
}

void LineWriter::EmitLine(std::string_view line, uint16_t end)
{
    const uint8_t attr = Memory.GetAttr(LineStart);
    const bool dumpDue = InBody && (Settings.OpcodesFlag || attr == AttrAscii) && attr != AttrData;
    const uint16_t last = static_cast<uint16_t>(end - 1);
    if (dumpDue && LineStart <= last)
        WriteDump(last);
    WriteLine(line);
    LineStart = end;
}

void LineWriter::WriteDump(uint16_t last)
{
    // Each dump line covers eight addresses and lists the loaded bytes among
    // them. They are built in place in the output buffer, after the address
    // column. (A line starts at a loaded address, so every group of eight
    // begins with a loaded byte; should one not, its line begins at its
    // first loaded byte.)
    const bool column = Settings.AddressesFlag;
    char* line = nullptr;
    char* p = nullptr;
    int counter = 0;
    for (uint32_t a = LineStart; a <= last; ++a) {
        const uint16_t address = static_cast<uint16_t>(a);
        if (Memory.IsLoaded(address)) {
            if (!line) {
                line = p = File.Room();
                if (column) {
                    p = PutHex4(p, LineStart);
                    *p++ = '\t';
                }
                *p++ = ';';
                *p++ = ' ';
                p = PutHex4(p, address);
                *p++ = ':';
                *p++ = ' ';
            } else {
                *p++ = ',';
            }
            p = PutHex2(p, Memory.GetByte(address));
        }
        if (++counter == BytesPerDumpLine || a == last) {
            if (line) {
                *p++ = '\n';
                if (!File.Written(static_cast<std::size_t>(p - line)))
                    WriteFailed();
            }
            line = nullptr;
            counter = 0;
        }
    }
}

}  // namespace korvaten
