// What the assembler dialect changes in the source that pass 2 writes. The
// ASxxxx form (as6811, or the ASxxxx assembler of the job's CPU) is the
// default. In both the writer gives labels that the assembler reads as
// registers names of their own. For GNU as it quotes text GNU as's way,
// writes a relative branch that GNU as would misread relative to the location
// counter, and places the image in sections that the linker puts at the
// image's addresses; GNU as knows the 68HC11's instructions, so another CPU's
// instructions that it lacks are written as their bytes.
#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "core/Decoder.h"
#include "core/Job.h"
#include "core/Memory.h"
#include "core/Text.h"
#include "symbols/LabelTable.h"

namespace korvaten {

// The ASxxxx assembler of the CPU's source: as6811, as6801 or as6800.
std::string_view AsxxxxAssemblerName(Cpu cpu);

// How a relative branch gives its target.
enum class BranchOperand {
    Target,        // the target's label, or its address as a number
    Displacement,  // .+K or .-K, the target's name or address in a comment
};

class Dialect {
public:
    // `assemblerOpcodes` are the instructions the assembler knows: `opcodes`
    // itself, or the 68HC11's for GNU as and another CPU.
    Dialect(const JobSettings& settings, const TargetMemory& memory, const OpcodeTable& opcodes,
            const OpcodeTable& assemblerOpcodes, const LabelTable& symbols);

    // Gives each label whose name the assembler reads as a register name (in
    // any case) a name with "_" appended, one that no label has, and shows
    // each rename on the console. Only names from the control file can be
    // such names: the labels the passes make start with L and hex digits.
    void RenameRegisterLabels(std::ostream& console);
    void AppendName(FixedText& line, const LabelRecord& label) const
    {
        // Inline for the common case: most jobs rename nothing.
        if (Renames.empty()) [[likely]]
            line.append(label.Name.view());
        else
            AppendRenamedName(line, label);
    }
    void PutName(TextCursor& text, const LabelRecord& label) const
    {
        if (Renames.empty()) [[likely]]
            text.Put(label.Name);
        else
            text.Put(RenamedName(label));
    }
    // The instruction's mnemonic and the tab after it.
    void PutMnemonic(TextCursor& text, const DecodedInstruction& instruction) const
    {
        const MnemonicField& field = Mnemonics[static_cast<std::size_t>(instruction.RecordIndex)];
        if (!field.empty()) [[likely]] {
            text.Put(field);
            return;
        }
        text.Put(instruction.Record->Mnemonic);
        text.Put('\t');
    }

    // The header's lines after the names of the files.
    std::vector<std::string> HeaderLines() const;
    // The lines that place the body, ahead of its first line.
    std::vector<std::string> PlacementLines() const;
    // The lines ahead of the first line at 0x0000 of an image that wraps
    // around past 0xFFFF.
    std::vector<std::string> WrapLines() const;
    // The lines that place a segment after the first, ahead of its first
    // line: an .org, or a section of its own.
    std::vector<std::string> SegmentLines(uint32_t segment) const;

    // GNU as places the bytes past 0xFFFF in a section of their own, so no
    // line may cross 0xFFFF there; and a statement longer than its room (one
    // that would cross 0xFFFF, or run past the end of the image) keeps only
    // the bytes in its room, as data: an instruction cannot be split between
    // sections, and bytes written past the end would make the rebuilt image
    // longer.
    bool SplitsAtTop() const { return Gnu; }

    // Whether the instruction is written as its bytes, with its text in a
    // comment: as6811 (and the other ASxxxx assemblers of the family) takes a
    // plain operand below 0x100 in direct mode wherever the mnemonic has one,
    // and has no way to ask for extended mode; as6801 refuses such an operand
    // where the mnemonic has no direct form. GNU as never shrinks an
    // operand, but the line is the same in both forms, except where only
    // as6801 would refuse it: GNU as takes that one as it is. And an
    // instruction that the assembler does not know by its text is always
    // its bytes.
    bool WritesAsBytes(const DecodedInstruction& instruction) const
    {
        const ByteRule rule = AsBytes[static_cast<std::size_t>(instruction.RecordIndex)];
        if (rule == ByteRule::Text) [[likely]]
            return false;
        return rule == ByteRule::Bytes || HasPageZeroExtendedOperand(instruction);
    }

