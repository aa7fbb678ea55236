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

// The expected Console of a case leaves this text out: the test body puts it in front, unless the
// first argument is "--quiet". The exception is console.log in the case that sends an unquiet
// run's output there, whose OutputContent adds the banner itself.
const std::string Banner =
    "Veltrana V1.0\n"
    "Code-seeking disassembler for 68HC11 programs\n"
    "\n"
    "Initializing...\n";

// No line end here, because what follows brings its own: a summary starts with "\n", a warning or
// an error with "\n\n".
const std::string ReadingControl = "Reading Control File...";

// The defaults describe the good job, so a case passes just what it spoils. The names are printed
// as given here, while the tool shows them in upper case, so callers pass them already converted.
// The label count is fixed at 0: a case whose control file defines a label and gets as far as the
// summary cannot use this text.
std::string Summary(const std::string& load = "E000", const std::vector<std::string>& entries = {"E000"},
                    const std::string& source = "IMAGE.BIN", const std::string& destination = "OUT.ASM")
{
    std::string text = "\n        Load Address: 0x" + load + "\n        " + std::to_string(entries.size()) +
                       " Entry Points: \n";
    // An empty list leaves the line "0 Entry Points:" with nothing under it, as expected when the
    // records of the image are to supply the start.
    for (const std::string& entry : entries)
        text += "                0x" + entry + "\n";
    return text + "        Source File: " + source + "\n        Destination File: " + destination +
           "\n        0 Labels Defined:\n";
}

const std::string GoodSummary = ReadingControl + Summary();

// The count is of records without the closing "0" line: Table has four records and a terminator,
// and the good run expects OpcodesRead(4).
std::string OpcodesRead(int count)
{
    return "Reading Opcodes File..." + std::to_string(count) + " opcodes read.\n";
}

// The size is that of Image, 7 bytes. Changing Image means changing this line, the summary in
// Complete, the -crop ranges and the expected listings together.
const std::string SourceRead = "Reading Source File...File Size: 0x0007\n";
const std::string Compiling = "Compiling Indirect Branch Table as specified in Control File...\n";
// The label lines that pass 1 prints follow this text. In the good run that is "LE006", the target
// of the jsr at 0xE002.
const std::string Pass1 = "\nPass 1 - Finding Code, Data, and Labels...\n";
const std::string Pass2 = "Pass 2 - Disassembling to Output File...\n";
// The closing lines of a complete run: its summary, then the last line.
std::string Closing(const std::string& summary)
{
    // The leading line end closes the pass 2 section with a blank line. A quiet run has no such
    // blank line, which is why the quiet cases spell out their closing lines instead of calling
    // this.
    return "\n" + summary + "\nDisassembly Complete\n";
}
// The 7 bytes of code are ldaa with its operand (2), jsr with its address (3) and two rts (1
// each), so nothing is left for data. The one label is LE006, which the jsr refers to.
const std::string Complete =
    Closing("Code: 7 bytes (100.0 %), text: 0 bytes, data: 0 bytes, table words: 0; 1 label.");

// Everything after the control file summary of a good run.
const std::string GoodRest = OpcodesRead(4) + SourceRead + Compiling + Pass1 + "LE006  \n" + Pass2;

// Summary, opcodes, source, branch table, pass 1, pass 2, closing: the pieces are kept apart so
// that a case can put a warning between two stages or stop after one of them.
const std::string GoodRun = GoodSummary + GoodRest + Complete;

// The conversion of the linker's Intel HEX that rebuilds the 7-byte image
// at 0xE000.
const std::string RebuiltProgram = "OUT.ihx -Intel -crop 0xE000 0xE007 -offset -0xE000 -o OUT.rebuilt.bin -Binary";

// The header's commands that rebuild the image from `source` (the output as
// named in the control file, without its folder): as6811, aslink, and
// srec_cat with `convert`, its arguments.
std::string RebuildLines(const std::string& source, const std::string& convert)
{
    // A name without a dot gives npos, and substr then keeps the whole name: "stdout" yields
    // "stdout.rel", while "OUT.ASM" yields "OUT.rel".
    const std::string stem = source.substr(0, source.rfind('.'));
    std::string lines = ";  Written for as6811 (ASxxxx).\n;  It comes back with\n";
    // The order is the order of use: assemble, link, convert. Every command line is cut to 255
    // characters by itself, with the leading semicolon and blanks counted, and the line end is
    // added after the cut so that it cannot be lost.
    for (const std::string& command : {"as6811 -o " + source, "aslink -i " + stem + ".rel",
                                       "srec_cat " + convert})
        lines += (";      " + command).substr(0, 255) + "\n";
    return lines;
}

// The header of the output; like every line, the one with a long output
// name is cut to 255 characters. A record file is rebuilt in its form.
std::string Header(const std::string& destination = "OUT.ASM", const std::string& program = "IMAGE.BIN",
                   const std::string& source = "OUT.ASM", std::string convert = RebuiltProgram)
{
    // The ending of the program's name decides, and it replaces whatever the caller passed in
    // convert. So GoodOutput can hand over its raw-image command for a record file too, and the
    // header still shows the Motorola or Intel form. Neither form needs -crop or -offset, since
    // the records carry their addresses.
    if (program.ends_with(".S19"))
        convert = "OUT.ihx -Intel -o OUT.rebuilt.s19 -Motorola";
    else if (program.ends_with(".HEX"))
        convert = "OUT.ihx -Intel -o OUT.rebuilt.hex -Intel";
    // The cut matters for the 244-character output name: the text before the name takes 26
    // characters, so 229 characters of the name remain in the line. The line end is appended after
    // the cut.
    return ";\n;  Veltrana Generated Source Code\n;\n"
           ";  For User Control File: JOB.CTL\n"
           ";           Program File: " + program + "\n" +
           (";  Disassembly into File: " + destination).substr(0, 255) + "\n;\n" + RebuildLines(source, convert) +
           ";\n\n\n";
}

std::string Origin(const std::string& address)
{
    return "\n\t.area\tCODE1\t(ABS)\n\t.org\t0x" + address + "\n\n";
}

