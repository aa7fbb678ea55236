// Opening the files that a run reads. (Writing them is output/OutputFile's.)
#pragma once

#include <cstdio>
#include <filesystem>

namespace korvaten {

// Opens a file for reading as raw bytes; null, with errno set, when it
// cannot be opened. A directory (EISDIR), and a name with a NUL character in
// it (EINVAL), count as files that cannot be opened.
std::FILE* OpenInputFile(const std::filesystem::path& path);

}  // namespace korvaten
