// Pass 1 of a job and the search for code hints, for measuring the search
// against the programs' own listings (measure.py): the run's own phases, with
// the attribute maps written out. The lines of a hints file (--code) are read
// as if the control file included them at its end, and the hints text goes
// where --hints says.
//
//   hints_probe CONTROL --table FILE [--code FILE] [--hints FILE]
//               [--map-traced FILE] [--map-searched FILE] [--lengths FILE]
//
// A map holds 65,536 bytes, one per address: the attribute pass 1 gave it,
// plus 0x10 where pass 2 will begin an instruction, or 0xFF where the image
// is not loaded. --map-traced is the trace of the control file (and the CODE
// lines), --map-searched the same after the search has traced its starts.
// --lengths writes the length of the instruction that decodes at each
// address, 0 where none does: the listing's own instructions follow from it.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/Console.h"
#include "core/Decoder.h"
#include "core/Memory.h"
#include "driver/Run.h"
#include "input/ControlFile.h"
#include "input/OpcodeFile.h"
#include "input/ImageFile.h"
#include "pass1/CodeHintSearch.h"
#include "pass2/HintsFile.h"
#include "pass1/Tracer.h"
#include "pass1/TableWords.h"
#include "symbols/LabelTable.h"

namespace {

void WriteFile(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

using namespace korvaten;

constexpr char InstructionStart = 0x10;

void WriteMap(const std::filesystem::path& path, const TargetMemory& memory, const OpcodeTable& opcodes)
{
    std::string map(0x10000, '\xFF');
    for (uint32_t a = 0; a < 0x10000; ++a) {
        if (memory.IsLoaded(static_cast<uint16_t>(a)))
            map[a] = static_cast<char>(memory.GetAttr(static_cast<uint16_t>(a)));
    }
    // The instructions as pass 2 walks them.
    uint16_t address = memory.LoadAddress;
    for (uint32_t covered = 0; covered < memory.LoadedCount();) {
        uint16_t length = 1;
        if (memory.GetAttr(address) == AttrCode) {
            map[address] = static_cast<char>(map[address] | InstructionStart);
            length = DecodeInstruction(memory, opcodes, address).Length;
        }
        covered += length;
        address = static_cast<uint16_t>(address + length);
    }
    std::ofstream(path, std::ios::binary) << map;
}

void WriteLengths(const std::filesystem::path& path, const TargetMemory& memory, const OpcodeTable& opcodes)
{
    std::string lengths(0x10000, '\0');
    for (uint32_t a = 0; a < 0x10000; ++a) {
        const DecodedInstruction instruction = DecodeInstruction(memory, opcodes, static_cast<uint16_t>(a));
        if (instruction.Matched())
            lengths[a] = static_cast<char>(instruction.Length);
    }
    std::ofstream(path, std::ios::binary) << lengths;
}

int Probe(const std::vector<std::string>& arguments)
{
    std::filesystem::path control, table, codeFile, hintsFile, mapTraced, mapSearched, lengths;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        auto value = [&]() -> std::filesystem::path {
            if (i + 1 >= arguments.size())
                throw std::runtime_error(argument + " needs a value");
            return arguments[++i];
        };
        if (argument == "--table")
            table = value();
        else if (argument == "--code")
            codeFile = value();
        else if (argument == "--hints")
            hintsFile = value();
        else if (argument == "--map-traced")
            mapTraced = value();
        else if (argument == "--map-searched")
            mapSearched = value();
        else if (argument == "--lengths")
            lengths = value();
        else
            control = argument;
    }
    if (control.empty() || table.empty())
        throw std::runtime_error("usage: hints_probe CONTROL --table FILE [options]");
    const std::filesystem::path directory = control.parent_path();

    std::ostringstream console;
    const BlockAllocator allocator = [](std::size_t size) { return std::make_unique<uint8_t[]>(size); };
    TargetMemory memory;
    if (!memory.Obtain(allocator))
        throw std::bad_alloc();
    memory.Clear();
    ConsoleLog log(console);
    LabelTable symbols;
    OpcodeTable opcodes;
    try {
        ControlFileReader reader(console);
        Job job = reader.ReadControlFile(control.filename().string(), control);
        const JobSettings& settings = job.Settings;
        // The hints file's lines, read as an INCLUDE at the end would read
        // them: its CODE lines join the code starts.
        if (!codeFile.empty()) {
            std::ifstream file(codeFile);
            if (!file)
                throw std::runtime_error("cannot read " + codeFile.string());
            for (std::string line; std::getline(file, line);)
                reader.ParseControlLine(line, job, codeFile);
        }
        SeedLabelTable(job, symbols);
        OpcodeFileReader(console).ReadOpcodesFile(table, opcodes);
        ReadImageFile({directory / settings.ImageFile.Open, settings.ImageFile, settings.LoadAddress},
                      job.EntryPoints, memory, console, job.DataRanges);
        // As the run keeps them: no path enters the DATA ranges.
        AddressSet keptAsData;
        for (const RangeRecord& range : job.DataRanges)
            keptAsData.Add(range.Address, range.Count);
        FlowTracer tracer(memory, opcodes, symbols, log, keptAsData);
        MarkJumpTableWords(memory, symbols, log, tracer.Targets(), job.IndirectWords);
        MarkJumpTables(memory, symbols, log, tracer.Targets(), job.JumpTables);
        if (!lengths.empty())
            WriteLengths(lengths, memory, opcodes);
        // As the run traces: the code starts beside the table targets.
        tracer.AddCodeStarts(job.CodeStarts);
        MarkWordTables(memory, symbols, log, job.WordTables);
        tracer.TraceEntryPoints(job.EntryPoints);
        tracer.TraceQueuedTargets();
        if (!mapTraced.empty())
            WriteMap(mapTraced, memory, opcodes);
        // The hints as the program finds them, on a copy; then the search
        // once more on the run's own image, for its map.
        const std::optional<CodeHints> hints = SearchCodeHints(memory, opcodes, allocator, keptAsData, &tracer);
        if (!hints)
            throw std::bad_alloc();
        if (!hintsFile.empty())
            WriteFile(hintsFile, FormatHintsFile(settings.ControlFile.Shown, *hints));
        if (!mapSearched.empty()) {
            TraceCodeHints(tracer, memory, opcodes, symbols, log, keptAsData);
            WriteMap(mapSearched, memory, opcodes);
        }
    } catch (const FatalExit&) {
        std::cerr << console.str();
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        return Probe(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& error) {
        std::cerr << "hints_probe: " << error.what() << '\n';
        return 2;
    }
}