// destination is the name as the tool shows it, in upper case; source is the name as the control
// file spells it, without its folder. They differ for "/dev/stdout", where the header shows
// "/DEV/STDOUT" and the rebuild commands use "stdout".
std::string GoodOutput(const std::string& destination = "OUT.ASM", const std::string& program = "IMAGE.BIN",
                       const std::string& source = "OUT.ASM")
{
    // The end of the -crop range is exclusive: 0xE000 to 0xE007 are the 7 bytes of the image, and
    // the offset of -0xE000 moves the first one to the start of the rebuilt file.
    const std::string stem = source.substr(0, source.rfind('.'));
    return Header(destination, program, source,
                  stem + ".ihx -Intel -crop 0xE000 0xE007 -offset -0xE000 -o " + stem + ".rebuilt.bin -Binary") +
           Origin("E000") +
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
    // The crop covers the whole 64 KB and starts at 0, so unlike the good job's command this one
    // needs no -offset.
    std::string text = Header("OUT.ASM", "IMAGE.BIN", "OUT.ASM",
                              "-disable-sequence-warnings -redundant-bytes=ignore OUT.ihx -Intel -crop 0x0000 0x10000 "
                              "-o OUT.rebuilt.bin -Binary") +
                       Origin("0000");
    // Room for the longest piece, ",0x" with two digits and the closing NUL, which is 6
    // characters. byteAt has to return 0 to 255; a larger or negative number would print more than
    // two digits.
    char hex[8];
    // Eight bytes a line over 0x10000 addresses make 8192 lines. The counter is 32 bits wide
    // because a 16-bit one would wrap to 0 before it reached the limit.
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

// A count of 0 gives an empty string, so a case may work out its count.
std::string Repeated(const std::string& text, int count)
{
    std::string all;
    for (int i = 0; i < count; ++i)
        all += text;
    return all;
}

const std::string UnrecognizedWarning = "\n\n*** Warning: Unrecognized command in control file.\n";
// Where a good run prints its label lines, a run without code prints this; the cases add one more
// line end before the pass 2 line.
const std::string NoCodeWarning =
    "\n\n*** Warning: No code found: no entry point or table word leads into the loaded image (check LOAD, ENTRY "
    "and INDIRECT).\n";

const std::string windowWarning =
    "\n\n*** Warning: WINDOW needs an offset and a size of 1 to 10000 (hexadecimal), line ignored.\n";

// The line under a warning that says where its control-file line is: its
// first 60 bytes, each control byte but a tab shown as "?".
std::string Where(int line, const std::string& text, const std::string& file = "JOB.CTL")
{
    std::string shown;
    // The loop variable is unsigned so that bytes from 0x80 up count as printable and stay as they
    // are; as signed characters they could be negative and would turn into "?". Example: the bytes
    // 0x01 0xC6 0x09 come out as "?", 0xC6 and the tab.
    for (unsigned char ch : text.substr(0, 60))
        shown.push_back(ch == '\t' || (ch >= 0x20 && ch != 0x7F) ? static_cast<char>(ch) : '?');
    // The dots depend on the length before the cut: 60 characters are shown without them, 61 with
    // them. For the line of 100,000 "Q" the case passes 255 characters, and 60 of them are
    // expected, followed by "...".
    return "        in " + file + ", line " + std::to_string(line) + ": " + shown +
           (text.size() > 60 ? "..." : "") + "\n";
}
const std::string MissingNamesError = "\n\n*** Error: Input and Output files MUST be specified in control file.\n";
const std::string WrapWarning = "\n\n*** Warning: Memory wrap around encountered, Check Load Offset/File Length.\n";

// The fault is the text after "Opcodes File, ", with its own full stop. The summary stands before
// it, since the control file has been read in full when the table is refused.
std::string TableRefused(const std::string& fault)
{
    return GoodSummary + "Reading Opcodes File...\n\n*** Error: Opcodes File, " + fault + "\n";
}

// The run is expected to get through both passes before the output is refused, hence GoodRest and
// no closing lines. error carries its own first character, a colon or a blank: " Opening Output
// File: " or ": Output File would overwrite...". An empty summary means that of the good job;
// another one is given without ReadingControl, which is put in front here.
std::string OutputRefused(const std::string& error, const std::string& name, const std::string& summary = "")
{
    return (summary.empty() ? GoodSummary : ReadingControl + summary) + GoodRest + "\n*** Error" + error + name +
           "\n";
}

// The same spelling is expected in the summary and in the error, so name is passed in upper case
// even where the control file has it in lower case, such as "LINK.ASM" for link.asm.
std::string OverwriteRefused(const std::string& name)
{
    return OutputRefused(": Output File would overwrite an input file: ", name,
                         Summary("E000", {"E000"}, "IMAGE.BIN", name));
}

// Every "\n" is replaced by end, so "\r" alone gives a file without a single line feed.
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
// The error that ends a run of a control file that looks like an image.
std::string LooksLikeAnImage(const std::string& reason)
{
    // The reason goes between the brackets; two are expected in this document, "it holds NUL
    // bytes" and "most of its bytes are not text". The run ends here, before any summary, so a
    // case adds nothing after this text.
    return "\n\n*** Error: Control File JOB.CTL looks like an image, not a control file (" + reason +
           "); to start from an image, run: korvaten --new JOB.CTL\n";
}

// The same length and seed give the same bytes, which lets a case write the garbage in Setup and
// build the matching warnings separately. Different seeds are used to make different lines.
std::string Garbage(std::size_t length, unsigned seed)
{
    std::string bytes;
    unsigned state = seed;
    while (bytes.size() < length) {
        // Unsigned arithmetic wraps at 32 bits by definition, so the sequence does not depend on
        // the platform where unsigned has that width. With seed 1 the first state is 0x41C67EA6,
        // and its bits 16 to 23 give the byte 0xC6.
        state = state * 1103515245u + 12345u;
        const unsigned char ch = static_cast<unsigned char>(state >> 16);
        // Accepted are 0x80 to 0xFF, 0x01 to 0x08 and 0x0E to 0x1F. That leaves out the tab and
        // the line ends (0x09 to 0x0D) and the whole ASCII range from the blank to 0x7F, so no
        // byte can split a line, start a comment or look like text. A refused byte is passed over
        // and the loop draws again until the length is reached.
        if (ch >= 0x80 || (ch >= 0x01 && ch <= 0x08) || (ch >= 0x0E && ch <= 0x1F))
            bytes.push_back(static_cast<char>(ch));
    }
    return bytes;
}

// ---------------------------------------------------------------------------
// The state of a directory, to compare before and after a run.

using Snapshot = std::map<std::string, std::string>;

// Maps a path relative to root to one string that describes the entry, so two states are compared
// by comparing strings. The root directory itself gets no entry, and times are not recorded.
Snapshot TakeSnapshot(const fs::path& root)
{
    Snapshot snapshot;
    // The iterator does not go into directories through symbolic links unless told to, so a link
    // loop in the directory cannot keep it running.
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path& path = it->path();
        struct stat info {};
        // lstat describes a link itself and not what it leads to. With stat, a link replaced by a
        // file of the same content would look unchanged, and a dangling link would fail here and
        // be left out.
        if (::lstat(path.c_str(), &info) != 0)
            continue;
        std::ostringstream entry;
        // The mask 07777 keeps the permission bits with set-user-ID, set-group-ID and sticky, and
        // drops the type, which the word after it names. Decimal is restored because the size that
        // may follow goes through the same stream.
        entry << std::oct << (info.st_mode & 07777) << std::dec << ' ';
        if (S_ISREG(info.st_mode)) {
            std::ifstream in(path, std::ios::binary);
            std::ostringstream content;
            content << in.rdbuf();
            // The stream's state tells an unreadable file from an empty one. Copying nothing sets
            // the failure flag of content, not of in, so an empty file is recorded as size 0 with
            // no text, and a file that could not be opened as "(unreadable)".
            entry << "file " << info.st_size << ' ' << (in ? content.str() : "(unreadable)");
        } else if (S_ISLNK(info.st_mode)) {
            // The target is recorded as the text stored in the link, so a link that is pointed
            // elsewhere shows up as changed, even if the new target has the same content.
            entry << "link to " << fs::read_symlink(path).string();
        } else if (S_ISDIR(info.st_mode)) {
            entry << "directory";
        } else if (S_ISCHR(info.st_mode)) {
            // The device numbers tell one node from another, so a node replaced by a different
            // device is noticed although the type stays the same.
            entry << "character device " << major(info.st_rdev) << ':' << minor(info.st_rdev);
        } else {
            entry << "other";
        }
        // Relative names make the keys equal to the names that the cases use: "x/made.asm" can be
        // erased from the snapshot by the Output field as it stands.
        snapshot[path.lexically_relative(root).string()] = entry.str();
    }
    return snapshot;
}

// The inode number tells a file written in place from a new file put under the same name, which
// equal contents cannot show. stat follows links, so it is the number of the file at the end of
// them; 0 stands for a name that cannot be looked up.
ino_t Node(const fs::path& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// The entries that differ, by name; empty when none does.
std::string Differences(const Snapshot& before, const Snapshot& after)
{
    // Two passes are needed: going through before finds what was removed or changed, and going
    // through after finds what is new. The descriptions are cut to 60 characters, because they
    // hold whole file contents and a changed image would flood the test's message.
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
    // The strings must outlive argv, which points into them. Every word is added before the first
    // pointer is taken, since a vector that grows moves its strings and would leave the pointers
    // dangling.
    std::vector<std::string> words = {KORVATEN_BINARY};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);

    // Made before the fork so that both processes hold its ends; each then closes the end it does
    // not use.
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return {};
    // Opened by the parent before the fork and without O_CREAT, so the file has to exist: Setup
    // writes it, and it is then part of the snapshot taken before the run. The -1 selects the pipe
    // below.
    const int file = standardOutput.empty() ? -1 : ::open((dir / standardOutput).c_str(), O_WRONLY);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(file >= 0 ? file : pipeEnds[1], STDOUT_FILENO);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        // The control file and the names in it are relative, so the directory is changed before
        // the program starts; a relative program path would be looked up from the new directory as
        // well. execv returns only on failure. The _exit after it then ends the child with 127,
        // without running the test program's exit handlers or writing out its buffered output a
        // second time.
        if (::chdir(dir.Path().c_str()) == 0)
            ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    RunResult result;
    char buffer[4096];
    // The pipe is read to its end before the child is waited for. The other way round, a child
    // with more output than the pipe holds would block in its write while the parent waits for it.
    // The end is seen because the parent has closed its own writing end above; with that one open,
    // read would wait forever.
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        result.Console.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeEnds[0]);
    int status = 0;
    // The status is taken over from a child that exited by itself. One that was ended by a signal,
    // or a fork that failed, leaves Status as RunResult sets it up.
    if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status))
        result.Status = WEXITSTATUS(status);
    if (file >= 0) {
        ::close(file);
        // Read after the child has ended, so that its whole output is there. It replaces what came
        // through the pipe, to which the child's standard output was not connected in this case.
        result.Console = dir.Read(standardOutput);
    }
    return result;
}

// While it lives, files that the process writes cannot grow beyond the given
// size: a write past it fails instead of raising SIGXFSZ.
class FileSizeLimit {
public:
    // Limit and signal handling belong to the whole process, not to one file or thread, so an
    // object of this class should live just as long as the run it is meant for.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &Saved);
        // The default action of SIGXFSZ ends the process. Ignored, it lets write fail with EFBIG,
        // whose text is the "File too large" that the case expects in the console.
        OldHandler = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = Saved;
        // The soft limit alone is lowered. The hard limit stays as it was, because a process
        // without privileges could not raise it again and the destructor would fail to restore the
        // old state.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Puts back the limit first and the handler second, so there is no moment with the low limit
    // in force and the default action of the signal active.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &Saved);
        ::signal(SIGXFSZ, OldHandler);
    }

private:
    // The limits as they were, soft and hard, from getrlimit; also the base of the changed copy,
    // so the hard limit is carried over.
    rlimit Saved{};
    // What signal returned when SIGXFSZ was set to be ignored, kept for the destructor.
    sighandler_t OldHandler = SIG_DFL;
};

// The file mode mask for the time of one run. It is a property of the whole process, and umask
// returns the mask it replaces, which is how the old one gets into Saved and back.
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
    // A reference to the directory owned by the test body, which is declared before the Job there
    // and so outlives it.
    const ScratchDirectory& Dir;
    std::string Skip;  // why the case cannot run here; empty when it can

    void Write(const std::string& name, const std::string& content) const { Dir.Write(name, content); }
    // Takes away a file or an empty directory. A name that does not exist is no error, so a Setup
    // may use it just to make sure of that.
    void Remove(const std::string& name) const { fs::remove(Dir / name); }
    void MakeDirectory(const std::string& name) const { fs::create_directory(Dir / name); }
    // The target comes first. It is stored as written, and a relative one counts from the folder
    // of the link: for "x/ctl.asm" the control file is "../JOB.CTL". It does not have to exist.
    void Link(const std::string& target, const std::string& name) const { fs::create_symlink(target, Dir / name); }
};

// One row of the test tables. The cases name their fields with designated initializers, which
// C++20 demands in the order of declaration, so moving a field here breaks the tables. Fields left
// out take the defaults given here, which fit a run that ends in an error.
struct BadInput {
    std::string Name{};
    // Spoils the good job, which is already written.
    std::function<void(Job&)> Setup{};
    // The console after the banner and "Initializing..."; "@DIR@" stands for
    // the run's directory in upper case. A quiet run shows no banner.
    std::string Console{};
    // Since failure is the default, a case that is to complete has to say so. ExitComplete also
    // decides whether Output and OutputContent are looked at.
    int Status = ExitFatal;
    // The file that a complete run writes, and what it must then hold; a
    // failed run must not change it either.
    std::string Output = "OUT.ASM";
    // A function, so that the text is built when the test runs and not for every case as the
    // tables are put together; the listings of a full address space are long. It is called for
    // completed runs with an Output name.
    std::function<std::string()> OutputContent = [] { return GoodOutput(); };
    // Left empty, the permissions are not checked by themselves, and no other check covers them,
    // because the output's entry is taken out of both snapshots.
    std::optional<fs::perms> OutputPermissions{};
    std::vector<std::string> Arguments = {"JOB.CTL"};
    bool InChildProcess = false;
    // The file that the child's standard output is, made by Setup; it must
    // stay that file.
    std::string StandardOutput{};
    // Applied in the test process around the run. With 027, an output created with mode 0666 ends
    // up as 0640, which is what the umask case expects.
    std::optional<mode_t> RunUmask{};
    std::optional<rlim_t> RunFileSizeLimit{};
};

