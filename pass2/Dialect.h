// What the assembler dialect changes in the source that pass 2 writes. The
// ASxxxx (as6811) form is the default. For GNU as the writer gives labels
// that GNU as reads as registers names of their own, quotes text GNU as's
// way, writes a relative branch that GNU as would misread relative to the
// location counter, and places the image in sections that the linker puts at
// the image's addresses.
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

// How a relative branch gives its target.
enum class BranchOperand {
    Target,        // the target's label, or its address as a number
    Displacement,  // .+K or .-K, the target's name or address in a comment
};

class Dialect {
public:
    Dialect(const JobSettings& settings, const TargetMemory& memory, const OpcodeTable& opcodes,
            const LabelTable& symbols);

    // Gives each label whose name GNU as reads as a register name (in any
    // case) a name with "_" appended, one that no label has, and shows each
    // rename on the console. Only names from the control file can be such
    // names: the labels the passes make are L and four hex digits.
    void RenameRegisterLabels(std::ostream& console);
    void AppendName(FixedText& line, const LabelRecord& label) const
    {
        // Inline for the common case: most jobs rename nothing.
        if (Renames.empty()) [[likely]]
            line.append(label.Name.view());
        else
            AppendRenamedName(line, label);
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
    // comment: as6811 takes a plain operand below 0x100 in direct mode
    // wherever the mnemonic has one, and has no way to ask for extended
    // mode. GNU as never shrinks an operand, but the line is the same in both
    // forms.
    bool WritesAsBytes(const DecodedInstruction& instruction) const
    {
        return ShrinksToDirect[static_cast<std::size_t>(instruction.RecordIndex)] &&
               HasPageZeroExtendedOperand(instruction);
    }

    // The text of an .ascii line: the quote before and after it, and each
    // character (printable, neither ' nor \, as pass 1 marks text).
    void AppendQuote(FixedText& line) const { line.push_back(Gnu ? '"' : '\''); }
    void AppendTextCharacter(FixedText& line, char ch) const
    {
        if (Gnu && (ch == '"' || ch == '\\'))
            line.push_back('\\');
        line.push_back(ch);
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
    void AppendRenamedName(FixedText& line, const LabelRecord& label) const;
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

    const JobSettings& Settings;
    const TargetMemory& Memory;
    const LabelTable& Symbols;
    const bool Gnu;
    std::map<std::string, std::string, std::less<>> Renames;  // old name -> new name
    // Per record: an extended operand below 0x100 would come back in direct
    // mode, since the mnemonic has a direct form.
    std::vector<bool> ShrinksToDirect;
};

}  // namespace korvaten
