#include "pass2/InstructionFormat.h"

#include <string>

namespace korvaten {

namespace {

constexpr const char* UndeterminedBranch = "\t\t; Undetermined Branch Address";

bool AsksForComment(const DecodedOperand& operand)
{
    return operand.Refers == Reference::Undetermined;
}

void AppendNameOrNumber(FixedText& line, const LabelTable& symbols, const Dialect& dialect, uint16_t address,
                        int digits)
{
    if (const LabelRecord* label = symbols.FindLabel(address)) {
        dialect.AppendName(line, *label);
    } else {
        line.append("0x");
        line.AppendHex(address, digits);
    }
}

// The displacement as GNU as reads a branch operand .+K: K bytes on from the
// end of the instruction, as the image's bytes give it.
void AppendDisplacement(FixedText& line, const DecodedOperand& operand)
{
    const int displacement = Displacement(operand);
    line.append(displacement < 0 ? ".-" : ".+");
    line.append(std::to_string(displacement < 0 ? -displacement : displacement));
}

// An indexed operand's offset: by the names of the register it reaches and
// of the base the index register holds, or as a number.
void AppendOffset(FixedText& line, const Dialect& dialect, uint8_t offset, const NamedOffset* names)
{
    if (names) {
        dialect.AppendName(line, *names->Register);
        line.push_back('-');
        dialect.AppendName(line, *names->Base);
        return;
    }
    line.append("0x");
    line.AppendHex(offset, 2);
}

void AppendOperand(FixedText& line, const LabelTable& symbols, const Dialect& dialect, const DecodedOperand& operand,
                   BranchOperand branch, bool namedImmediate, const NamedOffset* offsetNames)
{
    const uint8_t b1 = operand.B1;
    const uint8_t b2 = operand.B2;
    switch (operand.Form) {
    case OperandForm::Direct:
        line.push_back('*');
        AppendNameOrNumber(line, symbols, dialect, operand.Address, 2);
        break;
    case OperandForm::Extended:
        AppendNameOrNumber(line, symbols, dialect, operand.Address, 4);
        break;
    case OperandForm::Relative8:
    case OperandForm::Relative16:
        if (branch == BranchOperand::Displacement)
            AppendDisplacement(line, operand);
        else
            AppendNameOrNumber(line, symbols, dialect, operand.Address, 4);
        break;
    case OperandForm::Immediate8:
        line.append("#0x");
        line.AppendHex(b1, 2);
        break;
    case OperandForm::Immediate16:
        line.push_back('#');
        if (namedImmediate) {
            AppendNameOrNumber(line, symbols, dialect, static_cast<uint16_t>(b1 << 8 | b2), 4);
            break;
        }
        line.append("0x");
        line.AppendHex(static_cast<uint16_t>(b1 << 8 | b2), 4);
        break;
    case OperandForm::DirectMask:
        line.push_back('*');
        AppendNameOrNumber(line, symbols, dialect, operand.Address, 2);
        line.append(",#0x");
        line.AppendHex(b2, 2);
        break;
    case OperandForm::IndexedXMask:
    case OperandForm::IndexedYMask:
        AppendOffset(line, dialect, b1, offsetNames);
        line.append(operand.Form == OperandForm::IndexedXMask ? ",x,#0x" : ",y,#0x");
        line.AppendHex(b2, 2);
        break;
    case OperandForm::MaskDirect:
        line.append("#0x");
        line.AppendHex(b1, 2);
        line.append(",*");
        AppendNameOrNumber(line, symbols, dialect, operand.Address, 2);
        break;
    case OperandForm::MaskIndexedX:
        line.append("#0x");
        line.AppendHex(b1, 2);
        line.push_back(',');
        AppendOffset(line, dialect, b2, offsetNames);
        line.append(",x");
        break;
    case OperandForm::IndexedX:
    case OperandForm::IndexedY:
        AppendOffset(line, dialect, b1, offsetNames);
        line.append(operand.Form == OperandForm::IndexedX ? ",x" : ",y");
        break;
    case OperandForm::None:
        break;
    }
}

}  // namespace

void AppendInstruction(FixedText& line, const DecodedInstruction& instruction, const LabelTable& symbols,
                       const Dialect& dialect, BranchOperand branch, const ImmediateAddresses* immediates)
{
    const OpcodeRecord& record = *instruction.Record;
    const DecodedOperand& first = instruction.Operands[0];
    const DecodedOperand& second = instruction.Operands[1];
    uint16_t value = 0;
    const bool named = immediates && immediates->UseOf(instruction, value) != ImmediateUse::Constant;
    const std::optional<NamedOffset> offsetNames = immediates ? immediates->OffsetNames(instruction) : std::nullopt;
    const NamedOffset* offset = offsetNames ? &*offsetNames : nullptr;
    line.append(record.Mnemonic);
    line.push_back('\t');
    if (first.Form != OperandForm::None) {
        AppendOperand(line, symbols, dialect, first, branch, named, offset);
        line.push_back(',');
    }
    if (second.Form != OperandForm::None)
        AppendOperand(line, symbols, dialect, second, branch, named, offset);
    if (AsksForComment(first))
        line.append(UndeterminedBranch);
    if (AsksForComment(second))
        line.append(UndeterminedBranch);
    if (branch == BranchOperand::Displacement) {
        for (const DecodedOperand& operand : instruction.Operands) {
            if (IsRelative(operand.Form)) {
                line.append("\t\t; ");
                AppendNameOrNumber(line, symbols, dialect, operand.Address, 4);
            }
        }
    }
}

void AppendInstructionStatement(FixedText& line, const DecodedInstruction& instruction, int kept,
                                const LabelTable& symbols, const Dialect& dialect,
                                const std::bitset<0x10000>& defined, const ImmediateAddresses* immediates)
{
    if (kept >= instruction.Length && !dialect.WritesAsBytes(instruction)) {
        AppendInstruction(line, instruction, symbols, dialect, dialect.BranchFor(instruction, defined), immediates);
        return;
    }
    line.append(".byte\t");
    for (int i = 0; i < kept; ++i) {
        if (i > 0)
            line.push_back(',');
        line.append("0x");
        line.AppendHex(instruction.Bytes[static_cast<std::size_t>(i)], 2);
    }
    line.append("\t\t; ");
    AppendInstruction(line, instruction, symbols, dialect, BranchOperand::Target, immediates);
}

}  // namespace korvaten
