#include "driver/Run.h"

#include <new>
#include <optional>

#include "core/Console.h"
#include "driver/Usage.h"
#include "input/DataDirectory.h"
#include "input/OpcodeFile.h"
#include "input/SourceFile.h"
#include "pass1/AsciiMarker.h"
#include "pass1/CodeHintSearch.h"
#include "pass1/HintsFile.h"
#include "pass1/Tracer.h"
#include "pass2/SourceWriter.h"
#include "pass2/SymbolsFile.h"
#include "pass2/TextFile.h"
#include "symbols/IndirectTable.h"

namespace korvaten {

namespace {

std::unique_ptr<uint8_t[]> ObtainFromFreeStore(std::size_t size)
{
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size]);
}

// Whether the path names the file that the standard output is, by any name
// (/dev/stdout, or the file it is redirected to).
bool NamesStandardOutput(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::equivalent(path, "/proc/self/fd/1", error) && !error;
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
    int status = ExitComplete;
    try {
        Disassemble(arguments.front());
    } catch (const FatalExit&) {
        status = ExitFatal;
    }
    Memory.Release();
    Console.flush();
    return status;
}

void Run::Disassemble(const std::string& controlFileName)
{
    Initialize();
    const std::vector<std::filesystem::path> inputs = ReadInputs(controlFileName);
    // The labels so far are the ones the control file names.
    const std::size_t namedByControlFile = Symbols.Labels().size();

    Console << "\nPass 1 - Finding Code, Data, and Labels...\n";
    Console.flush();
    const std::optional<CodeHints> hints = FindCode();

    Console << "\nPass 2 - Disassembling to Output File...\n";
    Console.flush();
    WriteFiles(inputs, namedByControlFile, hints);
    Console << "\nDisassembly Complete\n";
}

std::vector<std::filesystem::path> Run::ReadInputs(const std::string& controlFileName)
{
    AssignText(Settings.ControlFileName, UpperCase(controlFileName));
    Settings.ControlFileOpenName = controlFileName;
    const std::filesystem::path controlPath = ResolvePath(Settings.ControlFileOpenName);
    ControlFileReader(Console, Symbols, Environment.DataDirectory).ReadControlFile(controlPath, Settings);

    // A table in the job's directory wins over the one installed with the
    // program.
    const std::filesystem::path opcodesPath =
        ChooseOpcodeTable(ResolvePath(OpcodesFileName), Environment.DataDirectory);
    OpcodeFileReader(Console).ReadOpcodesFile(opcodesPath, Opcodes);

    const std::filesystem::path sourcePath = ResolvePath(Settings.SourceFileOpenName);
    ReadSourceFile({sourcePath, Settings.SourceFileName, Settings.LoadAddress}, Symbols.EntryList, Memory,
                   Console, Settings.DataRanges);
    CompileIndirectTable(Memory, Symbols, Console);

    std::vector<std::filesystem::path> inputs = {sourcePath, controlPath, opcodesPath};
    inputs.insert(inputs.end(), Settings.IncludedFiles.begin(), Settings.IncludedFiles.end());
    return inputs;
}

std::optional<CodeHints> Run::FindCode()
{
    AddressSet keptAsData;
    for (const AddressRange& range : Settings.DataRanges)
        keptAsData.Add(range.Address, range.Count);
    FlowTracer tracer(Memory, Opcodes, Symbols, keptAsData);
    tracer.ReportTargetsKeptAsData(Console);
    tracer.AddCodeStarts(Settings.CodeStarts, Console);
    CompileWordTables(Memory, Symbols, Settings.WordTables, Console);
    tracer.TraceEntryPoints();
    tracer.TraceBranches();
    std::optional<CodeHints> hints;
    if (!Settings.HintsFileName.empty()) {
        // On a copy of the traced image: the source stays as it would be.
        hints = SearchCodeHints(Memory, Opcodes, Environment.Allocator, keptAsData, &tracer);
        if (!hints)
            Fatal(Console, "\n\nNot enough memory\n");
        Symbols.EndLabelLine();
        auto count = [](std::size_t n, const char* one) { return std::to_string(n) + " " + one + (n == 1 ? "" : "s"); };
        Console << "Hints found: " << count(hints->Starts.size(), "code start") << ", " << hints->Weaker.size()
                << " weaker, " << count(hints->Fill.size(), "fill run") << ".\n";
    }
    MarkAscii(Memory, Settings.AsciiFlag);
    return hints;
}

void Run::WriteFiles(const std::vector<std::filesystem::path>& inputs, std::size_t namedByControlFile,
                     const std::optional<CodeHints>& hints)
{
    const std::filesystem::path outputPath = ResolvePath(Settings.OutputFileOpenName);
    // The symbols and hints files are opened first: a name that cannot be
    // written ends the run before the source is written.
    std::vector<std::filesystem::path> taken = inputs;
    taken.push_back(outputPath);
    auto openTextFile = [&](std::optional<TextFileWriter>& writer, const char* kind, const std::string& shownName,
                            const std::string& openName) {
        const std::filesystem::path path = ResolvePath(openName);
        if (path.empty())
            return;
        if (IsOneOf(path, taken))
            Fatal(Console, std::string("\n*** Error: ") + kind + " would overwrite an input or the Output File: " +
                               shownName + "\n");
        taken.push_back(path);
        writer.emplace(Console, kind, shownName);
        writer->Open(path);
    };
    std::optional<TextFileWriter> symbolsFile;
    std::optional<TextFileWriter> hintsFile;
    openTextFile(symbolsFile, "Symbols File", Settings.SymbolsFileName, Settings.SymbolsFileOpenName);
    openTextFile(hintsFile, "Hints File", Settings.HintsFileName, Settings.HintsFileOpenName);
    const bool throughConsole = Environment.ConsoleIsStandardOutput && NamesStandardOutput(outputPath);
    SourceWriter(Memory, Opcodes, Symbols, Settings, Console).WriteDisassembly(outputPath, inputs, throughConsole);
    if (symbolsFile)
        symbolsFile->Write(SymbolsFileText(Symbols, namedByControlFile, Settings.ControlFileName));
    if (hintsFile)
        hintsFile->Write(FormatHintsFile(Settings.ControlFileName, *hints));
}

void Run::Initialize()
{
    Progress(Console, "Initializing...");
    if (!Memory.Obtain(Environment.Allocator))
        Fatal(Console, "\n\nNot enough memory\n");
    Memory.Clear();
    Symbols.LabelsOnLine = 0;
    Console << '\n';
}

std::filesystem::path Run::ResolvePath(const std::string& name) const
{
    std::filesystem::path path(name);
    if (name.empty() || path.is_absolute() || Environment.Directory.empty())
        return path;
    return Environment.Directory / path;
}

}  // namespace korvaten
