#include "output/OutputFile.h"

#include <cerrno>
#include <random>
#include <system_error>

namespace korvaten {

namespace {

namespace fs = std::filesystem;

constexpr int MaxLinkHops = 40;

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

// The file, opened with the mode. The buffer of a whole block here is the
// file's: the stream buffers nothing, so that each block is one write.
std::FILE* OpenUnbuffered(const fs::path& path, const char* mode)
{
    std::FILE* file = std::fopen(path.c_str(), mode);
    if (file)
        std::setvbuf(file, nullptr, _IONBF, 0);
    return file;
}

}  // namespace

bool IsOneOf(const fs::path& file, const std::vector<fs::path>& others)
{
    // A file not yet written can only be another name not yet written: a
    // name that resolves to the same place as an existing file exists too.
    std::error_code missing;
    const bool fileMissing = fs::status(file, missing).type() == fs::file_type::not_found;
    for (const fs::path& other : others) {
        std::error_code error;
        if (fs::equivalent(file, other, error) && !error)
            return true;
        std::error_code otherError;
        if (fileMissing && fs::exists(fs::status(other, otherError)))
            continue;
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

bool NamesStandardOutput(const fs::path& path)
{
    std::error_code error;
    return fs::equivalent(path, "/proc/self/fd/1", error) && !error;
}

bool OutputFile::WritesInPlace(const fs::path& path)
{
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    return (fs::exists(status) && !fs::is_regular_file(status)) || NamesDeviceOrDescriptor(path);
}

bool OutputFile::Begin(const fs::path& path)
{
    Abort();
    Failed = false;
    if (path.empty())
        return Fail(ENOENT);
    if (path.native().find('\0') != std::string::npos)
        return Fail(EINVAL);
    if (!Buffer)
        Buffer.reset(new char[FlushSize + MaxLine]);  // no need to clear it
    return true;
}

bool OutputFile::Open(const fs::path& path)
{
    if (!Begin(path))
        return false;
    std::error_code error;
    if (WritesInPlace(path)) {
        FinalPath = path;
        File = OpenUnbuffered(path, "wb");
        return File != nullptr || Fail(errno);
    }

    FinalPath = path;
    if (!FollowLinks(FinalPath))
        return Fail(ELOOP);
    const fs::path directory = FinalPath.parent_path();
    std::random_device seed;
    std::minstd_rand generator(seed());
    for (int attempt = 0; attempt < 100 && !File; ++attempt) {
        // A short name: the output's own name may be as long as a name can be.
        const fs::path candidate = directory / (".korvaten-" + std::to_string(generator()) + ".tmp");
        // "x": never reuse a name that exists, whoever made it.
        File = OpenUnbuffered(candidate, "wbx");
        if (File)
            TemporaryPath = candidate;
        else if (errno != EEXIST)
            return Fail(errno);
    }
    if (!File)
        return Fail(EEXIST);
    // A new file gets what the umask allows, as fopen created it; a file
    // that is replaced keeps its permissions.
    const fs::file_status old = fs::status(FinalPath, error);
    if (!error && fs::is_regular_file(old))
        fs::permissions(TemporaryPath, old.permissions(), error);
    return true;
}

bool OutputFile::OpenNew(const fs::path& path)
{
    if (!Begin(path))
        return false;
    // "x": never a file that exists, whoever made it.
    File = OpenUnbuffered(path, "wbx");
    if (!File)
        return Fail(errno);
    FinalPath = path;
    Created = true;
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

bool OutputFile::Flush()
{
    if (Used != 0 && !Failed && Stream) {
        if (!Stream->write(Buffer.get(), static_cast<std::streamsize>(Used))) {
            Failed = true;
            Error = EIO;
        }
    } else if (Used != 0 && !Failed && std::fwrite(Buffer.get(), 1, Used, File) != Used) {
        Failed = true;
        Error = errno;
    }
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
    if (std::fflush(File) != 0 && ok) {
        ok = false;
        Error = errno;
    }
    if (std::fclose(File) != 0 && ok) {
        ok = false;
        Error = errno;
    }
    File = nullptr;
    if (ok && !TemporaryPath.empty()) {
        std::error_code error;
        fs::rename(TemporaryPath, FinalPath, error);
        ok = !error;
        if (error)
            Error = error.value();
    }
    if (!ok)
        Abort();
    TemporaryPath.clear();
    Created = false;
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
    if (Created) {
        std::error_code error;
        fs::remove(FinalPath, error);
        Created = false;
    }
    Used = 0;
}

bool OutputFile::Fail(int error)
{
    Error = error;
    return false;
}

}  // namespace korvaten
