#include "pass2/InstructionFormat.h"

namespace korvaten {

namespace {

constexpr const char* UndeterminedBranch = "\t\t; Undetermined Branch Address";

bool AsksForComment(int referenceCode)
{
    return referenceCode == 4 || referenceCode == 5;
}

void AppendNameOrNumber(FixedText& line, const SymbolTables& symbols, uint16_t address, int digits)
{
    if (const LabelRecord* label = symbols.FindLabel(address)) {
        line.append(label->Name.view());
    } else {
        line.append("0x");
        line.AppendHex(address, digits);
    }
}

void AppendOperand(FixedText& line, const SymbolTables& symbols, const DecodedOperand& operand)
{
    const uint8_t b1 = operand.B1;
    const uint8_t b2 = operand.B2;
    switch (operand.Form) {
    case 1:  // direct
        line.push_back('*');
        AppendNameOrNumber(line, symbols, operand.Address, 2);
        break;
    case 2:  // extended
    case 3:  // 8-bit relative
    case 4:  // 16-bit relative
        AppendNameOrNumber(line, symbols, operand.Address, 4);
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
        AppendNameOrNumber(line, symbols, operand.Address, 2);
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

}  // namespace

void AppendInstruction(FixedText& line, const DecodedInstruction& instruction, const SymbolTables& symbols)
{
    const OpcodeRecord& record = *instruction.Record;
    const DecodedOperand& first = instruction.Operands[0];
    const DecodedOperand& second = instruction.Operands[1];
    line.append(record.Mnemonic);
    line.push_back('\t');
    if (IsOperandForm(first.Form)) {
        AppendOperand(line, symbols, first);
        line.push_back(',');
    }
    if (IsOperandForm(second.Form))
        AppendOperand(line, symbols, second);
    if (AsksForComment(first.ReferenceCode))
        line.append(UndeterminedBranch);
    if (AsksForComment(second.ReferenceCode))
        line.append(UndeterminedBranch);
}

}  // namespace korvaten