// Found by GoogleTest by its name when it prints a parameter. Without it, a failure message would
// show the bytes of the structure instead of the case's name.
void PrintTo(const BadInput& input, std::ostream* out)
{
    *out << input.Name;
}

// Handles a to z alone and uses no locale, so other bytes stay as they are. The expected console
// shows file names this way, while the files on disk keep the spelling of the control file.
std::string UpperCaseAscii(std::string text)
{
    for (char& ch : text)
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
    return text;
}

void Replace(std::string& text, const std::string& from, const std::string& to)
{
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text is not replaced again. from must not be empty: an empty text is found at every position
    // and the loop would not end.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The cases about JOB.CTL itself, from a missing file to one that is an image. Most of them write
// the whole file anew, so the line numbers in their warnings count from the first line of that
// text.
std::vector<BadInput> ControlFileCases()
{
    auto openError = [](const std::string& reason) {
        return ReadingControl + "\n\n*** Error: Opening Control File: JOB.CTL (" + reason + "), tried as JOB.CTL\n";
    };
    // 240 characters and ".asm" make 244. With "OUTPUT " in front the line has 251 characters and
    // stays within the 255 that count.
    const std::string longName = std::string(240, 'n') + ".asm";
    return {
        {.Name = "ControlFileMissing",
         .Setup = [](Job& job) { job.Remove("JOB.CTL"); },
         .Console = openError("No such file or directory")},
        {.Name = "ControlFileUnreadable",
         .Setup =
             [](Job& job) {
                 fs::permissions(job.Dir / "JOB.CTL", fs::perms::none);
                 // The file without permissions still opens for root, and the expected error would
                 // not come, so the case is skipped there. For other users both snapshots record
                 // the file as "(unreadable)" and still compare equal.
                 if (::geteuid() == 0)
                     job.Skip = "root reads any file";
             },
         .Console = openError("Permission denied")},
        {.Name = "ControlFileIsADirectory",
         .Setup =
             [](Job& job) {
                 // The file has to go first: a directory cannot be created under a name that a
                 // file holds.
                 job.Remove("JOB.CTL");
                 job.MakeDirectory("JOB.CTL");
             },
         .Console = openError("Is a directory")},
        {.Name = "ControlFileNamedByAnEmptyArgument",
         .Setup = [](Job&) {},
         .Console = ReadingControl + "\n\n*** Error: Opening Control File:  (No such file or directory)\n",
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
                    "Reading Source File...\n\n*** Error: Opening Source File:  (No such file or directory)\n"},
        {.Name = "OutputNamesNothing",
         .Setup = [](Job& job) { job.Write("JOB.CTL", "INPUT IMAGE.BIN\nOUTPUT\nLOAD E000\n"); },
         .Console = OutputRefused(" Opening Output File: ", " (No such file or directory)",
                                  Summary("E000", {"E000"}, "IMAGE.BIN", ""))},
        // Ten thousand lines, most of them ENTRY commands: the list of entry
        // points holds every one, repeats too.
        {.Name = "TenThousandLines",
         .Setup = [](Job& job) { job.Write("JOB.CTL", Control + Repeated("ENTRY E000\n", 9997)); },
         .Console = ReadingControl + Summary("E000", std::vector<std::string>(9997, "E000")) + GoodRest + Complete,
         .Status = ExitComplete},
        // Of a line of 100,000 characters only the first 255 count, and the
        // rest of it is skipped, not read as further lines.
        {.Name = "LinesOf100000Characters",
         .Setup =
             [](Job& job) {
                 // Blanks fill the line up to column 255 and the fill character takes over behind
                 // it. If the reader went past 255, the "Z" or "L" characters would become part of
                 // the output name or the load address, and the run would not match.
                 auto padded = [](std::string line, char fill) {
                     line.resize(255, ' ');
                     line.resize(100000, fill);
                     return line + "\n";
                 };
                 job.Write("JOB.CTL", ";" + std::string(99999, 'x') + "\n" + padded("INPUT IMAGE.BIN", ' ') +
                                          padded("OUTPUT OUT.ASM", 'Z') + std::string(100000, 'Q') + "\n" +
                                          padded("LOAD E000", 'L'));
             },
         .Console = ReadingControl + UnrecognizedWarning + Where(4, std::string(255, 'Q')) + Summary() + GoodRest +
                    Complete,
         .Status = ExitComplete},
        // Lines of binary garbage before the job: one warning per line.
        // Lines of garbage in a control file that is mostly text: each draws
        // its warning.
        {.Name = "BinaryGarbage",
         .Setup =
             [](Job& job) {
                 std::string garbage;
                 // Seeds 1 to 8 give the eight lines different bytes. The expected warnings below
                 // use the same seeds and lengths, so the two loops have to be changed together.
                 for (unsigned line = 0; line < 8; ++line)
                     garbage += Garbage(20, line + 1) + "\n";
                 job.Write("JOB.CTL", garbage + Control + "; " + std::string(200, '-') + "\n");
             },
         .Console = ReadingControl +
                    [] {
                        std::string warnings;
                        for (unsigned line = 0; line < 8; ++line)
                            warnings += UnrecognizedWarning + Where(static_cast<int>(line) + 1, Garbage(20, line + 1));
                        return warnings;
                    }() +
                    Summary() + GoodRest + Complete,
         .Status = ExitComplete},
        // A control file that is mostly not text, or holds a NUL byte, is an
        // image given in its place: one error says how to start from one.
        {.Name = "BinaryGarbageOnly",
         .Setup = [](Job& job) { job.Write("JOB.CTL", Garbage(4000, 99)); },
         .Console = ReadingControl + LooksLikeAnImage("most of its bytes are not text")},
        {.Name = "ImageAsControlFile",
         .Setup = [](Job& job) { job.Write("JOB.CTL", Image); },
         .Console = ReadingControl + LooksLikeAnImage("most of its bytes are not text")},
        {.Name = "NulBytes",
         .Setup =
             [](Job& job) {
                 // The "s" suffix makes a std::string that knows its length. As a plain literal
                 // the text would end at the first NUL byte, and the file would hold the INPUT
                 // line alone.
                 job.Write("JOB.CTL", "INPUT IMAGE.BIN\n\0\0\0\nOUTPUT OUT.ASM\n; a \0 in a comment\nLOAD E000\n"s);
             },
         .Console = ReadingControl + LooksLikeAnImage("it holds NUL bytes")},
        // A file it includes is read as it stands: no file name can hold a
        // NUL byte, and a name with one names no file, not the file of the
        // name cut at the NUL.
        {.Name = "NulByteInTheInputName",
         .Setup =
             [](Job& job) {
                 // The NUL byte sits in the included file, so JOB.CTL itself passes as text and
                 // reading gets as far as the name. The load address follows the INCLUDE and still
                 // counts.
                 job.Write("JOB.CTL", "INCLUDE NAMES.CTL\nLOAD E000\n");
                 job.Write("NAMES.CTL", "INPUT IMAGE.BIN\0.OLD\nOUTPUT OUT.ASM\n"s);
             },
         .Console = ReadingControl + Summary("E000", {"E000"}, "IMAGE.BIN\0.OLD"s) + "        1 Included Files\n" +
                    OpcodesRead(4) + "Reading Source File...\n\n*** Error: Opening Source File: " + "IMAGE.BIN\0.OLD"s +
                    " (Invalid argument), tried as " + "IMAGE.BIN\0.OLD"s + "\n"},
        // In the control file itself, a name with a NUL byte is refused with
        // the file.
        {.Name = "NulByteInTheOutputName",
         .Setup = [](Job& job) { job.Write("JOB.CTL", "INPUT IMAGE.BIN\nOUTPUT OUT.ASM\0.NEW\nLOAD E000\n"s); },
         .Console = ReadingControl + LooksLikeAnImage("it holds NUL bytes")},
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
                 // The name is written in lower case here, and the file on disk must have that
                 // name, while the summary and the header show it in upper case. That is why the
                 // case passes longName and its converted form side by side.
                 job.Write("JOB.CTL", "INPUT IMAGE.BIN\nOUTPUT " + longName + "\nLOAD E000\n");
             },
         .Console = ReadingControl + Summary("E000", {"E000"}, "IMAGE.BIN", UpperCaseAscii(longName)) + GoodRest +
                    Complete,
         .Status = ExitComplete,
         .Output = longName,
         .OutputContent = [longName] { return GoodOutput(UpperCaseAscii(longName), "IMAGE.BIN", longName); }},
    };
}

