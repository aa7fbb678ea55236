#include "pass2/SourceWriter.h"

#include <algorithm>
#include <set>
#include <string>
#include <system_error>

#include "core/Console.h"
#include "core/Decoder.h"
#include "pass1/InstructionEffects.h"
#include "pass2/InstructionFormat.h"

namespace korvaten {

namespace {

constexpr int BytesPerDataLine = 8;
constexpr int CharactersPerTextLine = 40;

// The operand forms of a record, first and second.
int FirstForm(const OpcodeRecord& record)
{
    return (record.OperandMode >> 4) & 0xF;
}

int SecondForm(const OpcodeRecord& record)
{
    return record.OperandMode & 0xF;
}

// The addresses of the labels that `wanted` picks, in ascending order.
template <typename Wanted>
std::vector<uint16_t> LabelAddresses(const SymbolTables& symbols, Wanted wanted)
{
    std::vector<uint16_t> addresses;
    for (const LabelRecord& label : symbols.Labels()) {
        if (wanted(label.Address))
            addresses.push_back(label.Address);
    }
    std::sort(addresses.begin(), addresses.end());
    return addresses;
}

bool HasPageZeroExtendedOperand(const DecodedInstruction& instruction)
{
    for (const DecodedOperand& operand : instruction.Operands) {
        if (operand.Form == 2 && operand.Address < 0x100)
            return true;
    }
    return false;
}

}  // namespace

SourceWriter::SourceWriter(TargetMemory& memory, const OpcodeTable& opcodes, SymbolTables& symbols,
                           const ControlSettings& settings, std::ostream& console)
    : Memory(memory), Opcodes(opcodes), Symbols(symbols), Settings(settings), Console(console),
      Assembler(settings, memory, symbols), Writer(memory, settings, console),
      ShrinksToDirect(static_cast<std::size_t>(opcodes.OpcodeCount) + 1), Comments(settings.Comments),
      CommentWritten(settings.Comments.size())
{
    std::stable_sort(Comments.begin(), Comments.end(),
                     [](const CommentRecord& a, const CommentRecord& b) { return a.Address < b.Address; });
    for (const CommentRecord& comment : Comments)
        Commented.Add(comment.Address);

    // The assembler takes a plain operand below 0x100 in direct mode wherever
    // the mnemonic has one, and has no way to ask for extended mode.
    std::set<std::string> direct;
    for (int r = 1; r <= opcodes.OpcodeCount; ++r) {
        const OpcodeRecord& record = opcodes.Records[static_cast<std::size_t>(r)];
        if (FirstForm(record) == 1 || SecondForm(record) == 1)
            direct.insert(record.Mnemonic);
    }
    for (int r = 1; r <= opcodes.OpcodeCount; ++r) {
        const OpcodeRecord& record = opcodes.Records[static_cast<std::size_t>(r)];
        ShrinksToDirect[static_cast<std::size_t>(r)] =
            (FirstForm(record) == 2 || SecondForm(record) == 2) && direct.contains(record.Mnemonic);
    }
}

void SourceWriter::EmitText(std::string_view text, uint16_t end)
{
    Line.assign(text);
    Writer.EmitLine(Line.view(), end);
}

void SourceWriter::OpenOutputFile(const std::filesystem::path& output,
                                  const std::vector<std::filesystem::path>& inputs, bool throughConsole)
{
    // A run never overwrites its own inputs, however they are spelled.
    if (IsOneOf(output, inputs))
        Fatal(Console, "\n*** Error: Output File would overwrite an input file: " + Settings.OutputFileName + "\n");
    Writer.Open(output, throughConsole);
}

inline void SourceWriter::DefineLabelsInside(uint16_t start, uint16_t end)
{
    const int length = static_cast<uint16_t>(end - start);
    for (int k = 1; k < length; ++k) {
        const uint16_t address = static_cast<uint16_t>(start + k);
        const LabelRecord* label = Symbols.FindLabel(address);
        if (label && !Defined[address]) [[unlikely]]
            DefineRelative(*label, k);
    }
}

void SourceWriter::WriteDisassembly(const std::filesystem::path& output,
                                    const std::vector<std::filesystem::path>& inputs, bool throughConsole)
{
    Writer.SetInBody(false);
    OpenOutputFile(output, inputs, throughConsole);
    Assembler.RenameRegisterLabels(Console);

    // The header lines all count as lines at address 0.
    EmitText(";", 0);
    EmitText(";  Veltrana Generated Source Code", 0);
    EmitText(";", 0);
    EmitText(";  For User Control File: " + Settings.ControlFileName, 0);
    EmitText(";           Program File: " + Settings.SourceFileName, 0);
    EmitText(";  Disassembly into File: " + Settings.OutputFileName, 0);
    for (const std::string& line : Assembler.HeaderLines())
        EmitText(line, 0);
    EmitText(";", 0);
    EmitText("", 0);
    EmitText("", 0);
    WriteEquates();

    const uint16_t load = Memory.LoadAddress;
    EmitText("", load);
    for (const std::string& line : Assembler.PlacementLines())
        EmitText(line, load);
    EmitText("", load);

    // The walk ends at the first address outside the loaded range, or once
    // its lines have covered every loaded address (a range that fills the
    // whole address space has no address outside it).
    Writer.SetInBody(true);
    const uint32_t loaded = Memory.LoadedCount();
    uint32_t covered = 0;
    uint16_t address = load;
    while (covered < loaded && Memory.IsLoaded(address)) {
        const uint16_t start = address;
        if (start == 0 && covered != 0)
            for (const std::string& line : Assembler.WrapLines())
                Writer.EmitBeforeLine(line);
        const uint32_t room = Assembler.LineRoom(start, loaded - covered);
        Line.clear();
        AppendLabelField(start);
        switch (Memory.GetAttr(start)) {
        case AttrAscii:
            address = AppendTextStatement(start, room);
            break;
        case AttrCode:
            address = AppendInstructionStatement(start, room);
            break;
        case AttrIndirect:
            address = AppendTableWordStatement(start, room);
            break;
        default:
            address = AppendDataStatement(start, room);
            break;
        }
        if (!Commented.IsEmpty())
            WriteComments(start, address);
        // Only instructions and table words can hold a label after their
        // first byte: data and text lines end where a label begins.
        const uint8_t attr = Memory.GetAttr(start);
        if (attr == AttrCode || attr == AttrIndirect)
            DefineLabelsInside(start, address);
        Writer.EmitLine(Line.view(), address);
        covered += static_cast<uint16_t>(address - start);
    }
    Writer.SetInBody(false);
    WriteLateEquates();
    WarnOfDroppedComments();
    EmitText(";\t.end", address);

    Writer.Commit();
}

void SourceWriter::WriteEquates()
{
    // The labels outside the image in address order, whatever the order of
    // the label table. Each line moves the line start on to its label's
    // address.
    for (uint16_t address : LabelAddresses(Symbols, [&](uint16_t a) { return !Memory.IsLoaded(a); }))
        WriteEquate(*Symbols.FindLabel(address));
}

void SourceWriter::WriteLateEquates()
{
    for (uint16_t address : LabelAddresses(Symbols, [&](uint16_t a) { return !Defined[a]; }))
        WriteEquate(*Symbols.FindLabel(address));
}

void SourceWriter::WriteEquate(const LabelRecord& label)
{
    if (!Commented.IsEmpty())
        WriteComments(label.Address, static_cast<uint16_t>(label.Address + 1));
    Line.clear();
    Assembler.AppendName(Line, label);
    Line.append("\t=\t0x");
    Line.AppendHex(label.Address, 4);
    Writer.EmitLine(Line.view(), label.Address);
    Defined[label.Address] = true;
}

void SourceWriter::DefineRelative(const LabelRecord& label, int distance)
{
    FixedText definition;
    Assembler.AppendName(definition, label);
    definition.append("\t=\t.+");
    definition.append(std::to_string(distance));
    Writer.EmitBeforeLine(definition.view());
    Defined[label.Address] = true;
}

void SourceWriter::WriteComments(uint16_t start, uint16_t end)
{
    const int length = static_cast<uint16_t>(end - start);
    for (int k = 0; k < length; ++k) {
        const uint16_t address = static_cast<uint16_t>(start + k);
        if (!Commented.Contains(address))
            continue;
        auto at = std::lower_bound(Comments.begin(), Comments.end(), address,
                                   [](const CommentRecord& c, uint16_t a) { return c.Address < a; });
        for (; at != Comments.end() && at->Address == address; ++at) {
            const std::size_t index = static_cast<std::size_t>(at - Comments.begin());
            if (CommentWritten[index])
                continue;
            FixedText line;
            line.assign(at->Text.empty() ? ";" : "; ");
            line.append(at->Text);
            Writer.EmitBeforeLine(line.view());
            CommentWritten[index] = true;
        }
    }
}

void SourceWriter::WarnOfDroppedComments()
{
    for (std::size_t i = 0; i < Comments.size(); ++i) {
        if (CommentWritten[i])
            continue;
        Symbols.EndLabelLine();
        Console << "     *** Warning:  Comment: 0x" << HexString(Comments[i].Address, 4)
                << " is outside of Loaded Source File and has no equate, dropped.\n";
    }
}

void SourceWriter::AppendLabelField(uint16_t address)
{
    if (const LabelRecord* label = Symbols.FindLabel(address)) {
        Assembler.AppendName(Line, *label);
        Line.push_back(':');
        Defined[address] = true;
    }
    Line.push_back('\t');
}

uint16_t SourceWriter::AppendInstructionStatement(uint16_t address, uint32_t room)
{
    // Pass 1 may not have decoded here (a path that overlaps another), so the
    // instruction's effects are applied again: a byte that matches no opcode
    // becomes data, and references new to this pass make labels, announced
    // on the console.
    const DecodedInstruction instruction = DecodeInstruction(Memory, Opcodes, address);
    MarkInstruction(Memory, instruction);
    AnalyseOperands(instruction, Symbols);
    if (!instruction.Matched()) {
        // Data now, written as such.
        Line.append(".byte\t0x");
        Line.AppendHex(instruction.Bytes[0], 2);
    } else if (instruction.Length > room && Assembler.CutsStatements()) {
        AppendKeptBytes(instruction, static_cast<int>(room));
        CutStatement(address, instruction.Length, room);
        return static_cast<uint16_t>(address + room);
    } else if (HasPageZeroExtendedOperand(instruction) &&
               ShrinksToDirect[static_cast<std::size_t>(instruction.RecordIndex)]) {
        AppendKeptBytes(instruction, instruction.Length);
    } else {
        AppendInstruction(Line, instruction, Symbols, Assembler, Assembler.BranchFor(instruction, Defined));
    }
    return instruction.Next();
}

void SourceWriter::CutStatement(uint16_t address, int length, uint32_t room)
{
    for (int i = static_cast<int>(room); i < length; ++i)
        Memory.SetAttr(static_cast<uint16_t>(address + i), AttrData);
}

void SourceWriter::AppendKeptBytes(const DecodedInstruction& instruction, int count)
{
    Line.append(".byte\t");
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            Line.push_back(',');
        Line.append("0x");
        Line.AppendHex(instruction.Bytes[static_cast<std::size_t>(i)], 2);
    }
    Line.append("\t\t; ");
    AppendInstruction(Line, instruction, Symbols, Assembler);
}

