// Whole runs on bad input. Each case starts from a good job (a control file,
// a small opcode table and a 7-byte program), spoils one thing, runs the tool
// and checks the whole console output, the exit status, and that no file in
// the run's directory other than the output was created or changed: names,
// types, permissions, sizes and contents are compared before and after. A
// failed run must leave everything as it was, the output included.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>

#include "TestSupport.h"
#include "driver/Run.h"

namespace korvaten::test {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// ---------------------------------------------------------------------------
// The good job and the console lines of its run.

const std::string Table =
    "1 $86 $05 $00 ldaa\n"
    "1 $20 $03 $07 bra\n"
    "1 $39 $00 $01 rts\n"
    "1 $BD $02 $06 jsr\n"
    "0\n";

// 0xE000 ldaa #0x01; jsr 0xE006; rts; 0xE006 rts
const std::string Image = Bytes({0x86, 0x01, 0xBD, 0xE0, 0x06, 0x39, 0x39});

const std::string Control =
    "INPUT IMAGE.BIN\n"
    "OUTPUT OUT.ASM\n"
    "LOAD E000\n";

const std::string Banner =
    "Veltrana V1.0\n"
    "Code-seeking disassembler for 68HC11 programs\n"
    "\n"
    "Initializing...\n";

const std::string ReadingControl = "Reading Control File...";

std::string Summary(const std::string& load = "E000", const std::vector<std::string>& entries = {"E000"},
                    const std::string& source = "IMAGE.BIN", const std::string& destination = "OUT.ASM")
{
    std::string text = "\n        Load Address: 0x" + load + "\n        " + std::to_string(entries.size()) +
                       " Entry Points: \n";
    for (const std::string& entry : entries)
        text += "                0x" + entry + "\n";
    return text + "        Source File: " + source + "\n        Destination File: " + destination +
           "\n        0 Labels Defined:\n";
}

const std::string GoodSummary = ReadingControl + Summary();

std::string OpcodesRead(int count)
{
    return "Reading Opcodes File..." + std::to_string(count) + " opcodes read.\n";
}

const std::string SourceRead = "Reading Source File...File Size: 0x0007\n";
const std::string Compiling = "Compiling Indirect Branch Table as specified in Control File...\n";
const std::string Pass1 = "\nPass 1 - Finding Code, Data, and Labels...\n";
const std::string Pass2 = "Pass 2 - Disassembling to Output File...\n";
const std::string Complete = "\nDisassembly Complete\n";

// Everything after the control file summary of a good run.
const std::string GoodRest = OpcodesRead(4) + SourceRead + Compiling + Pass1 + "LE006  \n" + Pass2;

const std::string GoodRun = GoodSummary + GoodRest + Complete;

// The header of the output; like every line, the one with a long output
// name is cut to 255 characters.
std::string Header(const std::string& destination = "OUT.ASM")
{
    return ";\n;  Veltrana Generated Source Code\n;\n"
           ";  For User Control File: JOB.CTL\n"
           ";           Program File: IMAGE.BIN\n" +
           (";  Disassembly into File: " + destination).substr(0, 255) + "\n;\n\n\n";
}

std::string Origin(const std::string& address)
{
    return "\n\t.area\tCODE1\t(ABS)\n\t.org\t0x" + address + "\n\n";
}

std::string GoodOutput(const std::string& destination = "OUT.ASM")
{
    return Header(destination) + Origin("E000") +
           "\tldaa\t#0x01\n"
           "\tjsr\tLE006\n"
           "\trts\t\n"
           "LE006:\trts\t\n"
           ";\t.end\n";
}

// The output of an image without a byte that the table matches: data lines
// of eight bytes from address 0 for the whole address space.
std::string DataListing(const std::function<int(uint32_t)>& byteAt)
{
    std::string text = Header() + Origin("0000");
    char hex[8];
    for (uint32_t address = 0; address < 0x10000; address += 8) {
        text += "\t.byte\t";
        for (uint32_t i = 0; i < 8; ++i) {
            std::snprintf(hex, sizeof hex, "%s0x%02X", i == 0 ? "" : ",", byteAt(address + i));
            text += hex;
        }
        text += "\n";
    }
    return text + ";\t.end\n";
}

std::string Repeated(const std::string& text, int count)
{
    std::string all;
    for (int i = 0; i < count; ++i)
        all += text;
    return all;
}

const std::string UnrecognizedWarning = "\n\n*** Warning: Unrecognized command in control file.\n";
const std::string MissingNamesError = "\n\n*** Error: Input and Output files MUST be specified in control file.\n";
const std::string WrapWarning = "\n\n*** Warning: Memory wrap around encountered, Check Load Offset/File Length.\n";

std::string TableRefused(const std::string& fault)
{
    return GoodSummary + "Reading Opcodes File...\n\n*** Error: Opcodes File, " + fault + "\n";
}

std::string OutputRefused(const std::string& error, const std::string& name, const std::string& summary = "")
{
    return (summary.empty() ? GoodSummary : ReadingControl + summary) + GoodRest + "\n*** Error" + error + name +
           "\n";
}

std::string OverwriteRefused(const std::string& name)
{
    return OutputRefused(": Output File would overwrite an input file: ", name,
                         Summary("E000", {"E000"}, "IMAGE.BIN", name));
}

std::string WithLineEnds(std::string text, const std::string& end)
{
    std::string converted;
    for (char ch : text) {
        if (ch == '\n')
            converted += end;
        else
            converted.push_back(ch);
    }
    return converted;
}

// Bytes of a fixed pseudo-random sequence, none of them a blank, a tab, a
// line end, NUL or ";": every line made of them is one unknown keyword.
std::string Garbage(std::size_t length, unsigned seed)
{
    std::string bytes;
    unsigned state = seed;
    while (bytes.size() < length) {
        state = state * 1103515245u + 12345u;
        const unsigned char ch = static_cast<unsigned char>(state >> 16);
        if (ch >= 0x80 || (ch >= 0x01 && ch <= 0x08) || (ch >= 0x0E && ch <= 0x1F))
            bytes.push_back(static_cast<char>(ch));
    }
    return bytes;
}

// ---------------------------------------------------------------------------
// The state of a directory, to compare before and after a run.

using Snapshot = std::map<std::string, std::string>;

Snapshot TakeSnapshot(const fs::path& root)
{
    Snapshot snapshot;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path& path = it->path();
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0)
            continue;
        std::ostringstream entry;
        entry << std::oct << (info.st_mode & 07777) << std::dec << ' ';
        if (S_ISREG(info.st_mode)) {
            std::ifstream in(path, std::ios::binary);
            std::ostringstream content;
            content << in.rdbuf();
            entry << "file " << info.st_size << ' ' << (in ? content.str() : "(unreadable)");
        } else if (S_ISLNK(info.st_mode)) {
            entry << "link to " << fs::read_symlink(path).string();
        } else if (S_ISDIR(info.st_mode)) {
            entry << "directory";
        } else if (S_ISCHR(info.st_mode)) {
            entry << "character device " << major(info.st_rdev) << ':' << minor(info.st_rdev);
        } else {
            entry << "other";
        }
        snapshot[path.lexically_relative(root).string()] = entry.str();
    }
    return snapshot;
}