std::vector<BadInput> OpcodeTableCases()
{
    auto openError = [](const std::string& reason) {
        return GoodSummary + "Reading Opcodes File...\n\n*** Error: Opening Opcodes File: KORVATEN.OP (" + reason + ")\n";
    };
    auto withThirdLine = [](const std::string& line) {
        return [line](Job& job) {
            job.Write("KORVATEN.OP", "1 $86 $05 $00 ldaa\n1 $39 $00 $01 rts\n" + line + "\n0\n");
        };
    };
    const std::string records500 = Repeated("1 $01 $00 $00 nop\n", 496) + Table;
    const std::string goodRun =
        GoodSummary + OpcodesRead(500) + SourceRead + Compiling + Pass1 + "LE006  \n" + Pass2 + Complete;
    return {
        {.Name = "TableMissing",
         .Setup = [](Job& job) { job.Remove("KORVATEN.OP"); },
         .Console = openError("No such file or directory")},
        // Another CPU's table is looked for under its own name, and the GNU
        // form of its source needs the 68HC11's table too: GNU as knows only
        // those instructions.
        {.Name = "CpuTableMissing",
         .Setup = [](Job& job) { job.Write("JOB.CTL", Control + "CPU 6801\n"); },
         .Console = GoodSummary + "        CPU: 6801\nReading Opcodes File...\n\n*** Error: Opening Opcodes File: 6801.op (No such file or directory)\n"},
        {.Name = "GnuFormOfAnotherCpuWithoutThe68HC11Table",
         .Setup =
             [](Job& job) {
                 // The table of the chosen CPU is there and is read with its four opcodes; the
                 // other table is missing. The error is therefore expected after the "4 opcodes
                 // read." line and not in place of it.
                 job.Write("JOB.CTL", Control + "CPU 6301\nSYNTAX GNU\n");
                 job.Write("6301.op", Table);
                 job.Remove("KORVATEN.OP");
             },
         .Console = GoodSummary + "        CPU: HD6301\n" + OpcodesRead(4) +
                    "\n\n*** Error: Opening Opcodes File: KORVATEN.OP (No such file or directory)\n"},
        {.Name = "OutputIsThe68HC11TableThatTheGnuFormReads",
         .Setup =
             [](Job& job) {
                 // The CPU reads its opcodes from 6801.op, so KORVATEN.OP is an input here through
                 // SYNTAX GNU alone. The case shows that such a file is protected from being
                 // overwritten like the others.
                 job.Write("JOB.CTL", "INPUT IMAGE.BIN\nOUTPUT KORVATEN.OP\nLOAD E000\nCPU 6801\nSYNTAX GNU\n");
                 job.Write("6801.op", Table);
             },
         .Console = ReadingControl + Summary("E000", {"E000"}, "IMAGE.BIN", "KORVATEN.OP") + "        CPU: 6801\n" +
                    GoodRest + "\n*** Error: Output File would overwrite an input file: KORVATEN.OP\n"},
        {.Name = "TableIsADirectory",
         .Setup =
             [](Job& job) {
                 job.Remove("KORVATEN.OP");
                 job.MakeDirectory("KORVATEN.OP");
             },
         .Console = openError("Is a directory")},
        // No opcode: every byte is data.
        {.Name = "TableEmpty",
         .Setup = [](Job& job) { job.Write("KORVATEN.OP", ""); },
         .Console = GoodSummary + OpcodesRead(0) + SourceRead + Compiling + Pass1 + NoCodeWarning + "\n" + Pass2 +
                    Closing("Code: 0 bytes (0.0 %), text: 0 bytes, data: 7 bytes, table words: 0; 0 labels."),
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

// The cases about the image as raw bytes: missing, empty, cut out by WINDOW, and as large as the
// address space or larger.
std::vector<BadInput> ImageCases()
{
    auto openError = [](const std::string& reason) {
        return GoodSummary + OpcodesRead(4) + "Reading Source File...\n\n*** Error: Opening Source File: IMAGE.BIN (" +
               reason + "), tried as IMAGE.BIN\n";
    };
    // Images that fill the whole address space, loaded at 0x0000, with bytes
    // that no opcode matches; of a longer image the bytes stored last win.
    const std::string wholeSpace = ReadingControl + Summary("0000", {"0000"}) + OpcodesRead(4);
    // The control file it writes has no LOAD, so the image lies at 0x0000 and that is also the
    // entry point. size and byteAt are captured by value because the returned function runs after
    // this one is gone.
    auto image = [](std::size_t size, std::function<int(std::size_t)> byteAt) {
        return [=](Job& job) {
            std::string bytes(size, '\0');
            for (std::size_t i = 0; i < size; ++i)
                bytes[i] = static_cast<char>(byteAt(i));
            job.Write("IMAGE.BIN", bytes);
            job.Write("JOB.CTL", "INPUT IMAGE.BIN\nOUTPUT OUT.ASM\n");
        };
    };
    // No byte of them is code.
    const std::string noCode = Compiling + Pass1 + NoCodeWarning + "\n" + Pass2;
    const std::string afterLoad =
        noCode + Closing("Code: 0 bytes (0.0 %), text: 0 bytes, data: 65536 bytes, table words: 0; 0 labels.");
    // In the two longest images the bytes past 64 KB wrap to address 0. The first has 70000 -
    // 65536 = 4464 = 0x1170 of them, so addresses below 0x1170 hold 0x10 to 0x1F and the rest 0x00
    // to 0x0F. Of 1 MB the last 64 KB remain, where i >> 16 is 15 and the bytes are 0xF0 to 0xFF.
    // The expected wrap warnings, 3 and 480, agree with one for every started block of 2048 bytes
    // past the top.
    return {
        {.Name = "ImageMissing",
         .Setup = [](Job& job) { job.Remove("IMAGE.BIN"); },
         .Console = openError("No such file or directory")},
        {.Name = "ImageIsADirectory",
         .Setup =
             [](Job& job) {
                 job.Remove("IMAGE.BIN");
                 job.MakeDirectory("IMAGE.BIN");
             },
         .Console = openError("Is a directory")},
        {.Name = "ImageEmpty",
         .Setup = [](Job& job) { job.Write("IMAGE.BIN", ""); },
         .Console = GoodSummary + OpcodesRead(4) +
                    "Reading Source File...File Size: 0x0000\n"
                    "     *** Warning:  Entry Point: 0xE000 is outside of Loaded Source File.\n" + noCode +
                    Closing("Code: 0 bytes (0.0 %), text: 0 bytes, data: 0 bytes, table words: 0; 0 labels."),
         .Status = ExitComplete,
         .OutputContent =
             [] {
                 // With no byte loaded, the range to crop is empty: it starts and ends at 0xE000.
                 // The listing goes from the origin straight to its last line.
                 return Header("OUT.ASM", "IMAGE.BIN", "OUT.ASM",
                               "OUT.ihx -Intel -crop 0xE000 0xE000 -offset -0xE000 -o OUT.rebuilt.bin -Binary") +
                        Origin("E000") + ";\t.end\n";
             }},
        // WINDOW reads a part of the file and LOAD places it.
        {.Name = "ImageWindow",
         .Setup =
             [](Job& job) {
                 // 16 bytes in front, the program, and one byte behind it make 24, or 0x18. WINDOW
                 // counts in hexadecimal, so "10 7" takes offsets 0x10 to 0x16, which is exactly
                 // the program. The bytes around it would change the size, the listing or the
                 // closing summary if they were read.
                 job.Write("IMAGE.BIN", std::string(16, '\xFF') + Image + "\x01");
                 job.Write("JOB.CTL", Control + "WINDOW 10 7\n");
             },
         .Console = GoodSummary + "        Window: 0x0010 0x0007\n" + OpcodesRead(4) +
                    "Reading Source File...Window: 0x0010-0x0016 of 0x0018 bytes, at 0xE000\n" + Compiling + Pass1 +
                    "LE006  \n" + Pass2 + Complete,
         .Status = ExitComplete},
        {.Name = "ImageWindowPastTheEnd",
         .Setup = [](Job& job) { job.Write("JOB.CTL", Control + "WINDOW 1 7\n"); },
         .Console = GoodSummary + "        Window: 0x0001 0x0007\n" + OpcodesRead(4) +
                    "Reading Source File...\n\n*** Error: WINDOW 0x0001 0x0007 runs past the end of IMAGE.BIN "
                    "(0x0007 bytes).\n"},
        {.Name = "ImageWindowWithoutItsSize",
         .Setup = [](Job& job) { job.Write("JOB.CTL", Control + "WINDOW 1\nWINDOW 0 10001\nWINDOW 0 0\n"); },
         .Console = ReadingControl + windowWarning + Where(4, "WINDOW 1") + windowWarning +
                    Where(5, "WINDOW 0 10001") + windowWarning + Where(6, "WINDOW 0 0") + Summary() + GoodRest +
                    Complete,
         .Status = ExitComplete},
        {.Name = "Image65536Bytes",
         .Setup = image(65536, [](std::size_t i) { return i & 0x0F; }),
         .Console = wholeSpace + "Reading Source File...File Size: 0x10000\n" + afterLoad,
         .Status = ExitComplete,
         .OutputContent = [] { return DataListing([](uint32_t a) { return a & 0x0F; }); }},
        {.Name = "Image70000Bytes",
         .Setup = image(70000, [](std::size_t i) { return (i >= 0x10000 ? 0x10 : 0) | (i & 0x0F); }),
         .Console = wholeSpace + "Reading Source File..." + Repeated(WrapWarning, 3) + "File Size: 0x11170\n" +
                    afterLoad,
         .Status = ExitComplete,
         .OutputContent = [] { return DataListing([](uint32_t a) { return (a < 0x1170 ? 0x10 : 0) | (a & 0x0F); }); }},
        {.Name = "Image1MB",
         .Setup = image(1 << 20, [](std::size_t i) { return static_cast<int>((i >> 16) << 4 | (i & 0x0F)); }),
         .Console = wholeSpace + "Reading Source File..." + Repeated(WrapWarning, 512 - 32) + "File Size: 0x100000\n" +
                    afterLoad,
         .Status = ExitComplete,
         .OutputContent = [] { return DataListing([](uint32_t a) { return 0xF0 | (a & 0x0F); }); }},
    };
}

// The good program as records: a data record of each form, with the count
// and checksum they must have.
std::string SRecord(char type, uint32_t address, const std::string& bytes, int addressBytes = 2)
{
    // The count byte covers the address, the data and the checksum. For Image at a 2-byte address
    // it is 2 + 1 + 7 = 10, or 0x0A. It has to fit one byte, which limits the data to 252 bytes
    // for that address size.
    std::string record = std::string(1, static_cast<char>(addressBytes + 1 + bytes.size()));
    // The address goes out with its high byte first: 0xE000 becomes E0 00, and with three address
    // bytes 0x1E000 becomes 01 E0 00.
    for (int i = addressBytes - 1; i >= 0; --i)
        record += static_cast<char>(address >> (8 * i));
    record += bytes;
    unsigned sum = 0;
    std::string text = std::string("S") + type;
    char hex[3];
    for (char byte : record) {
        // The cast keeps bytes from 0x80 up positive. A signed char would be extended with ones,
        // which spoils the two digits printed below.
        sum += static_cast<uint8_t>(byte);
        std::snprintf(hex, sizeof hex, "%02X", static_cast<uint8_t>(byte));
        text += hex;
    }
    // The checksum is the complement of the low byte of the sum over count, address and data. For
    // Image at 0xE000 the sum is 0x386, so the record ends in 0x79.
    std::snprintf(hex, sizeof hex, "%02X", ~sum & 0xFF);
    return text + hex + "\n";
}

std::string IntelRecord(int type, uint16_t address, const std::string& bytes)
{
    // The count here is of the data bytes alone, unlike in an S-record: 7 for Image. The address
    // is two bytes, high byte first, and the type follows it.
    const std::string record =
        std::string(1, static_cast<char>(bytes.size())) + static_cast<char>(address >> 8) +
        static_cast<char>(address & 0xFF) + static_cast<char>(type) + bytes;
    unsigned sum = 0;
    std::string text = ":";
    char hex[3];
    for (char byte : record) {
        sum += static_cast<uint8_t>(byte);
        std::snprintf(hex, sizeof hex, "%02X", static_cast<uint8_t>(byte));
        text += hex;
    }
    // The checksum brings the sum of the record's bytes to 0 modulo 256. For Image at 0xE000 the
    // sum is 0x383, so it is 0x100 - 0x83 = 0x7D. The outer mask is for a sum whose low byte is 0:
    // there the difference is 0x100, which would print as three digits.
    std::snprintf(hex, sizeof hex, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
    return text + hex + "\n";
}

const std::string SHeader = SRecord('0', 0, "HDR");
const std::string SData = SRecord('1', 0xE000, Image);
const std::string SStart = SRecord('9', 0xE000, "");
const std::string IntelData = IntelRecord(0, 0xE000, Image);
const std::string IntelEnd = IntelRecord(1, 0, "");

// Starts with ReadingControl, which Summary leaves to its caller. A case with a warning between
// the two has to cut it off again, as the one with an ignored LOAD does. The default of no entries
// fits a job without ENTRY: the start address is found later, when the records are read.
std::string RecordSummary(const std::string& source, const std::vector<std::string>& entries = {})
{
    std::string text = "\n        Load Address: as the records give\n        " + std::to_string(entries.size()) +
                       " Entry Points: \n";
    for (const std::string& entry : entries)
        text += "                0x" + entry + "\n";
    return ReadingControl + text + "        Source File: " + source +
           "\n        Destination File: OUT.ASM\n        0 Labels Defined:\n";
}

// The good program with an entry point at 0xE006 only: the rest is data.
std::string StartStaysData(const std::string& program)
{
    // Tracing begins at the last rts, so the ldaa and the jsr are not reached and their six bytes
    // are listed as data. As no traced instruction refers to 0xE006, its line has no label.
    return Header("OUT.ASM", program) + Origin("E000") +
           "\t.byte\t0x86,0x01,0xBD,0xE0,0x06,0x39\n"
           "\trts\t\n"
           ";\t.end\n";
}

std::vector<BadInput> RecordFileCases()
{
    // The job names IMAGE.S19 (or IMAGE.HEX) and no LOAD: the records place
    // the bytes.
    auto records = [](const std::string& name, const std::string& text, const std::string& control = "") {
        return [=](Job& job) {
            job.Write(name, text);
            job.Write("JOB.CTL", "INPUT " + name + "\nOUTPUT OUT.ASM\n" + control);
        };
    };
    const std::string reading = OpcodesRead(4) + "Reading Source File...";
    // Captures by reference, which is enough because it is called while the table is being built.
    // A refused record file ends the run while the source is read, so neither the segment nor a
    // pass is expected.
    auto refused = [&](const std::string& name, int line, const std::string& fault) {
        return RecordSummary(name) + reading + "\n\n*** Error: Source File " + name + " line " + std::to_string(line) +
               ": " + fault + "\n";
    };
    const std::string sSegment = "Segment: 0xE000-0xE006 (0x0007 bytes)\n";
    const std::string startEntry = "Start Address: 0xE000, an entry point\n";
    const std::string rest = Compiling + Pass1 + "LE006  \n" + Pass2 + Complete;
    const std::string intelSummary = RecordSummary("IMAGE.HEX");
    std::string spoiled = SData;
    // Index 10 is a digit of the second data byte: "S1", the count "0A" and the address "E000"
    // take indexes 0 to 7, the byte "86" 8 and 9. The length of the line stays right, so the
    // character is the one fault.
    spoiled[10] = 'G';
    std::string badSum = SData;
    // The record ends in a line feed, so its two checksum digits start three characters before the
    // end. The right ones are 79 here and 7D for the Intel record below, so "00" is wrong in both.
    badSum.replace(badSum.size() - 3, 2, "00");
    std::string badIntelSum = IntelData;
    badIntelSum.replace(badIntelSum.size() - 3, 2, "00");
    // A segment base counts in units of 16 bytes: 0x0E00 gives 0xE000, and the start 0x0DFF:0x0010
    // gives 0xDFF0 + 0x10 = 0xE000 too. In the length cases the line is right and the count is
    // not: an S-record line holds 2 + 7 + 1 = 0x0A bytes after its count, and the Intel line, with
    // its type byte, 0x0B.
    return {
        // Read as the raw image would be, at the records' address, from
        // their start address.
        {.Name = "SRecordsPlaceTheImage",
         .Setup = records("IMAGE.S19", SHeader + SData + SStart),
         .Console = RecordSummary("IMAGE.S19") + reading + "3 S-records read.\n" + sSegment + startEntry + rest,
         .Status = ExitComplete,
         .OutputContent = [] { return GoodOutput("OUT.ASM", "IMAGE.S19"); }},
        {.Name = "IntelHexPlacesTheImage",
         .Setup = records("IMAGE.HEX", "\r\n" + IntelRecord(5, 0, Bytes({0, 0, 0xE0, 0})) + IntelData + IntelEnd +
                                           "garbage after the end\n"),
         .Console = intelSummary + reading + "3 Intel HEX records read.\n" + sSegment + startEntry + rest,
         .Status = ExitComplete,
         .OutputContent = [] { return GoodOutput("OUT.ASM", "IMAGE.HEX"); }},
        // A segment base (type 02) is a paragraph: 0x0E00 places offset 0
        // at 0xE000; so is the segment of a start (type 03).
        {.Name = "IntelHexSegmentBase",
         .Setup = records("IMAGE.HEX", IntelRecord(2, 0, Bytes({0x0E, 0x00})) + IntelRecord(0, 0, Image) +
                                           IntelRecord(3, 0, Bytes({0x0D, 0xFF, 0x00, 0x10})) + IntelEnd),
         .Console = intelSummary + reading + "4 Intel HEX records read.\n" + sSegment + startEntry + rest,
         .Status = ExitComplete,
         .OutputContent = [] { return GoodOutput("OUT.ASM", "IMAGE.HEX"); }},
        // With ENTRY the start address (S9, type 05) is reported, but is no
        // entry point of its own: 0xE000 stays data.
        {.Name = "SRecordsStartBesideEntry",
         .Setup = records("IMAGE.S19", SData + SStart, "ENTRY E006\n"),
         .Console = RecordSummary("IMAGE.S19", {"E006"}) + reading + "2 S-records read.\n" + sSegment +
                    "Start Address: 0xE000\n" + Compiling + Pass1 + "\n" + Pass2 +
                    Closing("Code: 1 bytes (14.3 %), text: 0 bytes, data: 6 bytes, table words: 0; 0 labels."),
         .Status = ExitComplete,
         .OutputContent = [] { return StartStaysData("IMAGE.S19"); }},
        {.Name = "IntelHexStartBesideEntry",
         .Setup = records("IMAGE.HEX", IntelData + IntelRecord(5, 0, Bytes({0, 0, 0xE0, 0})) + IntelEnd,
                          "ENTRY E006\n"),
         .Console = RecordSummary("IMAGE.HEX", {"E006"}) + reading + "3 Intel HEX records read.\n" + sSegment +
                    "Start Address: 0xE000\n" + Compiling + Pass1 + "\n" + Pass2 +
                    Closing("Code: 1 bytes (14.3 %), text: 0 bytes, data: 6 bytes, table words: 0; 0 labels."),
         .Status = ExitComplete,
         .OutputContent = [] { return StartStaysData("IMAGE.HEX"); }},
        // LOAD has no say; a start address that is not loaded (what
        // assemblers write for none) is no entry point and no warning.
        {.Name = "SRecordsWithLoadAndNoStart",
         .Setup = records("IMAGE.S19", SData + SRecord('9', 0, ""), "LOAD 8000\nENTRY E000\n"),
         .Console = "Reading Control File...\n\n*** Warning: LOAD ignored: the records of IMAGE.S19 place its bytes.\n" +
                    Where(3, "LOAD 8000") + RecordSummary("IMAGE.S19", {"E000"}).substr(ReadingControl.size()) + reading +
                    "2 S-records read.\n" + sSegment + rest,
         .Status = ExitComplete,
         .OutputContent = [] { return GoodOutput("OUT.ASM", "IMAGE.S19"); }},
        // The later record wins, with one warning for each range it
        // overlaps; a count that does not match is a warning too.
        {.Name = "SRecordsOverlap",
         .Setup = records("IMAGE.S19", SRecord('1', 0xDFFE, Bytes({0, 0, 0x86, 0x99, 0x99})) +
                                           SRecord('1', 0xE004, Bytes({0x99, 0x99, 0x99})) + SData +
                                           SRecord('5', 2, "") + SStart),
         .Console = RecordSummary("IMAGE.S19") + reading +
                    "\n\n*** Warning: IMAGE.S19 line 4: the S5 record counts 2 data records, the file has 3 before "
                    "it.\n"
                    "5 S-records read.\n"
                    "     *** Warning:  Records: 0xE000-0xE002 are loaded by line 1 and again by line 3, whose bytes "
                    "are kept.\n"
                    "     *** Warning:  Records: 0xE004-0xE006 are loaded by line 2 and again by line 3, whose bytes "
                    "are kept.\n"
                    "Segment: 0xDFFE-0xE006 (0x0009 bytes)\n" + startEntry + Compiling + Pass1 + "LE006  \n" + Pass2 +
                    Closing("Code: 7 bytes (77.8 %), text: 0 bytes, data: 2 bytes, table words: 0; 1 label."),
         .Status = ExitComplete,
         .OutputContent =
             [] {
                 // The first record covers 0xDFFE to 0xE002 and the third writes over it from
                 // 0xE000, so two zero bytes are left of it. They move the origin to 0xDFFE and
                 // make 7 of 9 bytes code, the 77.8 % of the closing line.
                 return Header("OUT.ASM", "IMAGE.S19") + Origin("DFFE") +
                        "\t.byte\t0x00,0x00\n"
                        "\tldaa\t#0x01\n"
                        "\tjsr\tLE006\n"
                        "\trts\t\n"
                        "LE006:\trts\t\n"
                        ";\t.end\n";
             }},
        // A later record over two earlier ones side by side: a warning for
        // each, as each names its own line.
        {.Name = "SRecordsOverlapTwoSideBySide",
         .Setup = records("IMAGE.S19", SRecord('1', 0xE000, Bytes({0x99, 0x99, 0x99})) +
                                           SRecord('1', 0xE003, Bytes({0x99, 0x99, 0x99, 0x99})) + SData + SStart),
         .Console = RecordSummary("IMAGE.S19") + reading + "4 S-records read.\n"
                    "     *** Warning:  Records: 0xE000-0xE002 are loaded by line 1 and again by line 3, whose bytes "
                    "are kept.\n"
                    "     *** Warning:  Records: 0xE003-0xE006 are loaded by line 2 and again by line 3, whose bytes "
                    "are kept.\n" + sSegment + startEntry + rest,
         .Status = ExitComplete,
         .OutputContent = [] { return GoodOutput("OUT.ASM", "IMAGE.S19"); }},
        // WINDOW takes a bank of record addresses and LOAD places it; the
        // start address is placed with it.
        {.Name = "SRecordsWindow",
         .Setup = records("IMAGE.S19",
                          SRecord('2', 0x0E000, std::string(7, '\x01'), 3) + SRecord('2', 0x1E000, Image, 3) +
                              SRecord('2', 0x2E000, std::string(7, '\x02'), 3) + SRecord('8', 0x1E000, "", 3),
                          "WINDOW 1E000 7\nLOAD E000\n"),
         .Console = ReadingControl + Summary("E000", {}, "IMAGE.S19") + "        Window: 0x1E000 0x0007\n" + reading +
                    "4 S-records read.\nWindow: 0x1E000-0x1E006 of the record addresses, at 0xE000\n" + sSegment +
                    startEntry + rest,
         .Status = ExitComplete,
         .OutputContent = [] { return GoodOutput("OUT.ASM", "IMAGE.S19"); }},
        // The window ends at its size: the byte of a record just past it
        // is not kept, though the record runs on.
        {.Name = "SRecordsWindowEndsAtItsSize",
         .Setup = records("IMAGE.S19", SRecord('2', 0x1E000, Image + "\x86", 3) + SRecord('8', 0x1E000, "", 3), "WINDOW 1E000 7\nLOAD E000\n"),
         .Console = ReadingControl + Summary("E000", {}, "IMAGE.S19") + "        Window: 0x1E000 0x0007\n" + reading +
                    "2 S-records read.\nWindow: 0x1E000-0x1E006 of the record addresses, at 0xE000\n" + sSegment +
                    startEntry + rest,
         .Status = ExitComplete,
         .OutputContent = [] { return GoodOutput("OUT.ASM", "IMAGE.S19"); }},
        {.Name = "SRecordChecksum",
         .Setup = records("IMAGE.S19", SHeader + badSum),
         .Console = refused("IMAGE.S19", 2, "checksum 0x00 does not match the record's bytes, which give 0x" +
                                                SData.substr(SData.size() - 3, 2) + ".")},
        {.Name = "SRecordLength",
         .Setup = records("IMAGE.S19", "S1" + std::string("0F") + SData.substr(4)),
         .Console = refused("IMAGE.S19", 1, "the record's length 0x0F does not fit the line, which holds 0x0A bytes "
                                            "after it.")},
        {.Name = "SRecordOddDigits",
         .Setup = records("IMAGE.S19", "\n\nS1030000F\n"),
         .Console = refused("IMAGE.S19", 3, "the record's length 0x03 does not fit the line, which holds 0x02 bytes "
                                            "and a digit after it.")},
        {.Name = "SRecordTooShortForItsAddress",
         .Setup = records("IMAGE.S19", "S10200FD\n"),
         .Console = refused("IMAGE.S19", 1, "the record's length 0x02 is too short for an S1 record.")},
        {.Name = "SRecordCharacter",
         .Setup = records("IMAGE.S19", SHeader + spoiled),
         .Console = refused("IMAGE.S19", 2, "'G' is not a hexadecimal digit.")},
        {.Name = "SRecordType",
         .Setup = records("IMAGE.S19", SHeader + SRecord('4', 0xE000, "")),
         .Console = refused("IMAGE.S19", 2, "unknown record type S4.")},
        {.Name = "SRecordLineOfText",
         .Setup = records("IMAGE.S19", SData + "; a comment\n"),
         .Console = refused("IMAGE.S19", 2, "not an S-record.")},
        {.Name = "SRecordAbove64K",
         .Setup = records("IMAGE.S19", SRecord('2', 0xFFF0, Image, 3) + SRecord('1', 0xFFFE, Image)),
         .Console = refused("IMAGE.S19", 2, "address 0x10000 is above 0xFFFF (WINDOW selects such addresses).")},
        {.Name = "IntelHexChecksum",
         .Setup = records("IMAGE.HEX", badIntelSum),
         .Console = refused("IMAGE.HEX", 1, "checksum 0x00 does not match the record's bytes, which give 0x" +
                                                IntelData.substr(IntelData.size() - 3, 2) + ".")},
        {.Name = "IntelHexLength",
         .Setup = records("IMAGE.HEX", ":08" + IntelData.substr(3)),
         .Console = refused("IMAGE.HEX", 1, "the record's length 0x08 does not fit the line, which holds 0x0B bytes "
                                            "after it.")},
        {.Name = "IntelHexCharacter",
         .Setup = records("IMAGE.HEX", IntelData.substr(0, 9) + "x" + IntelData.substr(10)),
         .Console = refused("IMAGE.HEX", 1, "'x' is not a hexadecimal digit.")},
        {.Name = "IntelHexType",
         .Setup = records("IMAGE.HEX", IntelData + IntelRecord(6, 0, "")),
         .Console = refused("IMAGE.HEX", 2, "unknown record type 06.")},
        {.Name = "IntelHexExtendedAddressLength",
         .Setup = records("IMAGE.HEX", IntelRecord(4, 0, Bytes({0, 1, 2}))),
         .Console = refused("IMAGE.HEX", 1, "a type 04 record holds 2 bytes of data, not 3.")},
        {.Name = "IntelHexAbove64K",
         .Setup = records("IMAGE.HEX", IntelRecord(4, 0, Bytes({0, 1})) + IntelData),
         .Console = refused("IMAGE.HEX", 2, "address 0x1E000 is above 0xFFFF (WINDOW selects such addresses).")},
        {.Name = "IntelHexLineOfText",
         .Setup = records("IMAGE.HEX", IntelData + "S1\n"),
         .Console = refused("IMAGE.HEX", 2, "not an Intel HEX record.")},
    };
}

std::vector<BadInput> OutputCases()
{
    auto outputNamed = [](const std::string& name) {
        // Keeps a copy of the name for the later call. The folder x is made for every name, since
        // a path such as "./x/../IMAGE.BIN" can be opened only if x exists.
        return [name](Job& job) {
            job.Write("JOB.CTL", "INPUT IMAGE.BIN\nOUTPUT " + name + "\nLOAD E000\n");
            job.MakeDirectory("x");
        };
    };
    // The control file and the folder x come first, because the link itself may be placed in x.
    auto linked = [outputNamed](const std::string& target, const std::string& name) {
        return [=](Job& job) {
            outputNamed(name)(job);
            job.Link(target, name);
        };
    };
    const std::string openError = " Opening Output File: ";
    const std::string NoEntry = " (No such file or directory)";
    const std::string writeError = " Writing Output File: ";
    // Without the banner, as Console expects it. The listing stands between the pass 2 line and
    // the closing lines, so the case also checks that console text and listing leave the program
    // in the right order.
    const std::string toStandardOutput = ReadingControl + Summary("E000", {"E000"}, "IMAGE.BIN", "/DEV/STDOUT") +
                                         GoodRest + GoodOutput("/DEV/STDOUT", "IMAGE.BIN", "stdout") + Complete;
    // No stage of the run is announced: the listing comes first, followed by the summary and the
    // last line with no blank lines around them.
    const std::string quietToStandardOutput =
        GoodOutput("/DEV/STDOUT", "IMAGE.BIN", "stdout") +
        "Code: 7 bytes (100.0 %), text: 0 bytes, data: 0 bytes, table words: 0; 1 label.\n"
        "Disassembly Complete\n";
    return {
        {.Name = "OutputInADirectoryThatDoesNotExist",
         .Setup = outputNamed("nodir/OUT.ASM"),
         .Console = OutputRefused(openError, "NODIR/OUT.ASM" + NoEntry, Summary("E000", {"E000"}, "IMAGE.BIN", "NODIR/OUT.ASM"))},
        {.Name = "OutputIsADirectory",
         .Setup = [](Job& job) { job.MakeDirectory("OUT.ASM"); },
         .Console = OutputRefused(openError, "OUT.ASM (Is a directory)")},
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
                 // A hard link is a second name of the same file, with no link to follow and no
                 // path in common. It takes the identity of the file itself to see that writing
                 // table.asm would destroy the table.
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
                 // Making a device node takes privileges that a test run often lacks. The case is
                 // then skipped, and Setup returns early because there is nothing to open.
                 if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) {
                     job.Skip = "cannot make a device node here";
                     return;
                 }
                 // Even where the node can be made, a file system mounted without device support
                 // refuses to open it. The trial finds that out and closes the file again, writing
                 // nothing.
                 const int fd = ::open(node.c_str(), O_WRONLY);
                 if (fd < 0)
                     job.Skip = "device nodes cannot be opened here";
                 else
                     ::close(fd);
             },
         .Console = OutputRefused(writeError, "FULL (No space left on device)",
                                  Summary("E000", {"E000"}, "IMAGE.BIN", "FULL"))},
        // Written through the link: the link stays, its target is replaced.
        {.Name = "OutputThroughASymbolicLink",
         .Setup =
             [](Job& job) {
                 // The case names target.asm as the Output, so that entry alone is left out of the
                 // comparison. OUT.ASM stays in both snapshots as a link, and replacing it by a
                 // file would count as a change.
                 job.Write("target.asm", "an earlier listing\n");
                 job.Link("target.asm", "OUT.ASM");
             },
         .Console = GoodRun,
         .Status = ExitComplete,
         .Output = "target.asm"},
        {.Name = "OutputThroughADanglingSymbolicLink",
         .Setup =
             [](Job& job) {
                 // The folder has to exist, while the file in it must not: the run creates it
                 // through the link, and it does not count as an unexpected file because Output
                 // names it.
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
                 // Each link names the other, so no file is ever reached. Both stay in the
                 // comparison because the run fails, and they must still be links with the same
                 // targets afterwards.
                 job.Link("back.asm", "OUT.ASM");
                 job.Link("OUT.ASM", "back.asm");
             },
         .Console = OutputRefused(openError, "OUT.ASM (Too many levels of symbolic links)")},
        {.Name = "ReplacedOutputKeepsItsPermissions",
         .Setup =
             [](Job& job) {
                 job.Write("OUT.ASM", "an earlier listing\n");
                 // 0604 is not what a new file gets under the usual umask of 022, which gives
                 // 0644. So the check tells permissions carried over from those of a freshly
                 // created file.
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
         .Console = OutputRefused(writeError, "OUT.ASM (File too large)"),
         .RunFileSizeLimit = 100},
        // Standard output of a child process: the listing goes straight into
        // the console stream, between the pass 2 line and the last line.
        {.Name = "OutputToStandardOutput",
         .Setup = outputNamed("/dev/stdout"),
         .Console = ReadingControl + Summary("E000", {"E000"}, "IMAGE.BIN", "/DEV/STDOUT") + GoodRest +
                    GoodOutput("/DEV/STDOUT", "IMAGE.BIN", "stdout") + Complete,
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
                 // Has to be there before the run: RunChild opens it without creating it, and the
                 // test notes its inode to see that the program wrote into this file and did not
                 // put another in its place.
                 job.Write("console.log", "");
             },
         .Console = toStandardOutput,
         .Status = ExitComplete,
         .Output = "console.log",
         .OutputContent = [toStandardOutput] { return Banner + toStandardOutput; },
         .InChildProcess = true,
         .StandardOutput = "console.log"},
        // Quiet, the console shows only the closing lines, but the source
        // still goes to standard output, a pipe or a file.
        {.Name = "QuietOutputToStandardOutput",
         .Setup = outputNamed("/dev/stdout"),
         .Console = quietToStandardOutput,
         .Status = ExitComplete,
         .Output = "",
         .Arguments = {"--quiet", "JOB.CTL"},
         .InChildProcess = true},
        {.Name = "QuietOutputToStandardOutputThatIsAFile",
         .Setup =
             [outputNamed](Job& job) {
                 outputNamed("/dev/stdout")(job);
                 job.Write("console.log", "");
             },
         .Console = quietToStandardOutput,
         .Status = ExitComplete,
         .Output = "console.log",
         .OutputContent = [quietToStandardOutput] { return quietToStandardOutput; },
         .Arguments = {"--quiet", "JOB.CTL"},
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
    // Writes inc1.ctl to inc<depth>.ctl, where each names the next and the last holds a comment
    // only. JOB.CTL itself is not counted: a depth of 8 means eight files open beneath it, and
    // with 9 the refusal names INC9.CTL.
    auto includeChain = [](int depth) {
        return [depth](Job& job) {
            job.Write("JOB.CTL", Control + "INCLUDE inc1.ctl\n");
            for (int i = 1; i <= depth; ++i) {
                const std::string next = i < depth ? "INCLUDE inc" + std::to_string(i + 1) + ".ctl\n" : "";
                job.Write("inc" + std::to_string(i) + ".ctl", "; level " + std::to_string(i) + "\n" + next);
            }
        };
    };
    // The check is expected after pass 2 and before anything is written, as with the output. extra
    // holds the summary lines that stand before the symbols line, such as the number of included
    // files.
    auto symbolsRefused = [](const std::string& name, const std::string& extra = "") {
        return ReadingControl + Summary() + extra + "        Symbols File: " + name + "\n" + GoodRest +
               "\n*** Error: Symbols File would overwrite an input or the Output File: " + name + "\n";
    };
    // Lengths are hexadecimal: DATA FFF0 10 ends at 0xFFFF and is not cut, but FFF0 20 would end
    // at 0x1000F. WORD and JUMPTABLE count words of two bytes: WORD FFFC 3 2 would put its third
    // word at 0x10000, so it is cut, and JUMPTABLE E006 2 covers 0xE006 to 0xE009, of which the
    // image holds the first byte.
    return {
        {.Name = "IncludeThatCannotBeOpened",
         .Setup = withLines("INCLUDE absent.ctl\n"),
         .Console = ReadingControl +
                    "\n\n*** Error: Opening Include File: ABSENT.CTL (No such file or directory), tried as absent.ctl\n"},
        {.Name = "IncludeOfADirectory",
         .Setup =
             [](Job& job) {
                 job.Write("JOB.CTL", Control + "INCLUDE x\n");
                 job.MakeDirectory("x");
             },
         .Console = ReadingControl + "\n\n*** Error: Opening Include File: X (Is a directory), tried as x\n"},
        {.Name = "IncludeOfItself",
         .Setup = withLines("INCLUDE JOB.CTL\n"),
         .Console = ReadingControl + "\n\n*** Error: Include File includes itself: JOB.CTL\n"},
        {.Name = "IncludeCycleThroughAnotherFile",
         .Setup =
             [](Job& job) {
                 job.Write("JOB.CTL", Control + "INCLUDE a.ctl\n");
                 job.Write("a.ctl", "LABEL E000 START\ninclude ./x/../JOB.CTL\n");
                 // The folder is made for the path "./x/../JOB.CTL" in a.ctl. The spelling differs
                 // from the name the run was started with, so comparing the names as text would
                 // not find the cycle.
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
                 // Two includes of the same file and nine of different ones make the 11 of the
                 // summary. That is more than the eight allowed levels, so the case would fail if
                 // files already closed still counted as nested.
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
         .Console = ReadingControl + "\n\n*** Warning: INCLUDE needs a file name.\n" + Where(4, "INCLUDE") +
                    "\n\n*** Warning: COMMENT needs an address.\n" + Where(5, "COMMENT") +
                    "\n\n*** Warning: WORD needs an address.\n" + Where(6, "WORD \t") +
                    "\n\n*** Warning: DATA needs an address.\n" + Where(7, "DATA") +
                    "\n\n*** Warning: SYMBOLS needs a file name.\n" + Where(8, "SYMBOLS") +
                    "\n\n*** Warning: CODE needs an address.\n" + Where(9, "CODE") +
                    "\n\n*** Warning: HINTS needs a file name.\n" + Where(10, "HINTS") + Summary() + GoodRest +
                    Complete,
         .Status = ExitComplete},
        // Ranges past 0xFFFF are cut there; what is left outside the image
        // is reported once it has been read, and nothing else changes.
        {.Name = "RangesPastTheTopAndOutsideTheImage",
         .Setup = withLines("DATA FFF0 20\nWORD FFFE 2\nDATA 0100\n"),
         .Console = ReadingControl + "\n\n*** Warning: DATA range runs past 0xFFFF, cut there.\n" +
                    Where(4, "DATA FFF0 20") + "\n\n*** Warning: WORD range runs past 0xFFFF, cut there.\n" +
                    Where(5, "WORD FFFE 2") + Summary() +
                    "        1 Word Tables\n        2 Data Ranges\n" + OpcodesRead(4) + SourceRead +
                    "     *** Warning:  Data Range: 0xFFF0-0xFFFF runs outside of Loaded Source File.\n" +
                    Where(4, "DATA FFF0 20") +
                    "     *** Warning:  Data Range: 0x0100-0x0100 runs outside of Loaded Source File.\n" +
                    Where(6, "DATA 0100") + Compiling + Pass1 +
                    "     *** Warning:  Word Table: 0xFFFE-0xFFFF runs outside of Loaded Source File.\n" +
                    Where(5, "WORD FFFE 2") + "LE006  \n" + Pass2 + Complete,
         .Status = ExitComplete},
        // The same for the commands of a readable source, a table of words
        // with its stride too: JUMPTABLE FFF0 4 5 keeps the words at FFF0,
        // FFF5 and FFFA, whose last byte is FFFB. With a JUMPTABLE, as with
        // an INDIRECT, the load address is no entry point of itself.
        {.Name = "ReadableCommandsWithoutArguments",
         .Setup = withLines("JUMPTABLE\nADDRESS \t\nCONSTANT\n"),
         .Console = ReadingControl + "\n\n*** Warning: JUMPTABLE needs an address.\n" + Where(4, "JUMPTABLE") +
                    "\n\n*** Warning: ADDRESS needs an address.\n" + Where(5, "ADDRESS \t") +
                    "\n\n*** Warning: CONSTANT needs an address.\n" + Where(6, "CONSTANT") + Summary() + GoodRest +
                    Complete,
         .Status = ExitComplete},
        {.Name = "ReadableRangesPastTheTopAndOutsideTheImage",
         .Setup = withLines("JUMPTABLE FFF0 4 5\nWORD FFFC 3 2\nADDRESS FFF0 11\nCONSTANT FFFF 2\nJUMPTABLE E006 2\n"
                            "ENTRY E000\n"),
         .Console = ReadingControl + "\n\n*** Warning: JUMPTABLE range runs past 0xFFFF, cut there.\n" +
                    Where(4, "JUMPTABLE FFF0 4 5") + "\n\n*** Warning: WORD range runs past 0xFFFF, cut there.\n" +
                    Where(5, "WORD FFFC 3 2") + "\n\n*** Warning: ADDRESS range runs past 0xFFFF, cut there.\n" +
                    Where(6, "ADDRESS FFF0 11") + "\n\n*** Warning: CONSTANT range runs past 0xFFFF, cut there.\n" +
                    Where(7, "CONSTANT FFFF 2") + Summary() +
                    "        1 Word Tables\n        2 Jump Tables\n        1 Address Ranges\n"
                    "        1 Constant Ranges\n" +
                    OpcodesRead(4) + SourceRead + Compiling +
                    "     *** Warning:  Jump Table: 0xFFF0-0xFFFB runs outside of Loaded Source File.\n"
                    "        in JOB.CTL, line 4: JUMPTABLE FFF0 4 5\n"
                    "     *** Warning:  Jump Table: 0xE006-0xE009 runs outside of Loaded Source File.\n"
                    "        in JOB.CTL, line 8: JUMPTABLE E006 2\n" +
                    Pass1 + "     *** Warning:  Word Table: 0xFFFC-0xFFFF runs outside of Loaded Source File.\n" +
                    Where(5, "WORD FFFC 3 2") + "LE006  \n" + Pass2 +
                    "\n\n*** Warning: ADDRESS range 0xFFF0-0xFFFF holds no instruction with a 16-bit immediate.\n" +
                    Where(6, "ADDRESS FFF0 11") +
                    "\n\n*** Warning: CONSTANT range 0xFFFF-0xFFFF holds no instruction with a 16-bit immediate.\n" +
                    Where(7, "CONSTANT FFFF 2") + Complete,
         .Status = ExitComplete},
        // Ranges that end at 0xFFFF itself are not cut.
        {.Name = "RangesEndingAtTheTop",
         .Setup = withLines("DATA FFF0 10\nWORD FFFE\n"),
         .Console = ReadingControl + Summary() + "        1 Word Tables\n        1 Data Ranges\n" + OpcodesRead(4) +
                    SourceRead + "     *** Warning:  Data Range: 0xFFF0-0xFFFF runs outside of Loaded Source File.\n" +
                    Where(4, "DATA FFF0 10") + Compiling + Pass1 +
                    "     *** Warning:  Word Table: 0xFFFE-0xFFFF runs outside of Loaded Source File.\n" +
                    Where(5, "WORD FFFE") + "LE006  \n" + Pass2 + Complete,
         .Status = ExitComplete},
        {.Name = "SymbolsIsTheImage", .Setup = withLines("SYMBOLS IMAGE.BIN\n"), .Console = symbolsRefused("IMAGE.BIN")},
        {.Name = "SymbolsIsTheControlFile",
         .Setup = withLines("SYMBOLS ./JOB.CTL\n"),
         .Console = symbolsRefused("./JOB.CTL")},
        {.Name = "SymbolsIsTheOutputNotYetWritten",
         .Setup =
             [](Job& job) {
                 // Neither spelling leads to an existing file, so there is no inode to show that
                 // they are the same. The folder x is made so that "x/../OUT.ASM" is a path that
                 // could be opened.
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
        // CODE starts come beside the entry points; a start outside the
        // image is warned of and not traced.
        {.Name = "CodeStartsBesideTheEntryPointsAndOutsideTheImage",
         .Setup = withLines(Repeated("ENTRY E000\n", 32) + "CODE E006\nCODE 1234\n"),
         .Console = ReadingControl + Summary("E000", std::vector<std::string>(32, "E000")) +
                    "        2 Code Starts\n" + OpcodesRead(4) + SourceRead + Compiling + Pass1 +
                    "     *** Warning:  Code Start: 0x1234 is outside of Loaded Source File.\n" +
                    Where(37, "CODE 1234") + "LE006  \n" +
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
        {.Name = "ReportIsTheOutputFile",
         .Setup = withLines("REPORT OUT.ASM\n"),
         .Console = ReadingControl + Summary() + "        Report File: OUT.ASM\n" + GoodRest +
                    "\n*** Error: Report File would overwrite an input or the Output File: OUT.ASM\n"},
        {.Name = "ReportWithoutAFileName",
         .Setup = withLines("REPORT\n"),
         .Console = ReadingControl + "\n\n*** Warning: REPORT needs a file name.\n" + Where(4, "REPORT") +
                    Summary() + GoodRest + Complete,
         .Status = ExitComplete},
        // Opened before the source is written: neither file is written.
        {.Name = "SymbolsInADirectoryThatDoesNotExist",
         .Setup = withLines("SYMBOLS nodir/labels.ctl\n"),
         .Console = ReadingControl + Summary() + "        Symbols File: NODIR/LABELS.CTL\n" + GoodRest +
                    "\n*** Error Opening Symbols File: NODIR/LABELS.CTL (No such file or directory)\n"},
        // A directory of the name is refused as it is opened: the earlier
        // source stays.
        {.Name = "SymbolsIsADirectory",
         .Setup =
             [](Job& job) {
                 job.Write("JOB.CTL", Control + "SYMBOLS sub\n");
                 job.MakeDirectory("sub");
                 // The earlier listing is in the snapshot, and since the run fails nothing is left
                 // out of the comparison. It would show if the source were written before the
                 // symbols file turns out to be unusable.
                 job.Write("OUT.ASM", "an earlier listing\n");
             },
         .Console = ReadingControl + Summary() + "        Symbols File: SUB\n" + GoodRest +
                    "\n*** Error Opening Symbols File: SUB (Is a directory)\n"},
    };
}

// Puts the groups into one list, in this order. GoogleTest wants the names of a suite's cases to
// be different, so a name must be unique over the groups and not just within its own.
std::vector<BadInput> AllCases()
{
    std::vector<BadInput> cases;
    for (auto&& group : {ControlFileCases(), OpcodeTableCases(), ImageCases(), RecordFileCases(), OutputCases(),
                        InfoFileCases()})
        cases.insert(cases.end(), group.begin(), group.end());
    return cases;
}

class BadInputRun : public ::testing::TestWithParam<BadInput> {};

// One body for every case: write the good job, let Setup spoil it, take a snapshot, run, take
// another, and compare console, status, output and the rest of the directory. The order matters,
// because the first snapshot must show the spoiled job and not the good one.
TEST_P(BadInputRun, GivesItsMessagesAndStatusAndChangesNoOtherFile)
{
    const BadInput& input = GetParam();
    ScratchDirectory dir;
    dir.Write("JOB.CTL", Control);
    dir.Write("KORVATEN.OP", Table);
    dir.Write("IMAGE.BIN", Image);
    Job job{dir, {}};
    // Runs after the three good files are written, so a case can remove, replace or link to them.
    input.Setup(job);
    // Skip is filled in by Setup, so it can be asked only now; nothing has been run yet.
    if (!job.Skip.empty())
        GTEST_SKIP() << job.Skip;

    const Snapshot before = TakeSnapshot(dir.Path());
    // Noted before the run and after Setup, which creates the file. Without such a file 0 stands
    // in and is not compared.
    const ino_t standardOutputNode = input.StandardOutput.empty() ? 0 : Node(dir / input.StandardOutput);
    RunResult result;
    {
        // The two optional objects live in this block, so mask and limit are back to normal before
        // the second snapshot and before GoogleTest writes anything to a file. They are set after
        // Setup, whose own files are thus written without them.
        std::optional<Umask> mask;
        if (input.RunUmask)
            mask.emplace(*input.RunUmask);
        std::optional<FileSizeLimit> limit;
        if (input.RunFileSizeLimit)
            limit.emplace(*input.RunFileSizeLimit);
        // A child would inherit both settings through the fork, so they are set the same way for
        // either kind of run. Cases about standard output need the child, since the listing and
        // the console then share a real file descriptor.
        result = input.InChildProcess ? RunChild(dir, input.Arguments, input.StandardOutput)
                                      : RunTool(dir, input.Arguments);
    }
    const Snapshot after = TakeSnapshot(dir.Path());
    if (!input.StandardOutput.empty()) {
        EXPECT_EQ(Node(dir / input.StandardOutput), standardOutputNode) << "replaced: " << input.StandardOutput;
    }

    std::string console = input.Console;
    // The path of the scratch directory is known only now, so the tables carry a mark for it. It
    // is put in upper case like other names on the console; this works on a copy, as the parameter
    // is const.
    Replace(console, "@DIR@", UpperCaseAscii(dir.Path().string()));
    // Only the first argument is looked at, so a case for a quiet run has to put "--quiet" before
    // the control file.
    const bool quiet = !input.Arguments.empty() && input.Arguments.front() == "--quiet";
    EXPECT_EQ(result.Console, (quiet ? "" : Banner) + console);
    EXPECT_EQ(result.Status, input.Status);

    Snapshot unchangedBefore = before;
    Snapshot unchangedAfter = after;
    // The output is left out of the comparison only for a run that completed and names one. After
    // a failed run it stays in, so an earlier listing must be unchanged and a new one must not
    // appear. With an empty Output, no file at all may change.
    if (input.Status == ExitComplete && !input.Output.empty()) {
        // Erased from both copies: a new output is missing from the first, where erase simply does
        // nothing, and a replaced one would otherwise be reported as changed.
        unchangedBefore.erase(input.Output);
        unchangedAfter.erase(input.Output);
        // symlink_status does not follow links, so the named output itself has to be a regular
        // file. An ASSERT, because without the file there is nothing to read in the next lines.
        ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(dir / input.Output))) << input.Output;
        EXPECT_EQ(dir.Read(input.Output), input.OutputContent());
        if (input.OutputPermissions) {
            EXPECT_EQ(fs::status(dir / input.Output).permissions(), *input.OutputPermissions);
        }
    }
    // Compared with an empty string, so that a failure prints the list of removed, changed and
    // created entries and not just that there was one.
    EXPECT_EQ(Differences(unchangedBefore, unchangedAfter), "");
}

// The last argument makes the case's name the end of the test's name, so one case can be picked
// with a filter. GoogleTest takes letters, digits and underscores there, which is why the names in
// the tables have no blanks or dashes.
INSTANTIATE_TEST_SUITE_P(Cases, BadInputRun, ::testing::ValuesIn(AllCases()),
                         [](const auto& info) { return info.param.Name; });

}  // namespace
}  // namespace korvaten::test
