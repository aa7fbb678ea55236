// Opening the files that a run reads. (Writing them is output/OutputFile's.)
#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace korvaten {

// Opens a file for reading as raw bytes; null, with errno set, when it
// cannot be opened. A directory (EISDIR), and a name with a NUL character in
// it (EINVAL), count as files that cannot be opened.
std::FILE* OpenInputFile(const std::filesystem::path& path);

// What an error about a file that could not be opened says after its
// reason: ", tried as NAME", the name as the run tried it (`tried`, for the
// file at `path`); and when no file of the name is there (`error`), but one of
// the name in another letter case is in that directory, or one of the name
// stands at `beside` (shown as `besideShown`: beside the control file, for a
// name taken from the current directory), a note that says so and what to do.
std::string OpeningNote(const std::filesystem::path& path, const std::string& tried, int error,
                        const std::filesystem::path& beside = {}, const std::string& besideShown = {});
// The note alone: "; NAME exists: ...", or nothing.
std::string ElsewhereNote(const std::filesystem::path& path, const std::string& tried, int error,
                          const std::filesystem::path& beside = {}, const std::string& besideShown = {});

// Why the file's first 64 KB look like a program image rather than text: a
// NUL byte, or fewer than half of them text (printable characters, tabs,
// line ends and form feeds, the bytes of UTF-8 characters). Nothing for a
// file that looks like text, and for one that is no regular file, which
// cannot be read twice.
std::optional<std::string_view> ImageLikeContent(const std::filesystem::path& path);

}  // namespace korvaten
