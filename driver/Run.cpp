#include "driver/Run.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <optional>
#include <set>
#include <sstream>

#include "core/Console.h"
#include "core/Messages.h"
#include "core/Text.h"
#include "driver/StarterFile.h"
#include "driver/Usage.h"
#include "input/ControlFile.h"
#include "input/DataDirectory.h"
#include "input/Files.h"
#include "input/ImageFile.h"
#include "input/OpcodeFile.h"
#include "output/OutputFile.h"
#include "output/TextFile.h"
#include "pass1/AsciiMarker.h"
#include "pass1/DataWords.h"
#include "pass1/CodeHintSearch.h"
#include "pass1/Layout.h"
#include "pass1/LineLayout.h"
#include "pass1/TableWords.h"
#include "pass1/Tracer.h"
#include "pass2/HintsFile.h"
#include "pass2/ReportFile.h"
#include "pass2/SourceWriter.h"
#include "pass2/SymbolsFile.h"

namespace korvaten {

namespace {

std::unique_ptr<uint8_t[]> ObtainFromFreeStore(std::size_t size)
{
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size]);
}

// The lines of a console that hold an error, each with its line end, and the
// location line after one.
std::string ErrorLines(const std::string& console)
{
    std::string lines;
    std::size_t begin = 0;
    bool afterError = false;
    while (begin < console.size()) {
        const std::size_t end = std::min(console.find('\n', begin), console.size());
        const std::string_view line(console.data() + begin, end - begin);
        // Running out of memory is fatal too, though not an "*** Error".
        const bool error = line.find("*** Error") != std::string_view::npos || line == "Not enough memory";
        if (error || (afterError && line.starts_with("        in ")))
            lines.append(line).append("\n");
        afterError = error;
        begin = end + 1;
    }
    return lines;
}

bool HoldsCode(const TargetMemory& memory)
{
    for (uint32_t address = 0; address < 0x10000; ++address) {
        if (memory.GetAttr(static_cast<uint16_t>(address)) == AttrCode)
            return true;
    }
    return false;
}

}  // namespace

void SeedLabelTable(const Job& job, LabelTable& symbols)
{
    symbols.Clear();
    for (const JobLabel& label : job.Labels)
        symbols.AddLabel({label.Name, label.Address, LabelOrigin::ControlFile});
}

Run::Run(std::ostream& console, RunEnvironment environment)
    : Console(console), Environment(std::move(environment)), Main(console, Environment)
{
    if (!Environment.Allocator)
        Environment.Allocator = ObtainFromFreeStore;
}

JobRun::JobRun(std::ostream& console, const RunEnvironment& environment)
    : Console(console), Log(console), Environment(environment)
{
}

int Run::Execute(const std::vector<std::string>& arguments)
{
    // An option before a name; alone, "--quiet" names a control file, as
    // "./--quiet" does. What --help and --version print is all they do:
    // it is shown, quiet or not.
    const bool option = arguments.size() >= 2 && (arguments[0] == "--quiet" || arguments[0] == "-q");
    // So is the usage of a --new without its image.
    const bool usage = arguments.size() == 2 && arguments[1] == "--new";
    const bool quiet = option && arguments[1] != "--help" && arguments[1] != "--version" && !usage;
    std::optional<QuietConsole> quietConsole;
    if (quiet)
        quietConsole.emplace(Console);
    Quiet = quiet ? &*quietConsole : nullptr;
    Main.Quieten(Quiet);
    const int status = Answer(option ? std::vector<std::string>(arguments.begin() + 1, arguments.end()) : arguments);
    Quiet = nullptr;
    Main.Quieten(nullptr);
    return status;
}

