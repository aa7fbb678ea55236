#include "driver/StarterGuess.h"

#include <algorithm>

#include "core/Decoder.h"
#include "core/Text.h"
#include "pass1/SearchSupport.h"

namespace korvaten {

const VectorLayout VectorLayouts[4] = {
    {Cpu::M6800, 4, "0xFFF8"},
    {Cpu::M6801, 8, "0xFFF0"},
    {Cpu::HD6301, 9, "0xFFEE"},
    {Cpu::M68HC11, 21, "0xFFD6"},
};

namespace {

constexpr std::size_t Index6801 = 1;
constexpr std::size_t Index6301 = 2;
constexpr std::size_t Index6811 = 3;

bool AllLoaded(const TargetMemory& memory, const DecodedInstruction& instruction)
{
    for (int i = 0; i < instruction.Length; ++i) {
        if (!memory.IsLoaded(static_cast<uint16_t>(instruction.Address + i)))
            return false;
    }
    return true;
}

// The instruction hands control to an address it names: a branch, call or jump.
bool Transfers(const DecodedInstruction& instruction)
{
    for (const DecodedOperand& operand : instruction.Operands) {
        if (operand.NamesAddress && (operand.Refers == Reference::CodeTarget || IsRelative(operand.Form)))
            return true;
    }
    return false;
}

uint16_t WordAt(const TargetMemory& memory, uint16_t address)
{
    return static_cast<uint16_t>(memory.GetByte(address) << 8 | memory.GetByte(static_cast<uint16_t>(address + 1)));
}

bool Erased(uint16_t word)
{
    return word == 0xFFFF || word == 0x0000;
}

std::string Instructions(int count)
{
    return std::to_string(count) + (count == 1 ? " instruction" : " instructions");
}

std::string Possessive(Cpu cpu)
{
    return "the " + std::string(CpuTitle(cpu)) + "'s";
}

}  // namespace

bool DecodesAsPath(const TargetMemory& memory, const OpcodeTable& table, uint16_t address)
{
    // A path longer than this without a transfer is code all the same.
    constexpr int LongestChecked = 64;
    for (int i = 0; i < LongestChecked; ++i) {
        if (!memory.IsLoaded(address))
            return false;
        const DecodedInstruction instruction = DecodeInstruction(memory, table, address);
        if (!instruction.Matched() || !AllLoaded(memory, instruction))
            return false;
        // Erased memory where the path begins is no code; a path that runs
        // into it is code that reaches fill, which the search takes as DATA.
        if (search::IsErasedStore(instruction))
            return i > 0;
        if (instruction.Stops() || Transfers(instruction))
            return true;
        address = instruction.Next();
    }
    return true;
}

VectorCount CountVectors(const TargetMemory& memory, const OpcodeTable& table, int count)
{
    VectorCount counted;
    const auto first = static_cast<uint16_t>(0x10000 - 2 * count);
    std::vector<uint16_t> words;
    for (int i = 0; i < count; ++i) {
        const auto at = static_cast<uint16_t>(first + 2 * i);
        if (memory.IsLoadedWord(at))
            words.push_back(WordAt(memory, at));
    }
    counted.Loaded = static_cast<int>(words.size());
    // A fill pattern (0x5555, 0xE5E5) in every word; a program may well point
    // every vector at its reset routine.
    counted.AllOneValue = words.size() >= 2 && (words.front() >> 8) == (words.front() & 0xFF) &&
                          std::all_of(words.begin(), words.end(), [&](uint16_t word) { return word == words.front(); });
    auto isWord = [&](uint16_t address) {
        return !Erased(address) && std::find(words.begin(), words.end(), address) != words.end();
    };
    for (const uint16_t word : words) {
        if (Erased(word)) {
            ++counted.Erased;
            continue;
        }
        const bool leadsIn = memory.IsLoaded(word) && DecodesAsPath(memory, table, word);
        const bool slot = !memory.IsLoaded(word) &&
                          (isWord(static_cast<uint16_t>(word + 3)) || isWord(static_cast<uint16_t>(word - 3)));
        if (leadsIn || slot)
            ++counted.Pointing;
    }
    if (memory.IsLoadedWord(0xFFFE)) {
        const uint16_t reset = WordAt(memory, 0xFFFE);
        counted.ResetIn = !Erased(reset) && memory.IsLoaded(reset) && DecodesAsPath(memory, table, reset);
    }
    return counted;
}

CpuTrace TraceUnder(const TargetMemory& memory, const OpcodeTable& table, const std::vector<uint16_t>& starts)
{
    CpuTrace trace;
    std::vector<uint8_t> seen(0x10000, 0);
    std::vector<uint16_t> queue(starts.begin(), starts.end());
    while (!queue.empty()) {
        const uint16_t address = queue.back();
        queue.pop_back();
        if (seen[address] || !memory.IsLoaded(address))
            continue;
        seen[address] = 1;
        const DecodedInstruction instruction = DecodeInstruction(memory, table, address);
        if (!instruction.Matched()) {
            ++trace.Unknown;
            continue;
        }
        if (!AllLoaded(memory, instruction) || search::IsErasedStore(instruction))
            continue;
        ++trace.Instructions;
        for (const DecodedOperand& operand : instruction.Operands) {
            if (operand.NamesAddress && operand.Refers == Reference::CodeTarget)
                queue.push_back(operand.Address);
            if (operand.Form == OperandForm::Extended && operand.Refers != Reference::CodeTarget &&
                operand.Address >= 0x1000 && operand.Address < 0x1040)
                ++trace.RegisterBlock;
        }
        if (!instruction.Stops())
            queue.push_back(instruction.Next());
    }
    return trace;
}

namespace {

// The layout that explains the vector area best: the largest one believed
// whose words beyond the next smaller layout's lead in too.
std::optional<std::size_t> ExplainingLayout(const std::array<std::optional<VectorCount>, 4>& counts)
{
    std::optional<std::size_t> explaining;
    int pointingBelow = 0;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        if (!counts[i])
            continue;
        if (counts[i]->Believed() && (!explaining || counts[i]->Pointing > pointingBelow))
            explaining = i;
        if (counts[i]->Believed())
            pointingBelow = std::max(pointingBelow, counts[i]->Pointing);
    }
    return explaining;
}

// Of the processors that may run the image, the order of preference: the
// smaller instruction set first; of the 68HC11 and the HD6301, whose sets
// each hold instructions the other lacks, the 68HC11 unless the HD6301's trap
// vector points in.
std::array<std::size_t, 4> Preference(bool trap)
{
    if (trap)
        return {0, Index6801, Index6301, Index6811};
    return {0, Index6801, Index6811, Index6301};
}

// The loaded addresses that the `count` vectors ending at 0xFFFF name.
void AddVectorTargets(const TargetMemory& memory, int count, std::vector<uint16_t>& entries)
{
    for (int i = 0; i < count; ++i) {
        const uint16_t word = WordAt(memory, static_cast<uint16_t>(0x10000 - 2 * count + 2 * i));
        if (!Erased(word) && memory.IsLoaded(word))
            entries.push_back(word);
    }
}

// The table whose trace meets the fewest bytes it cannot decode, of those
// of processors with `needed` vectors at least, in the order of preference;
// of processors that decode the code alike, the 68HC11 where the code reads
// and writes its register block at 0x1000 (`registers` then says so).
std::optional<std::size_t> PickTable(const std::array<std::optional<CpuTrace>, 4>& traces, bool trap, int needed,
                                     bool& registers)
{
    std::optional<std::size_t> chosen;
    for (const std::size_t i : Preference(trap)) {
        if (traces[i] && VectorLayouts[i].Count >= needed && (!chosen || traces[i]->Unknown < traces[*chosen]->Unknown))
            chosen = i;
    }
    registers = chosen && traces[Index6811] && *chosen != Index6811 && *chosen != 0 &&
                traces[Index6811]->Unknown == traces[*chosen]->Unknown && traces[Index6811]->RegisterBlock >= 2;
    return registers ? Index6811 : chosen;
}

// Why the trace chose the table: what it traced, and which tables lost.
std::string TraceReason(const std::array<std::optional<CpuTrace>, 4>& traces, std::size_t chosen, int fewest)
{
    std::vector<std::string> losing;
    for (std::size_t i = 0; i < traces.size(); ++i) {
        if (traces[i] && traces[i]->Unknown > fewest)
            losing.push_back(std::string(CpuTitle(StarterCpus[i])));
    }
    const std::string traced = Instructions(traces[chosen]->Instructions) + " traced";
    if (losing.empty())
        return traced;
    std::string names;
    for (std::size_t i = 0; i < losing.size(); ++i)
        names += (i == 0 ? "" : i + 1 == losing.size() ? " and " : ", ") + losing[i];
    return traced + ", where the table" + (losing.size() == 1 ? " of the " : "s of the ") + names +
           (losing.size() == 1 ? " meets bytes it holds" : " meet bytes they hold") +
           " no instruction for";
}

}  // namespace

