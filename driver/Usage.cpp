/*
 * Answers the command lines that ask for help or the version, and leaves others to the caller by
 * returning no status. The help is put together from a fixed opening, a list made from the same
 * command table that ControlFileCommands gives, and closing lines that depend on whether there is
 * a data directory.
 */
#include "driver/Usage.h"

#include <algorithm>
#include <string>

#include "driver/Run.h"
#include "input/Commands.h"
#include "input/OpcodeFile.h"

namespace korvaten {

namespace {

// Ends with the heading of the command list, so ListCommands must print straight after it.
constexpr const char* UsageText =
    "Usage: korvaten [-q | --quiet] <control file>\n"
    "       korvaten --new <image>\n"
    "       korvaten --help | --version\n"
    "\n"
    "Disassembles the 68HC11, 6800, 6801 or HD6301 image that the control file\n"
    "names into assembler source, following the code from its entry points and\n"
    "jump tables.\n"
    "\n"
    "Control file commands, one a line (';' starts a comment, addresses in hex):\n";

// The widest synopsis that has what it does beside it: the lines stay
// within 80 columns.
constexpr std::size_t SynopsisColumn = 22;

// One line a command: its synopsis, then what it does in a column two blanks
// after the longest synopsis; a longer synopsis has it on the next line, in
// that column.
void ListCommands(std::ostream& console)
{
    // Counts the blank between keyword and arguments only when there are arguments, just as the
    // printing below does.
    auto synopsisLength = [](const ControlFileCommand& command) {
        return command.Keyword.size() + (command.Arguments.empty() ? 0 : 1 + command.Arguments.size());
    };
    // The first pass finds the longest synopsis of at most 22 characters; longer ones must not
    // widen the column for the rest.
    std::size_t width = 0;
    for (const ControlFileCommand& command : ControlFileCommands()) {
        if (synopsisLength(command) <= SynopsisColumn)
            width = std::max(width, synopsisLength(command));
    }
    for (const ControlFileCommand& command : ControlFileCommands()) {
        console << "  " << command.Keyword;
        if (!command.Arguments.empty())
            console << ' ' << command.Arguments;
        // Summaries start in column 2 + width + 2 on either path. With a width of 20, a synopsis
        // of 5 gets 17 blanks and its summary starts after 24 columns. The test also keeps the
        // unsigned subtraction below from wrapping.
        if (synopsisLength(command) > width)
            console << '\n' << std::string(2 + width + 2, ' ');
        else
            console << std::string(width + 2 - synopsisLength(command), ' ');
        console << command.Summary << '\n';
    }
}

}  // namespace

std::optional<int> AnswerInformationRequest(const std::vector<std::string>& arguments,
                                            const std::filesystem::path& dataDirectory, std::ostream& console)
{
    // Two arguments, such as "-q --help", are not answered here.
    if (arguments.size() != 1)
        return std::nullopt;
    if (arguments.front() == "--version") {
        // Nothing is printed for the version, but what the console already holds is flushed.
        console.flush();
        return ExitComplete;
    }
    if (arguments.front() != "--help")
        return std::nullopt;
    console << UsageText;
    ListCommands(console);
    console << "\nOpcode table: " << OpcodesFileName << " in the current directory";
    if (!dataDirectory.empty())
        console << ",\nelse " << (dataDirectory / OpcodesFileName).string() << " (installed with the program)";
    console << ".\n"
            << "With CPU 6800, 6801 or 6301: 6800.op, 6801.op or 6301.op, found the same way.\n"
            << "Included control files: beside the file that includes them";
    if (!dataDirectory.empty())
        console << ",\nelse in " << dataDirectory.string();
    console << ".\n"
            << "\n"
            << "Exit status: 0 complete, 1 error, 2 usage message.\n";
    console.flush();
    return ExitComplete;
}

}  // namespace korvaten
