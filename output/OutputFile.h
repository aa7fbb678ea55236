// Writing a run's output files safely: never over an input, never leaving
// half a file in place of a good one. Every file a run writes (the source,
// the symbols, hints and report files, a starter control file) goes through
// an OutputFile.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <ostream>
#include <vector>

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
    // Creates the file, written directly: only where no file of the name is
    // (EEXIST otherwise), so that a file the user has written is never
    // replaced. What was written is removed again when the file is not
    // committed.
    bool OpenNew(const std::filesystem::path& path);
    // Writes to the stream instead, which stays open.
    bool Open(std::ostream& stream);
    // A device, a FIFO or a name under /dev or /proc: written directly, so
    // opening it already writes to it.
    static bool WritesInPlace(const std::filesystem::path& path);
    // Room for one more line of at most MaxLine characters; the caller
    // fills it and hands it over with Written(count), which writes out a full
    // buffer and yields false once a write has failed.
    static constexpr std::size_t MaxLine = 1024;
    // What is gathered before it is written out.
    static constexpr std::size_t FlushSize = 1 << 16;
    char* Room() { return Buffer.get() + Used; }
    bool Written(std::size_t count)
    {
        // Inline: every line of the source comes through here.
        Used += count;
        if (Used >= FlushSize) [[unlikely]]
            return Flush();
        return !Failed;
    }
    // Flushes, closes and puts the file in place.
    bool Commit();
    // Closes and removes what was written to a temporary file.
    void Abort();
    // The error number of the call that failed last.
    int LastError() const { return Error; }

private:
    bool Flush();
    // Notes the error number; false.
    bool Fail(int error);
    // What every opening does first: ends an earlier file, refuses an empty
    // name or one with a NUL, has the buffer.
    bool Begin(const std::filesystem::path& path);

    std::FILE* File = nullptr;
    std::ostream* Stream = nullptr;
    std::filesystem::path FinalPath;
    std::filesystem::path TemporaryPath;  // empty when writing directly
    bool Created = false;  // made by OpenNew: removed unless committed
    std::unique_ptr<char[]> Buffer;
    std::size_t Used = 0;
    bool Failed = false;
    int Error = 0;
};

// Whether the file is one of the others, however either is spelled (another
// path, a symbolic or hard link).
bool IsOneOf(const std::filesystem::path& file, const std::vector<std::filesystem::path>& others);

// Whether the path names the file that the standard output is, by any name
// (/dev/stdout, or the file it is redirected to).
bool NamesStandardOutput(const std::filesystem::path& path);

}  // namespace korvaten
