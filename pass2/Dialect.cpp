#include "pass2/Dialect.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <string_view>
#include <tuple>

namespace korvaten {

namespace {

// Symbols that GNU as for the 68HC11 reads as registers, in any case; the
// first five are those that as6811 reads so.
constexpr std::string_view RegisterNames[] = {
    "A", "B", "D", "X", "Y", "SP", "PC", "CCR", "IX", "IY", "R0", "R1", "R2", "R3", "R4", "R5", "R6", "R7",
};
constexpr std::size_t AsxxxxRegisterCount = 5;

bool IsRegisterName(std::string_view name, bool gnu)
{
    const std::string upper = UpperCase(name);
    const auto end = gnu ? std::end(RegisterNames) : std::begin(RegisterNames) + AsxxxxRegisterCount;
    return std::find(std::begin(RegisterNames), end, upper) != end;
}

std::string Hex(uint16_t value)
{
    return "0x" + HexString(value, 4);
}

// The ASxxxx assembler of a CPU, and the directive that selects the CPU's
// instructions where the assembler serves more than one.
struct AsxxxxAssembler {
    std::string_view Name;
    std::string_view Directive;  // empty: none
    std::string_view Instructions;  // whose instructions the directive selects
    // as6801 refuses an operand below 0x100 on a mnemonic without a direct
    // form, however it is written; as6800 and as6811 take it as extended.
    bool RefusesPageZeroExtended = false;
};

constexpr AsxxxxAssembler AsxxxxFor(Cpu cpu)
{
    switch (cpu) {
    case Cpu::M6800:
        return {"as6800", "", ""};
    case Cpu::M6801:
        return {"as6801", ".6801", "the 6801's", true};
    case Cpu::HD6301:
        return {"as6801", ".hd6303", "the HD6303's", true};
    case Cpu::M68HC11:
        break;
    }
    return {"as6811", "", ""};
}

}  // namespace

std::string_view AsxxxxAssemblerName(Cpu cpu)
{
    return AsxxxxFor(cpu).Name;
}

namespace {

// What an assembler matches a line's instruction by: its mnemonic and operand
// forms, and the opcode it gives them.
using InstructionKey = std::tuple<std::string, OperandForm, OperandForm, int16_t, uint8_t, uint8_t>;

InstructionKey KeyOf(const OpcodeRecord& record)
{
    return {record.Mnemonic, record.Form(0), record.Form(1), record.OpcodeLength, record.OpcodeBytes[1],
            record.OpcodeLength == 2 ? record.OpcodeBytes[2] : uint8_t{0}};
}

std::string SectionName(uint32_t segment)
{
    return segment == 0 ? ".image" : ".image" + std::to_string(segment + 1);
}

// A command as comment lines of the header: its words on one line, or on
// several, each but the last ending in " \", where it would be long.
void AppendCommand(std::vector<std::string>& lines, const std::vector<std::string>& words)
{
    constexpr std::size_t LongLine = 160;
    std::string line = ";     ";
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (line.size() > 8 && line.size() + 1 + words[i].size() > LongLine) {
            lines.push_back(line + " \\");
            line = ";       ";
        }
        line += ' ' + words[i];
    }
    lines.push_back(line);
}

// An address as the conversion command takes it: 0x10000 for the end of the
// address space.
std::string EndHex(uint32_t value)
{
    return value > 0xFFFF ? "0x10000" : Hex(static_cast<uint16_t>(value));
}

// A source with the address column, which no assembler reads.
std::vector<std::string> ForReadingLines(std::string_view assembler)
{
    return {";", ";  For reading: no assembler reads the address column that ADDRESSES writes.",
            ";  Without ADDRESSES the source is for " + std::string(assembler) +
                " and reassembles to the image; its",
            ";  header then gives the commands."};
}

}  // namespace