ino_t Node(const fs::path& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// The entries that differ, by name; empty when none does.
std::string Differences(const Snapshot& before, const Snapshot& after)
{
    std::string differences;
    for (const auto& [name, entry] : before) {
        const auto found = after.find(name);
        if (found == after.end())
            differences += "  removed: " + name + "\n";
        else if (found->second != entry)
            differences += "  changed: " + name + " (" + entry.substr(0, 60) + " -> " +
                           found->second.substr(0, 60) + ")\n";
    }
    for (const auto& [name, entry] : after)
        if (!before.contains(name))
            differences += "  created: " + name + "\n";
    return differences;
}

// ---------------------------------------------------------------------------
// Running the tool.

// The built program in a child process, with the scratch directory as its
// working directory; its standard output, a pipe or the file named (in the
// directory, there already), is returned as the console.
RunResult RunChild(const ScratchDirectory& dir, const std::vector<std::string>& arguments,
                   const std::string& standardOutput = "")
{
    std::vector<std::string> words = {KORVATEN_BINARY};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return {};
    const int file = standardOutput.empty() ? -1 : ::open((dir / standardOutput).c_str(), O_WRONLY);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(file >= 0 ? file : pipeEnds[1], STDOUT_FILENO);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        if (::chdir(dir.Path().c_str()) == 0)
            ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    RunResult result;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        result.Console.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeEnds[0]);
    int status = 0;
    if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status))
        result.Status = WEXITSTATUS(status);
    if (file >= 0) {
        ::close(file);
        result.Console = dir.Read(standardOutput);
    }
    return result;
}

// While it lives, files that the process writes cannot grow beyond the given
// size: a write past it fails instead of raising SIGXFSZ.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &Saved);
        OldHandler = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = Saved;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &Saved);
        ::signal(SIGXFSZ, OldHandler);
    }

private:
    rlimit Saved{};
    sighandler_t OldHandler = SIG_DFL;
};

class Umask {
public:
    explicit Umask(mode_t mask) : Saved(::umask(mask)) {}
    ~Umask() { ::umask(Saved); }

private:
    mode_t Saved;
};

// ---------------------------------------------------------------------------
// The cases.

struct Job {
    const ScratchDirectory& Dir;
    std::string Skip;  // why the case cannot run here; empty when it can

    void Write(const std::string& name, const std::string& content) const { Dir.Write(name, content); }
    void Remove(const std::string& name) const { fs::remove(Dir / name); }
    void MakeDirectory(const std::string& name) const { fs::create_directory(Dir / name); }
    void Link(const std::string& target, const std::string& name) const { fs::create_symlink(target, Dir / name); }
};

struct BadInput {
    std::string Name{};
    // Spoils the good job, which is already written.
    std::function<void(Job&)> Setup{};
    // The console after the banner and "Initializing..."; "@DIR@" stands for
    // the run's directory in upper case.
    std::string Console{};
    int Status = ExitFatal;
    // The file that a complete run writes, and what it must then hold; a
    // failed run must not change it either.
    std::string Output = "OUT.ASM";
    std::function<std::string()> OutputContent = [] { return GoodOutput(); };
    std::optional<fs::perms> OutputPermissions{};
    std::vector<std::string> Arguments = {"JOB.CTL"};
    bool InChildProcess = false;
    // The file that the child's standard output is, made by Setup; it must
    // stay that file.
    std::string StandardOutput{};
    std::optional<mode_t> RunUmask{};
    std::optional<rlim_t> RunFileSizeLimit{};
};

void PrintTo(const BadInput& input, std::ostream* out)
{
    *out << input.Name;
}

std::string UpperCaseAscii(std::string text)
{
    for (char& ch : text)
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
    return text;
}

