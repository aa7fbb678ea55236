/*
 * Runs whole jobs inside this process and aborts with a message when a run breaks a rule. RunJob
 * is the centre: it writes the job's files into a scratch directory, runs them, then checks the
 * exit status against the last console line and the directory against what the job may write.
 * RunRecordFileJobs and RunStarter build jobs and hand them to it. They share one directory per
 * process, which each run empties, so jobs must follow one another. The functions at the end
 * supply tables, an image and a control file.
 */
#include "FuzzSupport.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <streambuf>
#include <system_error>

#include "driver/Run.h"
#include "input/OpcodeFile.h"

namespace korvaten::fuzz {

namespace {

namespace fs = std::filesystem;

// Throws the console away but keeps its last characters, enough for the
// closing or error line.
class TailBuffer : public std::streambuf {
public:
    const std::string& Tail() const { return Kept; }
    void Clear() { Kept.clear(); }

protected:
    int overflow(int ch) override
    {
        if (ch != traits_type::eof()) {
            const char c = static_cast<char>(ch);
            xsputn(&c, 1);
        }
        return traits_type::not_eof(ch);
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override
    {
        Kept.append(text, static_cast<std::size_t>(count));
        // Trimmed at twice KeepSize and not on every write, so a long console costs few erasures.
        // With 2040 characters kept, a write of 20 makes 2060, and the first 1036 go, which leaves
        // the last 1024.
        if (Kept.size() > 2 * KeepSize)
            Kept.erase(0, Kept.size() - KeepSize);
        return count;
    }

private:
    static constexpr std::size_t KeepSize = 1024;
    std::string Kept;
};

// The text with its unprintable bytes written as \ooo.
std::string Printable(std::string_view text)
{
    std::string shown;
    // Taken as unsigned char so that byte 0xFF gives \377 and not the long octal form of a
    // negative number, which would not fit the five characters of escape. The backslash is escaped
    // too, which keeps the result unambiguous.
    for (unsigned char ch : text) {
        if (ch >= 32 && ch < 127 && ch != '\\') {
            shown.push_back(static_cast<char>(ch));
        } else {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\%03o", ch);
            shown += escape;
        }
    }
    return shown;
}

// No line of the output is longer, the address column included.
constexpr std::size_t MaxLineLength = 255;

// Ends the process by abort, whose signal libFuzzer reports as a crash on the current input. It
// does not return, so a failed check needs no handling after the call.
[[noreturn]] void Finding(const std::string& what)
{
    std::fprintf(stderr, "\n*** korvaten fuzz finding: %s\n", Printable(what).c_str());
    std::fflush(stderr);
    std::abort();
}

constexpr std::string_view ScratchPrefix = "korvaten-fuzz-";

// Scratch directories of processes that are gone. libFuzzer mostly ends a
// process without running its exit handlers, so each process leaves its
// directory behind (empty, see RunJob); the next one removes it.
void RemoveStaleDirectories(const fs::path& base)
{
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(base, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(ScratchPrefix, 0) != 0)
            continue;
        // Gives 0 where no number follows the prefix. Zero and negative values are kept from kill,
        // which would take them for process groups. Signal 0 delivers nothing and asks whether the
        // process exists: ESRCH means it is gone, while EPERM means it runs under another user, so
        // its directory stays.
        const long pid = std::strtol(name.c_str() + ScratchPrefix.size(), nullptr, 10);
        if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            fs::remove_all(entry.path(), error);
    }
}

// Chosen and created at the first call, then the same for the rest of the process. The process id
// in the name lets several fuzzing processes work at once without touching each other's files.
const fs::path& ScratchRoot()
{
    static const fs::path root = [] {
        std::error_code error;
        const fs::path base = fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path();
        RemoveStaleDirectories(base);
        fs::path path = base / (std::string(ScratchPrefix) + std::to_string(::getpid()));
        // A directory with this very id can be left from an earlier process.
        // RemoveStaleDirectories spares it, since the id is alive again as this process.
        fs::remove_all(path, error);
        fs::create_directory(path);
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(ScratchRoot(), ignored);
        });
        return path;
    }();
    return root;
}

void EmptyDirectory(const fs::path& root)
{
    // The paths are gathered first because it is unspecified whether a directory_iterator notices
    // entries removed during the walk.
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(root))
        entries.push_back(entry.path());
    for (const fs::path& entry : entries)
        fs::remove_all(entry);
}

// A file that cannot be opened reads as an empty string. RunJob's search for missing names is what
// tells it from a file that is there and empty.
std::string ReadWhole(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void WriteWhole(const fs::path& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out)
        Finding("cannot write the job file " + path.string());
}

