#include "pass2/InstructionFormat.h"

#include <string>

namespace korvaten {

namespace {

constexpr const char* UndeterminedBranch = "\t\t; Undetermined Branch Address";

bool AsksForComment(int referenceCode)
{
    return referenceCode == 4 || referenceCode == 5;
}

void AppendNameOrNumber(FixedText& line, const SymbolTables& symbols, const Dialect& dialect, uint16_t address,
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
    const int displacement =
        operand.Form == 3 ? SignExtend8(operand.B1) : static_cast<int16_t>(operand.B1 << 8 | operand.B2);
    line.append(displacement < 0 ? ".-" : ".+");
    line.append(std::to_string(displacement < 0 ? -displacement : displacement));
}

void AppendOperand(FixedText& line, const SymbolTables& symbols, const Dialect& dialect, const DecodedOperand& operand,
                   BranchOperand branch)
{
    const uint8_t b1 = operand.B1;
    const uint8_t b2 = operand.B2;
    switch (operand.Form) {
    case 1:  // direct
        line.push_back('*');
        AppendNameOrNumber(line, symbols, dialect, operand.Address, 2);
        break;
    case 2:  // extended
        AppendNameOrNumber(line, symbols, dialect, operand.Address, 4);
        break;
    case 3:  // 8-bit relative
    case 4:  // 16-bit relative
        if (branch == BranchOperand::Displacement)
            AppendDisplacement(line, operand);
        else
            AppendNameOrNumber(line, symbols, dialect, operand.Address, 4);
        break;
    case 5:  // 8-bit immediate
        line.append("#0x");
        line.AppendHex(b1, 2);
        break;
    case 6:  // 16-bit immediate
        line.append("#0x");
        line.AppendHex(static_cast<uint16_t>(b1 << 8 | b2), 4);
        break;
    case 7:  // direct address and mask
        line.push_back('*');
        AppendNameOrNumber(line, symbols, dialect, operand.Address, 2);
        line.append(",#0x");
        line.AppendHex(b2, 2);
        break;
    case 8:  // X-indexed offset and mask
    case 9:  // Y-indexed offset and mask
        line.append("0x");
        line.AppendHex(b1, 2);
        line.append(operand.Form == 8 ? ",x,#0x" : ",y,#0x");
        line.AppendHex(b2, 2);
        break;
    case 10:  // X-indexed offset
    case 11:  // Y-indexed offset
        line.append("0x");
        line.AppendHex(b1, 2);
        line.append(operand.Form == 10 ? ",x" : ",y");
        break;
    default:
        break;
    }
}

bool IsRelative(const DecodedOperand& operand)
{
    return operand.Form == 3 || operand.Form == 4;
}

}  // namespace

void AppendInstruction(FixedText& line, const DecodedInstruction& instruction, const SymbolTables& symbols,
                       const Dialect& dialect, BranchOperand branch)
{
    const OpcodeRecord& record = *instruction.Record;
    const DecodedOperand& first = instruction.Operands[0];
    const DecodedOperand& second = instruction.Operands[1];
    line.append(record.Mnemonic);
    line.push_back('\t');
    if (IsOperandForm(first.Form)) {
        AppendOperand(line, symbols, dialect, first, branch);
        line.push_back(',');
    }
    if (IsOperandForm(second.Form))
        AppendOperand(line, symbols, dialect, second, branch);
    if (AsksForComment(first.ReferenceCode))
        line.append(UndeterminedBranch);
    if (AsksForComment(second.ReferenceCode))
        line.append(UndeterminedBranch);
    if (branch == BranchOperand::Displacement) {
        for (const DecodedOperand& operand : instruction.Operands) {
            if (IsRelative(operand)) {
                line.append("\t\t; ");
                AppendNameOrNumber(line, symbols, dialect, operand.Address, 4);
            }
        }
    }
}

}  // namespace korvaten
