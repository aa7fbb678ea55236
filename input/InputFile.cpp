#include "input/InputFile.h"

#include <system_error>

namespace korvaten {

std::FILE* OpenInputFile(const std::filesystem::path& path)
{
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        return nullptr;
    return std::fopen(path.c_str(), "rb");
}

}  // namespace korvaten
