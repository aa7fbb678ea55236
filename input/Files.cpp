#include "input/Files.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <system_error>

#include "core/Text.h"

namespace korvaten {

std::FILE* OpenInputFile(const std::filesystem::path& path)
{
    // A name with a NUL in it would open the file named by its first part.
    if (path.native().find('\0') != std::string::npos) {
        errno = EINVAL;
        return nullptr;
    }
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        errno = EISDIR;
        return nullptr;
    }
    return std::fopen(path.c_str(), "rb");
}

std::optional<std::string_view> ImageLikeContent(const std::filesystem::path& path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return std::nullopt;
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(OpenInputFile(path), &std::fclose);
    if (!file)
        return std::nullopt;
    // The first 64 KB, read in blocks: a control file is a few of them, and
    // a head that size is not cleared before it is read into.
    std::string head;
    char block[4096];
    while (head.size() < 0x10000) {
        const std::size_t got = std::fread(block, 1, std::min(sizeof block, 0x10000 - head.size()), file.get());
        head.append(block, got);
        if (got == 0)
            break;
    }
    if (head.find('\0') != std::string::npos)
        return "it holds NUL bytes";
    std::size_t text = 0;
    for (std::size_t i = 0; i < head.size();) {
        const auto byte = static_cast<unsigned char>(head[i]);
        std::size_t length = byte < 0x80 ? 1 : byte >= 0xC2 && byte <= 0xDF ? 2 : byte >= 0xE0 && byte <= 0xEF ? 3
                             : byte >= 0xF0 && byte <= 0xF4                   ? 4
                                                                               : 0;
        for (std::size_t k = 1; k < length; ++k) {
            if (i + k >= head.size() || (static_cast<unsigned char>(head[i + k]) & 0xC0) != 0x80)
                length = 0;
        }
        if (length == 1 && ((byte >= 0x20 && byte < 0x7F) || byte == '\t' || byte == '\n' || byte == '\r' ||
                            byte == '\f'))
            text += 1;
        else if (length > 1)
            text += length;
        i += length > 1 ? length : 1;
    }
    if (text * 2 < head.size())
        return "most of its bytes are not text";
    return std::nullopt;
}

std::string ElsewhereNote(const std::filesystem::path& path, const std::string& tried, int error,
                          const std::filesystem::path& beside, const std::string& besideShown)
{
    namespace fs = std::filesystem;
    if (error != ENOENT)
        return {};
    // The smallest such name, so that the message does not depend on the
    // order the directory lists its files in.
    const std::string wanted = UpperCase(path.filename().string());
    std::string other;
    std::error_code failed;
    const fs::path directory = path.has_parent_path() ? path.parent_path() : fs::path(".");
    for (fs::directory_iterator entry(directory, failed), end; !failed && entry != end; entry.increment(failed)) {
        const std::string name = entry->path().filename().string();
        if (UpperCase(name) == wanted && name != path.filename().string() && (other.empty() || name < other))
            other = name;
    }
    if (!other.empty())
        return "; " + (fs::path(tried).parent_path() / other).string() + " exists, in another letter case";
    if (!beside.empty() && fs::exists(beside, failed))
        return "; " + besideShown +
               " exists beside the control file, and names are taken from the current directory: run korvaten in " +
               fs::path(besideShown).parent_path().string();
    return {};
}

std::string OpeningNote(const std::filesystem::path& path, const std::string& tried, int error,
                        const std::filesystem::path& beside, const std::string& besideShown)
{
    if (tried.empty())
        return {};  // a name that names no file
    return ", tried as " + tried + ElsewhereNote(path, tried, error, beside, besideShown);
}

}  // namespace korvaten
