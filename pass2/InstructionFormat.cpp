/*
 * Builds the text of one instruction for the listing, either as assembler source or as a .byte
 * statement with the instruction in a comment. PutInstructionStatement chooses between the two,
 * PutInstruction lays out mnemonic, operands and trailing comments, and PutOperand writes each
 * operand through the small helpers for names, displacements and offsets. The cursor passes by
 * value, so each caller has to go on with the one returned, or later text would overwrite earlier
 * text. The two Append functions run the same code into a local buffer and add the result to a
 * line.
 */
#include "pass2/InstructionFormat.h"

#include <string>

namespace korvaten {

namespace {

constexpr const char UndeterminedBranch[] = "\t\t; Undetermined Branch Address";

bool AsksForComment(const DecodedOperand& operand)
{
    return operand.Refers == Reference::Undetermined;
}

// The label is looked up by the full address; digits matters only when there is none, where 4
// gives four hex digits and any other value two.
TextCursor PutNameOrNumber(TextCursor text, const LabelTable& symbols, const Dialect& dialect, uint16_t address,
                           int digits)
{
    if (const LabelRecord* label = symbols.FindLabel(address)) {
        dialect.PutName(text, *label);
        return text;
    }
    text.Put("0x");
    if (digits == 4)
        text.PutHex4(address);
    else
        text.PutHex2(address);
    return text;
}

// The displacement as GNU as reads a branch operand .+K: K bytes on from the
// end of the instruction, as the image's bytes give it.
TextCursor PutDisplacement(TextCursor text, const DecodedOperand& operand)
{
    const int displacement = Displacement(operand);
    // The sign is part of the prefix, so the number after it is put without one: -5 gives ".-5",
    // and 0 gives ".+0".
    text.Put(displacement < 0 ? ".-" : ".+");
    text.Put(std::to_string(displacement < 0 ? -displacement : displacement));
    return text;
}

// An indexed operand's offset: by the names of the register it reaches and
// of the base the index register holds, or as a number.
TextCursor PutOffset(TextCursor text, const Dialect& dialect, uint8_t offset, const NamedOffset* names)
{
    // The difference of the two names stands in for the offset: a register at 0x1004 over a base
    // of 0x1000 assembles to 4. A null pointer means that no names apply.
    if (names) [[unlikely]] {
        dialect.PutName(text, *names->Register);
        text.Put('-');
        dialect.PutName(text, *names->Base);
        return text;
    }
    text.Put("0x");
    text.PutHex2(offset);
    return text;
}

// Writes one operand without the comma that parts it from the next. The branch style matters only
// to the relative forms, namedImmediate only to 16-bit immediates, and offsetNames only to the
// indexed forms.
TextCursor PutOperand(TextCursor text, const LabelTable& symbols, const Dialect& dialect,
                      const DecodedOperand& operand, BranchOperand branch, bool namedImmediate,
                      const NamedOffset* offsetNames)
{
    const uint8_t b1 = operand.B1;
    const uint8_t b2 = operand.B2;
    switch (operand.Form) {
    case OperandForm::Direct:
        text.Put('*');
        text = PutNameOrNumber(text, symbols, dialect, operand.Address, 2);
        break;
    case OperandForm::Extended:
        text = PutNameOrNumber(text, symbols, dialect, operand.Address, 4);
        break;
    case OperandForm::Relative8:
    case OperandForm::Relative16:
        if (branch == BranchOperand::Displacement)
            text = PutDisplacement(text, operand);
        else
            text = PutNameOrNumber(text, symbols, dialect, operand.Address, 4);
        break;
    case OperandForm::Immediate8:
        text.Put("#0x");
        text.PutHex2(b1);
        break;
    case OperandForm::Immediate16:
        text.Put('#');
        // The bytes come high one first, so 0x10 and 0x23 make 0x1023. Even when taken for an
        // address, the value is put as a number if no label stands there.
        if (namedImmediate) {
            text = PutNameOrNumber(text, symbols, dialect, static_cast<uint16_t>(b1 << 8 | b2), 4);
            break;
        }
        text.Put("0x");
        text.PutHex4(static_cast<uint16_t>(b1 << 8 | b2));
        break;
    case OperandForm::DirectMask:
        text.Put('*');
        text = PutNameOrNumber(text, symbols, dialect, operand.Address, 2);
        text.Put(",#0x");
        text.PutHex2(b2);
        break;
    // B1 and B2 follow the order in which the operand is written: here the offset is B1 and the
    // mask B2, while in MaskIndexedX the mask is B1 and the offset B2.
    case OperandForm::IndexedXMask:
    case OperandForm::IndexedYMask:
        text = PutOffset(text, dialect, b1, offsetNames);
        text.Put(operand.Form == OperandForm::IndexedXMask ? ",x,#0x" : ",y,#0x");
        text.PutHex2(b2);
        break;
    case OperandForm::MaskDirect:
        text.Put("#0x");
        text.PutHex2(b1);
        text.Put(",*");
        text = PutNameOrNumber(text, symbols, dialect, operand.Address, 2);
        break;
    case OperandForm::MaskIndexedX:
        text.Put("#0x");
        text.PutHex2(b1);
        text.Put(',');
        text = PutOffset(text, dialect, b2, offsetNames);
        text.Put(",x");
        break;
    case OperandForm::IndexedX:
        text = PutOffset(text, dialect, b1, offsetNames);
        text.Put(",x");
        break;
    case OperandForm::IndexedY:
        text = PutOffset(text, dialect, b1, offsetNames);
        text.Put(",y");
        break;
    case OperandForm::None:
        break;
    }
    return text;
}

TextCursor PutInstruction(TextCursor text, const DecodedInstruction& instruction, const LabelTable& symbols,
                          const Dialect& dialect, BranchOperand branch, const ImmediateAddresses* immediates)
{
    const DecodedOperand& first = instruction.Operands[0];
    const DecodedOperand& second = instruction.Operands[1];
    bool named = false;
    std::optional<NamedOffset> offsetNames;
    if (immediates) [[unlikely]] {
        uint16_t value = 0;
        // UseOf needs somewhere to put the value, but only its verdict counts here: PutOperand
        // makes the value again from the operand's bytes.
        named = immediates->UseOf(instruction, value) != ImmediateUse::Constant;
        offsetNames = immediates->OffsetNames(instruction);
    }
    // Points into offsetNames, which must therefore outlive both calls of PutOperand.
    const NamedOffset* offset = offsetNames ? &*offsetNames : nullptr;
    dialect.PutMnemonic(text, instruction);
    // The comma follows the first operand without a look at the second, so a lone operand has to
    // be in the second place, with None in the first.
    if (first.Form != OperandForm::None) {
        text = PutOperand(text, symbols, dialect, first, branch, named, offset);
        text.Put(',');
    }
    if (second.Form != OperandForm::None)
        text = PutOperand(text, symbols, dialect, second, branch, named, offset);
    if (AsksForComment(first)) [[unlikely]]
        text.Put(UndeterminedBranch);
    if (AsksForComment(second)) [[unlikely]]
        text.Put(UndeterminedBranch);
    // A displacement such as ".+5" does not show where the branch goes, so the target's name or
    // address follows in a comment.
    if (branch == BranchOperand::Displacement) {
        for (const DecodedOperand& operand : instruction.Operands) {
            if (IsRelative(operand.Form)) {
                text.Put("\t\t; ");
                text = PutNameOrNumber(text, symbols, dialect, operand.Address, 4);
            }
        }
    }
    return text;
}

}  // namespace

TextCursor PutInstructionStatement(TextCursor text, const DecodedInstruction& instruction, int kept,
                                   const LabelTable& symbols, const Dialect& dialect,
                                   const std::bitset<0x10000>& defined, const ImmediateAddresses* immediates)
{
    // Plain source needs both conditions: the line keeps the whole instruction, and the dialect
    // does not ask for its bytes. Only this path looks at the labels defined so far, to choose how
    // a branch is written.
    if (kept >= instruction.Length && !dialect.WritesAsBytes(instruction)) [[likely]]
        return PutInstruction(text, instruction, symbols, dialect, dialect.BranchFor(instruction, defined), immediates);
    text.Put(".byte\t");
    // Writes exactly the first `kept` bytes, which should be from 1 to the instruction's length.
    // An instruction of three bytes with two kept gives two values here, yet the comment after
    // them shows it whole.
    for (int i = 0; i < kept; ++i) {
        if (i > 0)
            text.Put(',');
        text.Put("0x");
        text.PutHex2(instruction.Bytes[static_cast<std::size_t>(i)]);
    }
    text.Put("\t\t; ");
    // The text is only a comment at this point, so a branch can show its target directly, whatever
    // labels are defined.
    return PutInstruction(text, instruction, symbols, dialect, BranchOperand::Target, immediates);
}

void AppendInstruction(FixedText& line, const DecodedInstruction& instruction, const LabelTable& symbols,
                       const Dialect& dialect, BranchOperand branch, const ImmediateAddresses* immediates)
{
    // The text is built uncut in a buffer of the size the cursor needs, then added in one piece.
    // The distance from its start to the cursor is the length, so no terminating zero is needed.
    char room[MaxStatementText];
    TextCursor text(room);
    text = PutInstruction(text, instruction, symbols, dialect, branch, immediates);
    line.append(std::string_view(room, static_cast<std::size_t>(text.End() - room)));
}

// The form for a caller that has a line and not a cursor with enough room; the choice between
// source and bytes is left to PutInstructionStatement.
void AppendInstructionStatement(FixedText& line, const DecodedInstruction& instruction, int kept,
                                const LabelTable& symbols, const Dialect& dialect,
                                const std::bitset<0x10000>& defined, const ImmediateAddresses* immediates)
{
    char room[MaxStatementText];
    TextCursor text(room);
    text = PutInstructionStatement(text, instruction, kept, symbols, dialect, defined, immediates);
    line.append(std::string_view(room, static_cast<std::size_t>(text.End() - room)));
}

}  // namespace korvaten
