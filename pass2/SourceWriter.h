// Pass 2: writes the assembler source file from the finished layout of its
// body (pass1/Layout). The writer only reads the layout, the image and the
// labels.
#pragma once

#include <bitset>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/AddressSet.h"
#include "core/Decoder.h"
#include "core/InstructionSet.h"
#include "core/Job.h"
#include "core/Memory.h"
#include "core/Text.h"
#include "pass1/ImmediateAddresses.h"
#include "pass1/CrossReferences.h"
#include "pass1/Layout.h"
#include "pass2/Dialect.h"
#include "pass2/LineWriter.h"
#include "symbols/LabelTable.h"

namespace korvaten {

class SourceWriter {
public:
    // `assemblerOpcodes` are the instructions that the source's assembler
    // knows: the CPU's own (`opcodes`), or the 68HC11's for GNU as.
    // `immediates`, when given, says which 16-bit immediates are addresses.
    SourceWriter(const TargetMemory& memory, const OpcodeTable& opcodes, const OpcodeTable& assemblerOpcodes,
                 const LabelTable& symbols, const Job& job, ConsoleLog& log,
                 const ImmediateAddresses* immediates = nullptr);

    // Opens the source file at the output path, or the console instead when
    // asked to, and gives the labels the assembler would read as registers
    // names of their own; ends the run when it cannot.
    void Open(const std::filesystem::path& output, bool throughConsole = false);
    // Writes the source file of the layout, which has its cross references
    // with XREF; ends the run when it cannot.
    void Write(const Layout& layout);

    // Keeps every line it writes in `lines`, for the report; before Open.
    void KeepForReport(std::vector<ListingLine>& lines) { Kept = &lines; }
    // No line of the body may cross 0xFFFF (see LineWalk).
    bool SplitsAtTop() const { return Assembler.SplitsAtTop(); }

private:
    void EmitText(std::string_view text, uint16_t end);
    void WriteEquates();
    // The equates of the labels that no line has defined by the end of the
    // body: made in pass 2 outside the image, or inside it where the walk
    // had passed.
    void WriteLateEquates();
    void WriteEquate(const LabelRecord& label);
    // The comments at the addresses from `start` to `end`, not yet written,
    // ahead of the pending line.
    void WriteComments(uint16_t start, uint16_t end);
    void WarnOfDroppedComments();
    // Defines the labels that fall inside the line from `start` to `end`
    // relative to the location counter, ahead of the line, and before its
    // text is composed: no label inside an instruction changes its text (a
    // GNU as branch names a label ahead of it, defined or not).
    [[gnu::always_inline]] inline void DefineLabelsInside(uint16_t start, uint16_t end);
    // The line "; <- ..." of the places that refer to the label at the
    // address, before the pending line, when XREF asks for it and the label
    // has any.
    void WriteCrossReferences(uint16_t address);
    // The line `NAME = .+distance`, before the pending line.
    [[gnu::noinline]] void DefineRelative(const LabelRecord& label, int distance);
    // Each statement puts the text of the line's bytes after its label field.
    void PutInstructionStatement(TextCursor& text, const LayoutLine& line, const DecodedInstruction& instruction);
    void PutDataStatement(TextCursor& text, uint16_t start, uint16_t end);
    void PutTextStatement(TextCursor& text, uint16_t start, uint16_t end);
    void PutTableWordStatement(TextCursor& text, const LayoutLine& line);
    // The label of the line's first address, if it has one, and the tab
    // after it.
    [[gnu::always_inline]] inline void PutLabelField(TextCursor& text, const LayoutLine& line);

    const TargetMemory& Memory;
    const LabelTable& Symbols;
    const JobSettings& Settings;
    ConsoleLog& Log;
    const ImmediateAddresses* Immediates;
    const CrossReferences* Xrefs = nullptr;  // with XREF
    std::vector<ListingLine>* Kept = nullptr;
    Dialect Assembler;  // the dialect of the assembler the source is for
    LineWriter Writer;
    FixedText Line;  // a line outside the body, being composed
    std::string Text;  // the characters of a text line
    std::bitset<0x10000> Defined;  // addresses whose label a line has defined
    std::vector<CommentRecord> Comments;  // by address, in control-file order at each
    std::vector<bool> CommentWritten;
    AddressSet Commented;
};

}  // namespace korvaten
