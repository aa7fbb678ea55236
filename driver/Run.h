// One run of the disassembler: all of its state, and the fixed order of its
// phases.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "core/Memory.h"
#include "input/ControlFile.h"
#include "input/OpcodeFile.h"
#include "pass1/Matcher.h"
#include "pass2/LineWriter.h"
#include "symbols/Tables.h"

namespace korvaten {

// Exit statuses of a run.
constexpr int ExitComplete = 0;
constexpr int ExitFatal = 1;
constexpr int ExitUsage = 2;

// Thrown after a fatal error's lines have been printed; the run unwinds to
// its caller, which returns the status.
struct FatalExit {
    int Status = ExitFatal;
};

struct RunEnvironment {
    // Relative file names are taken from here; empty means the current
    // working directory.
    std::filesystem::path Directory;
    // Where the target memory comes from; empty means the free store.
    BlockAllocator Allocator;
    // The data installed with the program: the opcode table is read from here
    // when the job's directory holds none. Empty means nowhere else.
    std::filesystem::path DataDirectory;
};

class Run {
public:
    explicit Run(std::ostream& console, RunEnvironment environment = {});

    // The command-line arguments after the program name. Returns the exit
    // status.
    int Execute(const std::vector<std::string>& arguments);

    void Initialize();
    void ReleaseMemory();

    // A file name from the command line or the control file, as opened.
    std::filesystem::path ResolvePath(const std::string& name) const;
    // Writes a partial console line and makes it visible at once.
    void Progress(const char* text);
    [[noreturn]] void Fatal(const std::string& lines);

    std::ostream& Console;
    RunEnvironment Environment;

    TargetMemory Memory;
    ControlSettings Settings;
    OpcodeTable Opcodes;
    SymbolTables Symbols;
    InstructionBuffer Instruction;
    uint16_t CurrentAddress = 0;
    OutputState Output;
};

// The name under which the opcode table is read from the current directory.
constexpr const char* OpcodesFileName = "KORVATEN.OP";

}  // namespace korvaten
