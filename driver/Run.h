// One run of the disassembler: the state that its phases hand on, and their
// fixed order.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/AddressSet.h"
#include "core/Console.h"
#include "core/InstructionSet.h"
#include "core/Job.h"
#include "core/Memory.h"
#include "driver/StarterFile.h"
#include "pass1/CodeHintSearch.h"
#include "pass1/IndexRegisters.h"
#include "pass1/Tracer.h"
#include "symbols/LabelTable.h"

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

// Empties the tables and gives them the job's names (LABEL and CODE, in
// their order), table words and entry points.
void SeedLabelTable(const Job& job, LabelTable& symbols);

// One job, from its control file: its inputs read, its code found, and its
// files written. A run of a control file is one job; --new runs one job for
// each round of the starter's search.
class JobRun {
public:
    // How far a job goes: pass 1 alone writes nothing and prints no summary.
    enum class Passes { Both, FindCodeOnly };
    // What a job found: the hints when it asked for them, and what its
    // loaded bytes became.
    struct Outcome {
        std::optional<CodeHints> Hints;
        AttributeCounts Counts;
        uint32_t Loaded = 0;
    };

    // `environment` must outlive the job.
    JobRun(std::ostream& console, const RunEnvironment& environment);

    Outcome Disassemble(const std::string& controlFileName, Passes passes = Passes::Both);
    // The job as the control file described it, once it has been read.
    const korvaten::Job& Job() const { return Described; }
    // The quiet console of a run with --quiet, or none.
    void Quieten(QuietConsole* quiet) { Quiet = quiet; }
    void Release() { Memory.Release(); }

private:
    void Initialize();
    // The control file, the opcode table and the image; returns the paths of
    // the run's inputs, which no output may overwrite. The symbol tables
    // start with the names, table words and entry points of the job.
    std::vector<std::filesystem::path> ReadInputs(const std::string& controlFileName);
    // Pass 1: traces the code, and looks for the code it cannot reach when
    // the control file asks for hints.
    std::optional<CodeHints> FindCode(FlowTracer& tracer, const AddressSet& keptAsData);
    // Pass 2: the source file, then the symbols and hints files asked for.
    // `immediates`: the 16-bit immediates taken as addresses, if any;
    // `registers`, when given, tracks X and Y along the source's lines.
    void WriteFiles(const std::vector<std::filesystem::path>& inputs, const std::optional<CodeHints>& hints,
                    FlowTracer& tracer, const ImmediateAddresses* immediates, IndexRegisters* registers);
    // A file name from the control file, as opened. An empty name names no
    // file.
    std::filesystem::path ResolvePath(const std::string& name) const;

    std::ostream& Console;
    ConsoleLog Log;
    QuietConsole* Quiet = nullptr;
    const RunEnvironment& Environment;

    TargetMemory Memory;
    korvaten::Job Described;
    OpcodeTable Opcodes;
    // The instructions the source's assembler knows, when they are not the
    // CPU's: the 68HC11's, for GNU as.
    std::optional<OpcodeTable> AssemblerOpcodes;
    LabelTable Symbols;
};

class Run {
public:
    explicit Run(std::ostream& console, RunEnvironment environment = {});

    // The command-line arguments after the program name. Returns the exit
    // status.
    int Execute(const std::vector<std::string>& arguments);
    // The job as the control file described it, once it has been read.
    const korvaten::Job& Job() const { return Main.Job(); }

private:
    // The command line without the --quiet option.
    int Answer(const std::vector<std::string>& arguments);
    // --new: the starter control file for the image, beside it.
    void WriteStarter(const std::string& imageName);
    // What the image tells of its processor and place (driver/StarterRun.cpp);
    // `size`: the file's.
    StarterImage ReadStarterImage(const std::filesystem::path& imagePath, const FileName& imageName,
                                  uintmax_t size);
    // The console lines of what the starter only guesses.
    void SayGuesses(const StarterImage& image);
    // Runs the starter's job, from its file, round after round, each round a
    // job of its own: each adds the lines that the search for unreached code
    // took in the one before, until a round takes nothing new. The file ends
    // holding them. When a round ends in an error, the findings hold its
    // lines instead, and the file is as it began.
    StarterFindings SearchFromStarter(const StarterImage& image, const std::string& controlName,
                                      const std::filesystem::path& controlPath);
    // A file name from the command line, as opened.
    std::filesystem::path ResolvePath(const std::string& name) const;

    std::ostream& Console;
    // The quiet console, during a run with --quiet.
    QuietConsole* Quiet = nullptr;
    RunEnvironment Environment;
    // The image that --new reads.
    TargetMemory Memory;
    // The job of the control file the command line names.
    JobRun Main;
};

}  // namespace korvaten