    // The text of an .ascii line: the quote before and after it, and each
    // character (printable; a backslash is a line of its own). GNU as reads
    // "..." with escapes; ASxxxx takes the first character after the blanks
    // as the delimiter, so a text that holds ' has another one it lacks.
    char QuoteFor(std::string_view text) const
    {
        if (Gnu)
            return '"';
        for (const char quote : std::string_view("'\"/|#%!&+:=?@^_`~"))
            if (text.find(quote) == std::string_view::npos)
                return quote;
        // A line holds fewer characters than there are printable ones.
        for (char quote = '0'; quote <= 'z'; ++quote)
            if (text.find(quote) == std::string_view::npos)
                return quote;
        return '\'';
    }
    void PutQuotedText(TextCursor& out, std::string_view text) const
    {
        const char quote = QuoteFor(text);
        out.Put(quote);
        if (!Gnu) {
            out.Put(text);
        } else {
            for (const char ch : text) {
                if (ch == '"' || ch == '\\')
                    out.Put('\\');
                out.Put(ch);
            }
        }
        out.Put(quote);
    }

    // How the instruction gives the target of its relative branch, if it has
    // one. GNU as takes a branch operand that is a constant (a number, an
    // equate) for the displacement itself, and turns a branch to a label in
    // another section into a jump; so in its dialect a branch names its
    // target only when that is a label that a line of the same section
    // defines: one that is already defined, or that the walk has still to
    // reach; and only when it does not reach it across 0xFFFF/0x0000.
    // `defined` tells the labels that lines have defined so far.
    BranchOperand BranchFor(const DecodedInstruction& instruction, const std::bitset<0x10000>& defined) const
    {
        return Gnu ? GnuBranchFor(instruction, defined) : BranchOperand::Target;
    }

private:
    static bool HasPageZeroExtendedOperand(const DecodedInstruction& instruction)
    {
        for (const DecodedOperand& operand : instruction.Operands) {
            if (operand.Form == OperandForm::Extended && operand.Address < 0x100)
                return true;
        }
        return false;
    }
    void AppendRenamedName(FixedText& line, const LabelRecord& label) const { line.append(RenamedName(label)); }
    std::string_view RenamedName(const LabelRecord& label) const;
    BranchOperand GnuBranchFor(const DecodedInstruction& instruction, const std::bitset<0x10000>& defined) const;
    // The position of an address in the walk of the image, from its load
    // address on.
    uint32_t WalkOffset(uint16_t address) const { return static_cast<uint16_t>(address - Memory.LoadAddress); }
    bool InWrappedPart(uint16_t address) const;
    // The section of a loaded address: a segment of a record file, or the
    // part of a raw image before or after the wrap.
    std::size_t SectionOf(uint16_t address) const
    {
        return Memory.Segments().size() > 1 ? Memory.SegmentOf(address) : InWrappedPart(address);
    }
    std::vector<std::string> RecordHeaderLines() const;
    std::vector<std::string> AsxxxxHeaderLines() const;

    const JobSettings& Settings;
    const TargetMemory& Memory;
    const LabelTable& Symbols;
    const bool Gnu;
    std::map<std::string, std::string, std::less<>> Renames;  // old name -> new name
    enum class ByteRule : uint8_t {
        Text,
        // an extended operand below 0x100 would come back in direct mode,
        // since the mnemonic has a direct form, or (as6801) be refused
        BytesForPageZero,
        // the assembler's own table gives the mnemonic with these operand
        // forms another opcode, or none
        Bytes,
    };
    std::vector<ByteRule> AsBytes;  // per record
    // Per record, its mnemonic and a tab, copied as a block; empty for a
    // mnemonic too long for it.
    using MnemonicField = BoundedText<15>;
    std::vector<MnemonicField> Mnemonics;
    bool LacksInstructions = false;  // some record is ByteRule::Bytes
};

}  // namespace korvaten
