/*
 * Turns a finished layout into assembler source text. Open has to run before Write, since it opens
 * the output and settles the label names that Write puts out. Write then emits the header, the
 * equates of labels outside the image, the body, and last the equates of labels still undefined.
 * Defined and CommentWritten carry state through these steps, so that late equates skip labels
 * already defined and a comment is written at most once. In the body, comments, inner labels and
 * cross references go out ahead of their line.
 */
#include "pass2/SourceWriter.h"

#include <algorithm>
#include <set>
#include <string>
#include <system_error>

#include "core/Console.h"
#include "core/Decoder.h"
#include "core/Messages.h"
#include "pass2/InstructionFormat.h"

namespace korvaten {

namespace {

// A body line is its label field (a name, renamed or not, well under 128
// characters with its colon and tab) and a statement: an instruction's (at
// most MaxStatementText), or a shorter one of data, text or a table word.
static_assert(LineWriter::TextRoom >= MaxStatementText + 128);

// The addresses of the labels that `wanted` picks, in ascending order.
template <typename Wanted>
std::vector<uint16_t> LabelAddresses(const LabelTable& symbols, Wanted wanted)
{
    std::vector<uint16_t> addresses;
    for (const LabelRecord& label : symbols.Labels()) {
        if (wanted(label.Address))
            addresses.push_back(label.Address);
    }
    std::sort(addresses.begin(), addresses.end());
    return addresses;
}

}  // namespace

// Settings refers into the job, which must therefore outlive the writer, while Comments is a copy
// that can be sorted without touching the job.
SourceWriter::SourceWriter(const TargetMemory& memory, const OpcodeTable& opcodes,
                           const OpcodeTable& assemblerOpcodes, const LabelTable& symbols, const Job& job,
                           ConsoleLog& log, const ImmediateAddresses* immediates)
    : Memory(memory), Symbols(symbols), Settings(job.Settings), Log(log),
      Immediates(immediates),
      Assembler(job.Settings, memory, opcodes, assemblerOpcodes, symbols), Writer(memory, job.Settings, log.Stream()),
      Comments(job.Comments), CommentWritten(job.Comments.size()), Commented(CommentedAddresses(job))
{
    // A stable sort keeps the comments at one address in the order given. It has to come before
    // any comment is written, because CommentWritten goes by position in the sorted list.
    std::stable_sort(Comments.begin(), Comments.end(),
                     [](const CommentRecord& a, const CommentRecord& b) { return a.Address < b.Address; });
}

void SourceWriter::EmitText(std::string_view text, uint16_t end)
{
    Line.assign(text);
    Writer.EmitLine(Line.view(), end);
}

inline void SourceWriter::DefineLabelsInside(uint16_t start, uint16_t end)
{
    // The cast gives the right length for a line that ends at the top of memory: from 0xFFFE to
    // 0x0000 is 2. The loop starts at 1 because PutLabelField defines the first byte's label.
    const int length = static_cast<uint16_t>(end - start);
    for (int k = 1; k < length; ++k) {
        const uint16_t address = static_cast<uint16_t>(start + k);
        const LabelRecord* label = Symbols.FindLabel(address);
        if (label && !Defined[address]) [[unlikely]]
            DefineRelative(*label, k);
    }
}

void SourceWriter::Open(const std::filesystem::path& output, bool throughConsole)
{
    Writer.SetInBody(false);
    Writer.Open(output, throughConsole);
    if (Kept)
        Writer.KeepLines(*Kept);
    Assembler.RenameRegisterLabels(Log.Stream());
}

void SourceWriter::Write(const Layout& layout)
{
    // Points into the layout, and stays null without the flag or the references, which the later
    // steps take as no cross references to write.
    Xrefs = Settings.XrefFlag && layout.References ? &*layout.References : nullptr;
    // The header lines all count as lines at address 0.
    EmitText(";", 0);
    EmitText(";  Veltrana Generated Source Code", 0);
    EmitText(";", 0);
    EmitText(";  For User Control File: " + Settings.ControlFile.Shown, 0);
    EmitText(";           Program File: " + Settings.ImageFile.Shown, 0);
    EmitText(";  Disassembly into File: " + Settings.OutputFile.Shown, 0);
    if (Settings.Processor != Cpu::M68HC11)
        EmitText(";                    CPU: " + std::string(CpuTitle(Settings.Processor)), 0);
    for (const std::string& line : Assembler.HeaderLines())
        EmitText(line, 0);
    EmitText(";", 0);
    EmitText("", 0);
    EmitText("", 0);
    WriteEquates();

    const uint16_t load = Memory.LoadAddress;
    // Equates leave the line start at the last label's address; this empty line brings it to the
    // load address before the placement lines.
    EmitText("", load);
    for (const std::string& line : Assembler.PlacementLines())
        EmitText(line, load);
    EmitText("", load);

    Writer.SetInBody(true);
    // Moves on at instruction lines only, so layout.Instructions must hold one entry for each of
    // them, in line order.
    std::size_t instruction = 0;
    for (const LayoutLine& line : layout.Lines) {
        if (line.AfterWrap)
            for (const std::string& text : Assembler.WrapLines())
                Writer.EmitBeforeLine(text);
        if (line.BeginsSegment) {
            // Outside the body, as the first segment's placement: the lines
            // move the line start on to the segment, without a dump.
            Writer.SetInBody(false);
            for (const std::string& text : Assembler.SegmentLines(line.Segment))
                EmitText(text, line.Start);
            Writer.SetInBody(true);
        }
        // The lines before the line come first: it is then composed in place
        // after its dump (see DefineLabelsInside).
        if (!Commented.IsEmpty())
            WriteComments(line.Start, line.End);
        // Only instructions and table words can hold a label after their
        // first byte: data and text lines end where a label begins.
        if (line.Kind == LineKind::Instruction || line.Kind == LineKind::TableWord)
            DefineLabelsInside(line.Start, line.End);
        if (Xrefs) [[unlikely]]
            WriteCrossReferences(line.Start);
        TextCursor text(Writer.BeginLine(line.End));  // room for any line (TextRoom)
        PutLabelField(text, line);
        switch (line.Kind) {
        case LineKind::Instruction:
            PutInstructionStatement(text, line, layout.Instructions[instruction++]);
            break;
        case LineKind::Unmatched:
            PutDataStatement(text, line.Start, line.End);
            break;
        case LineKind::Text:
            PutTextStatement(text, line.Start, line.End);
            break;
        case LineKind::TableWord:
            PutTableWordStatement(text, line);
            break;
        case LineKind::Data:
            PutDataStatement(text, line.Start, line.End);
            break;
        }
        Writer.EndLine(text.End());
    }
    const uint16_t address = layout.End;
    Writer.SetInBody(false);
    // Only now does Defined show which labels the body left out. The equates come before the
    // warnings, since writing an equate also writes the comments at its address, which then do not
    // count as dropped.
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
    // The list is complete before the first equate is written, so setting Defined on the way does
    // not disturb it.
    for (uint16_t address : LabelAddresses(Symbols, [&](uint16_t a) { return !Defined[a]; }))
        WriteEquate(*Symbols.FindLabel(address));
}

void SourceWriter::WriteEquate(const LabelRecord& label)
{
    // One address wide: at 0xFFFF the end wraps to 0 and the length is still 1.
    if (!Commented.IsEmpty())
        WriteComments(label.Address, static_cast<uint16_t>(label.Address + 1));
    Line.clear();
    Assembler.AppendName(Line, label);
    Line.append("\t=\t0x");
    Line.AppendHex(label.Address, 4);
    if (Xrefs) {
        FixedText list;
        if (Xrefs->AppendList(list, label.Address)) {
            Line.append("\t; ");
            Line.append(list);
        }
    }
    Writer.EmitEquate(Line.view(), label.Address);
    Defined[label.Address] = true;
}

// Needs Xrefs to be set, which both callers check first. An address without a label yields no
// line, nor does one whose list is empty.
void SourceWriter::WriteCrossReferences(uint16_t address)
{
    if (!Symbols.FindLabel(address))
        return;
    FixedText line;
    line.assign("; ");
    if (Xrefs->AppendList(line, address))
        Writer.EmitBeforeLine(line.view());
}

// The definition goes before the line that contains the label, while the location counter still
// stands at that line's start: a label at 0x8002 in a line from 0x8001 has distance 1 and becomes
// .+1.
void SourceWriter::DefineRelative(const LabelRecord& label, int distance)
{
    if (Xrefs)
        WriteCrossReferences(label.Address);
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
        // Finds the first comment at the address; the loop then takes the others there, which the
        // sort has put next to it.
        auto at = std::lower_bound(Comments.begin(), Comments.end(), address,
                                   [](const CommentRecord& c, uint16_t a) { return c.Address < a; });
        for (; at != Comments.end() && at->Address == address; ++at) {
            const std::size_t index = static_cast<std::size_t>(at - Comments.begin());
            if (CommentWritten[index])
                continue;
            FixedText line;
            // An empty comment becomes a bare semicolon, without a trailing space.
            line.assign(at->Text.empty() ? ";" : "; ");
            line.append(at->Text);
            Writer.EmitBeforeLine(line.view());
            CommentWritten[index] = true;
        }
    }
}