void Replace(std::string& text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

std::vector<BadInput> ControlFileCases()
{
    const std::string openError = ReadingControl + "\n\n*** Error: Opening Control File: JOB.CTL\n";
    const std::string longName = std::string(240, 'n') + ".asm";
    return {
        {.Name = "ControlFileMissing", .Setup = [](Job& job) { job.Remove("JOB.CTL"); }, .Console = openError},
        {.Name = "ControlFileUnreadable",
         .Setup =
             [](Job& job) {
                 fs::permissions(job.Dir / "JOB.CTL", fs::perms::none);
                 if (::geteuid() == 0)
                     job.Skip = "root reads any file";
             },
         .Console = openError},
        {.Name = "ControlFileIsADirectory",
         .Setup =
             [](Job& job) {
                 job.Remove("JOB.CTL");
                 job.MakeDirectory("JOB.CTL");
             },
         .Console = openError},
        {.Name = "ControlFileNamedByAnEmptyArgument",
         .Setup = [](Job&) {},
         .Console = ReadingControl + "\n\n*** Error: Opening Control File: \n",
         .Arguments = {""}},
        {.Name = "ControlFileEmpty",
         .Setup = [](Job& job) { job.Write("JOB.CTL", ""); },
         .Console = ReadingControl + MissingNamesError},
        {.Name = "WithoutInput",
         .Setup = [](Job& job) { job.Write("JOB.CTL", "OUTPUT OUT.ASM\nLOAD E000\n"); },
         .Console = ReadingControl + MissingNamesError},
        {.Name = "WithoutOutput",
         .Setup = [](Job& job) { job.Write("JOB.CTL", "INPUT IMAGE.BIN\nLOAD E000\n"); },
         .Console = ReadingControl + MissingNamesError},
        {.Name = "InputNamesNothing",
         .Setup = [](Job& job) { job.Write("JOB.CTL", "INPUT \t \nOUTPUT OUT.ASM\nLOAD E000\n"); },
         .Console = ReadingControl + Summary("E000", {"E000"}, "") + OpcodesRead(4) +
                    "Reading Source File...\n\n*** Error: Opening Source File: \n"},
        {.Name = "OutputNamesNothing",
         .Setup = [](Job& job) { job.Write("JOB.CTL", "INPUT IMAGE.BIN\nOUTPUT\nLOAD E000\n"); },
         .Console = OutputRefused(" Opening Output File: ", "", Summary("E000", {"E000"}, "IMAGE.BIN", ""))},
        // Ten thousand lines, most of them more ENTRY commands than the list
        // holds: a warning for each, and the run goes on.
        {.Name = "TenThousandLines",
         .Setup = [](Job& job) { job.Write("JOB.CTL", Control + Repeated("ENTRY E000\n", 9997)); },
         .Console = ReadingControl + Repeated("\n\n*** Warning: Too many ENTRY commands.\n", 9997 - 32) +
                    Summary("E000", std::vector<std::string>(32, "E000")) + GoodRest + Complete,
         .Status = ExitComplete},
        // Of a line of 100,000 characters only the first 255 count, and the
        // rest of it is skipped, not read as further lines.
        {.Name = "LinesOf100000Characters",
         .Setup =
             [](Job& job) {
                 auto padded = [](std::string line, char fill) {
                     line.resize(255, ' ');
                     line.resize(100000, fill);
                     return line + "\n";
                 };
                 job.Write("JOB.CTL", ";" + std::string(99999, 'x') + "\n" + padded("INPUT IMAGE.BIN", ' ') +
                                          padded("OUTPUT OUT.ASM", 'Z') + std::string(100000, 'Q') + "\n" +
                                          padded("LOAD E000", 'L'));
             },
         .Console = ReadingControl + UnrecognizedWarning + Summary() + GoodRest + Complete,
         .Status = ExitComplete},
        // Lines of binary garbage before the job: one warning per line.
        {.Name = "BinaryGarbage",
         .Setup =
             [](Job& job) {
                 std::string garbage;
                 for (unsigned line = 0; line < 8; ++line)
                     garbage += Garbage(200, line + 1) + "\n";
                 job.Write("JOB.CTL", garbage + Control);
             },
         .Console = ReadingControl + Repeated(UnrecognizedWarning, 8) + Summary() + GoodRest + Complete,
         .Status = ExitComplete},
        {.Name = "BinaryGarbageOnly",
         .Setup = [](Job& job) { job.Write("JOB.CTL", Garbage(4000, 99)); },
         .Console = ReadingControl + UnrecognizedWarning + MissingNamesError},
        // A NUL byte is an ordinary character: a line of them is an unknown
        // command, and one in a comment does no harm.
        {.Name = "NulBytes",
         .Setup =
             [](Job& job) {
                 job.Write("JOB.CTL", "INPUT IMAGE.BIN\n\0\0\0\nOUTPUT OUT.ASM\n; a \0 in a comment\nLOAD E000\n"s);
             },
         .Console = ReadingControl + UnrecognizedWarning + Summary() + GoodRest + Complete,
         .Status = ExitComplete},
        // No file name can hold a NUL byte: a name with one names no file,
        // not the file of the name cut at the NUL.
        {.Name = "NulByteInTheInputName",
         .Setup = [](Job& job) { job.Write("JOB.CTL", "INPUT IMAGE.BIN\0.OLD\nOUTPUT OUT.ASM\nLOAD E000\n"s); },
         .Console = ReadingControl + Summary("E000", {"E000"}, "IMAGE.BIN\0.OLD"s) + OpcodesRead(4) +
                    "Reading Source File...\n\n*** Error: Opening Source File: " + "IMAGE.BIN\0.OLD"s + "\n"},
        {.Name = "NulByteInTheOutputName",
         .Setup = [](Job& job) { job.Write("JOB.CTL", "INPUT IMAGE.BIN\nOUTPUT OUT.ASM\0.NEW\nLOAD E000\n"s); },
         .Console = OutputRefused(" Opening Output File: ", "OUT.ASM\0.NEW"s,
                                  Summary("E000", {"E000"}, "IMAGE.BIN", "OUT.ASM\0.NEW"s))},
        {.Name = "CrLfLineEnds",
         .Setup = [](Job& job) { job.Write("JOB.CTL", WithLineEnds(Control, "\r\n")); },
         .Console = GoodRun,
         .Status = ExitComplete},
        {.Name = "CrLineEnds",
         .Setup = [](Job& job) { job.Write("JOB.CTL", WithLineEnds(Control, "\r")); },
         .Console = GoodRun,
         .Status = ExitComplete},
        // A name as long as a line can hold is one that the file system
        // takes, and so must be the name of the file written on the way.
        {.Name = "OutputNameOf244Characters",
         .Setup =
             [longName](Job& job) {
                 job.Write("JOB.CTL", "INPUT IMAGE.BIN\nOUTPUT " + longName + "\nLOAD E000\n");
             },
         .Console = ReadingControl + Summary("E000", {"E000"}, "IMAGE.BIN", UpperCaseAscii(longName)) + GoodRest +
                    Complete,
         .Status = ExitComplete,
         .Output = longName,
         .OutputContent = [longName] { return GoodOutput(UpperCaseAscii(longName)); }},
    };
}

std::vector<BadInput> OpcodeTableCases()
{
    const std::string openError =
        GoodSummary + "Reading Opcodes File...\n\n*** Error: Opening Opcodes File: KORVATEN.OP\n";
    auto withThirdLine = [](const std::string& line) {
        return [line](Job& job) {
            job.Write("KORVATEN.OP", "1 $86 $05 $00 ldaa\n1 $39 $00 $01 rts\n" + line + "\n0\n");
        };
    };
    const std::string records500 = Repeated("1 $01 $00 $00 nop\n", 496) + Table;
    const std::string goodRun =
        GoodSummary + OpcodesRead(500) + SourceRead + Compiling + Pass1 + "LE006  \n" + Pass2 + Complete;
    return {
        {.Name = "TableMissing", .Setup = [](Job& job) { job.Remove("KORVATEN.OP"); }, .Console = openError},
        {.Name = "TableIsADirectory",
         .Setup =
             [](Job& job) {
                 job.Remove("KORVATEN.OP");
                 job.MakeDirectory("KORVATEN.OP");
             },
         .Console = openError},
        // No opcode: every byte is data.
        {.Name = "TableEmpty",
         .Setup = [](Job& job) { job.Write("KORVATEN.OP", ""); },
         .Console = GoodSummary + OpcodesRead(0) + SourceRead + Compiling + Pass1 + "\n" + Pass2 + Complete,
         .Status = ExitComplete,
         .OutputContent =
             [] { return Header() + Origin("E000") + "\t.byte\t0x86,0x01,0xBD,0xE0,0x06,0x39,0x39\n;\t.end\n"; }},
        {.Name = "OpcodeLength3",
         .Setup = withThirdLine("3 $18 $CE $00 $06 $00 ldy"),
         .Console = TableRefused("line 3: opcode length 3 is not 1 or 2.")},
        {.Name = "OpcodeByte256",
         .Setup = withThirdLine("1 256 $05 $00 ldaa"),
         .Console = TableRefused("line 3: opcode byte 256 is outside 0 to 255.")},
        {.Name = "SecondOpcodeByteNegative",
         .Setup = withThirdLine("2 $18 -206 $06 $00 ldy"),
         .Console = TableRefused("line 3: opcode byte -206 is outside 0 to 255.")},
        {.Name = "OperandMode300",
         .Setup = withThirdLine("1 $86 300 $00 ldaa"),
         .Console = TableRefused("line 3: operand mode 300 is outside 0 to 255.")},
        {.Name = "FlowControlMinus1",
         .Setup = withThirdLine("1 $86 $05 -1 ldaa"),
         .Console = TableRefused("line 3: flow control -1 is outside 0 to 255.")},
        {.Name = "TokenAbc",
         .Setup = withThirdLine("1 $86 abc $00 ldaa"),
         .Console = TableRefused("line 3: 'abc' is not a number (operand mode expected).")},
        {.Name = "TokenAbcAfterCrLfLines",
         .Setup = [](Job& job) { job.Write("KORVATEN.OP", "1 $86 $05 $00 ldaa\r\n1 $39 $00 $01 rts\r\nabc\r\n"); },
         .Console = TableRefused("line 3: 'abc' is not a number (an opcode length expected).")},
        // The console shows a long or unprintable token in short.
        {.Name = "TokenOf100000UnprintableBytes",
         .Setup = withThirdLine(std::string(100000, '\xFF')),
         .Console = TableRefused("line 3: '????????????????????...' is not a number (an opcode length expected).")},
        {.Name = "TokenOfTwentyCharactersInFull",
         .Setup = withThirdLine("1 $86 $05 ABCDEFGHIJKLMNOPQRST ldaa"),
         .Console = TableRefused("line 3: 'ABCDEFGHIJKLMNOPQRST' is not a number (flow control expected).")},
        {.Name = "TokenOfTwentyOneCharactersInShort",
         .Setup = withThirdLine("1 $86 $05 ABCDEFGHIJKLMNOPQRSTU ldaa"),
         .Console = TableRefused("line 3: 'ABCDEFGHIJKLMNOPQRST...' is not a number (flow control expected).")},
        {.Name = "NumberTooLargeFor32Bits",
         .Setup = withThirdLine("1 $86 $05 $100000000 ldaa"),
         .Console = TableRefused("line 3: '$100000000' is not a number (flow control expected).")},
        {.Name = "Largest32BitNumber",
         .Setup = withThirdLine("1 $86 $05 4294967295 ldaa"),
         .Console = TableRefused("line 3: flow control 4294967295 is outside 0 to 255.")},
        {.Name = "Records500",
         .Setup = [records500](Job& job) { job.Write("KORVATEN.OP", records500); },
         .Console = goodRun,
         .Status = ExitComplete},
        {.Name = "Records501",
         .Setup = [records500](Job& job) { job.Write("KORVATEN.OP", "1 $01 $00 $00 nop\n" + records500); },
         .Console = TableRefused("line 501: more than 500 opcodes.")},
    };
}

std::vector<BadInput> ImageCases()
{
    const std::string openError =
        GoodSummary + OpcodesRead(4) + "Reading Source File...\n\n*** Error: Opening Source File: IMAGE.BIN\n";
    // Images that fill the whole address space, loaded at 0x0000, with bytes
    // that no opcode matches; of a longer image the bytes stored last win.
    const std::string wholeSpace = ReadingControl + Summary("0000", {"0000"}) + OpcodesRead(4);
    auto image = [](std::size_t size, std::function<int(std::size_t)> byteAt) {
        return [=](Job& job) {
            std::string bytes(size, '\0');
            for (std::size_t i = 0; i < size; ++i)
                bytes[i] = static_cast<char>(byteAt(i));
            job.Write("IMAGE.BIN", bytes);
            job.Write("JOB.CTL", "INPUT IMAGE.BIN\nOUTPUT OUT.ASM\n");
        };
    };
    const std::string afterLoad = Compiling + Pass1 + "\n" + Pass2 + Complete;
    return {
        {.Name = "ImageMissing", .Setup = [](Job& job) { job.Remove("IMAGE.BIN"); }, .Console = openError},
        {.Name = "ImageIsADirectory",
         .Setup =
             [](Job& job) {
                 job.Remove("IMAGE.BIN");
                 job.MakeDirectory("IMAGE.BIN");
             },
         .Console = openError},
        {.Name = "ImageEmpty",
         .Setup = [](Job& job) { job.Write("IMAGE.BIN", ""); },
         .Console = GoodSummary + OpcodesRead(4) +
                    "Reading Source File...File Size: 0x0000\n"
                    "     *** Warning:  Entry Point: 0xE000 is outside of Loaded Source File.\n" +
                    afterLoad,
         .Status = ExitComplete,
         .OutputContent = [] { return Header() + Origin("E000") + ";\t.end\n"; }},
        {.Name = "Image65536Bytes",
         .Setup = image(65536, [](std::size_t i) { return i & 0x0F; }),
         .Console = wholeSpace + "Reading Source File...File Size: 0x0000\n" + afterLoad,
         .Status = ExitComplete,
         .OutputContent = [] { return DataListing([](uint32_t a) { return a & 0x0F; }); }},
        {.Name = "Image70000Bytes",
         .Setup = image(70000, [](std::size_t i) { return (i >= 0x10000 ? 0x10 : 0) | (i & 0x0F); }),
         .Console = wholeSpace + "Reading Source File..." + Repeated(WrapWarning, 3) + "File Size: 0x1170\n" +
                    afterLoad,
         .Status = ExitComplete,
         .OutputContent = [] { return DataListing([](uint32_t a) { return (a < 0x1170 ? 0x10 : 0) | (a & 0x0F); }); }},
        {.Name = "Image1MB",
         .Setup = image(1 << 20, [](std::size_t i) { return static_cast<int>((i >> 16) << 4 | (i & 0x0F)); }),
         .Console = wholeSpace + "Reading Source File..." + Repeated(WrapWarning, 512 - 32) + "File Size: 0x0000\n" +
                    afterLoad,
         .Status = ExitComplete,
         .OutputContent = [] { return DataListing([](uint32_t a) { return 0xF0 | (a & 0x0F); }); }},
    };
}

std::vector<BadInput> OutputCases()
{
    auto outputNamed = [](const std::string& name) {
        return [name](Job& job) {
            job.Write("JOB.CTL", "INPUT IMAGE.BIN\nOUTPUT " + name + "\nLOAD E000\n");
            job.MakeDirectory("x");
        };
    };
    auto linked = [outputNamed](const std::string& target, const std::string& name) {
        return [=](Job& job) {
            outputNamed(name)(job);
            job.Link(target, name);
        };
    };
    const std::string openError = " Opening Output File: ";
    const std::string writeError = " Writing Output File: ";
    const std::string toStandardOutput = ReadingControl + Summary("E000", {"E000"}, "IMAGE.BIN", "/DEV/STDOUT") +
                                         GoodRest + GoodOutput("/DEV/STDOUT") + Complete;
    return {
        {.Name = "OutputInADirectoryThatDoesNotExist",
         .Setup = outputNamed("nodir/OUT.ASM"),
         .Console = OutputRefused(openError, "NODIR/OUT.ASM", Summary("E000", {"E000"}, "IMAGE.BIN", "NODIR/OUT.ASM"))},
        {.Name = "OutputIsADirectory",
         .Setup = [](Job& job) { job.MakeDirectory("OUT.ASM"); },
         .Console = OutputRefused(openError, "OUT.ASM")},
        {.Name = "OutputIsTheImage", .Setup = outputNamed("IMAGE.BIN"), .Console = OverwriteRefused("IMAGE.BIN")},
        {.Name = "OutputIsTheControlFile", .Setup = outputNamed("JOB.CTL"), .Console = OverwriteRefused("JOB.CTL")},
        {.Name = "OutputIsTheOpcodeTable",
         .Setup = outputNamed("KORVATEN.OP"),
         .Console = OverwriteRefused("KORVATEN.OP")},
        {.Name = "OutputIsTheImageSpelledWithDotDot",
         .Setup = outputNamed("./x/../IMAGE.BIN"),
         .Console = OverwriteRefused("./X/../IMAGE.BIN")},
        {.Name = "OutputIsTheTableByItsFullPath",
         .Setup =
             [outputNamed](Job& job) { outputNamed((job.Dir / "KORVATEN.OP").string())(job); },
         .Console = OverwriteRefused("@DIR@/KORVATEN.OP")},
        {.Name = "OutputIsALinkToTheImage",
         .Setup = linked("IMAGE.BIN", "link.asm"),
         .Console = OverwriteRefused("LINK.ASM")},
        {.Name = "OutputIsALinkToTheControlFile",
         .Setup = linked("../JOB.CTL", "x/ctl.asm"),
         .Console = OverwriteRefused("X/CTL.ASM")},
        {.Name = "OutputIsAHardLinkToTheTable",
         .Setup =
             [outputNamed](Job& job) {
                 outputNamed("table.asm")(job);
                 fs::create_hard_link(job.Dir / "KORVATEN.OP", job.Dir / "table.asm");
             },
         .Console = OverwriteRefused("TABLE.ASM")},
        // A device that takes no byte, made here: the write fails, and the
        // node stays what it was.
        {.Name = "OutputOnAFullDevice",
         .Setup =
             [outputNamed](Job& job) {
                 outputNamed("full")(job);
                 const fs::path node = job.Dir / "full";
                 if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) {
                     job.Skip = "cannot make a device node here";
                     return;
                 }
                 const int fd = ::open(node.c_str(), O_WRONLY);
                 if (fd < 0)
                     job.Skip = "device nodes cannot be opened here";
                 else
                     ::close(fd);
             },
         .Console = OutputRefused(writeError, "FULL", Summary("E000", {"E000"}, "IMAGE.BIN", "FULL"))},
        // Written through the link: the link stays, its target is replaced.
        {.Name = "OutputThroughASymbolicLink",
         .Setup =
             [](Job& job) {
                 job.Write("target.asm", "an earlier listing\n");
                 job.Link("target.asm", "OUT.ASM");
             },
         .Console = GoodRun,
         .Status = ExitComplete,
         .Output = "target.asm"},
        {.Name = "OutputThroughADanglingSymbolicLink",
         .Setup =
             [](Job& job) {
                 job.MakeDirectory("x");
                 job.Link("x/made.asm", "OUT.ASM");
             },
         .Console = GoodRun,
         .Status = ExitComplete,
         .Output = "x/made.asm"},
        // A link that leads nowhere but back to itself cannot be written
        // through; it must not be replaced by a file either.
        {.Name = "OutputIsASymbolicLinkLoop",
         .Setup =
             [](Job& job) {
                 job.Link("back.asm", "OUT.ASM");
                 job.Link("OUT.ASM", "back.asm");
             },
         .Console = OutputRefused(openError, "OUT.ASM")},
        {.Name = "ReplacedOutputKeepsItsPermissions",
         .Setup =
             [](Job& job) {
                 job.Write("OUT.ASM", "an earlier listing\n");
                 fs::permissions(job.Dir / "OUT.ASM", fs::perms(0604));
             },
         .Console = GoodRun,
         .Status = ExitComplete,
         .OutputPermissions = fs::perms(0604)},
        {.Name = "NewOutputHasThePermissionsOfTheUmask",
         .Setup = [](Job&) {},
         .Console = GoodRun,
         .Status = ExitComplete,
         .OutputPermissions = fs::perms(0640),
         .RunUmask = 027},
        // A write that fails (here at the file size limit) leaves the earlier
        // output as it was, and no temporary file.
        {.Name = "WriteFailureLeavesTheEarlierOutput",
         .Setup = [](Job& job) { job.Write("OUT.ASM", "an earlier listing\n"); },
         .Console = OutputRefused(writeError, "OUT.ASM"),
         .RunFileSizeLimit = 100},
        // Standard output of a child process: the listing goes straight into
        // the console stream, between the pass 2 line and the last line.
        {.Name = "OutputToStandardOutput",
         .Setup = outputNamed("/dev/stdout"),
         .Console = ReadingControl + Summary("E000", {"E000"}, "IMAGE.BIN", "/DEV/STDOUT") + GoodRest +
                    GoodOutput("/DEV/STDOUT") + Complete,
         .Status = ExitComplete,
         .Output = "",
         .InChildProcess = true},
        // Standard output redirected to a file: the listing goes through the
        // console stream all the same, in order with the console, into the
        // same file.
        {.Name = "OutputToStandardOutputThatIsAFile",
         .Setup =
             [outputNamed](Job& job) {
                 outputNamed("/dev/stdout")(job);
                 job.Write("console.log", "");
             },
         .Console = toStandardOutput,
         .Status = ExitComplete,
         .Output = "console.log",
         .OutputContent = [toStandardOutput] { return Banner + toStandardOutput; },
         .InChildProcess = true,
         .StandardOutput = "console.log"},
    };
}

