#include "input/ControlFile.h"

#include <cstdio>
#include <filesystem>
#include <string_view>

#include "driver/Run.h"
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
};

constexpr std::string_view CommandTable[] = {
    "ENTRY", "LOAD", "INPUT", "OUTPUT", "LABEL", "ADDRESSES", "INDIRECT", "OPCODES", "ASCII",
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

void ControlFileReader::ReadControlFile()
{
    ControlSettings& settings = R.Settings;
    settings.InputSeen = false;
    settings.OutputSeen = false;
    settings.AddressesFlag = false;
    settings.OpcodesFlag = false;
    settings.AsciiFlag = false;
    R.Memory.LoadAddress = 0;
    R.Symbols.Clear();

    R.Progress("Reading Control File...");
    std::FILE* file = OpenInputFile(R.ResolvePath(settings.ControlFileOpenName));
    if (!file)
        R.Fatal("\n\n*** Error: Opening Control File: " + settings.ControlFileName + "\n");

    std::string line;
    while (ReadLine(file, line)) {
        LineAsWritten.Text = line;
        Line.Text = UpperCase(line);
        ParseControlLine();
    }
    const bool readFailed = std::ferror(file) != 0;
    std::fclose(file);
    if (readFailed)
        R.Fatal("\n\n*** Error: Reading Control File: " + settings.ControlFileName + "\n");

    if (!settings.InputSeen || !settings.OutputSeen)
        R.Fatal("\n\n*** Error: Input and Output files MUST be specified in control file.\n");

    SymbolTables& symbols = R.Symbols;
    if (symbols.EntryList.empty() && symbols.Indirects().empty())
        symbols.EntryList.push_back(R.Memory.LoadAddress);

    PrintSummary();
}

std::string ControlFileReader::NextToken()
{
    LastTokenAsWritten = LineAsWritten.NextToken();
    return Line.NextToken();
}

void ControlFileReader::ParseControlLine()
{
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

    ControlSettings& settings = R.Settings;
    SymbolTables& symbols = R.Symbols;
    switch (command) {
    case CommandEntry:
        if (symbols.EntryList.size() >= SymbolTables::EntryCapacity) {
            R.Console << "\n\n*** Warning: Too many ENTRY commands.\n";
            return;
        }
        symbols.EntryList.push_back(ParseHex(NextToken()));
        break;
    case CommandLoad:
        R.Memory.LoadAddress = ParseHex(NextToken());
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
    case CommandLabel:
        symbols.ScratchLabel.Address = ParseHex(NextToken());
        symbols.ScratchLabel.Name = NextToken();
        if (!symbols.AddLabel())
            R.Console << "\n\n*** Warning: Duplicate Label Definition.\n";
        break;
    case CommandAddresses:
        settings.AddressesFlag = true;
        break;
    case CommandIndirect:
        symbols.ScratchIndirect.Address = ParseHex(NextToken());
        symbols.ScratchIndirect.Name = NextToken();
        symbols.AddIndirect();
        break;
    case CommandOpcodes:
        settings.OpcodesFlag = true;
        break;
    case CommandAscii:
        settings.AsciiFlag = true;
        break;
    default:
        R.Console << "\n\n*** Warning: Unrecognized command in control file.\n";
        break;
    }
}

void ControlFileReader::PrintSummary()
{
    const ControlSettings& settings = R.Settings;
    const SymbolTables& symbols = R.Symbols;
    std::ostream& out = R.Console;
    out << '\n';
    out << "        Load Address: 0x" << HexString(R.Memory.LoadAddress, 4) << '\n';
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
