// One run of the disassembler: the state that its phases hand on, and their
// fixed order.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/InstructionSet.h"
#include "core/Memory.h"
#include "input/ControlFile.h"
#include "pass1/CodeHintSearch.h"
#include "symbols/Tables.h"

namespace korvaten {

// Exit statuses of a run.
constexpr int ExitComplete = 0;
constexpr int ExitFatal = 1;
constexpr int ExitUsage = 2;

struct RunEnvironment {
    // Relative file names are taken from here; empty means the current
    // working directory.
    std::filesystem::path Directory;
    // Where the target memory comes from; empty means the free store.
    BlockAllocator Allocator;
    // The data installed with the program: the opcode table is read from here
    // when the job's directory holds none. Empty means nowhere else.
    std::filesystem::path DataDirectory;
    // The console is the process's standard output: an output file that is
    // the standard output too is written through the console, in order.
    bool ConsoleIsStandardOutput = false;
};

class Run {
public:
    explicit Run(std::ostream& console, RunEnvironment environment = {});

    // The command-line arguments after the program name. Returns the exit
    // status.
    int Execute(const std::vector<std::string>& arguments);
    // The job as the control file described it, once it has been read.
    const ControlSettings& Job() const { return Settings; }

private:
    void Initialize();
    void Disassemble(const std::string& controlFileName);
    // The control file, the opcode table and the image; returns the paths of
    // the run's inputs, which no output may overwrite.
    std::vector<std::filesystem::path> ReadInputs(const std::string& controlFileName);
    // Pass 1: traces the code, and looks for the code it cannot reach when
    // the control file asks for hints.
    std::optional<CodeHints> FindCode();
    // Pass 2: the source file, then the symbols and hints files asked for.
    void WriteFiles(const std::vector<std::filesystem::path>& inputs, std::size_t namedByControlFile,
                    const std::optional<CodeHints>& hints);
    // A file name from the command line or the control file, as opened. An
    // empty name names no file.
    std::filesystem::path ResolvePath(const std::string& name) const;

    std::ostream& Console;
    RunEnvironment Environment;

    TargetMemory Memory;
    ControlSettings Settings;
    OpcodeTable Opcodes;
    SymbolTables Symbols;
};

}  // namespace korvaten