CpuChoice ChooseCpu(const TargetMemory& memory, const StarterTables& tables, const std::vector<uint16_t>& starts,
                    bool weighVectors)
{
    CpuChoice choice;
    std::array<std::optional<VectorCount>, 4> counts;
    for (std::size_t i = 0; i < tables.size() && weighVectors; ++i) {
        if (tables[i])
            counts[i] = CountVectors(memory, *tables[i], VectorLayouts[i].Count);
    }
    choice.Layout = ExplainingLayout(counts);
    std::vector<uint16_t> entries = starts;
    int needed = 0;  // vectors the processor must have
    if (choice.Layout) {
        choice.VectorsIn = counts[*choice.Layout]->Pointing;
        choice.Trap = *choice.Layout == Index6301;
        // The trap word alone is too little to tell an HD6301 from a 6801.
        needed = choice.Trap ? VectorLayouts[Index6801].Count : VectorLayouts[*choice.Layout].Count;
        AddVectorTargets(memory, VectorLayouts[*choice.Layout].Count, entries);
    }
    std::array<std::optional<CpuTrace>, 4> traces;
    int fewest = -1;
    for (std::size_t i = 0; i < tables.size(); ++i) {
        if (!tables[i])
            continue;
        traces[i] = TraceUnder(memory, *tables[i], entries);
        if (fewest < 0 || traces[i]->Unknown < fewest)
            fewest = traces[i]->Unknown;
    }
    bool registers = false;
    const std::optional<std::size_t> chosen = PickTable(traces, choice.Trap, needed, registers);
    if (!chosen) {
        choice.Reason = "none of the processors' tables could be read";
        return choice;
    }
    choice.Processor = StarterCpus[*chosen];
    std::string traced = TraceReason(traces, *chosen, fewest);
    if (registers)
        traced += "; it uses the 68HC11's register block at 0x1000";
    // Vectors whose paths soon meet bytes that no instruction begins with
    // are words that point in by chance (a large image of data).
    constexpr int TracedPerUnknown = 16;
    if (choice.Layout && traces[*chosen]->Unknown * TracedPerUnknown > traces[*chosen]->Instructions)
        return ChooseCpu(memory, tables, starts, false);
    if (choice.Layout && traces[*chosen]->Unknown == fewest) {
        choice.Guessed = false;
        const VectorLayout& layout = VectorLayouts[*choice.Layout];
        choice.Reason = (*chosen == *choice.Layout ? "its vectors are " + Possessive(layout.Processor)
                                                   : "its " + std::to_string(layout.Count) + " vectors from " +
                                                         layout.Where + " lead into it") +
                        "; " + traced;
        if (choice.Processor == Cpu::M6801)
            choice.Reason += " (CPU 6301 for an HD6301)";
        return choice;
    }
    // Without vectors, a few instructions are too little to go by: the
    // family's default stands.
    constexpr int FewestTraced = 16;
    const std::string from = starts.empty() ? std::string("its vectors") : "0x" + HexString(starts.front(), 4);
    if (!choice.Layout && traces[*chosen]->Instructions < FewestTraced) {
        choice.Processor = Cpu::M68HC11;
        choice.Reason = "the family's default: the code from " + from + " is too short to tell (" +
                        Instructions(traces[*chosen]->Instructions) + ")";
        return choice;
    }
    choice.Reason = "the code from " + from + ", " + traced;
    return choice;
}