// Gives "b" for "a\nb\n". Text without a newline at its end gives an empty string, so a last line
// that was broken off counts as none and fails RunJob's test for an error line.
std::string LastLine(const std::string& console)
{
    if (console.empty() || console.back() != '\n')
        return {};
    const std::string body = console.substr(0, console.size() - 1);
    const std::size_t start = body.rfind('\n');
    return start == std::string::npos ? body : body.substr(start + 1);
}

bool EndsWith(const std::string& text, std::string_view end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The source of a complete run ends with its end line and has no line
// longer than a line may be; its report page ends with its closing tag.
void CheckCompleteOutputs(const fs::path& root, const JobSettings& settings)
{
    const std::string listing = ReadWhole(root / settings.OutputFile.Open);
    if (!EndsWith(listing, ";\t.end\n"))
        Finding("the output of a complete run does not end with the end line");
    // Lines are measured without their newline: 255 characters pass and 256 do not. No text can
    // follow the last newline unmeasured, because the check above has already required one at the
    // end.
    std::size_t start = 0;
    for (std::size_t end; (end = listing.find('\n', start)) != std::string::npos; start = end + 1)
        if (end - start > MaxLineLength)
            Finding("an output line of " + std::to_string(end - start) + " characters");
    const std::string& report = settings.ReportFile.Open;
    if (!report.empty() && !EndsWith(ReadWhole(root / report), "</html>\n"))
        Finding("the report page of a complete run does not end with its closing tag");
}

}  // namespace

void RunRecordFileJobs(const std::string& records, const std::string& imageName)
{
    const std::string control = "INPUT    " + imageName +
                                "\n"
                                "OUTPUT   IMAGE.ASM\n"
                                "INDIRECT FFFE RESET\n"
                                "INDIRECT FFF6 SWI\n"
                                "LABEL    1000 PORTA\n"
                                "LABEL    F800 START\n"
                                "LABEL    0040 X\n"
                                "ASCII\n"
                                "OPCODES\n"
                                "ADDRESSES\n";
    // Three jobs from one base: the records in each source syntax, then a window of them with LOAD
    // at F800. RunJob accepts an error line as well as a complete run, so none of them has to
    // succeed.
    for (const char* lines : {"SYNTAX ASXXXX\n", "SYNTAX GNU\n", "WINDOW F000 1000\nLOAD F800\nSYNTAX GNU\n"})
        RunJob({{ControlName, control + lines}, {TableName, ShippedOpcodeTable()}, {imageName, records}});
}

// The first file must be the control file, since its name is the run's one argument. Names have to
// be plain file names, because they are compared with the entries of a flat directory.
void RunJob(const std::vector<JobFile>& files)
{
    const fs::path& root = ScratchRoot();
    // Needed although a run also empties the directory at its end: RunStarter calls in with its
    // own files still there.
    EmptyDirectory(root);
    for (const JobFile& file : files)
        WriteWhole(root / file.Name, file.Content);

    static TailBuffer buffer;
    buffer.Clear();
    std::ostream console(&buffer);
    // No data directory is given, so the opcode table and the included control files have to be
    // among the job's own files.
    Run run(console, RunEnvironment{root, {}, {}});
    const int status = run.Execute({files.front().Name});

    const std::string& tail = buffer.Tail();
    if (status == ExitComplete) {
        if (!EndsWith(tail, "\nDisassembly Complete\n"))
            Finding("status 0 without \"Disassembly Complete\" as the last line");
    } else if (status == ExitFatal) {
        // Running out of memory is told without the "*** Error" prefix, so that line is allowed by
        // its full text.
        const std::string last = LastLine(tail);
        if (last.rfind("*** Error", 0) != 0 && last != "Not enough memory")
            Finding("status 1 without an error as the last line, but: " + last);
    } else {
        Finding("exit status " + std::to_string(status));
    }

    // The files of the job: the inputs of this run stay as they were, and so
    // does every other file but the output of a complete run.
    const Job& job = run.Job();
    const JobSettings& settings = job.Settings;
    const std::string& output = settings.OutputFile.Open;
    // The files besides the output that a complete run writes: every one
    // the job names.
    std::set<std::string> alsoWritten;
    for (const std::string* name :
         {&settings.SymbolsFile.Open, &settings.HintsFile.Open, &settings.ReportFile.Open})
        if (!name->empty())
            alsoWritten.insert(*name);
    // The opcode tables are inputs: the 68HC11's, which the GNU form of
    // another CPU reads too, and the CPU's own.
    std::set<std::string> inputs = {files.front().Name, TableName, OpcodeTableName(settings.Processor),
                                    settings.ImageFile.Open};
    for (const fs::path& included : job.IncludedFiles)
        inputs.insert(included.filename().string());
    std::set<std::string> expected;
    for (const JobFile& file : files) {
        expected.insert(file.Name);
        const bool written = file.Name == output || alsoWritten.contains(file.Name);
        // All three must hold. An OUTPUT line that names the control file, for example, makes it
        // an output and an input at once, so even a complete run must leave it unchanged.
        const bool mayChange = status == ExitComplete && written && !inputs.contains(file.Name);
        if (!mayChange && ReadWhole(root / file.Name) != file.Content)
            Finding("the file " + file.Name + " was changed");
    }
    // After a failed run the set stays at the job's own files, so an output that was begun and not
    // removed is reported as left behind.
    if (status == ExitComplete)
        expected.insert(alsoWritten.begin(), alsoWritten.end());
    if (status == ExitComplete) {
        expected.insert(output);
        CheckCompleteOutputs(root, settings);
    }
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(root))
        found.insert(entry.path().filename().string());
    for (const std::string& name : found)
        if (!expected.contains(name))
            Finding("the run left the file \"" + name + "\" behind (output: \"" + output + "\")");
    for (const std::string& name : expected)
        if (!found.contains(name))
            Finding("the file \"" + name + "\" is missing after the run");
    // Nothing stays behind between runs, nor after the last one.
    EmptyDirectory(root);
}

