// Opening the files that a run reads.
#pragma once

#include <cstdio>
#include <filesystem>

namespace korvaten {

// Opens a file for reading as raw bytes; null when it cannot be opened. A
// directory, and a name with a NUL character in it, count as files that
// cannot be opened.
std::FILE* OpenInputFile(const std::filesystem::path& path);

}  // namespace korvaten
