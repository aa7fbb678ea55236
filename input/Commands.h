// The commands of the control file, one row each: the reader dispatches on
// the rows and --help lists them, so that the two cannot disagree.
#pragma once

#include <filesystem>
#include <span>
#include <string_view>

namespace korvaten {

class ControlFileReader;
struct Job;

struct ControlFileCommand {
    std::string_view Keyword;    // in upper case, as the reader matches it
    std::string_view Arguments;  // what follows the keyword, for --help; empty for nothing
    std::string_view Summary;    // what the command does, in one line of --help
    // Interprets the rest of the line, which the reader has in hand; `file`
    // is the control file the line is in.
    void (*Interpret)(ControlFileReader& reader, Job& job, const std::filesystem::path& file);
};

// Every command, in the order --help lists them.
std::span<const ControlFileCommand> ControlFileCommands();

}  // namespace korvaten
