// The warning and error lines of a run, built in one place so that each kind
// keeps its one form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/Decoder.h"
#include "core/Job.h"
#include "core/Memory.h"

namespace korvaten {

// An error while the inputs are read: the progress line is ended, an empty
// line follows, then "*** Error: TEXT". Ends the run.
[[noreturn]] void InputError(std::ostream& console, std::string_view text);
// The same about a file that the system could not open or read: the text,
// then " (REASON)", the system's own words for the error number, then `after`.
[[noreturn]] void InputFileError(std::ostream& console, std::string_view text, int error,
                                 std::string_view after = {});
// An error while the output files are written: "*** Error" and `text` on a
// line of its own (the text brings its ": " or " "). Ends the run.
[[noreturn]] void OutputError(std::ostream& console, std::string_view text);
// The same about a file that the system could not open or write.
[[noreturn]] void OutputFileError(std::ostream& console, std::string_view text, int error);
// The system's own words for an error number: "No such file or directory".
std::string SystemReason(int error);
// The target memory or a copy of it cannot be obtained. Ends the run.
[[noreturn]] void OutOfMemory(std::ostream& console);

// A record of the image file is wrong: "*** Error: Source File NAME line N:
// PROBLEM", as InputError. Ends the run.
[[noreturn]] void RecordError(std::ostream& console, std::string_view file, uint32_t line, std::string_view problem);

// A warning about the control file or the image as a whole, after an empty
// line: "*** Warning: TEXT".
void Warning(std::ostream& console, std::string_view text);
// Where the control-file line that a warning is about stands, on the line
// after the warning: "        in FILE, line N: TEXT", the text as written,
// its control characters shown as "?" and cut after 60 characters ("...").
// Nothing for line number 0, a line of no file.
void ControlLineLocation(std::ostream& console, std::string_view file, std::size_t number, std::string_view text);
// The same for a line whose place a record of the job kept; nothing for the
// place of no line (an entry point that no line gave).
void ControlLineLocation(std::ostream& console, const ControlLinePlace& place);
// Where the instruction that a warning is about stands, on the line after
// the warning: "        at 0xAAAA: MNEMONIC OPERANDS", its operands as
// numbers ("        at 0xE012: jsr 0x5000").
void InstructionLocation(std::ostream& console, const DecodedInstruction& instruction);
// The instruction's text as that line shows it.
std::string InstructionText(const DecodedInstruction& instruction);
// The warnings about one control-file line; each is followed by its
// location line.
void NotAnAddressWarning(std::ostream& console, std::string_view token);
// "*** Warning: Not a count (1 to 4 hexadecimal digits, or 10000): TOKEN"
void NotACountWarning(std::ostream& console, std::string_view token);
// REASON is one of the texts below; `automatic` is the name the address
// gets instead.
void LabelNameWarning(std::ostream& console, std::string_view name, std::string_view reason, uint16_t address,
                      std::string_view automatic);
std::string NameTakenReason(uint16_t address);
constexpr std::string_view UnreadableNameReason = "an assembler cannot read it";
constexpr std::string_view EmptyNameReason = "empty";
void ByteOrderMarkWarning(std::ostream& console);
// Command-line arguments after the name that ends the command line (WHAT is
// "the control file's name" or "the image's name"), which are ignored:
// "*** Warning: Ignored after WHAT: ARGUMENTS (options go before it).", on a
// line of its own after the banner, with an empty line after it.
void IgnoredArgumentsWarning(std::ostream& console, std::string_view what, const std::vector<std::string>& arguments);
// No byte of the image was traced as code.
void NoCodeWarning(std::ostream& console);
// A warning about one address: "     *** Warning:  WHAT: 0xAAAA PROBLEM".
void AddressWarning(std::ostream& console, std::string_view what, uint16_t address, std::string_view problem);
// The same about the addresses from `first` to `last`: "WHAT: 0xAAAA-0xBBBB PROBLEM".
void RangeWarning(std::ostream& console, std::string_view what, uint16_t first, uint16_t last,
                  std::string_view problem);
// Two records load the addresses from `first` to `last`: "Records:
// 0xAAAA-0xBBBB are loaded by line E and again by line L, whose bytes are
// kept.", as RangeWarning.
void RecordOverlapWarning(std::ostream& console, uint16_t first, uint16_t last, uint32_t earlierLine,
                          uint32_t laterLine);

// What the address and range warnings say of an address the image does not hold.
constexpr std::string_view OutsideImage = "is outside of Loaded Source File.";
constexpr std::string_view RunsOutsideImage = "runs outside of Loaded Source File.";

// "N code bytes (P %).": the code of a trace and its share of the loaded bytes.
void PassOneCodeSummary(std::ostream& console, const AttributeCounts& counts, uint32_t loaded);

// The closing summary of a complete run, one line: "Code: N bytes (P %),
// text: N bytes, data: N bytes, table words: N; N labels.", P the code's
// share of the `loaded` bytes to a tenth.
void ClosingSummary(std::ostream& console, const AttributeCounts& counts, uint32_t loaded, std::size_t labels);

// What the code-hints search found, one line: "Hints found: N code starts,
// N weaker, N jump tables, N fill runs.".
void HintsFoundSummary(std::ostream& console, std::size_t starts, std::size_t weaker, std::size_t tables,
                       std::size_t fills);

}  // namespace korvaten
