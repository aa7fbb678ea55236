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

Job ControlFileReader::ReadControlFile(const std::string& name, const std::filesystem::path& path)
{
    Job job;
    AssignText(job.Settings.ControlFileName, UpperCase(name));
    job.Settings.ControlFileOpenName = name;
    InputSeen = false;
    OutputSeen = false;
    Labelled.reset();
    OpenFiles.clear();

    Progress(Console, "Reading Control File...");
    ReadLines(path, job.Settings.ControlFileName, job);

    if (!InputSeen || !OutputSeen)
        Fatal(Console, "\n\n*** Error: Input and Output files MUST be specified in control file.\n");

    if (job.EntryPoints.empty() && job.IndirectWords.empty())
        job.EntryPoints.push_back(job.Settings.LoadAddress);

    PrintSummary(job);
    return job;
}

void ControlFileReader::ReadLines(const std::filesystem::path& path, const std::string& shownName, Job& job)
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
        ParseControlLine(line, job, path);
    OpenFiles.pop_back();
    if (std::ferror(file.get()) != 0)
        Fatal(Console, std::string("\n\n*** Error: Reading ") + kind + ": " + shownName + "\n");
}

void ControlFileReader::Include(const std::string& name, const std::filesystem::path& includer, Job& job)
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
    job.IncludedFiles.push_back(path);
    ReadLines(path, shownName, job);
}

void ControlFileReader::TakeFileName(std::string& shownName, std::string& openName)
{
    AssignText(shownName, NextToken());
    openName = LastTokenAsWritten;
}

void ControlFileReader::TakeNeededFileName(const char* keyword, std::string& shownName, std::string& openName)
{
    const std::string name = NextToken();
    if (name.empty()) {
        Console << "\n\n*** Warning: " << keyword << " needs a file name.\n";
        return;
    }
    AssignText(shownName, name);
    openName = LastTokenAsWritten;
}

void ControlFileReader::AddLabel(Job& job, const JobLabel& label)
{
    if (Labelled.test(label.Address)) {
        Console << "\n\n*** Warning: Duplicate Label Definition.\n";
        return;
    }
    if (job.Labels.size() >= Job::LabelCapacity) {
        Console << "    *** Warning: Label buffer full.\n";
        return;
    }
    job.Labels.push_back(label);
    Labelled.set(label.Address);
}

void ControlFileReader::AddIndirect(Job& job, const NamedAddress& record)
{
    // Few enough to look through one by one: at most 512.
    for (const NamedAddress& held : job.IndirectWords) {
        if (held.Address == record.Address)
            return;
    }
    if (job.IndirectWords.size() >= Job::IndirectCapacity) {
        Console << "    *** Warning: Indirect buffer full.\n";
        return;
    }
    job.IndirectWords.push_back(record);
}

void ControlFileReader::AddRange(const char* keyword, std::vector<AddressRange>& ranges, uint32_t unit)
{
    const std::string token = NextToken();
    if (token.empty()) {
        Console << "\n\n*** Warning: " << keyword << " needs an address.\n";
        return;
    }
    AddressRange range{ParseHex(token), NextCount()};
    KeepBelowTop(keyword, range.Address, range.Count, unit);
    if (range.Count > 0)
        ranges.push_back(range);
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

void ControlFileReader::ParseControlLine(const std::string& line, Job& job, const std::filesystem::path& file)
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

    JobSettings& settings = job.Settings;
    switch (command) {
    case CommandEntry:
        if (job.EntryPoints.size() >= Job::EntryCapacity) {
            Console << "\n\n*** Warning: Too many ENTRY commands.\n";
            return;
        }
        job.EntryPoints.push_back(ParseHex(NextToken()));
        break;
    case CommandLoad:
        settings.LoadAddress = ParseHex(NextToken());
        break;
    case CommandInput:
        TakeFileName(settings.SourceFileName, settings.SourceFileOpenName);
        InputSeen = true;
        break;
    case CommandOutput:
        TakeFileName(settings.OutputFileName, settings.OutputFileOpenName);
        OutputSeen = true;
        break;
    case CommandLabel: {
        const uint16_t address = ParseHex(NextToken());
        AddLabel(job, {address, NextToken(), LabelCommand::Label});
        break;
    }
    case CommandAddresses:
        settings.AddressesFlag = true;
        break;
    case CommandIndirect: {
        const uint16_t address = ParseHex(NextToken());
        AddIndirect(job, {address, NextToken()});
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
        Include(LastTokenAsWritten, file, job);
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
        job.Comments.push_back({ParseHex(address), start == std::string::npos ? "" : rest.substr(start)});
        break;
    }
    case CommandWord:
        AddRange("WORD", job.WordTables, 2);
        break;
    case CommandData:
        AddRange("DATA", job.DataRanges, 1);
        break;
    case CommandSymbols:
        TakeNeededFileName("SYMBOLS", settings.SymbolsFileName, settings.SymbolsFileOpenName);
        break;
    case CommandHints:
        TakeNeededFileName("HINTS", settings.HintsFileName, settings.HintsFileOpenName);
        break;
    case CommandCode: {
        const std::string address = NextToken();
        if (address.empty()) {
            Console << "\n\n*** Warning: CODE needs an address.\n";
            break;
        }
        const JobLabel label{ParseHex(address), NextToken(), LabelCommand::Code};
        // A name comment (";") is no name.
        if (!label.Name.empty() && label.Name.view().front() != ';')
            AddLabel(job, label);
        job.CodeStarts.push_back(label.Address);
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

void ControlFileReader::PrintSummary(const Job& job)
{
    const JobSettings& settings = job.Settings;
    std::ostream& out = Console;
    out << '\n';
    out << "        Load Address: 0x" << HexString(settings.LoadAddress, 4) << '\n';
    out << "        " << job.EntryPoints.size() << " Entry Points: \n";
    for (uint16_t entry : job.EntryPoints)
        out << "                0x" << HexString(entry, 4) << '\n';
    out << "        Source File: " << settings.SourceFileName << '\n';
    out << "        Destination File: " << settings.OutputFileName << '\n';
    out << "        " << job.Labels.size() << " Labels Defined:\n";
    for (const JobLabel& label : job.Labels)
        out << "                0x" << HexString(label.Address, 4) << '=' << label.Name << ":\n";
    // The commands beyond the first nine, one line each where they occur.
    if (!job.IncludedFiles.empty())
        out << "        " << job.IncludedFiles.size() << " Included Files\n";
    if (!job.Comments.empty())
        out << "        " << job.Comments.size() << " Comments\n";
    if (!job.WordTables.empty())
        out << "        " << job.WordTables.size() << " Word Tables\n";
    if (!job.DataRanges.empty())
        out << "        " << job.DataRanges.size() << " Data Ranges\n";
    if (!job.CodeStarts.empty())
        out << "        " << job.CodeStarts.size() << " Code Starts\n";
    if (!settings.SymbolsFileName.empty())
        out << "        Symbols File: " << settings.SymbolsFileName << '\n';
    if (!settings.HintsFileName.empty())
        out << "        Hints File: " << settings.HintsFileName << '\n';
    if (settings.AddressesFlag)
        out << "Writing program counter addresses to disassembly file.\n";
}

}  // namespace korvaten
