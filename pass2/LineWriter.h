// Every line of the assembler source passes through here: the optional
// address column, the hex-dump comment lines, and the file itself.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "core/Text.h"

namespace korvaten {

class Run;

// The output file. A regular file (or a name not yet taken) is written to a
// temporary file beside it and renamed over it only once complete, so a
// failed run never leaves a truncated file in place of a good one. A device
// or FIFO is written directly.
class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() { Abort(); }

    bool Open(const std::filesystem::path& path);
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
    std::filesystem::path FinalPath;
    std::filesystem::path TemporaryPath;  // empty when writing directly
    std::unique_ptr<char[]> Buffer;
    std::size_t Used = 0;
    bool Failed = false;
};

struct OutputState {
    FixedText OutputLine;  // the pending line
    uint16_t LineStart = 0;  // address at which the pending line began
    bool InBody = false;
    OutputFile File;
};

class LineWriter {
public:
    explicit LineWriter(Run& run) : R(run) {}

    void WriteLine();
    void EmitLine();

    // Reports a failed write and ends the run.
    [[noreturn]] void WriteFailed();

private:
    void WriteText(std::string_view line);

    Run& R;
};

}  // namespace korvaten