// INCLUDE, COMMENT, WORD, DATA and SYMBOLS.
std::vector<BadInput> InfoFileCases()
{
    auto withLines = [](const std::string& lines) {
        return [lines](Job& job) { job.Write("JOB.CTL", Control + lines); };
    };
    auto includeChain = [](int depth) {
        return [depth](Job& job) {
            job.Write("JOB.CTL", Control + "INCLUDE inc1.ctl\n");
            for (int i = 1; i <= depth; ++i) {
                const std::string next = i < depth ? "INCLUDE inc" + std::to_string(i + 1) + ".ctl\n" : "";
                job.Write("inc" + std::to_string(i) + ".ctl", "; level " + std::to_string(i) + "\n" + next);
            }
        };
    };
    auto symbolsRefused = [](const std::string& name, const std::string& extra = "") {
        return ReadingControl + Summary() + extra + "        Symbols File: " + name + "\n" + GoodRest +
               "\n*** Error: Symbols File would overwrite an input or the Output File: " + name + "\n";
    };
    return {
        {.Name = "IncludeThatCannotBeOpened",
         .Setup = withLines("INCLUDE absent.ctl\n"),
         .Console = ReadingControl + "\n\n*** Error: Opening Include File: ABSENT.CTL\n"},
        {.Name = "IncludeOfADirectory",
         .Setup =
             [](Job& job) {
                 job.Write("JOB.CTL", Control + "INCLUDE x\n");
                 job.MakeDirectory("x");
             },
         .Console = ReadingControl + "\n\n*** Error: Opening Include File: X\n"},
        {.Name = "IncludeOfItself",
         .Setup = withLines("INCLUDE JOB.CTL\n"),
         .Console = ReadingControl + "\n\n*** Error: Include File includes itself: JOB.CTL\n"},
        {.Name = "IncludeCycleThroughAnotherFile",
         .Setup =
             [](Job& job) {
                 job.Write("JOB.CTL", Control + "INCLUDE a.ctl\n");
                 job.Write("a.ctl", "LABEL E000 START\ninclude ./x/../JOB.CTL\n");
                 job.MakeDirectory("x");
             },
         .Console = ReadingControl + "\n\n*** Error: Include File includes itself: ./X/../JOB.CTL\n"},
        {.Name = "IncludeCycleThroughTwoOtherFiles",
         .Setup =
             [](Job& job) {
                 job.Write("JOB.CTL", Control + "INCLUDE a.ctl\n");
                 job.Write("a.ctl", "INCLUDE b.ctl\n");
                 job.Write("b.ctl", "INCLUDE a.ctl\n");
             },
         .Console = ReadingControl + "\n\n*** Error: Include File includes itself: A.CTL\n"},
        // A file read to its end is no longer open: it may be included again,
        // and includes one after another do not nest.
        {.Name = "IncludesSideBySide",
         .Setup =
             [](Job& job) {
                 std::string lines = "INCLUDE same.ctl\nINCLUDE same.ctl\n";
                 for (int i = 1; i <= 9; ++i) {
                     lines += "INCLUDE next" + std::to_string(i) + ".ctl\n";
                     job.Write("next" + std::to_string(i) + ".ctl", "; one of nine\n");
                 }
                 job.Write("JOB.CTL", Control + lines);
                 job.Write("same.ctl", "; included twice\n");
             },
         .Console = GoodSummary + "        11 Included Files\n" + GoodRest + Complete,
         .Status = ExitComplete},
        // Eight levels of includes are read; a ninth ends the run.
        {.Name = "IncludesEightDeep",
         .Setup = includeChain(8),
         .Console = GoodSummary + "        8 Included Files\n" + GoodRest + Complete,
         .Status = ExitComplete},
        {.Name = "IncludesNineDeep",
         .Setup = includeChain(9),
         .Console = ReadingControl + "\n\n*** Error: Include Files nested more than 8 deep: INC9.CTL\n"},
        // Each command without its argument draws a warning, and the run
        // goes on.
        {.Name = "InfoFileCommandsWithoutArguments",
         .Setup = withLines("INCLUDE\nCOMMENT\nWORD \t\nDATA\nSYMBOLS\nCODE\nHINTS\n"),
         .Console = ReadingControl + "\n\n*** Warning: INCLUDE needs a file name.\n" +
                    "\n\n*** Warning: COMMENT needs an address.\n" + "\n\n*** Warning: WORD needs an address.\n" +
                    "\n\n*** Warning: DATA needs an address.\n" + "\n\n*** Warning: SYMBOLS needs a file name.\n" +
                    "\n\n*** Warning: CODE needs an address.\n" + "\n\n*** Warning: HINTS needs a file name.\n" +
                    Summary() + GoodRest + Complete,
         .Status = ExitComplete},
        // Ranges past 0xFFFF are cut there; what is left outside the image
        // is reported once it has been read, and nothing else changes.
        {.Name = "RangesPastTheTopAndOutsideTheImage",
         .Setup = withLines("DATA FFF0 20\nWORD FFFE 2\nDATA 0100\n"),
         .Console = ReadingControl + "\n\n*** Warning: DATA range runs past 0xFFFF, cut there.\n" +
                    "\n\n*** Warning: WORD range runs past 0xFFFF, cut there.\n" + Summary() +
                    "        1 Word Tables\n        2 Data Ranges\n" + OpcodesRead(4) + SourceRead +
                    "     *** Warning:  Data Range: 0xFFF0-0xFFFF runs outside of Loaded Source File.\n"
                    "     *** Warning:  Data Range: 0x0100-0x0100 runs outside of Loaded Source File.\n" +
                    Compiling + Pass1 +
                    "     *** Warning:  Word Table: 0xFFFE-0xFFFF runs outside of Loaded Source File.\n"
                    "LE006  \n" + Pass2 + Complete,
         .Status = ExitComplete},
        // Ranges that end at 0xFFFF itself are not cut.
        {.Name = "RangesEndingAtTheTop",
         .Setup = withLines("DATA FFF0 10\nWORD FFFE\n"),
         .Console = ReadingControl + Summary() + "        1 Word Tables\n        1 Data Ranges\n" + OpcodesRead(4) +
                    SourceRead + "     *** Warning:  Data Range: 0xFFF0-0xFFFF runs outside of Loaded Source File.\n" +
                    Compiling + Pass1 +
                    "     *** Warning:  Word Table: 0xFFFE-0xFFFF runs outside of Loaded Source File.\n"
                    "LE006  \n" + Pass2 + Complete,
         .Status = ExitComplete},
        {.Name = "SymbolsIsTheImage", .Setup = withLines("SYMBOLS IMAGE.BIN\n"), .Console = symbolsRefused("IMAGE.BIN")},
        {.Name = "SymbolsIsTheControlFile",
         .Setup = withLines("SYMBOLS ./JOB.CTL\n"),
         .Console = symbolsRefused("./JOB.CTL")},
        {.Name = "SymbolsIsTheOutputNotYetWritten",
         .Setup =
             [](Job& job) {
                 job.Remove("OUT.ASM");
                 job.Write("JOB.CTL", Control + "SYMBOLS x/../OUT.ASM\n");
                 job.MakeDirectory("x");
             },
         .Console = symbolsRefused("X/../OUT.ASM")},
        {.Name = "SymbolsIsAnIncludedFile",
         .Setup =
             [](Job& job) {
                 job.Write("JOB.CTL", Control + "INCLUDE names.ctl\nSYMBOLS names.ctl\n");
                 job.Write("names.ctl", "; no lines yet\n");
             },
         .Console = symbolsRefused("NAMES.CTL", "        1 Included Files\n")},
        // CODE is not counted against the 32 entry points; a start outside
        // the image is warned of and not traced.
        {.Name = "CodeStartsBeyondTheEntryLimitAndOutsideTheImage",
         .Setup = withLines(Repeated("ENTRY E000\n", 32) + "CODE E006\nCODE 1234\n"),
         .Console = ReadingControl + Summary("E000", std::vector<std::string>(32, "E000")) +
                    "        2 Code Starts\n" + OpcodesRead(4) + SourceRead + Compiling + Pass1 +
                    "     *** Warning:  Code Start: 0x1234 is outside of Loaded Source File.\n" + "LE006  \n" +
                    Pass2 + Complete,
         .Status = ExitComplete},
        {.Name = "HintsIsTheControlFile",
         .Setup = withLines("HINTS JOB.CTL\n"),
         .Console = ReadingControl + Summary() + "        Hints File: JOB.CTL\n" + OpcodesRead(4) + SourceRead +
                    Compiling + Pass1 + "LE006  \nHints found: 0 code starts, 0 weaker, 0 jump tables, 0 fill runs.\n\n" + Pass2 +
                    "\n*** Error: Hints File would overwrite an input or the Output File: JOB.CTL\n"},
        {.Name = "HintsIsTheSymbolsFile",
         .Setup = withLines("SYMBOLS both.ctl\nHINTS ./both.ctl\n"),
         .Console = ReadingControl + Summary() + "        Symbols File: BOTH.CTL\n        Hints File: ./BOTH.CTL\n" +
                    OpcodesRead(4) + SourceRead + Compiling + Pass1 +
                    "LE006  \nHints found: 0 code starts, 0 weaker, 0 jump tables, 0 fill runs.\n\n" + Pass2 +
                    "\n*** Error: Hints File would overwrite an input or the Output File: ./BOTH.CTL\n"},
        // Opened before the source is written: neither file is written.
        {.Name = "SymbolsInADirectoryThatDoesNotExist",
         .Setup = withLines("SYMBOLS nodir/labels.ctl\n"),
         .Console = ReadingControl + Summary() + "        Symbols File: NODIR/LABELS.CTL\n" + GoodRest +
                    "\n*** Error Opening Symbols File: NODIR/LABELS.CTL\n"},
        // A directory of the name is refused as it is opened: the earlier
        // source stays.
        {.Name = "SymbolsIsADirectory",
         .Setup =
             [](Job& job) {
                 job.Write("JOB.CTL", Control + "SYMBOLS sub\n");
                 job.MakeDirectory("sub");
                 job.Write("OUT.ASM", "an earlier listing\n");
             },
         .Console = ReadingControl + Summary() + "        Symbols File: SUB\n" + GoodRest +
                    "\n*** Error Opening Symbols File: SUB\n"},
    };
}