namespace {

// One decoded instruction of the image, at an offset from its first byte.
struct OffsetInstruction {
    bool Decoded = false;  // matched, and its bytes in the image
    bool Stops = false;
    bool Transfers = false;
    uint8_t Length = 1;
    int32_t Relative = -1;  // the offset a branch leads to, when in the image
    int32_t Absolute = -1;  // the address an extended call or jump leads to
    int32_t Pointer = -1;   // a 16-bit immediate, which may be an address
};

std::vector<OffsetInstruction> DecodeOffsets(const TargetMemory& memory, const OpcodeTable& table, uint16_t top,
                                             uint32_t size)
{
    std::vector<OffsetInstruction> decoded(size);
    for (uint32_t offset = 0; offset < size; ++offset) {
        const DecodedInstruction instruction = DecodeInstruction(memory, table, static_cast<uint16_t>(top + offset));
        OffsetInstruction& here = decoded[offset];
        here.Decoded = instruction.Matched() && offset + instruction.Length <= size;
        here.Stops = instruction.Stops();
        here.Transfers = Transfers(instruction);
        here.Length = instruction.Length;
        for (const DecodedOperand& operand : instruction.Operands) {
            if (!operand.NamesAddress || operand.Refers != Reference::CodeTarget)
                continue;
            const int32_t target = static_cast<uint16_t>(operand.Address - top);
            if (IsRelative(operand.Form) && static_cast<uint32_t>(target) < size)
                here.Relative = target;
            if (operand.Form == OperandForm::Extended)
                here.Absolute = operand.Address;
        }
        for (int position = 0; position < 2; ++position) {
            if (instruction.Matched() && instruction.Record->Form(position) == OperandForm::Immediate16)
                here.Pointer = instruction.Operands[static_cast<std::size_t>(position)].B1 << 8 |
                               instruction.Operands[static_cast<std::size_t>(position)].B2;
        }
    }
    return decoded;
}

// Of each offset: the instructions from it decode, inside the image, until
// one that ends the path or transfers control.
std::vector<uint8_t> PathStarts(const std::vector<OffsetInstruction>& decoded)
{
    std::vector<uint8_t> starts(decoded.size(), 0);
    for (std::size_t offset = decoded.size(); offset-- > 0;) {
        const OffsetInstruction& here = decoded[offset];
        const std::size_t next = offset + here.Length;
        starts[offset] = here.Decoded && (here.Stops || here.Transfers || (next < decoded.size() && starts[next]));
    }
    return starts;
}

bool Printable(uint8_t byte)
{
    return byte >= 0x20 && byte < 0x7F;
}

// A text begins at the offset: at least three printable bytes and a NUL,
// after a byte that is not printable, or from the escape that begins a
// terminal's control sequence.
bool TextStart(const std::vector<uint8_t>& bytes, uint32_t offset)
{
    constexpr uint8_t Escape = 0x1B;
    if (offset < bytes.size() && bytes[offset] != Escape && offset > 0 && Printable(bytes[offset - 1]))
        return false;
    uint32_t end = offset + (offset < bytes.size() && bytes[offset] == Escape ? 1 : 0);
    while (end < bytes.size() && Printable(bytes[end]))
        ++end;
    return end < bytes.size() && bytes[end] == 0 && end - offset >= 3;
}

// How well the image's references fit with it at `load`: the code is traced
// from its first byte, through the jumps and calls that land on a path start;
// then each jump or call into the image counts one for landing on an
// instruction path that no other traced instruction overlaps (one against
// where it does not), and each 16-bit immediate value into it one for naming
// a traced instruction or a text (one against where it names the middle of a
// traced instruction).
int LandingScore(const std::vector<OffsetInstruction>& decoded, const std::vector<uint8_t>& paths,
                 const std::vector<uint8_t>& bytes, uint32_t load)
{
    const auto size = static_cast<uint32_t>(decoded.size());
    // Both where a path begins inside another's instruction: the paths of
    // a wrong place run into each other.
    enum : uint8_t { Start = 1, Inside = 2 };
    std::vector<uint8_t> traced(size, 0);
    std::vector<uint32_t> queue = {0};
    std::vector<uint32_t> instructions;
    auto inImage = [&](int32_t address) { return address >= 0 && static_cast<uint32_t>(address) - load < size; };
    while (!queue.empty()) {
        const uint32_t offset = queue.back();
        queue.pop_back();
        if ((traced[offset] & Start) || !decoded[offset].Decoded)
            continue;
        const OffsetInstruction& here = decoded[offset];
        traced[offset] |= Start;
        for (uint32_t i = 1; i < here.Length && offset + i < size; ++i)
            traced[offset + i] |= Inside;
        instructions.push_back(offset);
        if (here.Relative >= 0)
            queue.push_back(static_cast<uint32_t>(here.Relative));
        if (inImage(here.Absolute) && paths[static_cast<uint32_t>(here.Absolute) - load])
            queue.push_back(static_cast<uint32_t>(here.Absolute) - load);
        if (!here.Stops && offset + here.Length < size)
            queue.push_back(offset + here.Length);
    }
    auto instruction = [&](uint32_t target) { return traced[target] == Start && paths[target]; };
    std::vector<uint8_t> named(size, 0);  // by an immediate counted already
    int score = 0;
    for (const uint32_t offset : instructions) {
        const OffsetInstruction& here = decoded[offset];
        if (inImage(here.Absolute)) {
            const uint32_t target = static_cast<uint32_t>(here.Absolute) - load;
            score += instruction(target) ? 1 : -1;
        }
        // Each value once: a constant the code loads again and again is no
        // more likely an address for it.
        if (inImage(here.Pointer) && !named[static_cast<uint32_t>(here.Pointer) - load]) {
            const uint32_t target = static_cast<uint32_t>(here.Pointer) - load;
            named[target] = 1;
            if (traced[target] & Inside)
                --score;
            else if (traced[target] == Start || TextStart(bytes, target))
                ++score;
        }
    }
    return score;
}

}  // namespace

