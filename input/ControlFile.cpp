/*
 * Turns a control file and the files it includes into a Job. ReadLines takes a file line by line,
 * and ParseControlLine strips the comment and passes the rest to the handler of the matching
 * command row, which calls back into the helpers here to consume tokens and fill the job; INCLUDE
 * re-enters ReadLines through Include. Each line is held twice, in upper case for matching and as
 * written for file names and messages, and both copies must advance together. Place names the line
 * under way for warnings and records. Once all lines are read, CompleteJob adds the default entry
 * point and prints the summary.
 */
#include "input/ControlFile.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "core/Console.h"
#include "core/Messages.h"
#include "core/Text.h"
#include "input/Files.h"
#include "input/ImageFile.h"

namespace korvaten {

namespace {

// Reads one line: LF, CR and CR LF all end it. Of a longer line only the
// first 255 characters are kept. False at the end of the file.
bool ReadLine(std::FILE* file, std::string& line)
{
    line.clear();
    int ch = std::getc(file);
    // Only an end met before any character gives false. A last line without a line end is
    // therefore still returned, and the next call reports the end.
    if (ch == EOF)
        return false;
    while (ch != EOF && ch != '\n' && ch != '\r') {
        // Characters beyond the limit are read and dropped; if the loop stopped instead, the rest
        // would come back as a line of its own and upset the line numbers.
        if (line.size() < MaxTextLength)
            line.push_back(static_cast<char>(ch));
        ch = std::getc(file);
    }
    // After CR one more character is read to see whether LF belongs to it; anything else starts
    // the next line and is put back. So "A", CR, LF, "B" is two lines, not three.
    if (ch == '\r') {
        ch = std::getc(file);
        if (ch != '\n' && ch != EOF)
            std::ungetc(ch, file);
    }
    return true;
}

// The UTF-8 mark that some editors put at the start of a text file.
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// Where the comment of an upper-case line begins, or its length when it has
// none: at the first ";" outside double quotes (a quoted file name may hold
// one); on a COMMENT line only a ";" in the keyword or the address counts,
// since the rest of the line is the comment's text.
std::size_t CommentStart(std::string_view line)
{
    constexpr std::string_view FieldEnds = " \t;";
    std::size_t start = line.find_first_not_of(" \t");
    std::size_t end = line.find_first_of(FieldEnds, start);
    // The test for a blank line comes first, since substr throws when the start lies beyond the
    // text. A missing end does no harm: the length is then huge, and substr stops at the end of
    // the line.
    if (start != std::string_view::npos && line.substr(start, end - start) == "COMMENT") {
        // Moves on from the keyword to the address. "COMMENT 8000;X" ends its address at the ";"
        // in position 12, which is returned; "COMMENT 8000 A;B" ends it at a blank, so the whole
        // length is returned and the text keeps its ";".
        if (end != std::string_view::npos && line[end] != ';') {
            start = line.find_first_not_of(" \t", end);
            end = line.find_first_of(FieldEnds, start);
        }
        return end != std::string_view::npos && line[end] == ';' ? end : line.size();
    }
    // Each quote toggles the state, so in INPUT "A;B" ;C the first ";" is passed over and the
    // second found. A quote left open protects the rest of the line.
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ';' && !quoted)
            return i;
    }
    return line.size();
}

}  // namespace

// Works from the text alone: the image is not looked at, so the job is completed as for a raw
// image, and the load address becomes the entry point when the lines give no other start.
Job ControlFileReader::ReadControlFile(const std::string& name, const std::filesystem::path& path)
{
    Job job = ReadLinesOfJob(name, path);
    CompleteJob(job, false);
    return job;
}

// Unlike ReadControlFile, this looks at the image to learn whether it is a record file, which
// decides over the default entry point and the LOAD warning.
Job ControlFileReader::ReadJob(const std::string& name, const std::filesystem::path& path,
                               const std::filesystem::path& directory)
{
    Job job = ReadLinesOfJob(name, path);
    const std::filesystem::path image(job.Settings.ImageFile.Open);
    // The directory is put before a relative image name only for this look; the name in the job
    // stays as the user wrote it.
    const bool relative = !image.empty() && !image.is_absolute() && !directory.empty();
    CompleteJob(job, ImageFileFormat(relative ? directory / image : image) != ImageFormat::Raw);
    return job;
}