// Has to run after the body and all equates: a comment still unmarked then had neither at its
// address. The warnings come in address order, as Comments is sorted.
void SourceWriter::WarnOfDroppedComments()
{
    for (std::size_t i = 0; i < Comments.size(); ++i) {
        if (CommentWritten[i])
            continue;
        Log.EndLabelLine();
        AddressWarning(Log.Stream(), "Comment", Comments[i].Address,
                       "is outside of Loaded Source File and has no equate, dropped.");
        const ControlLinePlace& place = Comments[i].Place;
        ControlLineLocation(Log.Stream(), place.File, place.Number, place.Text);
    }
}

// The tab is put with or without a label, so the statement always follows one. Setting Defined
// here keeps the late equates from defining the label again.
inline void SourceWriter::PutLabelField(TextCursor& text, const LayoutLine& line)
{
    if (const LabelRecord* label = Symbols.FindLabel(line.Start)) {
        Assembler.PutName(text, *label);
        text.Put(':');
        Defined[line.Start] = true;
    }
    text.Put('\t');
}

void SourceWriter::PutInstructionStatement(TextCursor& text, const LayoutLine& line,
                                           const DecodedInstruction& instruction)
{
    // For a cut line the count comes from the line, not the instruction: with a length of 3 and an
    // end 2 past the start, kept is 2.
    const int kept = line.Cut ? static_cast<uint16_t>(line.End - line.Start) : instruction.Length;
    // The qualified name picks the free function; unqualified, it would find this member.
    text = korvaten::PutInstructionStatement(text, instruction, kept, Symbols, Assembler, Defined, Immediates);
}