namespace {
std::string ReadTable(const char* path);
}  // namespace

// Works in two stages: --new writes a starter control file for the image, then that starter is run
// as a job. With its extension changed to .ctl, the image's name must differ from itself and from
// the files beside it, or the comparison of names loses its meaning.
void RunStarter(const std::string& image, const std::string& imageName)
{
    const fs::path& root = ScratchRoot();
    EmptyDirectory(root);
    WriteWhole(root / imageName, image);
    // Every CPU's table and files: the starter weighs each CPU, and names
    // the files of the one it chooses.
    const std::vector<JobFile> beside = {{TableName, ShippedOpcodeTable()},
                                         {"6800.op", ReadTable(KORVATEN_EXAMPLES "/../data/6800.op")},
                                         {"6801.op", ReadTable(KORVATEN_EXAMPLES "/../data/6801.op")},
                                         {"6301.op", ReadTable(KORVATEN_EXAMPLES "/../data/6301.op")},
                                         {"hc11-vectors.ctl", ReadTable(KORVATEN_EXAMPLES "/hc11-vectors.ctl")},
                                         {"hc11-registers.ctl", ReadTable(KORVATEN_EXAMPLES "/hc11-registers.ctl")},
                                         {"6801-vectors.ctl", ReadTable(KORVATEN_EXAMPLES "/6801-vectors.ctl")},
                                         {"6801-registers.ctl", ReadTable(KORVATEN_EXAMPLES "/6801-registers.ctl")},
                                         {"6800-vectors.ctl", ReadTable(KORVATEN_EXAMPLES "/6800-vectors.ctl")}};
    for (const JobFile& file : beside)
        WriteWhole(root / file.Name, file.Content);

    std::ostringstream console;
    Run run(console, RunEnvironment{root, {}, {}});
    const int status = run.Execute({"--new", imageName});
    const std::string starterName = fs::path(imageName).replace_extension(".ctl").string();
    // A record file that cannot be read ends --new before the starter is
    // written, with its error.
    if (status == ExitFatal) {
        if (LastLine(console.str()).rfind("*** Error", 0) != 0)
            Finding("--new ended with status 1 without an error as its last line: " + LastLine(console.str()));
        if (fs::exists(root / starterName))
            Finding("--new ended with an error and left the starter");
        EmptyDirectory(root);
        return;
    }
    if (status != ExitComplete)
        Finding("--new ended with status " + std::to_string(status) + ": " + LastLine(console.str()));
    if (!EndsWith(console.str(), "\nStarter Control File: " + starterName + "\nRun it with: korvaten " + starterName + "\n"))
        Finding("--new without the starter's lines as its last: " + LastLine(console.str()));
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(root))
        found.insert(entry.path().filename().string());
    std::set<std::string> expected = {imageName, starterName};
    for (const JobFile& file : beside)
        expected.insert(file.Name);
    if (found != expected)
        Finding("--new left other files than the starter beside the image");
    if (ReadWhole(root / imageName) != image)
        Finding("--new changed the image");

    // The starter has to be read before RunJob empties the directory, and it stands first because
    // RunJob takes the first file as the control file.
    std::vector<JobFile> files = {{starterName, ReadWhole(root / starterName)}, {imageName, image}};
    files.insert(files.end(), beside.begin(), beside.end());
    RunJob(files);
}

