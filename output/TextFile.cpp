#include "output/TextFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "core/Messages.h"

namespace korvaten {

void TextFileWriter::Failed(const std::string& what, int error)
{
    File.Abort();
    OutputFileError(Console, what, error);
}

void TextFileWriter::Open(const std::filesystem::path& path)
{
    // What can be told without touching a file written in place: that its
    // name can name a file, in a directory that is there.
    const bool nameable = !path.empty() && path.native().find('\0') == std::string::npos;
    if (nameable && OutputFile::WritesInPlace(path)) {
        std::error_code error;
        const std::filesystem::path directory = path.parent_path().empty() ? "." : path.parent_path();
        const std::filesystem::file_status status = std::filesystem::status(directory, error);
        if (!std::filesystem::is_directory(status))
            Failed(Errors.Opening, std::filesystem::exists(status) ? ENOTDIR : ENOENT);
        // A directory in the file's place is refused now, not once the
        // source has been written.
        if (std::filesystem::is_directory(path, error))
            Failed(Errors.Opening, EISDIR);
        InPlace = path;
        return;
    }
    if (!File.Open(path))
        Failed(Errors.Opening, File.LastError());
}

void TextFileWriter::OpenNew(const std::filesystem::path& path, const std::string& existsError)
{
    if (File.OpenNew(path))
        return;
    if (File.LastError() == EEXIST)
        OutputError(Console, existsError);
    Failed(Errors.Opening, File.LastError());
}

void TextFileWriter::Write(const std::string& text)
{
    if (!InPlace.empty() && !File.Open(InPlace))
        Failed(Errors.Opening, File.LastError());
    bool ok = true;
    for (std::size_t at = 0; at < text.size() && ok; at += OutputFile::MaxLine) {
        const std::size_t count = std::min(OutputFile::MaxLine, text.size() - at);
        std::memcpy(File.Room(), text.data() + at, count);
        ok = File.Written(count);
    }
    if (!ok || !File.Commit())
        Failed(Errors.Writing, File.LastError());
}

}  // namespace korvaten