Dialect::Dialect(const JobSettings& settings, const TargetMemory& memory, const OpcodeTable& opcodes,
                 const OpcodeTable& assemblerOpcodes, const LabelTable& symbols)
    : Settings(settings), Memory(memory), Symbols(symbols), Gnu(settings.Syntax == SourceSyntax::Gnu),
      AsBytes(static_cast<std::size_t>(opcodes.OpcodeCount) + 1, ByteRule::Text), Mnemonics(AsBytes.size())
{
    for (std::size_t r = 0; r < Mnemonics.size(); ++r) {
        const std::string& mnemonic = opcodes.Records[r].Mnemonic;
        if (mnemonic.size() < MnemonicField::Capacity) {
            Mnemonics[r].assign(mnemonic);
            Mnemonics[r].push_back('\t');
        }
    }
    std::set<std::string> direct;
    for (int r = 1; r <= opcodes.OpcodeCount; ++r) {
        const OpcodeRecord& record = opcodes.Records[static_cast<std::size_t>(r)];
        if (record.HasForm(OperandForm::Direct))
            direct.insert(record.Mnemonic);
    }
    // GNU as takes such an operand as extended whatever the CPU.
    const bool refusesPageZero = !Gnu && AsxxxxFor(settings.Processor).RefusesPageZeroExtended;
    std::set<InstructionKey> known;
    if (&assemblerOpcodes != &opcodes) {
        for (int r = 1; r <= assemblerOpcodes.OpcodeCount; ++r)
            known.insert(KeyOf(assemblerOpcodes.Records[static_cast<std::size_t>(r)]));
    }
    for (int r = 1; r <= opcodes.OpcodeCount; ++r) {
        const OpcodeRecord& record = opcodes.Records[static_cast<std::size_t>(r)];
        ByteRule& rule = AsBytes[static_cast<std::size_t>(r)];
        if (&assemblerOpcodes != &opcodes && !known.contains(KeyOf(record))) {
            rule = ByteRule::Bytes;
            LacksInstructions = true;
        } else if (record.HasForm(OperandForm::Extended) && (refusesPageZero || direct.contains(record.Mnemonic))) {
            rule = ByteRule::BytesForPageZero;
        }
    }
}

void Dialect::RenameRegisterLabels(std::ostream& console)
{
    // Only a name the control file gave can be a register's: the run's own
    // are L and four hex digits. The names taken are gathered only when one
    // is to be renamed; most jobs rename nothing.
    std::set<std::string, std::less<>> taken;
    // By name: two labels of one name (at two addresses) get one new name.
    for (const LabelRecord& label : Symbols.Labels()) {
        if (label.Origin == LabelOrigin::Automatic || !IsRegisterName(label.Name.view(), Gnu) ||
            Renames.contains(label.Name.view()))
            continue;
        if (taken.empty()) {
            for (const LabelRecord& other : Symbols.Labels())
                taken.emplace(other.Name.view());
        }
        std::string name(label.Name.view());
        do
            name.push_back('_');
        while (taken.contains(name));
        taken.insert(name);
        // The assembler the header names: as6800 reads X as a register too.
        console << "     Renamed label " << label.Name << " to " << name << " for "
                << (Gnu ? std::string_view("GNU as") : AsxxxxFor(Settings.Processor).Name) << ".\n";
        Renames.emplace(std::string(label.Name.view()), std::move(name));
    }
}

std::string_view Dialect::RenamedName(const LabelRecord& label) const
{
    if (const auto renamed = Renames.find(label.Name.view()); renamed != Renames.end())
        return renamed->second;
    return label.Name.view();
}

bool Dialect::InWrappedPart(uint16_t address) const
{
    return WalkOffset(address) >= 0x10000u - Memory.LoadAddress;
}

