// A text file that a run writes whole: the symbols, hints and report files
// beside the source, and the starter control file.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>

#include "output/OutputFile.h"

namespace korvaten {

// Writes the file as the source file is written: to a temporary file, put
// in place only when complete. It is opened before the source is written,
// so that a name that cannot be written ends the run before either file is;
// a device or the like, which opening would already touch, only when the
// source is complete, after a check of its name and directory (a directory
// in its place is refused at once).
// The texts of a file's error lines after "*** Error", each followed by the
// reason: when it cannot be opened, and when it cannot be written.
struct OutputErrorTexts {
    std::string Opening;
    std::string Writing;
};

class TextFileWriter {
public:
    // `kind` names the file in the error lines ("Symbols File"), followed by
    // `shownName`, the name the console shows: " Opening Symbols File: NAME".
    TextFileWriter(std::ostream& console, const std::string& kind, const std::string& shownName)
        : TextFileWriter(console, {" Opening " + kind + ": " + shownName, " Writing " + kind + ": " + shownName})
    {
    }
    TextFileWriter(std::ostream& console, OutputErrorTexts errors) : Console(console), Errors(std::move(errors)) {}

    // All end the run when they cannot.
    void Open(const std::filesystem::path& path);
    // Creates the file where no file of its name is; `existsError` is the
    // error line's text (after "*** Error") where one is.
    void OpenNew(const std::filesystem::path& path, const std::string& existsError);
    void Write(const std::string& text);

private:
    [[noreturn]] void Failed(const std::string& what, int error);

    std::ostream& Console;
    OutputErrorTexts Errors;
    std::filesystem::path InPlace;  // opened when written
    OutputFile File;
};

}  // namespace korvaten