int Run::Answer(const std::vector<std::string>& arguments)
{
    Console << "Veltrana V1.0\n"
            << "Code-seeking disassembler for 68HC11 programs\n"
            << "\n";
    if (const std::optional<int> status = AnswerInformationRequest(arguments, Environment.DataDirectory, Console))
        return *status;
    // --new alone names no image; a file of that name is "./--new".
    if (arguments.empty() || arguments == std::vector<std::string>{"--new"}) {
        Console << "Usage: KORVATEN <control filename>\n"
                << "       KORVATEN -q | --quiet <control filename>\n"
                << "       KORVATEN --new <image>\n"
                << "       KORVATEN --help | --version\n";
        Console.flush();
        return ExitUsage;
    }
    const bool starter = arguments[0] == "--new";
    const std::size_t named = starter ? 1 : 0;
    if (arguments.size() > named + 1) {
        IgnoredArgumentsWarning(Console, starter ? "the image's name" : "the control file's name",
                                std::vector<std::string>(arguments.begin() + static_cast<std::ptrdiff_t>(named) + 1,
                                                         arguments.end()));
    }
    if (starter) {
        int status = ExitComplete;
        try {
            WriteStarter(arguments[1]);
        } catch (const FatalExit&) {
            status = ExitFatal;
        }
        Memory.Release();
        Console.flush();
        return status;
    }
    int status = ExitComplete;
    try {
        Main.Disassemble(arguments.front());
    } catch (const FatalExit&) {
        status = ExitFatal;
    }
    Main.Release();
    Console.flush();
    return status;
}

JobRun::Outcome JobRun::Disassemble(const std::string& controlFileName, Passes passes)
{
    Initialize();
    const std::vector<std::filesystem::path> inputs = ReadInputs(controlFileName);
    AddressSet keptAsData;
    for (const RangeRecord& range : Described.DataRanges)
        keptAsData.Add(range.Address, range.Count);
    // Only a job that asks for them pays for immediates taken as addresses.
    ImmediateAddresses immediates(Described, Opcodes, Memory, Symbols);
    const ImmediateAddresses* addresses = immediates.Any() ? &immediates : nullptr;
    FlowTracer tracer(Memory, Opcodes, Symbols, Log, keptAsData, addresses);
    MarkJumpTableWords(Memory, Symbols, Log, tracer.Targets(), Described.IndirectWords);
    MarkJumpTables(Memory, Symbols, Log, tracer.Targets(), Described.JumpTables);

    Console << "\nPass 1 - Finding Code, Data, and Labels...\n";
    Console.flush();
    Outcome outcome;
    outcome.Hints = FindCode(tracer, keptAsData);
    if (passes == Passes::Both) {
        // What X and Y hold: tracked once pass 2 has laid out its lines.
        IndexRegisters registers;
        immediates.TrackIndexRegisters(registers);
        Console << "\nPass 2 - Disassembling to Output File...\n";
        Console.flush();
        WriteFiles(inputs, outcome.Hints, tracer, addresses, Described.Settings.PointersFlag ? &registers : nullptr);
    }
    outcome.Counts = CountLoadedAttributes(Memory);
    outcome.Loaded = Memory.LoadedCount();
    if (passes == Passes::Both) {
        // Ends an open line of names too; the summary stands right before
        // the last line, which scripts look for.
        Console << '\n';
        ClosingSummary(Console, outcome.Counts, outcome.Loaded, Symbols.Labels().size());
        Console << "Disassembly Complete\n";
    }
    return outcome;
}