std::vector<std::string> Dialect::HeaderLines() const
{
    if (!Gnu)
        return AsxxxxHeaderLines();
    if (Settings.AddressesFlag)
        return ForReadingLines("GNU as");
    if (Memory.Format != ImageFormat::Raw)
        return RecordHeaderLines();
    // The commands name the files without their folders: they are meant to
    // run in the folder of the source.
    const std::filesystem::path source = std::filesystem::path(Settings.OutputFile.Open).filename();
    const std::string stem = source.stem().string();
    const std::string load = Hex(Memory.LoadAddress);
    std::vector<std::string> lines = {";"};
    if (!Memory.Wraps()) {
        lines.push_back(";  Written for GNU as: the image is section .image, linked at its load");
        lines.push_back(";  address " + load + ". It comes back with");
    } else {
        const std::string last = Hex(static_cast<uint16_t>(Memory.LoadAddress + Memory.LoadedCount() - 1));
        lines.push_back(";  Written for GNU as. The image wraps around past 0xFFFF: its bytes from");
        lines.push_back(";  " + load + " to 0xFFFF are section .image, linked at " + load + ", and those from");
        lines.push_back(";  0x0000 to " + last + " are section .wrap, linked at 0x0000 and loaded after");
        lines.push_back(";  .image, so that they follow it in the image file. It comes back with");
    }
    lines.push_back(";      m68hc11-as -o " + stem + ".o " + source.string());
    lines.push_back(";      m68hc11-ld -e " + load + " --section-start .image=" + load +
                    (Memory.Wraps() ? " --section-start .wrap=0x0000" : "") + " -o " + stem + ".elf " + stem + ".o");
    lines.push_back(std::string(";      m68hc11-objcopy -O binary") +
                    (Memory.Wraps() ? " --change-section-lma .wrap+0x10000" : "") + " " + stem + ".elf " + stem +
                    ".rebuilt.bin");
    if (LacksInstructions) {
        lines.push_back(";  GNU as knows the 68HC11's instructions: those of the " +
                        std::string(CpuTitle(Settings.Processor)) + " that it lacks");
        lines.push_back(";  are .byte lines, each with its instruction in a comment.");
    }
    return lines;
}

std::vector<std::string> Dialect::AsxxxxHeaderLines() const
{
    const AsxxxxAssembler assembler = AsxxxxFor(Settings.Processor);
    std::string line = ";  Written for " + std::string(assembler.Name) + " (ASxxxx)";
    if (!assembler.Directive.empty())
        line += "; " + std::string(assembler.Directive) + " below selects " + std::string(assembler.Instructions) +
                " instructions";
    if (Settings.AddressesFlag) {
        std::vector<std::string> lines = ForReadingLines(assembler.Name);
        lines.insert(lines.begin() + 1, line + ".");
        return lines;
    }
    // The assembler writes STEM.rel, the linker STEM.ihx: Intel HEX, which
    // srec_cat turns into the image's form.
    const std::filesystem::path source = std::filesystem::path(Settings.OutputFile.Open).filename();
    const std::string stem = source.stem().string();
    const std::string hex = stem + ".ihx -Intel";
    std::string convert = "srec_cat " + hex + " -o " + stem;
    if (Memory.Format == ImageFormat::SRecords) {
        convert += ".rebuilt.s19 -Motorola";
    } else if (Memory.Format == ImageFormat::IntelHex) {
        convert += ".rebuilt.hex -Intel";
    } else {
        // The image's bytes, from the load address on; those of a last line
        // that runs past its end are cut off. The bytes past 0xFFFF are
        // assembled at 0x0000 on, after those before it: out of order, and
        // in a whole address space a last line runs on over the first bytes.
        const uint16_t load = Memory.LoadAddress;
        const uint32_t end = load + Memory.LoadedCount();
        std::string options = end >= 0x10000 ? " -disable-sequence-warnings" : "";
        if (Memory.LoadedCount() == 0x10000)
            options += " -redundant-bytes=ignore";
        std::string parts = " -crop " + Hex(load) + " " + EndHex(end) + (load != 0 ? " -offset -" + Hex(load) : "");
        if (Memory.Wraps())
            parts = " -crop " + Hex(load) + " 0x10000 -offset -" + Hex(load) + " " + hex + " -crop 0x0000 " +
                    EndHex(end - 0x10000) + " -offset " + EndHex(0x10000u - load);
        convert = "srec_cat" + options + " " + hex + parts + " -o " + stem + ".rebuilt.bin -Binary";
    }
    return {";", line + ".", ";  It comes back with",
            ";      " + std::string(assembler.Name) + " -o " + source.string(), ";      aslink -i " + stem + ".rel",
            ";      " + convert};
}

