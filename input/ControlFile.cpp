#include "input/ControlFile.h"

#include <cstdio>
#include <filesystem>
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
    CommandSyntax,
};

constexpr std::string_view CommandTable[] = {
    "ENTRY", "LOAD", "INPUT", "OUTPUT", "LABEL", "ADDRESSES", "INDIRECT", "OPCODES", "ASCII",
    "SYNTAX",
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
    Symbols.Clear();

    Progress(Console, "Reading Control File...");
    std::FILE* file = OpenInputFile(path);
    if (!file)
        Fatal(Console, "\n\n*** Error: Opening Control File: " + settings.ControlFileName + "\n");

    std::string line;
    while (ReadLine(file, line))
        ParseControlLine(line, settings);
    const bool readFailed = std::ferror(file) != 0;
    std::fclose(file);
    if (readFailed)
        Fatal(Console, "\n\n*** Error: Reading Control File: " + settings.ControlFileName + "\n");

    if (!settings.InputSeen || !settings.OutputSeen)
        Fatal(Console, "\n\n*** Error: Input and Output files MUST be specified in control file.\n");

    if (Symbols.EntryList.empty() && Symbols.Indirects().empty())
        Symbols.EntryList.push_back(settings.LoadAddress);

    PrintSummary(settings);
}

std::string ControlFileReader::NextToken()
{
    LastTokenAsWritten = LineAsWritten.NextToken();
    return Line.NextToken();
}

void ControlFileReader::ParseControlLine(const std::string& line, ControlSettings& settings)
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
    if (settings.AddressesFlag)
        out << "Writing program counter addresses to disassembly file.\n";
}

}  // namespace korvaten
