// Every line of the assembler source passes through here: the optional
// address column, the hex-dump comment lines, and the file itself.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <ostream>

#include "core/Memory.h"
#include "input/ControlFile.h"

namespace korvaten {

// The output file. A regular file (or a name not yet taken) is written to a
// temporary file beside it and renamed over it only once complete, so a
// failed run never leaves a truncated file in place of a good one. A device
// or FIFO is written directly, and so is a stream.
class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() { Abort(); }

    bool Open(const std::filesystem::path& path);
    // Writes to the stream instead, which stays open.
    bool Open(std::ostream& stream);
    // A device, a FIFO or a name under /dev or /proc: written directly, so
    // opening it already writes to it.
    static bool WritesInPlace(const std::filesystem::path& path);
    // Room for one more line of at most MaxLine characters; the caller
    // fills it and hands it over with Written(count), which writes out a full
    // buffer and yields false once a write has failed.
    static constexpr std::size_t MaxLine = 512;
    char* Room() { return Buffer.get() + Used; }
    bool Written(std::size_t count);
    // Flushes, closes and puts the file in place.
    bool Commit();
    // Closes and removes what was written to a temporary file.
    void Abort();

private:
    bool Flush();

    std::FILE* File = nullptr;
    std::ostream* Stream = nullptr;
    std::filesystem::path FinalPath;
    std::filesystem::path TemporaryPath;  // empty when writing directly
    std::unique_ptr<char[]> Buffer;
    std::size_t Used = 0;
    bool Failed = false;
};

// Whether the file is one of the others, however either is spelled (another
// path, a symbolic or hard link).
bool IsOneOf(const std::filesystem::path& file, const std::vector<std::filesystem::path>& others);

// Writes the source file's lines: each line's address column, when asked
// for, and before a body line the hex dump of the bytes it covers. The lines
// run from one cursor address to the next: a line begins where the one
// before it ended.
class LineWriter {
public:
    LineWriter(const TargetMemory& memory, const ControlSettings& settings, std::ostream& console)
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
    // Puts the complete file in place, or ends the run.
    void Commit();

private:
    void WriteLine(std::string_view line);
    void WriteDump(uint16_t last);
    // Reports a failed write and ends the run.
    [[noreturn]] void WriteFailed();

    const TargetMemory& Memory;
    const ControlSettings& Settings;
    std::ostream& Console;
    OutputFile File;
    uint16_t LineStart = 0;  // address at which the pending line begins
    bool InBody = false;
};

}  // namespace korvaten
