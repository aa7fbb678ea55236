// The command lines that ask about the program instead of naming a job.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace korvaten {

// Answers a command line of exactly one argument "--help" (the usage text)
// or "--version" (nothing beyond the banner, which every run prints first)
// and returns the exit status. Any other command line is a job: nothing is
// printed and nothing returned, so that "./--help" still names a control
// file. `dataDirectory` is where the installed opcode table is looked for.
std::optional<int> AnswerInformationRequest(const std::vector<std::string>& arguments,
                                            const std::filesystem::path& dataDirectory, std::ostream& console);

}  // namespace korvaten