std::optional<PlaceGuess> GuessPlace(const TargetMemory& memory, uint16_t top, uint32_t size,
                                       const StarterTables& tables)
{
    // Clear enough: this many landings at least, twice the next best's and
    // two more.
    constexpr int FewestLandings = 3;
    if (size == 0 || size > 0x10000)
        return std::nullopt;
    std::vector<int> best((0x10000 - size) / 0x100 + 1, -1000000);
    std::vector<uint8_t> bytes(size);
    memory.GetBytes(top, bytes.data(), size);
    for (const OpcodeTable* table : tables) {
        if (!table)
            continue;
        const std::vector<OffsetInstruction> decoded = DecodeOffsets(memory, *table, top, size);
        const std::vector<uint8_t> paths = PathStarts(decoded);
        if (!paths[0])
            continue;
        for (std::size_t i = 0; i < best.size(); ++i)
            best[i] = std::max(best[i], LandingScore(decoded, paths, bytes, static_cast<uint32_t>(i * 0x100)));
    }
    const auto first = std::max_element(best.begin(), best.end());
    PlaceGuess guess;
    guess.Load = static_cast<uint16_t>((first - best.begin()) * 0x100);
    guess.Landing = *first;
    guess.NextBest = 0;
    for (std::size_t i = 0; i < best.size(); ++i) {
        if (static_cast<std::ptrdiff_t>(i) != first - best.begin() && best[i] > guess.NextBest) {
            guess.NextBest = best[i];
            guess.NextLoad = static_cast<uint16_t>(i * 0x100);
        }
    }
    if (guess.Landing < FewestLandings || guess.Landing < 2 * guess.NextBest || guess.Landing < guess.NextBest + 2)
        return std::nullopt;
    return guess;
}

}  // namespace korvaten
