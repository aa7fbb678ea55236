// Every line of the assembler source passes through here: the optional
// address column, the hex-dump comment lines, and the file itself.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <ostream>

#include "core/Job.h"
#include "core/Memory.h"
#include "core/Text.h"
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
    LineWriter(const TargetMemory& memory, const JobSettings& settings, std::ostream& console);

    // Ends the run when the file cannot be opened; through the console, the
    // path is not opened.
    void Open(const std::filesystem::path& path, bool throughConsole = false);
    // Lines of the body get their dumps; lines outside it do not.
    void SetInBody(bool inBody)
    {
        InBody = inBody;
        Dumps = inBody ? DumpsAttr.data() : NoDumps.data();
    }
    // Writes the line, after its dump when one is due, and moves the line
    // start on to `end`, the address after the line.
    void EmitLine(std::string_view line, uint16_t end)
    {
        TextCursor text(BeginLine(end));
        text.Put(line.substr(0, MaxTextLength));
        EndLine(text.End());
    }
    // The same in two steps, for a line composed in place: BeginLine writes
    // the dump when one is due and the address column, and returns where
    // the line's text goes, with room for TextRoom characters; EndLine takes
    // where the text ended, cuts it to a line's length and ends the line.
    static constexpr std::size_t TextRoom = OutputFile::MaxLine - 8;
    char* BeginLine(uint16_t end)
    {
        const uint16_t last = static_cast<uint16_t>(end - 1);
        if (Dumps[Memory.GetAttr(LineStart)] && LineStart <= last)
            WriteDump(last);
        char* text = BeginText();
        LineEnd = end;
        return text;
    }
    void EndLine(char* textEnd)
    {
        char* p = textEnd < TextBegin + TextLimit ? textEnd : TextBegin + TextLimit;
        if (Kept) [[unlikely]]
            Keep(p);
        *p++ = '\n';
        LineStart = LineEnd;
        if (!File.Written(static_cast<std::size_t>(p - LineBegin))) [[unlikely]]
            WriteFailed();
    }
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
    void WriteLine(std::string_view line)
    {
        TextCursor text(BeginText());
        text.Put(line.substr(0, MaxTextLength));
        EndLine(text.End());
    }
    // The address column of a line at the line start; where its text goes.
    char* BeginText()
    {
        LineBegin = File.Room();
        char* p = LineBegin;
        if (Addresses) {
            p = PutHex4(p, LineStart);
            *p++ = '\t';
        }
        TextBegin = p;
        LineEnd = LineStart;
        return p;
    }
    // Keeps the line begun, which ends at `end`, for the report.
    void Keep(const char* end);
    void WriteDump(uint16_t last);
    // The dump line's bytes among the `count` from `group` on that are
    // loaded, at p.
    char* PutLoadedBytes(char* p, uint16_t group, uint32_t count) const;
    // Reports a failed write and ends the run.
    [[noreturn]] void WriteFailed();

    const TargetMemory& Memory;
    const JobSettings& Settings;
    std::ostream& Console;
    OutputFile File;
    uint16_t LineStart = 0;  // address at which the pending line begins
    uint16_t LineEnd = 0;  // where the line begun moves the line start to
    char* LineBegin = nullptr;  // where the line begun starts in the buffer
    char* TextBegin = nullptr;  // and its text, after the address column
    bool InBody = false;
    // From the settings: the address column; how
    // many characters of a line's text it keeps; which attributes of a
    // line's first byte give its bytes a dump.
    bool Addresses = false;
    std::size_t TextLimit = MaxTextLength;
    std::array<bool, 256> DumpsAttr{};
    static constexpr std::array<bool, 256> NoDumps{};  // outside the body
    const bool* Dumps = NoDumps.data();
    std::vector<ListingLine>* Kept = nullptr;
};

}  // namespace korvaten