// Clears what an earlier job left in the reader before the first line is read, so that one reader
// can serve several jobs.
Job ControlFileReader::ReadLinesOfJob(const std::string& name, const std::filesystem::path& path)
{
    Job job;
    // The shown name is in upper case for messages, while the name to open keeps its spelling,
    // which matters on file systems that tell case apart.
    AssignText(job.Settings.ControlFile.Shown, UpperCase(name));
    job.Settings.ControlFile.Open = name;
    InputSeen = false;
    OutputSeen = false;
    Labelled.reset();
    Indirected.reset();
    NamedAddresses.clear();
    // ReadLines takes an empty list to mean that it is reading the control file itself, so this
    // must be cleared before the call.
    OpenFiles.clear();
    OpenNames.clear();
    NameLength = ShortNameLength;
    NameCut = false;
    Place = {};

    Progress(Console, "Reading Control File...");
    ReadLines(path, job.Settings.ControlFile.Shown, name, job);
    // The lines are done; what follows must not be attributed to the last of them.
    Place = {};

    // Checked only now because either command may stand in any line or in an included file.
    if (!InputSeen || !OutputSeen)
        InputError(Console, "Input and Output files MUST be specified in control file.");
    return job;
}

// Adds the default entry point when no ENTRY, INDIRECT or JUMPTABLE gives a start. CODE lines do
// not count, so a job with only those is still traced from the load address too. This must come
// before the summary, which lists the entry points.
void ControlFileReader::CompleteJob(Job& job, bool recordFile)
{
    // A record file gives its own start address, if any, in place of LOAD.
    if (job.EntryPoints.empty() && job.IndirectWords.empty() && job.JumpTables.empty() && !recordFile)
        job.EntryPoints.push_back({job.Settings.LoadAddress});
    // With a WINDOW, LOAD does apply even to a record file, hence no warning then.
    if (recordFile && job.Settings.LoadGiven && !job.Settings.Window) {
        Warning(Console, "LOAD ignored: the records of " + job.Settings.ImageFile.Shown + " place its bytes.");
        // The place saved by the LOAD handler is used because the reader's own Place was cleared
        // at the end of reading.
        const ControlLinePlace& load = job.Settings.LoadLine;
        ControlLineLocation(Console, load.File, load.Number, load.Text);
    }

    PrintSummary(job, recordFile);
}

void ControlFileReader::ReadLines(const std::filesystem::path& path, const std::string& shownName,
                                  const std::string& tried, Job& job)
{
    // Decided before this file is pushed onto the list; afterwards the list is never empty.
    const char* kind = OpenFiles.empty() ? "Control File" : "Include File";
    // Closed however the reading ends: an error in a file it includes ends
    // the run from inside the loop.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(OpenInputFile(path), &std::fclose);
    if (!file) {
        // Saved at once, since building the message below may itself change errno.
        const int error = errno;
        InputFileError(Console, std::string("Opening ") + kind + ": " + shownName, error,
                       OpeningNote(path, tried, error));
    }
    // An image given in place of the control file would draw a warning for
    // each of its "lines"; one error says what to do instead.
    if (OpenFiles.empty()) {
        // Asked only for the control file itself, not for included ones.
        if (const std::optional<std::string_view> reason = ImageLikeContent(path)) {
            InputError(Console, std::string(kind) + " " + shownName + " looks like an image, not a control file (" +
                                    std::string(*reason) + "); to start from an image, run: korvaten --new " +
                                    ShellWord(job.Settings.ControlFile.Open));
        }
    }

    // The two lists run in parallel: the paths show which files are still open, and the names, as
    // the user would recognise them, are what Include builds the next name from. Both are popped
    // together at the end.
    OpenFiles.push_back(path);
    OpenNames.push_back(tried);
    // The includer's place comes back when its next line is read.
    Place = {shownName, 0, {}};
    std::string line;
    // The fallback for a read that fails without setting errno.
    int readError = EIO;
    for (;;) {
        // Reset before each line, since a successful read need not clear it and a leftover value
        // would be taken for the cause of a failure.
        errno = 0;
        if (!ReadLine(file.get(), line)) {
            if (errno != 0)
                readError = errno;
            break;
        }
        // Counted before parsing, so the first line is number 1 in every message and record.
        ++Place.Number;
        // Left in place, the mark would stick to the first keyword, which would then match no
        // command.
        if (Place.Number == 1 && line.starts_with(ByteOrderMark)) {
            line.erase(0, ByteOrderMark.size());
            // ParseControlLine has not yet set the text for this line, and LocateLine prints it.
            Place.Text = line;
            ByteOrderMarkWarning(Console);
            LocateLine();
        }
        ParseControlLine(line, job, path);
    }
    OpenFiles.pop_back();
    OpenNames.pop_back();
    // ReadLine returns false for a failure as well as for the end of the file; only the stream's
    // error flag tells them apart. The lines read before the failure have already been interpreted
    // by then.
    if (std::ferror(file.get()) != 0)
        InputFileError(Console, std::string("Reading ") + kind + ": " + shownName, readError);
}

