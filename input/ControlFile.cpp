#include "input/ControlFile.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>

#include "core/Console.h"
#include "core/Messages.h"
#include "input/Files.h"

namespace korvaten {

namespace {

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

std::span<const ControlFileCommand> ControlFileCommands()
{
    return ControlFileReader::Commands();
}

std::span<const ControlFileCommand> ControlFileReader::Commands()
{
    using Path = std::filesystem::path;
    static constexpr ControlFileCommand commands[] = {
        {"INPUT", "file", "the image to read (required)",
         [](ControlFileReader& reader, Job& job, const Path&) {
             reader.TakeFileName(job.Settings.ImageFileName, job.Settings.ImageFileOpenName);
             reader.InputSeen = true;
         }},
        {"OUTPUT", "file", "the source file to write (required)",
         [](ControlFileReader& reader, Job& job, const Path&) {
             reader.TakeFileName(job.Settings.OutputFileName, job.Settings.OutputFileOpenName);
             reader.OutputSeen = true;
         }},
        {"LOAD", "address", "target address of the image's first byte",
         [](ControlFileReader& reader, Job& job, const Path&) {
             job.Settings.LoadAddress = ParseHex(reader.NextToken());
         }},
        {"ENTRY", "address", "start tracing here (up to 32; default: LOAD)",
         [](ControlFileReader& reader, Job& job, const Path&) {
             if (job.EntryPoints.size() >= Job::EntryCapacity) {
                 Warning(reader.Console, "Too many ENTRY commands.");
                 return;
             }
             job.EntryPoints.push_back(ParseHex(reader.NextToken()));
         }},
        {"LABEL", "address name", "name an address",
         [](ControlFileReader& reader, Job& job, const Path&) {
             const uint16_t address = ParseHex(reader.NextToken());
             reader.AddLabel(job, {address, reader.NextToken(), LabelCommand::Label});
         }},
        {"INDIRECT", "address name", "the word at the address points to code; name it",
         [](ControlFileReader& reader, Job& job, const Path&) {
             const uint16_t address = ParseHex(reader.NextToken());
             reader.AddIndirect(job, {address, reader.NextToken()});
         }},
        {"ADDRESSES", "", "begin every output line with its address",
         [](ControlFileReader&, Job& job, const Path&) { job.Settings.AddressesFlag = true; }},
        {"OPCODES", "", "precede instructions and table words with their bytes",
         [](ControlFileReader&, Job& job, const Path&) { job.Settings.OpcodesFlag = true; }},
        {"ASCII", "", "write printable data bytes as text",
         [](ControlFileReader&, Job& job, const Path&) { job.Settings.AsciiFlag = true; }},
        {"INCLUDE", "file", "read another control file in place of this line",
         [](ControlFileReader& reader, Job& job, const Path& file) {
             if (reader.NextToken().empty()) {
                 Warning(reader.Console, "INCLUDE needs a file name.");
                 return;
             }
             reader.Include(reader.LastTokenAsWritten, file, job);
         }},
        {"COMMENT", "address text", "a comment line before the line at the address",
         [](ControlFileReader& reader, Job& job, const Path&) {
             const std::string address = reader.NextToken();
             if (address.empty()) {
                 Warning(reader.Console, "COMMENT needs an address.");
                 return;
             }
             const std::string& rest = reader.LineAsWritten.Text;
             const std::size_t start = rest.find_first_not_of(" \t");
             job.Comments.push_back({ParseHex(address), start == std::string::npos ? "" : rest.substr(start)});
         }},
        {"WORD", "address [count [stride]]", "pointers to data: .word lines, targets labelled",
         [](ControlFileReader& reader, Job& job, const Path&) { reader.AddTable("WORD", job.WordTables); }},
        {"DATA", "address [count]", "bytes that stay data: no traced path enters them",
         [](ControlFileReader& reader, Job& job, const Path&) { reader.AddRange("DATA", job.DataRanges, 1); }},
        {"SYMBOLS", "file", "write every label to the file as LABEL lines",
         [](ControlFileReader& reader, Job& job, const Path&) {
             reader.TakeNeededFileName("SYMBOLS", job.Settings.SymbolsFileName, job.Settings.SymbolsFileOpenName);
         }},
        {"CODE", "address [name]", "code starts here (beside the 32 entry points)",
         [](ControlFileReader& reader, Job& job, const Path&) {
             const std::string address = reader.NextToken();
             if (address.empty()) {
                 Warning(reader.Console, "CODE needs an address.");
                 return;
             }
             const JobLabel label{ParseHex(address), reader.NextToken(), LabelCommand::Code};
             // A name comment (";") is no name.
             if (!label.Name.empty() && label.Name.view().front() != ';')
                 reader.AddLabel(job, label);
             job.CodeStarts.push_back(label.Address);
         }},
        {"HINTS", "file", "write suggested code starts and traced fill",
         [](ControlFileReader& reader, Job& job, const Path&) {
             reader.TakeNeededFileName("HINTS", job.Settings.HintsFileName, job.Settings.HintsFileOpenName);
         }},
        {"SYNTAX", "ASXXXX|GNU", "source for as6811 (the default) or for GNU as",
         [](ControlFileReader& reader, Job& job, const Path&) {
             const std::string name = reader.NextToken();
             if (name == "ASXXXX")
                 job.Settings.Syntax = SourceSyntax::Asxxxx;
             else if (name == "GNU")
                 job.Settings.Syntax = SourceSyntax::Gnu;
             else
                 Warning(reader.Console, "Unrecognized SYNTAX in control file (ASXXXX or GNU): " + name);
         }},
        {"JUMPTABLE", "address count [stride]", "pointers to code: each target named and traced",
         [](ControlFileReader& reader, Job& job, const Path&) { reader.AddTable("JUMPTABLE", job.JumpTables); }},
        {"POINTERS", "", "immediates of ldx, ldy, lds, cpx, cpy written as names",
         [](ControlFileReader&, Job& job, const Path&) { job.Settings.PointersFlag = true; }},
        {"ADDRESS", "address [count]", "instructions here: 16-bit immediates are addresses",
         [](ControlFileReader& reader, Job& job, const Path&) {
             reader.AddRange("ADDRESS", job.AddressRanges, 1);
         }},
        {"CONSTANT", "address [count]", "instructions here: 16-bit immediates stay numbers",
         [](ControlFileReader& reader, Job& job, const Path&) {
             reader.AddRange("CONSTANT", job.ConstantRanges, 1);
         }},
        {"XREF", "", "list above each label the places that refer to it",
         [](ControlFileReader&, Job& job, const Path&) { job.Settings.XrefFlag = true; }},
        {"LONGNAMES", "", "names keep 31 characters instead of 6",
         [](ControlFileReader&, Job& job, const Path&) { job.Settings.LongNamesFlag = true; }},
    };
    return commands;
}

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
    // LONGNAMES may come after the names, in any file of the job.
    if (!job.Settings.LongNamesFlag)
        CutNames(job, ShortNameLength);

