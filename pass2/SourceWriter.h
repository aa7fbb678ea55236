// Pass 2: writes the assembler source file in one walk of the loaded image.
// The writer only reads the image and the labels; what the walk's lines do
// to them (labels that pass 1 did not make) the effects it is given apply.
#pragma once

#include <bitset>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string_view>
#include <vector>

#include "core/AddressSet.h"
#include "core/Decoder.h"
#include "core/InstructionSet.h"
#include "core/Job.h"
#include "core/Memory.h"
#include "core/Text.h"
#include "pass1/ImmediateAddresses.h"
#include "pass1/IndexRegisters.h"
#include "pass1/LineLayout.h"
#include "pass2/CrossReferences.h"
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

    // Writes the source file at the output path, or through the console
    // instead when asked to; ends the run when it cannot. `traced` holds the
    // first addresses of the instructions pass 1 decoded.
    void WriteDisassembly(const std::filesystem::path& output, LineEffects& effects,
                          const std::bitset<0x10000>& traced, bool throughConsole = false);

    // Keeps every line it writes in `lines`, and the references to each
    // label (CrossReferencesOf), for the report.
    void KeepForReport(std::vector<ListingLine>& lines) { Kept = &lines; }
    // Tracks what X and Y hold along the lines' instructions, once laid out,
    // before any is written.
    void TrackIndexRegisters(IndexRegisters& registers) { Registers = &registers; }
    // With XREF or a report, after WriteDisassembly.
    const std::optional<CrossReferences>& CrossReferencesOf() const { return Xrefs; }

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
    // relative to the location counter, ahead of the line.
    [[gnu::always_inline]] inline void DefineLabelsInside(uint16_t start, uint16_t end);
    // The line "; <- ..." of the places that refer to the label at the
    // address, before the pending line, when XREF asks for it and the label
    // has any.
    void WriteCrossReferences(uint16_t address);
    // The line `NAME = .+distance`, before the pending line.
    [[gnu::noinline]] void DefineRelative(const LabelRecord& label, int distance);
    // Each statement appends the text of the line's bytes to Line.
    void AppendInstructionStatement(const BodyLine& line);
    void AppendDataStatement(uint16_t start, uint16_t end);
    void AppendTextStatement(uint16_t start, uint16_t end);
    void AppendTableWordStatement(const BodyLine& line);
    // The label of the line's first address, if it has one.
    void AppendLabelField(const BodyLine& line);

    const TargetMemory& Memory;
    const OpcodeTable& Opcodes;
    const LabelTable& Symbols;
    const JobSettings& Settings;
    ConsoleLog& Log;
    const Job& Described;
    const ImmediateAddresses* Immediates;
    std::optional<CrossReferences> Xrefs;  // with XREF or a report
    std::vector<ListingLine>* Kept = nullptr;
    IndexRegisters* Registers = nullptr;
    Dialect Assembler;  // the dialect of the assembler the source is for
    LineWriter Writer;
    FixedText Line;  // the line being composed
    std::bitset<0x10000> Defined;  // addresses whose label a line has defined
    std::vector<CommentRecord> Comments;  // by address, in control-file order at each
    std::vector<bool> CommentWritten;
    AddressSet Commented;
};

}  // namespace korvaten
