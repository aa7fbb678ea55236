#include "driver/Run.h"

#include <new>

#include "driver/Usage.h"
#include "input/SourceFile.h"
#include "pass1/AsciiMarker.h"
#include "pass1/Tracer.h"
#include "pass2/SourceWriter.h"
#include "symbols/IndirectTable.h"

namespace korvaten {

namespace {

std::unique_ptr<uint8_t[]> ObtainFromFreeStore(std::size_t size)
{
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size]);
}

}  // namespace

Run::Run(std::ostream& console, RunEnvironment environment)
    : Console(console), Environment(std::move(environment)), Symbols(console, Memory)
{
    if (!Environment.Allocator)
        Environment.Allocator = ObtainFromFreeStore;
}

int Run::Execute(const std::vector<std::string>& arguments)
{
    Console << "Veltrana V1.0\n"
            << "Code-seeking disassembler for 68HC11 programs\n"
            << "\n";
    if (const std::optional<int> status = AnswerInformationRequest(arguments, Environment.DataDirectory, Console))
        return *status;
    if (arguments.empty()) {
        Console << "Usage: KORVATEN <control filename>\n";
        Console.flush();
        return ExitUsage;
    }
    try {
        Initialize();
        AssignText(Settings.ControlFileName, UpperCase(arguments.front()));
        Settings.ControlFileOpenName = arguments.front();
        ControlFileReader(*this).ReadControlFile();
        OpcodeFileReader(*this).ReadOpcodesFile();
        SourceFileLoader(*this).ReadSourceFile();
        IndirectTableCompiler(*this).CompileIndirectTable();
        Console << "\nPass 1 - Finding Code, Data, and Labels...\n";
        Console.flush();
        FlowTracer tracer(*this);
        tracer.TraceEntryPoints();
        tracer.TraceBranches();
        AsciiMarker(*this).MarkAscii();
        Console << "\nPass 2 - Disassembling to Output File...\n";
        Console.flush();
        SourceWriter(*this).WriteDisassembly();
        ReleaseMemory();
    } catch (const FatalExit& fatal) {
        ReleaseMemory();
        Console.flush();
        return fatal.Status;
    }
    Console.flush();
    return ExitComplete;
}

void Run::Initialize()
{
    Progress("Initializing...");
    if (!Memory.Obtain(Environment.Allocator))
        Fatal("\n\nNot enough memory\n");
    Memory.Clear();
    Symbols.LabelsOnLine = 0;
    Console << '\n';
}

void Run::ReleaseMemory()
{
    Memory.Release();
}

std::filesystem::path Run::ResolvePath(const std::string& name) const
{
    std::filesystem::path path(name);
    if (path.is_absolute() || Environment.Directory.empty())
        return path;
    return Environment.Directory / path;
}

void Run::Progress(const char* text)
{
    Console << text;
    Console.flush();
}

void Run::Fatal(const std::string& lines)
{
    Console << lines;
    Console.flush();
    throw FatalExit{ExitFatal};
}

}  // namespace korvaten