std::vector<std::string> Dialect::RecordHeaderLines() const
{
    const std::filesystem::path source = std::filesystem::path(Settings.OutputFile.Open).filename();
    const std::string stem = source.stem().string();
    const std::vector<Segment>& segments = Memory.Segments();
    std::vector<std::string> lines = {";"};
    if (segments.size() <= 1) {
        lines.push_back(";  Written for GNU as: the image is section .image, linked at its");
        lines.push_back(";  address " + Hex(Memory.LoadAddress) + ". It comes back with");
    } else {
        lines.push_back(";  Written for GNU as: each of the image's " + std::to_string(segments.size()) +
                        " segments is a section of its own");
        lines.push_back(";  (.image, .image2, ...), linked at the segment's address. It comes back with");
    }
    lines.push_back(";      m68hc11-as -o " + stem + ".o " + source.string());
    std::vector<std::string> link = {"m68hc11-ld", "-e", Hex(Memory.StartAddress.value_or(Memory.LoadAddress))};
    if (segments.empty())
        link.push_back("--section-start .image=" + Hex(Memory.LoadAddress));
    for (uint32_t i = 0; i < segments.size(); ++i)
        link.push_back("--section-start " + SectionName(i) + "=" + Hex(segments[i].Start));
    link.push_back("-o " + stem + ".elf " + stem + ".o");
    AppendCommand(lines, link);
    const bool srec = Memory.Format == ImageFormat::SRecords;
    lines.push_back(std::string(";      m68hc11-objcopy -O ") + (srec ? "srec " : "ihex ") + stem + ".elf " + stem +
                    (srec ? ".rebuilt.s19" : ".rebuilt.hex"));
    return lines;
}

std::vector<std::string> Dialect::PlacementLines() const
{
    if (!Gnu) {
        std::vector<std::string> lines;
        if (const std::string_view directive = AsxxxxFor(Settings.Processor).Directive; !directive.empty())
            lines.push_back("\t" + std::string(directive));
        lines.push_back("\t.area\tCODE1\t(ABS)");
        lines.push_back("\t.org\t" + Hex(Memory.LoadAddress));
        return lines;
    }
    return {"\t.section\t.image,\"ax\"\t\t; linked at " + Hex(Memory.LoadAddress)};
}

std::vector<std::string> Dialect::SegmentLines(uint32_t segment) const
{
    const uint16_t start = Memory.Segments()[segment].Start;
    if (!Gnu)
        return {"", "\t.org\t" + Hex(start), ""};
    return {"", "\t.section\t" + SectionName(segment) + ",\"ax\"\t\t; linked at " + Hex(start), ""};
}

std::vector<std::string> Dialect::WrapLines() const
{
    if (!Gnu)
        return {};
    return {"", "\t.section\t.wrap,\"ax\"\t\t; linked at 0x0000, loaded after .image", ""};
}

BranchOperand Dialect::GnuBranchFor(const DecodedInstruction& instruction, const std::bitset<0x10000>& defined) const
{
    for (const DecodedOperand& operand : instruction.Operands) {
        if (!IsRelative(operand.Form))
            continue;
        const uint16_t target = operand.Address;
        // A branch across 0xFFFF/0x0000 reaches its target only modulo 64 KB,
        // which GNU as does not count: so even where one section holds it all.
        const int reached = instruction.Address + instruction.Length + Displacement(operand);
        // A label outside the image is an equate; one that is not defined yet
        // and lies behind the walk gets an equate after the body.
        const bool located = Symbols.FindLabel(target) && Memory.IsLoaded(target) &&
                             SectionOf(target) == SectionOf(instruction.Address) &&
                             (defined[target] || WalkOffset(target) > WalkOffset(instruction.Address));
        const bool crossesWrap = reached < 0 || reached > 0xFFFF;
        return located && !crossesWrap ? BranchOperand::Target : BranchOperand::Displacement;
    }
    return BranchOperand::Target;
}

}  // namespace korvaten