uint16_t SourceWriter::AppendDataStatement(uint16_t address, uint32_t room)
{
    Line.append(".byte\t0x");
    Line.AppendHex(Memory.GetByte(address), 2);
    ++address;
    for (uint32_t count = 1; count < BytesPerDataLine && count < room && Memory.IsLoaded(address) &&
                             Memory.GetAttr(address) == AttrData && !Symbols.FindLabel(address) &&
                             !Commented.Contains(address);
         ++count) {
        Line.append(",0x");
        Line.AppendHex(Memory.GetByte(address), 2);
        ++address;
    }
    return address;
}

uint16_t SourceWriter::AppendTextStatement(uint16_t address, uint32_t room)
{
    Line.append(".ascii\t");
    Assembler.AppendQuote(Line);
    Assembler.AppendTextCharacter(Line, static_cast<char>(Memory.GetByte(address)));
    ++address;
    for (uint32_t count = 1; count < CharactersPerTextLine && count < room && Memory.GetAttr(address) == AttrAscii &&
                             !Symbols.FindLabel(address) && !Commented.Contains(address);
         ++count) {
        Assembler.AppendTextCharacter(Line, static_cast<char>(Memory.GetByte(address)));
        ++address;
    }
    Assembler.AppendQuote(Line);
    return address;
}

uint16_t SourceWriter::AppendTableWordStatement(uint16_t address, uint32_t room)
{
    const uint16_t word =
        static_cast<uint16_t>(Memory.GetByte(address) << 8 | Memory.GetByte(static_cast<uint16_t>(address + 1)));
    const bool cut = room < 2 && Assembler.CutsStatements();
    if (cut) {
        // Its first byte, the word in a comment.
        Line.append(".byte\t0x");
        Line.AppendHex(Memory.GetByte(address), 2);
        Line.append("\t\t; ");
        CutStatement(address, 2, room);
    }
    Line.append(".word\t");
    if (const LabelRecord* label = Symbols.FindLabel(word)) {
        Assembler.AppendName(Line, *label);
    } else {
        Line.append("0x");
        Line.AppendHex(word, 4);
    }
    return static_cast<uint16_t>(address + (cut ? 1 : 2));
}

}  // namespace korvaten
