#include "pass2/SourceWriter.h"

#include <algorithm>
#include <system_error>

#include "core/Console.h"
#include "core/Decoder.h"
#include "pass1/InstructionEffects.h"
#include "pass2/InstructionFormat.h"

namespace korvaten {

namespace {

constexpr int BytesPerDataLine = 8;
constexpr int CharactersPerTextLine = 40;

}  // namespace

void SourceWriter::EmitText(std::string_view text, uint16_t end)
{
    Line.assign(text);
    Writer.EmitLine(Line.view(), end);
}

void SourceWriter::OpenOutputFile(const std::filesystem::path& output,
                                  const std::vector<std::filesystem::path>& inputs)
{
    // A run never overwrites its own inputs, however they are spelled.
    for (const std::filesystem::path& input : inputs) {
        std::error_code error;
        if (std::filesystem::equivalent(output, input, error) && !error)
            Fatal(Console, "\n*** Error: Output File would overwrite an input file: " + Settings.OutputFileName + "\n");
    }
    Writer.Open(output);
}

void SourceWriter::WriteDisassembly(const std::filesystem::path& output,
                                    const std::vector<std::filesystem::path>& inputs)
{
    Writer.SetInBody(false);
    OpenOutputFile(output, inputs);

    // The header lines all count as lines at address 0.
    EmitText(";", 0);
    EmitText(";  Veltrana Generated Source Code", 0);
    EmitText(";", 0);
    EmitText(";  For User Control File: " + Settings.ControlFileName, 0);
    EmitText(";           Program File: " + Settings.SourceFileName, 0);
    EmitText(";  Disassembly into File: " + Settings.OutputFileName, 0);
    EmitText(";", 0);
    EmitText("", 0);
    EmitText("", 0);
    WriteEquates();

    const uint16_t load = Memory.LoadAddress;
    EmitText("", load);
    EmitText("\t.area\tCODE1\t(ABS)", load);
    Line.assign("\t.org\t0x");
    Line.AppendHex(load, 4);
    Writer.EmitLine(Line.view(), load);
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
        Line.clear();
        AppendLabelField(start);
        switch (Memory.GetAttr(start)) {
        case AttrAscii:
            address = AppendTextStatement(start, loaded - covered);
            break;
        case AttrCode:
            address = AppendInstructionStatement(start);
            break;
        case AttrIndirect:
            address = AppendTableWordStatement(start);
            break;
        default:
            address = AppendDataStatement(start, loaded - covered);
            break;
        }
        Writer.EmitLine(Line.view(), address);
        covered += static_cast<uint16_t>(address - start);
    }
    Writer.SetInBody(false);
    EmitText(";\t.end", address);

    Writer.Commit();
    Console << "\nDisassembly Complete\n";
}

void SourceWriter::WriteEquates()
{
    // The labels outside the image in address order, whatever the order of
    // the label table. Each line moves the line start on to its label's
    // address.
    std::vector<uint16_t> outside;
    for (const LabelRecord& label : Symbols.Labels()) {
        if (!Memory.IsLoaded(label.Address))
            outside.push_back(label.Address);
    }
    std::sort(outside.begin(), outside.end());
    for (uint16_t address : outside) {
        Line.assign(Symbols.FindLabel(address)->Name.view());
        Line.append("\t=\t0x");
        Line.AppendHex(address, 4);
        Writer.EmitLine(Line.view(), address);
    }
}

void SourceWriter::AppendLabelField(uint16_t address)
{
    if (const LabelRecord* label = Symbols.FindLabel(address)) {
        Line.append(label->Name.view());
        Line.push_back(':');
    }
    Line.push_back('\t');
}

uint16_t SourceWriter::AppendInstructionStatement(uint16_t address)
{
    // Pass 1 may not have decoded here (a path that overlaps another), so the
    // instruction's effects are applied again: a byte that matches no opcode
    // becomes data, and references new to this pass make labels, announced
    // on the console.
    const DecodedInstruction instruction = DecodeInstruction(Memory, Opcodes, address);
    MarkInstruction(Memory, instruction);
    AnalyseOperands(instruction, Symbols);
    AppendInstruction(Line, instruction, Symbols);
    return instruction.Next();
}

uint16_t SourceWriter::AppendDataStatement(uint16_t address, uint32_t room)
{
    Line.append(".byte\t0x");
    Line.AppendHex(Memory.GetByte(address), 2);
    ++address;
    for (uint32_t count = 1; count < BytesPerDataLine && count < room && Memory.IsLoaded(address) &&
                             Memory.GetAttr(address) == AttrData && !Symbols.FindLabel(address);
         ++count) {
        Line.append(",0x");
        Line.AppendHex(Memory.GetByte(address), 2);
        ++address;
    }
    return address;
}

uint16_t SourceWriter::AppendTextStatement(uint16_t address, uint32_t room)
{
    Line.append(".ascii\t'");
    Line.push_back(static_cast<char>(Memory.GetByte(address)));
    ++address;
    for (uint32_t count = 1; count < CharactersPerTextLine && count < room && Memory.GetAttr(address) == AttrAscii &&
                             !Symbols.FindLabel(address);
         ++count) {
        Line.push_back(static_cast<char>(Memory.GetByte(address)));
        ++address;
    }
    Line.push_back('\'');
    return address;
}

uint16_t SourceWriter::AppendTableWordStatement(uint16_t address)
{
    const uint16_t word =
        static_cast<uint16_t>(Memory.GetByte(address) << 8 | Memory.GetByte(static_cast<uint16_t>(address + 1)));
    Line.append(".word\t");
    if (const LabelRecord* label = Symbols.FindLabel(word)) {
        Line.append(label->Name.view());
    } else {
        Line.append("0x");
        Line.AppendHex(word, 4);
    }
    return static_cast<uint16_t>(address + 2);
}

}  // namespace korvaten