bool StaysInScratchDirectory(std::string_view controlFile)
{
    // A '/' anywhere refuses the control file, even one in a comment, so no line has to be parsed
    // for its file names.
    return controlFile.find('/') == std::string_view::npos;
}

namespace {

// Unlike ReadWhole, this ends in a finding when the file cannot be opened, so a wrong path shows
// at once instead of turning into an empty file in the job.
std::string ReadTable(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        Finding(std::string("cannot read the opcode table ") + path);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

}  // namespace

const std::string& ShippedOpcodeTable()
{
    static const std::string table = ReadTable(KORVATEN_OPCODE_TABLE);
    return table;
}

const std::string& Hd6301OpcodeTable()
{
    static const std::string table = ReadTable(KORVATEN_HD6301_TABLE);
    return table;
}

const std::string& ProgramImage()
{
    static const std::string image = [] {
        // 0xFF00 the main loop: count in 0x40, write a table value to port B
        // until bit 7 is set, then write the message; 0xFF35 a delay; 0xFF3E
        // the message writer; 0xFF4D the interrupt handler; 0xFF51 a table of
        // bit values; 0xFF59 the message "HELLO, 68HC11 WORLD".
        static const unsigned char bytes[] = {
            0x8E, 0x00, 0xFF, 0x86, 0x30, 0xB7, 0x10, 0x39, 0xCE, 0x10, 0x00, 0x1C, 0x03, 0x40, 0x7F, 0x00,
            0x40, 0xBD, 0xFF, 0x35, 0x7C, 0x00, 0x40, 0x12, 0x40, 0x80, 0x11, 0xF6, 0x00, 0x40, 0x18, 0xCE,
            0xFF, 0x51, 0x18, 0x3A, 0x18, 0xA6, 0x00, 0xB7, 0x10, 0x04, 0x20, 0xE5, 0xCE, 0xFF, 0x59, 0xBD,
            0xFF, 0x3E, 0x3E, 0x20, 0xCB, 0x18, 0xCE, 0x10, 0x00, 0x18, 0x09, 0x26, 0xFC, 0x39, 0xA6, 0x00,
            0x27, 0x0A, 0xB7, 0x10, 0x2F, 0x13, 0x2E, 0x80, 0xFC, 0x08, 0x20, 0xF2, 0x39, 0xB6, 0x10, 0x25,
            0x3B, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x48, 0x45, 0x4C, 0x4C, 0x4F, 0x2C, 0x20,
            0x36, 0x38, 0x48, 0x43, 0x31, 0x31, 0x20, 0x57, 0x4F, 0x52, 0x4C, 0x44, 0x00,
        };
        // Offset 0 stands for address 0xFF00, so an address's low byte is its offset here. The
        // code has to stay below offset 0xD6, or the vectors would overwrite it.
        std::string content(256, '\xFF');
        std::copy(std::begin(bytes), std::end(bytes), content.begin());
        // The vectors at 0xFFD6 to 0xFFFF: every interrupt to the handler at
        // 0xFF4D, the reset to 0xFF00.
        for (std::size_t offset = 0xD6; offset < 0x100; offset += 2) {
            // High byte first, as the 68HC11 reads a word: offsets 0xFE and 0xFF become FF 00, and
            // the 20 pairs before them FF 4D.
            content[offset] = '\xFF';
            content[offset + 1] = offset == 0xFE ? '\x00' : '\x4D';
        }
        return content;
    }();
    return image;
}

const std::string& FullControlFile()
{
    // Fits ProgramImage, which has to be stored as IMAGE.BIN; LOAD FF00 puts its last two bytes at
    // FFFE. IRQ and RTIINT go through different vectors to the one address FF4D, so the job also
    // covers two names for the same place.
    static const std::string control =
        "; the program at 0xFF00 with its vectors\n"
        "INPUT    IMAGE.BIN\n"
        "OUTPUT   IMAGE.ASM\n"
        "LOAD     FF00\n"
        "ENTRY    FF00\n"
        "INDIRECT FFFE RESET\n"
        "INDIRECT FFF2 IRQ\n"
        "INDIRECT FFF0 RTIINT\n"
        "LABEL    1000 PORTA\n"
        "LABEL    1004 PORTB\n"
        "LABEL    0040 COUNTER\n"
        "ASCII\n"
        "OPCODES\n"
        "ADDRESSES\n"
        "SYNTAX   GNU\n";
    return control;
}

}  // namespace korvaten::fuzz
