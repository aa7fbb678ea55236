// A text file that a complete run writes beside its source: the symbols
// file, the hints file.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>

#include "pass2/LineWriter.h"

namespace korvaten {

// Writes the file as the source file is written: to a temporary file, put
// in place only when complete. It is opened before the source is written,
// so that a name that cannot be written ends the run before either file is;
// a device or the like, which opening would already touch, only when the
// source is complete, after a check of its name and directory (a directory
// in its place is refused at once).
class TextFileWriter {
public:
    // `kind` names the file in the error lines ("Symbols File"), followed by
    // `shownName`, the name the console shows.
    TextFileWriter(std::ostream& console, std::string kind, std::string shownName)
        : Console(console), Kind(std::move(kind)), ShownName(std::move(shownName))
    {
    }

    // Both end the run when they cannot.
    void Open(const std::filesystem::path& path);
    void Write(const std::string& text);

private:
    [[noreturn]] void Failed(const char* what, int error);

    std::ostream& Console;
    std::string Kind;
    std::string ShownName;
    std::filesystem::path InPlace;  // opened when written
    OutputFile File;
};

}  // namespace korvaten