std::vector<std::filesystem::path> JobRun::ReadInputs(const std::string& controlFileName)
{
    const std::filesystem::path controlPath = ResolvePath(controlFileName);
    ControlFileReader reader(Console, Environment.DataDirectory);
    // What the job means by LOAD, and its default entry point, depend on
    // the form of the image, which the reader looks at where the run reads it.
    Described = reader.ReadJob(controlFileName, controlPath, Environment.Directory);
    const std::filesystem::path imagePath = ResolvePath(Described.Settings.ImageFile.Open);
    SeedLabelTable(Described, Symbols);
    const JobSettings& settings = Described.Settings;

    // The CPU's table; one in the job's directory wins over the one
    // installed with the program.
    const std::filesystem::path localOpcodes = ResolvePath(OpcodeTableName(settings.Processor));
    const std::filesystem::path opcodesPath = ChooseOpcodeTable(localOpcodes, Environment.DataDirectory);
    OpcodeFileReader(Console).ReadOpcodesFile(opcodesPath, Opcodes,
                                              opcodesPath == localOpcodes ? Environment.DataDirectory : "");
    // GNU as assembles the 68HC11's instructions: its table tells which of
    // another CPU's instructions GNU as writes with the image's bytes.
    std::filesystem::path assemblerPath;
    AssemblerOpcodes.reset();
    if (settings.Syntax == SourceSyntax::Gnu && settings.Processor != Cpu::M68HC11) {
        const std::filesystem::path localAssembler = ResolvePath(OpcodesFileName);
        assemblerPath = ChooseOpcodeTable(localAssembler, Environment.DataDirectory);
        OpcodeFileReader(Console, false)
            .ReadOpcodesFile(assemblerPath, AssemblerOpcodes.emplace(),
                             assemblerPath == localAssembler ? Environment.DataDirectory : "");
    }

    // A relative INPUT name is taken from the current directory, not from
    // the control file's: the error says when the file is there.
    ImageFileRequest image{imagePath, settings.ImageFile, settings.LoadAddress, settings.Window};
    const std::filesystem::path controlDirectory = std::filesystem::path(controlFileName).parent_path();
    if (!controlDirectory.empty() && std::filesystem::path(settings.ImageFile.Open).is_relative()) {
        image.BesideName = (controlDirectory / settings.ImageFile.Open).string();
        image.BesideControlFile = ResolvePath(image.BesideName);
    }
    ReadImageFile(image, Described.EntryPoints, Memory, Console, Described.DataRanges);

    std::vector<std::filesystem::path> inputs = {imagePath, controlPath, opcodesPath};
    if (!assemblerPath.empty())
        inputs.push_back(assemblerPath);
    inputs.insert(inputs.end(), Described.IncludedFiles.begin(), Described.IncludedFiles.end());
    return inputs;
}

std::optional<CodeHints> JobRun::FindCode(FlowTracer& tracer, const AddressSet& keptAsData)
{
    tracer.ReportTargetsKeptAsData(Described.EntryPoints);
    tracer.AddCodeStarts(Described.CodeStarts);
    MarkWordTables(Memory, Symbols, Log, Described.WordTables);
    tracer.TraceEntryPoints(Described.EntryPoints);
    tracer.TraceQueuedTargets();
    // A wrong LOAD or entry point would otherwise only show as a source of
    // nothing but data.
    if (!HoldsCode(Memory)) {
        NoCodeWarning(Console);
        Log.LabelLineEnded();
    }
    std::optional<CodeHints> hints;
    if (Described.Settings.HintsFile.Given()) {
        // On a copy of the traced image: the source stays as it would be.
        hints = SearchCodeHints(Memory, Opcodes, Environment.Allocator, keptAsData, &tracer,
                                Described.Settings.StringsMinimum);
        if (!hints)
            OutOfMemory(Console);
        Log.EndLabelLine();
        HintsFoundSummary(Console, hints->Starts.size(), hints->Weaker.size(), hints->Tables.size(),
                          hints->Fill.size());
    }
    if (Described.Settings.StringsMinimum) {
        MarkRecordTables(Memory, Symbols, Log, tracer.Targets(), tracer.InstructionStarts());
        tracer.TraceQueuedTargets();
        MarkStrings(Memory, Described.Settings.StringsMinimum);
        MarkPointerRuns(Memory, Symbols, Log, tracer.InstructionStarts());
    } else
        MarkAscii(Memory, Described.Settings.AsciiFlag);
    return hints;
}

