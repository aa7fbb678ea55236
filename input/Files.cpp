#include "input/Files.h"

#include <cerrno>
#include <system_error>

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

}  // namespace korvaten