std::vector<BadInput> AllCases()
{
    std::vector<BadInput> cases;
    for (auto&& group : {ControlFileCases(), OpcodeTableCases(), ImageCases(), OutputCases(), InfoFileCases()})
        cases.insert(cases.end(), group.begin(), group.end());
    return cases;
}

class BadInputRun : public ::testing::TestWithParam<BadInput> {};

TEST_P(BadInputRun, GivesItsMessagesAndStatusAndChangesNoOtherFile)
{
    const BadInput& input = GetParam();
    ScratchDirectory dir;
    dir.Write("JOB.CTL", Control);
    dir.Write("KORVATEN.OP", Table);
    dir.Write("IMAGE.BIN", Image);
    Job job{dir, {}};
    input.Setup(job);
    if (!job.Skip.empty())
        GTEST_SKIP() << job.Skip;

    const Snapshot before = TakeSnapshot(dir.Path());
    const ino_t standardOutputNode = input.StandardOutput.empty() ? 0 : Node(dir / input.StandardOutput);
    RunResult result;
    {
        std::optional<Umask> mask;
        if (input.RunUmask)
            mask.emplace(*input.RunUmask);
        std::optional<FileSizeLimit> limit;
        if (input.RunFileSizeLimit)
            limit.emplace(*input.RunFileSizeLimit);
        result = input.InChildProcess ? RunChild(dir, input.Arguments, input.StandardOutput)
                                      : RunTool(dir, input.Arguments);
    }
    const Snapshot after = TakeSnapshot(dir.Path());
    if (!input.StandardOutput.empty()) {
        EXPECT_EQ(Node(dir / input.StandardOutput), standardOutputNode) << "replaced: " << input.StandardOutput;
    }

    std::string console = input.Console;
    Replace(console, "@DIR@", UpperCaseAscii(dir.Path().string()));
    EXPECT_EQ(result.Console, Banner + console);
    EXPECT_EQ(result.Status, input.Status);

    Snapshot unchangedBefore = before;
    Snapshot unchangedAfter = after;
    if (input.Status == ExitComplete && !input.Output.empty()) {
        unchangedBefore.erase(input.Output);
        unchangedAfter.erase(input.Output);
        ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(dir / input.Output))) << input.Output;
        EXPECT_EQ(dir.Read(input.Output), input.OutputContent());
        if (input.OutputPermissions) {
            EXPECT_EQ(fs::status(dir / input.Output).permissions(), *input.OutputPermissions);
        }
    }
    EXPECT_EQ(Differences(unchangedBefore, unchangedAfter), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, BadInputRun, ::testing::ValuesIn(AllCases()),
                         [](const auto& info) { return info.param.Name; });

}  // namespace
}  // namespace korvaten::test