void JobRun::WriteFiles(const std::vector<std::filesystem::path>& inputs, const std::optional<CodeHints>& hints,
                        FlowTracer& tracer, const ImmediateAddresses* immediates, IndexRegisters* registers)
{
    const JobSettings& settings = Described.Settings;
    const std::filesystem::path outputPath = ResolvePath(settings.OutputFile.Open);
    // The symbols and hints files are opened first: a name that cannot be
    // written ends the run before the source is written.
    std::vector<std::filesystem::path> taken = inputs;
    taken.push_back(outputPath);
    auto openTextFile = [&](std::optional<TextFileWriter>& writer, const char* kind, const FileName& name) {
        const std::filesystem::path path = ResolvePath(name.Open);
        if (path.empty())
            return;
        if (IsOneOf(path, taken))
            OutputError(Console, std::string(": ") + kind + " would overwrite an input or the Output File: " + name.Shown);
        taken.push_back(path);
        writer.emplace(Console, std::string(kind), name.Shown);
        writer->Open(path);
    };
    std::optional<TextFileWriter> symbolsFile;
    std::optional<TextFileWriter> hintsFile;
    openTextFile(symbolsFile, "Symbols File", settings.SymbolsFile);
    openTextFile(hintsFile, "Hints File", settings.HintsFile);
    std::optional<TextFileWriter> reportFile;
    openTextFile(reportFile, "Report File", settings.ReportFile);
    // A run never overwrites its own inputs, however they are spelled.
    if (IsOneOf(outputPath, inputs))
        OutputError(Console, ": Output File would overwrite an input file: " + settings.OutputFile.Shown);
    const bool throughConsole = Environment.ConsoleIsStandardOutput && NamesStandardOutput(outputPath);
    if (Quiet && throughConsole)
        Quiet->PassEverything(true);
    SourceWriter writer(Memory, Opcodes, AssemblerOpcodes ? *AssemblerOpcodes : Opcodes, Symbols, Described, Log,
                        immediates);
    std::vector<ListingLine> listing;
    if (reportFile)
        writer.KeepForReport(listing);
    writer.Open(outputPath, throughConsole);
    // The report shows the references whether or not the source does.
    const Layout layout = SettleLayout({Memory, Symbols, Log, tracer.Targets(), Opcodes, Described, immediates,
                                        tracer.InstructionStarts(), writer.SplitsAtTop(),
                                        settings.XrefFlag || reportFile.has_value(), registers});
    writer.Write(layout);
    if (Quiet)
        Quiet->PassEverything(false);
    if (symbolsFile)
        symbolsFile->Write(SymbolsFileText(Symbols, settings.ControlFile.Shown));
    if (hintsFile)
        hintsFile->Write(FormatHintsFile(settings.ControlFile.Shown, *hints));
    if (reportFile)
        reportFile->Write(FormatReportFile({Described, Memory, listing, *layout.References,
                                            hints ? &*hints : nullptr,
                                            {CountLoadedAttributes(Memory), Memory.LoadedCount(),
                                             Symbols.Labels().size()}}));
}

void Run::WriteStarter(const std::string& imageName)
{
    namespace fs = std::filesystem;
    const fs::path imagePath = ResolvePath(imageName);
    const FileName name{UpperCase(imageName), imageName};
    const std::string controlName = StarterFileName(imageName);
    // A ';' would start a comment and a '"' end a quoted name in the file.
    if (fs::path(imageName).filename().string().find_first_of(";\"") != std::string::npos)
        OutputError(Console, ": A control file cannot name " + imageName + " (it holds ; or \").");
    std::error_code error;
    const uintmax_t size = fs::file_size(imagePath, error);
    if (error) {
        Progress(Console, "Reading Source File...");
        InputFileError(Console, "Opening Source File: " + name.Shown, error.value(),
                       OpeningNote(imagePath, name.Open, error.value()));
    }
    StarterImage image = ReadStarterImage(imagePath, name, size);
    // A starter for an image with nothing in it would be a job with nothing
    // to find: say so, and write no file.
    if (image.Records ? Memory.LoadedCount() == 0 : size == 0) {
        if (!image.Records)
            Progress(Console, "Reading Source File...");
        InputError(Console, "Source File " + name.Shown + " holds no bytes to disassemble: no control file written.");
    }

    const fs::path controlPath = ResolvePath(controlName);
    // Created only where no file of the name is: a control file the user
    // has written is never replaced.
    TextFileWriter starter(Console, {": Creating Control File: " + controlName, ": Writing Control File: " + controlName});
    starter.OpenNew(controlPath, ": Control File exists, not replaced: " + controlName);
    starter.Write(StarterControlText(image, fs::path(controlName).filename().string()));
    Memory.Release();

    // Only where the image is placed: a CODE line of an image at LOAD 0000,
    // left to choose, would be wrong once the user sets LOAD. At a guessed
    // place the starter says that its lines hold at that place only.
    if (image.Placed()) {
        const StarterFindings found = SearchFromStarter(image, controlName, controlPath);
        if (!found.Failed) {
            const std::size_t lines = found.Lines.size();
            Console << "Search for unreached code: "
                    << (lines == 0 ? "nothing" : std::to_string(lines) + (lines == 1 ? " line" : " lines"))
                    << " taken in " << found.Rounds << (found.Rounds == 1 ? " round" : " rounds")
                    << (found.More ? " (it found more: the hints file lists them)" : "") << "; pass 1 traces ";
            PassOneCodeSummary(Console, found.Counts, found.Loaded);
        } else {
            Warning(Console, "The starter's job ends in an error, so it holds no code found by a search:");
            Console << found.Error;
        }
    }
    SayGuesses(image);
    const std::string directory = fs::path(controlName).parent_path().string();
    const std::string run = "korvaten " + ShellWord(fs::path(controlName).filename().string());
    Console << "Starter Control File: " << controlName << '\n'
            << "Run it with: " << (directory.empty() ? run : "cd " + ShellWord(directory) + " && " + run) << '\n';
}

