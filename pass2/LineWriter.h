// Every line of the assembler source passes through here: the optional
// address column, the hex-dump comment lines, and the file itself.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <ostream>

#include "core/Job.h"
#include "core/Memory.h"
#include "output/OutputFile.h"

namespace korvaten {

// A line of the source as written (with its address column, without its
// line end), for the report: `Address` is the line start it was written at.
struct ListingLine {
    uint16_t Address = 0;
    bool InBody = false;
    std::string Text;
};

// Writes the source file's lines: each line's address column, when asked
// for, and before a body line the hex dump of the bytes it covers. The lines
// run from one cursor address to the next: a line begins where the one
// before it ended.
class LineWriter {
public:
    LineWriter(const TargetMemory& memory, const JobSettings& settings, std::ostream& console)
        : Memory(memory), Settings(settings), Console(console)
    {
    }

    // Ends the run when the file cannot be opened; through the console, the
    // path is not opened.
    void Open(const std::filesystem::path& path, bool throughConsole = false);
    // Lines of the body get their dumps; lines outside it do not.
    void SetInBody(bool inBody) { InBody = inBody; }
    // Writes the line, after its dump when one is due, and moves the line
    // start on to `end`, the address after the line.
    void EmitLine(std::string_view line, uint16_t end);
    // Writes a line of its own ahead of the pending line and its dump: with
    // the same address column, without a dump, and the line start stays.
    void EmitBeforeLine(std::string_view line) { WriteLine(line); }
    // Writes an equate, which shows the address it defines, not the line
    // start; the line start moves on to that address.
    void EmitEquate(std::string_view line, uint16_t address)
    {
        LineStart = address;
        WriteLine(line);
    }
    // Every line written from now on is also appended to `kept`.
    void KeepLines(std::vector<ListingLine>& kept) { Kept = &kept; }
    // Puts the complete file in place, or ends the run.
    void Commit();

private:
    void WriteLine(std::string_view line);
    void WriteDump(uint16_t last);
    // Reports a failed write and ends the run.
    [[noreturn]] void WriteFailed();

    const TargetMemory& Memory;
    const JobSettings& Settings;
    std::ostream& Console;
    OutputFile File;
    uint16_t LineStart = 0;  // address at which the pending line begins
    bool InBody = false;
    std::vector<ListingLine>* Kept = nullptr;
};

}  // namespace korvaten
