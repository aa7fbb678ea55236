#include "pass2/SourceWriter.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "core/Text.h"
#include "driver/Run.h"
#include "pass2/InstructionFormat.h"

namespace korvaten {

namespace {

constexpr int BytesPerDataLine = 8;
constexpr int CharactersPerTextLine = 40;

}  // namespace

void SourceWriter::EmitText(std::string_view text)
{
    R.Output.OutputLine.assign(text);
    LineWriter(R).EmitLine();
}

void SourceWriter::OpenOutputFile()
{
    const ControlSettings& settings = R.Settings;
    const std::filesystem::path output = R.ResolvePath(settings.OutputFileOpenName);
    // A run never overwrites its own inputs, however they are spelled.
    const std::filesystem::path inputs[] = {
        R.ResolvePath(settings.SourceFileOpenName),
        R.ResolvePath(settings.ControlFileOpenName),
        R.ResolvePath(OpcodesFileName),
    };
    for (const std::filesystem::path& input : inputs) {
        std::error_code error;
        if (std::filesystem::equivalent(output, input, error) && !error) {
            R.Fatal("\n*** Error: Output File would overwrite an input file: " + settings.OutputFileName +
                    "\n");
        }
    }
    if (settings.OutputFileOpenName.empty() || !R.Output.File.Open(output))
        R.Fatal("\n*** Error Opening Output File: " + settings.OutputFileName + "\n");
}

void SourceWriter::WriteDisassembly()
{
    TargetMemory& memory = R.Memory;
    const ControlSettings& settings = R.Settings;
    OutputState& output = R.Output;
    LineWriter writer(R);

    R.CurrentAddress = 0;
    output.LineStart = 0;
    output.InBody = false;
    OpenOutputFile();

    EmitText(";");
    EmitText(";  Veltrana Generated Source Code");
    EmitText(";");
    EmitText(";  For User Control File: " + settings.ControlFileName);
    EmitText(";           Program File: " + settings.SourceFileName);
    EmitText(";  Disassembly into File: " + settings.OutputFileName);
    EmitText(";");
    EmitText("");
    EmitText("");

    // Equates: the labels outside the image in address order, whatever the
    // order of the label table.
    std::vector<uint16_t> outside;
    for (const LabelRecord& label : R.Symbols.Labels()) {
        if (!memory.IsLoaded(label.Address))
            outside.push_back(label.Address);
    }
    std::sort(outside.begin(), outside.end());
    for (uint16_t address : outside) {
        R.CurrentAddress = address;
        output.OutputLine.assign(R.Symbols.LabelName(address)->view());
        output.OutputLine.append("\t=\t0x");
        output.OutputLine.AppendHex(address, 4);
        writer.EmitLine();
    }

    R.CurrentAddress = memory.LoadAddress;
    EmitText("");
    EmitText("\t.area\tCODE1\t(ABS)");
    output.OutputLine.assign("\t.org\t0x");
    output.OutputLine.AppendHex(memory.LoadAddress, 4);
    writer.EmitLine();
    EmitText("");

    // The walk ends at the first address outside the loaded range, or once
    // its lines have covered every loaded address (a range that fills the
    // whole address space has no address outside it).
    output.InBody = true;
    const uint32_t loaded = memory.LoadedCount();
    uint32_t covered = 0;
    InstructionFormatter formatter(R);
    while (covered < loaded && memory.IsLoaded(R.CurrentAddress)) {
        const uint16_t start = R.CurrentAddress;
        output.OutputLine.clear();
        AppendLabelField();
        switch (memory.GetAttr(start)) {
        case AttrAscii:
            AppendTextStatement(loaded - covered);
            break;
        case AttrCode:
            formatter.AppendInstruction();
            break;
        case AttrIndirect:
            AppendTableWordStatement();
            break;
        default:
            AppendDataStatement(loaded - covered);
            break;
        }
        writer.EmitLine();
        covered += static_cast<uint16_t>(R.CurrentAddress - start);
    }
    output.InBody = false;
    EmitText(";\t.end");

    if (!output.File.Commit())
        writer.WriteFailed();
    R.Console << "\nDisassembly Complete\n";
}

void SourceWriter::AppendLabelField()
{
    FixedText& line = R.Output.OutputLine;
    if (const LabelName* name = R.Symbols.LabelName(R.CurrentAddress)) {
        line.append(name->view());
        line.push_back(':');
    }
    line.push_back('\t');
}

void SourceWriter::AppendDataStatement(uint32_t room)
{
    const TargetMemory& memory = R.Memory;
    FixedText& line = R.Output.OutputLine;
    line.append(".byte\t0x");
    line.AppendHex(memory.GetByte(R.CurrentAddress), 2);
    ++R.CurrentAddress;
    for (uint32_t count = 1; count < BytesPerDataLine && count < room && memory.IsLoaded(R.CurrentAddress) &&
                             memory.GetAttr(R.CurrentAddress) == AttrData &&
                             !R.Symbols.LabelName(R.CurrentAddress);
         ++count) {
        line.append(",0x");
        line.AppendHex(memory.GetByte(R.CurrentAddress), 2);
        ++R.CurrentAddress;
    }
}

void SourceWriter::AppendTextStatement(uint32_t room)
{
    const TargetMemory& memory = R.Memory;
    FixedText& line = R.Output.OutputLine;
    line.append(".ascii\t'");
    line.push_back(static_cast<char>(memory.GetByte(R.CurrentAddress)));
    ++R.CurrentAddress;
    for (uint32_t count = 1; count < CharactersPerTextLine && count < room &&
                             memory.GetAttr(R.CurrentAddress) == AttrAscii &&
                             !R.Symbols.LabelName(R.CurrentAddress);
         ++count) {
        line.push_back(static_cast<char>(memory.GetByte(R.CurrentAddress)));
        ++R.CurrentAddress;
    }
    line.push_back('\'');
}

void SourceWriter::AppendTableWordStatement()
{
    const TargetMemory& memory = R.Memory;
    FixedText& line = R.Output.OutputLine;
    const uint16_t word = static_cast<uint16_t>(memory.GetByte(R.CurrentAddress) << 8 |
                                                memory.GetByte(static_cast<uint16_t>(R.CurrentAddress + 1)));
    R.CurrentAddress = static_cast<uint16_t>(R.CurrentAddress + 2);
    line.append(".word\t");
    if (const LabelName* name = R.Symbols.LabelName(word)) {
        line.append(name->view());
    } else {
        line.append("0x");
        line.AppendHex(word, 4);
    }
}

}  // namespace korvaten
