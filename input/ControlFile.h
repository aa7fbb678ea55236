// The control file: the user's description of one disassembly job.
#pragma once

#include <bitset>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/AddressSet.h"
#include "core/Job.h"
#include "core/Text.h"
#include "input/Commands.h"

namespace korvaten {

class ControlFileReader {
public:
    // Included files are looked for beside the file that includes them,
    // then in the data directory (when not empty).
    explicit ControlFileReader(std::ostream& console, std::filesystem::path dataDirectory = {})
        : Console(console), DataDirectory(std::move(dataDirectory))
    {
    }

    // Reads the control file at the path, named `name` on the command line,
    // and returns the job it describes, for a raw image. Ends the run when
    // the file cannot be read or names no input or output.
    Job ReadControlFile(const std::string& name, const std::filesystem::path& path);
    // The same for a run, which reads the image the job names: a relative
    // name of it is in `directory` (where it is not empty). What depends on
    // the form of the image, the default entry point and LOAD's meaning, is
    // settled for the image as it is there.
    Job ReadJob(const std::string& name, const std::filesystem::path& path, const std::filesystem::path& directory);
    // Interprets one more line as written, of the file at the path, for the
    // job that this reader has read or is reading. A line of no file being
    // read has no location line under its warnings.
    void ParseControlLine(const std::string& line, Job& job, const std::filesystem::path& file = {});

    // How deep INCLUDE may nest.
    static constexpr std::size_t IncludeDepth = 8;

private:
    friend std::span<const ControlFileCommand> ControlFileCommands();
    // The lines, then what depends on the form of the image and the summary.
    Job ReadLinesOfJob(const std::string& name, const std::filesystem::path& path);
    void CompleteJob(Job& job, bool recordFile);
    static std::span<const ControlFileCommand> Commands();

    // Reads the lines of one file, which the first `depth` files of
    // OpenFiles include. `tried` is its name as tried, for an error that
    // it cannot be opened.
    void ReadLines(const std::filesystem::path& path, const std::string& shownName, const std::string& tried,
                   Job& job);
    void Include(const std::string& name, const std::filesystem::path& includer, Job& job);
    // The next token as the name of a file, shown in upper case and opened
    // as written.
    void TakeFileName(FileName& name);
    // As TakeFileName, for a command that needs a name: without one, a
    // warning, and the name stays as it was.
    void TakeNeededFileName(FileName& name);
    // The label, unless its address has one already (a warning) or the job
    // holds as many as it may (another warning). A name that is empty, that
    // an assembler cannot read or that names another address draws a
    // warning, and the address gets its automatic name.
    void AddLabel(Job& job, uint16_t address, const std::string& name, LabelCommand command);
    // The record, unless its table word has one already or the job holds
    // as many as it may (a warning).
    void AddIndirect(Job& job, const NamedAddress& record);
    // An address and a count for DATA, ADDRESS or CONSTANT: `unit` bytes
    // each; the range kept carries the line's place.
    void AddRange(std::vector<RangeRecord>& ranges, uint32_t unit);
    // An address, a count of words and the stride between them (missing
    // or zero: 2) for WORD or JUMPTABLE, with the line's place.
    void AddTable(std::vector<WordTable>& tables);
    // The hexadecimal count or stride after an address, 0 when it is
    // missing; none, after a warning, when it is not a count.
    std::optional<uint32_t> NextNumber();
    // Cuts a range that would run past 0xFFFF, with a warning.
    void KeepBelowTop(uint16_t address, uint32_t& count, uint32_t unit);
    // The next token of the upper-cased line; the token at the same place of
    // the line as written is left in LastTokenAsWritten.
    std::string NextToken();
    // The same for a file name, which may be written in double quotes to
    // hold blanks.
    std::string NextFileName();
    // The next token as an address; none, after a warning, when it is not
    // one (an empty token included).
    std::optional<uint16_t> NextAddress();
    // The same for a command whose missing address has a warning of its own.
    std::optional<uint16_t> NextNeededAddress();
    // The next token as a label name, cut to its length.
    std::string NextName();
    // A warning about the line being read, and where it is.
    void WarnOfLine(const std::string& text);
    // The location line of the line being read.
    void LocateLine();
    void PrintSummary(const Job& job, bool recordFile);

    std::ostream& Console;
    // The keyword of the command being read, from its row of the command
    // table: the warnings about its line name it.
    std::string_view Keyword;
    std::filesystem::path DataDirectory;
    std::vector<std::filesystem::path> OpenFiles;  // the top file, then each include
    std::vector<std::string> OpenNames;  // the same, as written from the current directory
    // Whether the job has an INPUT line, an OUTPUT line.
    bool InputSeen = false;
    bool OutputSeen = false;
    // The addresses that the job's labels name, and their names.
    std::bitset<0x10000> Labelled;
    std::map<std::string, uint16_t, std::less<>> NamedAddresses;
    // The table words that INDIRECT lines name.
    std::bitset<0x10000> Indirected;
    // The line being read.
    ControlLinePlace Place;
    // How many characters a name keeps (LONGNAMES gives the longer length to
    // the names after it), and whether a name was cut so far.
    std::size_t NameLength = ShortNameLength;
    bool NameCut = false;
    LineBuffer Line;
    LineBuffer LineAsWritten;
    std::string LastTokenAsWritten;
};

}  // namespace korvaten
