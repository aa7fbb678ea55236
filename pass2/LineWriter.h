// Every line of the assembler source passes through here: the optional
// address column, the hex-dump comment lines, and the file itself.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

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
    bool Write(std::string_view text);
    // Flushes, closes and puts the file in place.
    bool Commit();
    // Closes and removes what was written to a temporary file.
    void Abort();

private:
    bool Flush();

    std::FILE* File = nullptr;
    std::filesystem::path FinalPath;
    std::filesystem::path TemporaryPath;  // empty when writing directly
    std::string Buffer;
    bool Failed = false;
};

struct OutputState {
    std::string OutputLine;  // the pending line, at most 255 characters
    uint16_t LineStart = 0;  // address at which the pending line began
    bool InBody = false;
    OutputFile File;
    std::string SavedLine;  // the pending line while its dump is written
};

class LineWriter {
public:
    explicit LineWriter(Run& run) : R(run) {}

    void WriteLine();
    void EmitLine();

    // Reports a failed write and ends the run.
    [[noreturn]] void WriteFailed();

private:
    Run& R;
};

}  // namespace korvaten