// The name may refer to the reader's LastTokenAsWritten, which the included lines overwrite, so
// everything needed from it is copied before ReadLines is called.
void ControlFileReader::Include(const std::string& name, const std::filesystem::path& includer, Job& job)
{
    namespace fs = std::filesystem;
    std::string shownName;
    AssignText(shownName, UpperCase(name));
    fs::path path(name);
    std::string tried = name;
    if (path.is_relative() && !name.empty()) {
        // Beside the including file, else among the files installed with
        // the program.
        const fs::path beside = includer.parent_path() / path;
        // For messages the name is joined to the includer's name as given, not to its path, so the
        // user sees it in the terms of the command line.
        tried = (fs::path(OpenNames.back()).parent_path() / path).string();
        std::error_code error;
        // A file beside the includer takes precedence over an installed one of the same name. When
        // neither exists the path beside is kept, so the opening fails there and the message lists
        // both places tried.
        if (!fs::exists(beside, error) && !DataDirectory.empty() && fs::exists(DataDirectory / path, error)) {
            path = DataDirectory / path;
            tried = path.string();
        } else {
            path = beside;
            if (!DataDirectory.empty() && !fs::exists(beside, error))
                tried += " and " + (DataDirectory / name).string();
        }
    }
    // Compares the files themselves, so another spelling of the path or a link is recognised too.
    // A file that does not exist gives an error here and is passed on for ReadLines to report.
    // Only files still open are in the list, so including one twice in succession is allowed.
    for (const fs::path& open : OpenFiles) {
        std::error_code error;
        if (fs::equivalent(path, open, error) && !error)
            InputError(Console, "Include File includes itself: " + shownName);
    }
    // The list also holds the control file, so exactly IncludeDepth nested includes pass and the
    // next one ends the run.
    if (OpenFiles.size() > IncludeDepth)
        InputError(Console, "Include Files nested more than " + std::to_string(IncludeDepth) + " deep: " + shownName);
    job.IncludedFiles.push_back(path);
    // ReadLines overwrites Place. Without the restoring afterwards, the includer's next line would
    // be numbered on from the included file's count and reported under its name.
    const ControlLinePlace includingLine = Place;
    ReadLines(path, shownName, tried, job);
    Place = includingLine;
}

// Takes whatever NextFileName returns, even an empty name. The spelling as written has to be
// fetched after that call, which sets it.
void ControlFileReader::TakeFileName(FileName& name)
{
    AssignText(name.Shown, NextFileName());
    name.Open = LastTokenAsWritten;
}

// In contrast to TakeFileName, an empty name is warned of and leaves an earlier setting as it was.
void ControlFileReader::TakeNeededFileName(FileName& name)
{
    const std::string shown = NextFileName();
    if (shown.empty()) {
        WarnOfLine(std::string(Keyword) + " needs a file name.");
        return;
    }
    AssignText(name.Shown, shown);
    name.Open = LastTokenAsWritten;
}

