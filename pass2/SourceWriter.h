// Pass 2: writes the assembler source file in one walk of the loaded image.
#pragma once

#include <bitset>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string_view>
#include <vector>

#include "core/AddressSet.h"
#include "core/Decoder.h"
#include "core/InstructionSet.h"
#include "core/Memory.h"
#include "core/Text.h"
#include "input/ControlFile.h"
#include "pass2/Dialect.h"
#include "pass2/LineWriter.h"
#include "symbols/Tables.h"

namespace korvaten {

class SourceWriter {
public:
    SourceWriter(TargetMemory& memory, const OpcodeTable& opcodes, SymbolTables& symbols,
                 const ControlSettings& settings, std::ostream& console);

    // Writes the source file at the output path, which must be none of the
    // input paths; through the console instead when asked to.
    void WriteDisassembly(const std::filesystem::path& output, const std::vector<std::filesystem::path>& inputs,
                          bool throughConsole = false);

private:
    void OpenOutputFile(const std::filesystem::path& output, const std::vector<std::filesystem::path>& inputs,
                        bool throughConsole);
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
    // The line `NAME = .+distance`, before the pending line.
    [[gnu::noinline]] void DefineRelative(const LabelRecord& label, int distance);
    // Each statement appends its text to Line and returns the address after
    // the bytes it covers: for data and text at most `room` (from
    // Dialect::LineRoom), for instructions and table words too where the
    // dialect cuts statements.
    uint16_t AppendInstructionStatement(uint16_t address, uint32_t room);
    uint16_t AppendDataStatement(uint16_t address, uint32_t room);
    uint16_t AppendTextStatement(uint16_t address, uint32_t room);
    uint16_t AppendTableWordStatement(uint16_t address, uint32_t room);
    // An instruction as data, its first `count` bytes, with its text in a
    // comment: all of them where the assembler would write its extended
    // operand in direct mode, those in its room where it is cut.
    void AppendKeptBytes(const DecodedInstruction& instruction, int count);
    // A statement cut to its room: the bytes after the room become data, to
    // be written by the lines that follow.
    void CutStatement(uint16_t address, int length, uint32_t room);
    void AppendLabelField(uint16_t address);

    TargetMemory& Memory;
    const OpcodeTable& Opcodes;
    SymbolTables& Symbols;
    const ControlSettings& Settings;
    std::ostream& Console;
    Dialect Assembler;  // the dialect of the assembler the source is for
    LineWriter Writer;
    FixedText Line;  // the line being composed
    std::bitset<0x10000> Defined;  // addresses whose label a line has defined
    // Per record: an extended operand below 0x100 would come back in direct
    // mode, since the mnemonic has a direct form.
    std::vector<bool> ShrinksToDirect;
    std::vector<CommentRecord> Comments;  // by address, in control-file order at each
    std::vector<bool> CommentWritten;
    AddressSet Commented;
};

}  // namespace korvaten
