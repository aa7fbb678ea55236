// The symbols file: every label of a complete run as a control-file line,
// so that a later run can INCLUDE it (with names changed by the user).
#pragma once

#include <filesystem>
#include <ostream>
#include <string>

#include "pass2/LineWriter.h"
#include "symbols/Tables.h"

namespace korvaten {

// The file's text: a header naming the control file, then "LABEL address
// NAME" for each label in address order.
std::string SymbolsFileText(const SymbolTables& symbols, const std::string& controlFileName);

// Writes the file as the source file is written: to a temporary file, put
// in place only when complete. It is opened before the source is written,
// so that a name that cannot be written ends the run before either file is;
// a device or the like, which opening would already touch, only when the
// source is complete.
class SymbolsFileWriter {
public:
    // `shownName` is the name the console shows.
    SymbolsFileWriter(std::ostream& console, std::string shownName)
        : Console(console), ShownName(std::move(shownName))
    {
    }

    // Both end the run when they cannot.
    void Open(const std::filesystem::path& path);
    void Write(const std::string& text);

private:
    std::ostream& Console;
    std::string ShownName;
    std::filesystem::path InPlace;  // opened when written
    OutputFile File;
};

}  // namespace korvaten