    if (!InputSeen || !OutputSeen)
        InputError(Console, "Input and Output files MUST be specified in control file.");

    if (job.EntryPoints.empty() && job.IndirectWords.empty() && job.JumpTables.empty())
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
        InputError(Console, std::string("Opening ") + kind + ": " + shownName);

    OpenFiles.push_back(path);
    std::string line;
    while (ReadLine(file.get(), line))
        ParseControlLine(line, job, path);
    OpenFiles.pop_back();
    if (std::ferror(file.get()) != 0)
        InputError(Console, std::string("Reading ") + kind + ": " + shownName);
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
            InputError(Console, "Include File includes itself: " + shownName);
    }
    if (OpenFiles.size() > IncludeDepth)
        InputError(Console, "Include Files nested more than " + std::to_string(IncludeDepth) + " deep: " + shownName);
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
        Warning(Console, std::string(keyword) + " needs a file name.");
        return;
    }
    AssignText(shownName, name);
    openName = LastTokenAsWritten;
}

void ControlFileReader::AddLabel(Job& job, const JobLabel& label)
{
    if (Labelled.test(label.Address)) {
        Warning(Console, "Duplicate Label Definition.");
        return;
    }
    if (job.Labels.size() >= Job::LabelCapacity) {
        TableFullWarning(Console, "Label");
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
        TableFullWarning(Console, "Indirect");
        return;
    }
    job.IndirectWords.push_back(record);
}

void ControlFileReader::AddRange(const char* keyword, std::vector<AddressRange>& ranges, uint32_t unit)
{
    const std::string token = NextToken();
    if (token.empty()) {
        Warning(Console, std::string(keyword) + " needs an address.");
        return;
    }
    AddressRange range{ParseHex(token), NextCount()};
    KeepBelowTop(keyword, range.Address, range.Count, unit);
    if (range.Count > 0)
        ranges.push_back(range);
}

void ControlFileReader::AddTable(const char* keyword, std::vector<WordTable>& tables)
{
    const std::string token = NextToken();
    if (token.empty()) {
        Warning(Console, std::string(keyword) + " needs an address.");
        return;
    }
    WordTable table{ParseHex(token), NextCount(), 2};
    const std::string stride = NextToken();
    if (!stride.empty() && ParseHex(stride) != 0)
        table.Stride = ParseHex(stride);
    // The last word's second byte is the table's last address.
    const uint32_t last = table.Address + (table.Count - 1) * table.Stride + 1;
    if (last > 0xFFFF) {
        Warning(Console, std::string(keyword) + " range runs past 0xFFFF, cut there.");
        table.Count = table.Address == 0xFFFF ? 0 : (0xFFFFu - 1 - table.Address) / table.Stride + 1;
    }
    if (table.Count > 0)
        tables.push_back(table);
}

void ControlFileReader::CutNames(Job& job, std::size_t length)
{
    for (JobLabel& label : job.Labels)
        label.Name.assign(label.Name.view().substr(0, length));
    for (NamedAddress& record : job.IndirectWords)
        record.Name.assign(record.Name.view().substr(0, length));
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
    Warning(Console, std::string(keyword) + " range runs past 0xFFFF, cut there.");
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
    for (const ControlFileCommand& command : Commands()) {
        if (keyword == command.Keyword) {
            command.Interpret(*this, job, file);
            return;
        }
    }
    Warning(Console, "Unrecognized command in control file.");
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
    out << "        Source File: " << settings.ImageFileName << '\n';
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
    if (!job.JumpTables.empty())
        out << "        " << job.JumpTables.size() << " Jump Tables\n";
    if (!job.AddressRanges.empty())
        out << "        " << job.AddressRanges.size() << " Address Ranges\n";
    if (!job.ConstantRanges.empty())
        out << "        " << job.ConstantRanges.size() << " Constant Ranges\n";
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
