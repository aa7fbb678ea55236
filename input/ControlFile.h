// The control file: the user's description of one disassembly job.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>

#include "core/Text.h"
#include "symbols/Tables.h"

namespace korvaten {

// The assembler dialect the source is written in.
enum class SourceSyntax { Asxxxx, Gnu };

struct ControlSettings {
    // Names as shown on the console and in the output header: upper case.
    std::string ControlFileName;
    std::string SourceFileName;
    std::string OutputFileName;
    // Names as typed, under which the files are opened (file names on this
    // host distinguish upper and lower case).
    std::string ControlFileOpenName;
    std::string SourceFileOpenName;
    std::string OutputFileOpenName;
    uint16_t LoadAddress = 0;
    bool InputSeen = false;
    bool OutputSeen = false;
    bool AddressesFlag = false;
    bool OpcodesFlag = false;
    bool AsciiFlag = false;
    SourceSyntax Syntax = SourceSyntax::Asxxxx;
};

class ControlFileReader {
public:
    ControlFileReader(std::ostream& console, SymbolTables& symbols) : Console(console), Symbols(symbols) {}

    // Reads the control file at the path: its settings into the settings,
    // its names, table words and entry points into the symbol tables. Ends
    // the run when the file cannot be read or names no input or output.
    void ReadControlFile(const std::filesystem::path& path, ControlSettings& settings);
    // Interprets one line as written.
    void ParseControlLine(const std::string& line, ControlSettings& settings);

private:
    // The next token of the upper-cased line; the token at the same place of
    // the line as written is left in LastTokenAsWritten.
    std::string NextToken();
    void PrintSummary(const ControlSettings& settings);

    std::ostream& Console;
    SymbolTables& Symbols;
    LineBuffer Line;
    LineBuffer LineAsWritten;
    std::string LastTokenAsWritten;
};

}  // namespace korvaten
