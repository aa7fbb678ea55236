#include "input/ControlFile.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>

#include "core/Console.h"
#include "input/InputFile.h"

namespace korvaten {

namespace {

enum Command {
    CommandNone,
    CommandEntry,
    CommandLoad,
    CommandInput,
    CommandOutput,
    CommandLabel,
    CommandAddresses,
    CommandIndirect,
    CommandOpcodes,
    CommandAscii,
    CommandInclude,
    CommandComment,
    CommandWord,
    CommandData,
    CommandSymbols,
    CommandCode,
    CommandHints,
    CommandSyntax,
};

constexpr std::string_view CommandTable[] = {
    "ENTRY", "LOAD",    "INPUT",   "OUTPUT", "LABEL", "ADDRESSES", "INDIRECT",
    "OPCODES", "ASCII", "INCLUDE", "COMMENT", "WORD", "DATA",      "SYMBOLS",
    "CODE",    "HINTS", "SYNTAX",
};

// Reads one line: LF, CR and CR LF all end it. Of a longer line only the
// first 255 characters are kept. False at the end of the file.
bool ReadLine(std::FILE* file, std::string& line)
{
    line.clear();
    int ch = std::getc(file);
    if (ch == EOF)
        return false;
    while (ch != EOF && ch != '\n' && ch != '\r') {
        if (line.size() < MaxTextLength)
            line.push_back(static_cast<char>(ch));
        ch = std::getc(file);
    }
    if (ch == '\r') {
        ch = std::getc(file);
        if (ch != '\n' && ch != EOF)
            std::ungetc(ch, file);
    }
    return true;
}

}  // namespace

void ControlFileReader::ReadControlFile(const std::filesystem::path& path, ControlSettings& settings)
{
    settings.InputSeen = false;
    settings.OutputSeen = false;
    settings.AddressesFlag = false;
    settings.OpcodesFlag = false;
    settings.AsciiFlag = false;
    settings.Syntax = SourceSyntax::Asxxxx;
    settings.LoadAddress = 0;
    settings.IncludedFiles.clear();
    settings.Comments.clear();
    settings.WordTables.clear();
    settings.DataRanges.clear();
    settings.SymbolsFileName.clear();
    settings.SymbolsFileOpenName.clear();
    settings.CodeStarts.clear();
    settings.HintsFileName.clear();
    settings.HintsFileOpenName.clear();
    Symbols.Clear();
    OpenFiles.clear();

    Progress(Console, "Reading Control File...");
    ReadLines(path, settings.ControlFileName, settings);

    if (!settings.InputSeen || !settings.OutputSeen)
        Fatal(Console, "\n\n*** Error: Input and Output files MUST be specified in control file.\n");

    if (Symbols.EntryList.empty() && Symbols.Indirects().empty())
        Symbols.EntryList.push_back(settings.LoadAddress);

    PrintSummary(settings);
}

void ControlFileReader::ReadLines(const std::filesystem::path& path, const std::string& shownName,
                                  ControlSettings& settings)
{
    const char* kind = OpenFiles.empty() ? "Control File" : "Include File";
    // Closed however the reading ends: an error in a file it includes ends
    // the run from inside the loop.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(OpenInputFile(path), &std::fclose);
    if (!file)
        Fatal(Console, std::string("\n\n*** Error: Opening ") + kind + ": " + shownName + "\n");

    OpenFiles.push_back(path);
    std::string line;
    while (ReadLine(file.get(), line))
        ParseControlLine(line, settings, path);
    OpenFiles.pop_back();
    if (std::ferror(file.get()) != 0)
        Fatal(Console, std::string("\n\n*** Error: Reading ") + kind + ": " + shownName + "\n");
}

void ControlFileReader::Include(const std::string& name, const std::filesystem::path& includer,
                                ControlSettings& settings)
{
    namespace fs = std::filesystem;
    std::string shownName;
    AssignText(shownName, UpperCase(name));
    fs::path path(name);
    if (path.is_relative() && !name.empty()) {
        // Beside the including file, else among the files installed with
        // the program.
        const fs::path beside = includer.parent_path() / path;
        std::error_code error;
        if (!fs::exists(beside, error) && !DataDirectory.empty() && fs::exists(DataDirectory / path, error))
            path = DataDirectory / path;
        else
            path = beside;
    }
    for (const fs::path& open : OpenFiles) {
        std::error_code error;
        if (fs::equivalent(path, open, error) && !error)
            Fatal(Console, "\n\n*** Error: Include File includes itself: " + shownName + "\n");
    }
    if (OpenFiles.size() > IncludeDepth)
        Fatal(Console, "\n\n*** Error: Include Files nested more than " + std::to_string(IncludeDepth) +
                           " deep: " + shownName + "\n");
    settings.IncludedFiles.push_back(path);
    ReadLines(path, shownName, settings);
}

uint32_t ControlFileReader::NextCount()
{
    const std::string token = NextToken();
    const uint32_t count = token.empty() ? 0 : ParseHex(token);
    return count == 0 ? 1 : count;
}

void ControlFileReader::KeepBelowTop(const char* keyword, uint16_t address, uint32_t& count, uint32_t unit)
{
    if (address + count * unit <= 0x10000)
        return;
    Console << "\n\n*** Warning: " << keyword << " range runs past 0xFFFF, cut there.\n";
    count = (0x10000 - address) / unit;
}

std::string ControlFileReader::NextToken()
{
    LastTokenAsWritten = LineAsWritten.NextToken();
    return Line.NextToken();
}

void ControlFileReader::ParseControlLine(const std::string& line, ControlSettings& settings,
                                         const std::filesystem::path& file)
{
    LineAsWritten.Text = line;
    Line.Text = UpperCase(line);
    const std::string keyword = NextToken();
    if (keyword.empty() || keyword.front() == ';')
        return;

    int command = CommandNone;
    for (std::size_t i = 0; i < std::size(CommandTable); ++i) {
        if (keyword == CommandTable[i]) {
            command = static_cast<int>(i) + 1;
            break;
        }
    }

    SymbolTables& symbols = Symbols;
    switch (command) {
    case CommandEntry:
        if (symbols.EntryList.size() >= SymbolTables::EntryCapacity) {
            Console << "\n\n*** Warning: Too many ENTRY commands.\n";
            return;
        }
        symbols.EntryList.push_back(ParseHex(NextToken()));
        break;
    case CommandLoad:
        settings.LoadAddress = ParseHex(NextToken());
        break;
    case CommandInput:
        AssignText(settings.SourceFileName, NextToken());
        settings.SourceFileOpenName = LastTokenAsWritten;
        settings.InputSeen = true;
        break;
    case CommandOutput:
        AssignText(settings.OutputFileName, NextToken());
        settings.OutputFileOpenName = LastTokenAsWritten;
        settings.OutputSeen = true;
        break;
    case CommandLabel: {
        LabelRecord label;
        label.Address = ParseHex(NextToken());
        label.Name = NextToken();
        label.Origin = LabelOrigin::ControlFile;
        if (!symbols.AddLabel(label))
            Console << "\n\n*** Warning: Duplicate Label Definition.\n";
        break;
    }
    case CommandAddresses:
        settings.AddressesFlag = true;
        break;
    case CommandIndirect: {
        LabelRecord record;
        record.Address = ParseHex(NextToken());
        record.Name = NextToken();
        symbols.AddIndirect(record);
        break;
    }
    case CommandOpcodes:
        settings.OpcodesFlag = true;
        break;
    case CommandAscii:
        settings.AsciiFlag = true;
        break;
    case CommandInclude: {
        const std::string name = NextToken();
        if (name.empty()) {
            Console << "\n\n*** Warning: INCLUDE needs a file name.\n";
            break;
        }
        Include(LastTokenAsWritten, file, settings);
        break;
    }
    case CommandComment: {
        const std::string address = NextToken();
        if (address.empty()) {
            Console << "\n\n*** Warning: COMMENT needs an address.\n";
            break;
        }
        const std::string& rest = LineAsWritten.Text;
        const std::size_t start = rest.find_first_not_of(" \t");
        settings.Comments.push_back({ParseHex(address), start == std::string::npos ? "" : rest.substr(start)});
        break;
    }
    case CommandWord:
    case CommandData: {
        const char* name = command == CommandWord ? "WORD" : "DATA";
        const std::string token = NextToken();
        if (token.empty()) {
            Console << "\n\n*** Warning: " << name << " needs an address.\n";
            break;
        }
        AddressRange range{ParseHex(token), NextCount()};
        KeepBelowTop(name, range.Address, range.Count, command == CommandWord ? 2 : 1);
        if (range.Count > 0)
            (command == CommandWord ? settings.WordTables : settings.DataRanges).push_back(range);
        break;
    }
    case CommandSymbols:
    case CommandHints: {
        const bool symbols = command == CommandSymbols;
        const std::string name = NextToken();
        if (name.empty()) {
            Console << "\n\n*** Warning: " << (symbols ? "SYMBOLS" : "HINTS") << " needs a file name.\n";
            break;
        }
        AssignText(symbols ? settings.SymbolsFileName : settings.HintsFileName, name);
        (symbols ? settings.SymbolsFileOpenName : settings.HintsFileOpenName) = LastTokenAsWritten;
        break;
    }
    case CommandCode: {
        const std::string address = NextToken();
        if (address.empty()) {
            Console << "\n\n*** Warning: CODE needs an address.\n";
            break;
        }
        LabelRecord label;
        label.Address = ParseHex(address);
        label.Name = NextToken();
        label.Origin = LabelOrigin::ControlFile;
        // A name comment (";") is no name.
        if (!label.Name.view().empty() && label.Name.view().front() != ';' && !symbols.AddLabel(label))
            Console << "\n\n*** Warning: Duplicate Label Definition.\n";
        settings.CodeStarts.push_back(label.Address);
        break;
    }
    case CommandSyntax: {
        const std::string name = NextToken();
        if (name == "ASXXXX")
            settings.Syntax = SourceSyntax::Asxxxx;
        else if (name == "GNU")
            settings.Syntax = SourceSyntax::Gnu;
        else
            Console << "\n\n*** Warning: Unrecognized SYNTAX in control file (ASXXXX or GNU): " << name << "\n";
        break;
    }
    default:
        Console << "\n\n*** Warning: Unrecognized command in control file.\n";
        break;
    }
}

void ControlFileReader::PrintSummary(const ControlSettings& settings)
{
    const SymbolTables& symbols = Symbols;
    std::ostream& out = Console;
    out << '\n';
    out << "        Load Address: 0x" << HexString(settings.LoadAddress, 4) << '\n';
    out << "        " << symbols.EntryList.size() << " Entry Points: \n";
    for (uint16_t entry : symbols.EntryList)
        out << "                0x" << HexString(entry, 4) << '\n';
    out << "        Source File: " << settings.SourceFileName << '\n';
    out << "        Destination File: " << settings.OutputFileName << '\n';
    out << "        " << symbols.Labels().size() << " Labels Defined:\n";
    for (const LabelRecord& label : symbols.Labels())
        out << "                0x" << HexString(label.Address, 4) << '=' << label.Name << ":\n";
    // The commands beyond the first nine, one line each where they occur.
    if (!settings.IncludedFiles.empty())
        out << "        " << settings.IncludedFiles.size() << " Included Files\n";
    if (!settings.Comments.empty())
        out << "        " << settings.Comments.size() << " Comments\n";
    if (!settings.WordTables.empty())
        out << "        " << settings.WordTables.size() << " Word Tables\n";
    if (!settings.DataRanges.empty())
        out << "        " << settings.DataRanges.size() << " Data Ranges\n";
    if (!settings.CodeStarts.empty())
        out << "        " << settings.CodeStarts.size() << " Code Starts\n";
    if (!settings.SymbolsFileName.empty())
        out << "        Symbols File: " << settings.SymbolsFileName << '\n';
    if (!settings.HintsFileName.empty())
        out << "        Hints File: " << settings.HintsFileName << '\n';
    if (settings.AddressesFlag)
        out << "Writing program counter addresses to disassembly file.\n";
}

}  // namespace korvaten