void SourceWriter::PutDataStatement(TextCursor& text, uint16_t start, uint16_t end)
{
    text.Put(".byte\t0x");
    text.PutHex2(Memory.GetByte(start));
    // Comparing with != lets a line include 0xFFFF and end at 0, where < would stop at once. The
    // range must not be empty, or the loop would go round the whole address space.
    for (uint16_t address = static_cast<uint16_t>(start + 1); address != end; ++address) {
        text.Put(",0x");
        text.PutHex2(Memory.GetByte(address));
    }
}

void SourceWriter::PutTextStatement(TextCursor& text, uint16_t start, uint16_t end)
{
    text.Put(".ascii\t");
    Text.resize(static_cast<uint16_t>(end - start));
    Memory.GetBytes(start, reinterpret_cast<uint8_t*>(Text.data()), Text.size());
    Assembler.PutQuotedText(text, Text);
}

void SourceWriter::PutTableWordStatement(TextCursor& text, const LayoutLine& line)
{
    const uint16_t address = line.Start;
    // High byte first: 0x80 followed by 0x12 gives 0x8012. The second address wraps from 0xFFFF to
    // 0.
    const uint16_t word =
        static_cast<uint16_t>(Memory.GetByte(address) << 8 | Memory.GetByte(static_cast<uint16_t>(address + 1)));
    if (line.Cut) {
        // Its first byte, the word in a comment.
        text.Put(".byte\t0x");
        text.PutHex2(Memory.GetByte(address));
        text.Put("\t\t; ");
    }
    text.Put(".word\t");
    // Looks up the word's value, not its own address, so the statement names the target when that
    // has a label.
    if (const LabelRecord* label = Symbols.FindLabel(word)) {
        Assembler.PutName(text, *label);
    } else {
        text.Put("0x");
        text.PutHex4(word);
    }
}

}  // namespace korvaten