void ControlFileReader::AddLabel(Job& job, uint16_t address, const std::string& name, LabelCommand command)
{
    // The first label of an address wins. LABEL and CODE names share this set, so either can make
    // the other a duplicate.
    if (Labelled.test(address)) {
        WarnOfLine("Duplicate Label Definition.");
        return;
    }
    std::string_view reason;
    // Declared out here because the reason is only a view: the text it points to must live until
    // the warning is printed.
    std::string taken;
    if (name.empty()) {
        reason = EmptyNameReason;
    } else if (!IsAssemblerName(name)) {
        reason = UnreadableNameReason;
    } else if (const auto held = NamedAddresses.find(name); held != NamedAddresses.end()) {
        taken = NameTakenReason(held->second);
        reason = taken;
    }
    LabelName given = name;
    // A bad name costs the user the name, not the label: the address still gets one, and the
    // warning says which.
    if (!reason.empty()) {
        // The name the run would give the address, unless a user name of
        // another address is that already.
        unsigned attempt = 0;
        do
            given = AutomaticLabelName(address, attempt++);
        while (NamedAddresses.contains(given.view()));
        LabelNameWarning(Console, name, reason, address, given.view());
        LocateLine();
    }
    job.Labels.push_back({address, given, command, Place});
    Labelled.set(address);
    // Made-up names are entered as well, so a later line that asks for the same name at another
    // address is refused.
    NamedAddresses.emplace(std::string(given.view()), address);
}

void ControlFileReader::AddIndirect(Job& job, const NamedAddress& record)
{
    // The first INDIRECT for an address is kept, and later ones are dropped without a warning.
    if (Indirected.test(record.Address))
        return;
    job.IndirectWords.push_back(record);
    Indirected.set(record.Address);
}

void ControlFileReader::AddRange(std::vector<RangeRecord>& ranges, uint32_t unit)
{
    const std::optional<uint16_t> address = NextNeededAddress();
    if (!address)
        return;
    // An empty result means a token that is no count, already warned of, and the whole line is
    // dropped. A missing count arrives as 0 and becomes 1 below.
    const std::optional<uint32_t> count = NextNumber();
    if (!count)
        return;
    RangeRecord range{*address, *count == 0 ? 1 : *count, Place};
    KeepBelowTop(range.Address, range.Count, unit);
    // With a unit above 1, trimming near the top can leave no room for even one element, and such
    // a range is not recorded.
    if (range.Count > 0)
        ranges.push_back(std::move(range));
}

void ControlFileReader::AddTable(std::vector<WordTable>& tables)
{
    const std::optional<uint16_t> address = NextNeededAddress();
    if (!address)
        return;
    const std::optional<uint32_t> count = NextNumber();
    if (!count)
        return;
    const std::optional<uint32_t> stride = NextNumber();
    if (!stride)
        return;
    // A count of 0 or none means one word; a stride of 0 or none means 2, words back to back.
    WordTable table{*address, *count == 0 ? 1 : *count, *stride == 0 ? 2 : *stride, Place};
    // The last word's second byte is the table's last address.
    const uint64_t last = uint64_t{table.Address} + uint64_t{table.Count - 1} * table.Stride + 1;
    // The sum is in 64 bits because count times stride could wrap in 32. Sixteen words from 0xFFF0
    // at stride 2 would end at 0x1000F, so the count is cut to (0xFFFE - 0xFFF0) / 2 + 1 = 8, the
    // last word being at 0xFFFE.
    if (last > 0xFFFF) {
        WarnOfLine(std::string(Keyword) + " range runs past 0xFFFF, cut there.");
        // At 0xFFFF no word fits, and the subtraction would wrap below zero, hence the separate
        // case; the table is then dropped.
        table.Count = table.Address == 0xFFFF ? 0 : (0xFFFFu - 1 - table.Address) / table.Stride + 1;
    }
    if (table.Count > 0)
        tables.push_back(std::move(table));
}

// Three outcomes: 0 when the line has no more tokens, the number when it can be read, and nothing,
// after a warning, when it cannot. A written 0 is the same as a missing number to the callers.
std::optional<uint32_t> ControlFileReader::NextNumber()
{
    const std::string token = NextToken();
    if (token.empty())
        return 0;
    const std::optional<uint32_t> count = ParseCount(token);
    if (!count) {
        NotACountWarning(Console, LastTokenAsWritten);
        LocateLine();
    }
    return count;
}

void ControlFileReader::KeepBelowTop(uint16_t address, uint32_t& count, uint32_t unit)
{
    // The sum is the address just past the range, so 0x10000 itself is allowed. From 0xFFF0, a
    // count of 0x20 with unit 1 gives 0x10010 and is cut to 0x10.
    if (address + count * unit <= 0x10000)
        return;
    WarnOfLine(std::string(Keyword) + " range runs past 0xFFFF, cut there.");
    count = (0x10000 - address) / unit;
}

