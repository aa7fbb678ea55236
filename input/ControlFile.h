// The control file: the user's description of one disassembly job.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "core/AddressSet.h"
#include "core/Text.h"
#include "symbols/Tables.h"

namespace korvaten {

// A comment line for the source, before the line at its address.
struct CommentRecord {
    uint16_t Address = 0;
    std::string Text;  // as written
};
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

    // The files that INCLUDE read, as opened: inputs of the run, too.
    std::vector<std::filesystem::path> IncludedFiles;
    std::vector<CommentRecord> Comments;
    std::vector<AddressRange> WordTables;  // counts in words
    std::vector<AddressRange> DataRanges;  // counts in bytes
    std::string SymbolsFileName;      // as shown; empty when none
    std::string SymbolsFileOpenName;  // as written, relative to the job
    // Code starts beyond the entry points, without their limit.
    std::vector<uint16_t> CodeStarts;
    std::string HintsFileName;  // as shown; empty when none
    std::string HintsFileOpenName;
    SourceSyntax Syntax = SourceSyntax::Asxxxx;
};

class ControlFileReader {
public:
    // Included files are looked for beside the file that includes them,
    // then in the data directory (when not empty).
    ControlFileReader(std::ostream& console, SymbolTables& symbols, std::filesystem::path dataDirectory = {})
        : Console(console), Symbols(symbols), DataDirectory(std::move(dataDirectory))
    {
    }

    // Reads the control file at the path: its settings into the settings,
    // its names, table words and entry points into the symbol tables. Ends
    // the run when the file cannot be read or names no input or output.
    void ReadControlFile(const std::filesystem::path& path, ControlSettings& settings);
    // Interprets one line as written, of the file at the path.
    void ParseControlLine(const std::string& line, ControlSettings& settings,
                          const std::filesystem::path& file = {});

    // How deep INCLUDE may nest.
    static constexpr std::size_t IncludeDepth = 8;

private:
    // Reads the lines of one file, which the first `depth` files of
    // OpenFiles include.
    void ReadLines(const std::filesystem::path& path, const std::string& shownName, ControlSettings& settings);
    void Include(const std::string& name, const std::filesystem::path& includer, ControlSettings& settings);
    // The hexadecimal count after an address: missing or zero is 1.
    uint32_t NextCount();
    // Cuts a range that would run past 0xFFFF, with a warning.
    void KeepBelowTop(const char* keyword, uint16_t address, uint32_t& count, uint32_t unit);
    // The next token of the upper-cased line; the token at the same place of
    // the line as written is left in LastTokenAsWritten.
    std::string NextToken();
    void PrintSummary(const ControlSettings& settings);
    void AddLabel(const LabelRecord& label);

    std::ostream& Console;
    SymbolTables& Symbols;
    std::filesystem::path DataDirectory;
    std::vector<std::filesystem::path> OpenFiles;  // the top file, then each include
    LineBuffer Line;
    LineBuffer LineAsWritten;
    std::string LastTokenAsWritten;
};

}  // namespace korvaten
