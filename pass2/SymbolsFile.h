// The symbols file: every label of a complete run as a control-file line,
// so that a later run can INCLUDE it (with names changed by the user).
#pragma once

#include <filesystem>
#include <ostream>
#include <string>

#include "symbols/Tables.h"

namespace korvaten {

// The file's text: a header naming the control file, then "LABEL address
// NAME" for each label in address order.
std::string SymbolsFileText(const SymbolTables& symbols, const std::string& controlFileName);

// Writes the text to the path as the source file is written (through a
// temporary file, put in place only when complete); ends the run when it
// cannot. `shownName` is the name the console shows.
void WriteSymbolsFile(const std::filesystem::path& path, const std::string& shownName, const std::string& text,
                      std::ostream& console);

}  // namespace korvaten