// Takes the token from both copies of the line. Reading from just one would leave them out of
// step, and later messages and file names would quote the wrong token.
std::string ControlFileReader::NextToken()
{
    LastTokenAsWritten = LineAsWritten.NextToken();
    return Line.NextToken();
}

std::string ControlFileReader::NextFileName()
{
    LastTokenAsWritten = LineAsWritten.NextName();
    return Line.NextName();
}

std::optional<uint16_t> ControlFileReader::NextAddress()
{
    const std::optional<uint16_t> address = ParseAddress(NextToken());
    if (!address) {
        NotAnAddressWarning(Console, LastTokenAsWritten);
        LocateLine();
    }
    return address;
}

std::optional<uint16_t> ControlFileReader::NextNeededAddress()
{
    // Tells a missing address from an unreadable one, so that the user gets a message naming the
    // command instead of one quoting an empty token.
    if (Line.Text.find_first_not_of(" \t") == std::string::npos) {
        WarnOfLine(std::string(Keyword) + " needs an address.");
        return std::nullopt;
    }
    return NextAddress();
}

std::string ControlFileReader::NextName()
{
    const std::string name = NextToken();
    // Once set, this stays set for the whole job; LONGNAMES uses it to warn that it came too late.
    // With the limit at 6, "COUNTER" becomes "COUNTE".
    NameCut = NameCut || name.size() > NameLength;
    return name.substr(0, NameLength);
}

void ControlFileReader::WarnOfLine(const std::string& text)
{
    Warning(Console, text);
    LocateLine();
}

void ControlFileReader::LocateLine()
{
    ControlLineLocation(Console, Place.File, Place.Number, Place.Text);
}

void ControlFileReader::ParseControlLine(const std::string& line, Job& job, const std::filesystem::path& file)
{
    Place.Text = line;
    // The position found in the upper-case copy is applied to the original, so UpperCase must keep
    // the length. Place.Text above keeps the full line, comment included, for messages.
    LineAsWritten.Text = line.substr(0, CommentStart(UpperCase(line)));
    Line.Text = UpperCase(LineAsWritten.Text);
    const std::string keyword = NextToken();
    if (keyword.empty())
        return;
    for (const ControlFileCommand& command : Commands()) {
        if (keyword == command.Keyword) {
            // Set before the handler runs, because the helpers name the command in their warnings.
            Keyword = command.Keyword;
            // An INCLUDE parses other lines before it returns, replacing Line, LineAsWritten and
            // Keyword, so a handler must not read them after calling Include.
            command.Interpret(*this, job, file);
            return;
        }
    }
    // An unknown command is only warned of, and reading goes on with the next line.
    WarnOfLine("Unrecognized command in control file.");
}

void ControlFileReader::PrintSummary(const Job& job, bool recordFile)
{
    const JobSettings& settings = job.Settings;
    std::ostream& out = Console;
    out << '\n';
    // A window is placed at LOAD even in a record file, so the address is printed then.
    if (recordFile && !settings.Window)
        out << "        Load Address: as the records give\n";
    else
        out << "        Load Address: 0x" << HexString(settings.LoadAddress, 4) << '\n';
    out << "        " << job.EntryPoints.size() << " Entry Points: \n";
    for (const StartRecord& entry : job.EntryPoints)
        out << "                0x" << HexString(entry.Address, 4) << '\n';
    out << "        Source File: " << settings.ImageFile.Shown << '\n';
    out << "        Destination File: " << settings.OutputFile.Shown << '\n';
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
    if (settings.Window)
        out << "        Window: 0x" << HexNumber(settings.Window->Offset, 4) << " 0x"
            << HexNumber(settings.Window->Size, 4) << '\n';
    if (settings.SymbolsFile.Given())
        out << "        Symbols File: " << settings.SymbolsFile.Shown << '\n';
    if (settings.HintsFile.Given())
        out << "        Hints File: " << settings.HintsFile.Shown << '\n';
    if (settings.ReportFile.Given())
        out << "        Report File: " << settings.ReportFile.Shown << '\n';
    if (settings.Processor != Cpu::M68HC11)
        out << "        CPU: " << CpuTitle(settings.Processor) << '\n';
    if (settings.AddressesFlag)
        out << "Writing program counter addresses to disassembly file.\n";
}

}  // namespace korvaten