StarterFindings Run::SearchFromStarter(const StarterImage& image, const std::string& controlName,
                                       const std::filesystem::path& controlPath)
{
    constexpr int MaximumRounds = 8;
    const std::string shownName = std::filesystem::path(controlName).filename().string();
    auto writeStarter = [&](const std::vector<HintLine>& found, bool more) {
        TextFileWriter file(Console, {": Writing Control File: " + controlName, ": Writing Control File: " + controlName});
        file.Open(controlPath);
        file.Write(StarterControlText(image, shownName, found, more));
    };
    // The starter is run as the user will run it, from its own directory,
    // where the names it holds are.
    RunEnvironment besideStarter = Environment;
    if (controlPath.has_parent_path())
        besideStarter.Directory = controlPath.parent_path();
    StarterFindings findings;
    std::set<std::string, std::less<>> commands;
    for (;;) {
        ++findings.Rounds;
        // The rounds' consoles are not shown: the user's own run of the
        // starter says what it needs to.
        std::ostringstream unseen;
        JobRun round(unseen, besideStarter);
        JobRun::Outcome outcome;
        try {
            outcome = round.Disassemble(shownName, JobRun::Passes::FindCodeOnly);
        } catch (const FatalExit&) {
            findings.Failed = true;
            findings.Error = ErrorLines(unseen.str());
            if (!findings.Lines.empty())
                writeStarter({}, false);
            findings.Lines.clear();
            findings.More = false;
            return findings;
        }
        // The findings are those of the file as it stands now.
        findings.Counts = outcome.Counts;
        findings.Loaded = outcome.Loaded;
        if (findings.More || !outcome.Hints)
            break;
        std::vector<HintLine> added;
        for (HintLine& line : TakenHintLines(StarterShare(*outcome.Hints))) {
            if (commands.insert(line.Command).second)
                added.push_back(std::move(line));
        }
        if (added.empty())
            break;
        if (findings.Rounds == MaximumRounds) {
            // Only a comment more: what the last round traced stands.
            findings.More = true;
            writeStarter(findings.Lines, true);
            break;
        }
        if (findings.Lines.size() + added.size() > MaximumStarterLines) {
            findings.More = true;
            added.resize(MaximumStarterLines - findings.Lines.size());
        }
        findings.Lines.insert(findings.Lines.end(), added.begin(), added.end());
        std::stable_sort(findings.Lines.begin(), findings.Lines.end(),
                         [](const HintLine& a, const HintLine& b) { return a.Address < b.Address; });
        writeStarter(findings.Lines, findings.More);
    }
    return findings;
}

void JobRun::Initialize()
{
    Progress(Console, "Initializing...");
    if (!Memory.Obtain(Environment.Allocator))
        OutOfMemory(Console);
    Memory.Clear();
    Console << '\n';
}

std::filesystem::path Run::ResolvePath(const std::string& name) const
{
    std::filesystem::path path(name);
    if (name.empty() || path.is_absolute() || Environment.Directory.empty())
        return path;
    return Environment.Directory / path;
}

std::filesystem::path JobRun::ResolvePath(const std::string& name) const
{
    std::filesystem::path path(name);
    if (name.empty() || path.is_absolute() || Environment.Directory.empty())
        return path;
    return Environment.Directory / path;
}

}  // namespace korvaten
