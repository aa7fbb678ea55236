#include "pass2/InstructionFormat.h"

#include "core/Text.h"
#include "driver/Run.h"
#include "pass1/Operands.h"

namespace korvaten {

namespace {

constexpr int FirstOperandForm = 1;
constexpr int LastOperandForm = 11;
constexpr const char* UndeterminedBranch = "\t\t; Undetermined Branch Address";

bool IsOperandForm(int form)
{
    return form >= FirstOperandForm && form <= LastOperandForm;
}

bool AsksForComment(int referenceCode)
{
    return referenceCode == 4 || referenceCode == 5;
}

}  // namespace

void InstructionFormatter::AppendInstruction()
{
    InstructionMatcher(R).DecodeInstruction();
    const OpcodeRecord& record = R.Opcodes.Records[R.Instruction.RecordIndex];
    FixedText& line = R.Output.OutputLine;
    const uint16_t next = R.CurrentAddress;

    line.append(record.Mnemonic);
    line.push_back('\t');
    int cursor = 3;
    const int firstForm = (record.OperandMode >> 4) & 0xF;
    const int secondForm = record.OperandMode & 0xF;
    if (IsOperandForm(firstForm)) {
        AppendForm(firstForm, cursor, next);
        line.push_back(',');
    }
    if (IsOperandForm(secondForm))
        AppendForm(secondForm, cursor, next);
    if (AsksForComment((record.FlowControl >> 4) & 0xF))
        line.append(UndeterminedBranch);
    if (AsksForComment(record.FlowControl & 0xF))
        line.append(UndeterminedBranch);
}

void InstructionFormatter::AppendNameOrNumber(uint16_t address, int digits)
{
    FixedText& line = R.Output.OutputLine;
    if (const LabelName* name = R.Symbols.LabelName(address)) {
        line.append(name->view());
    } else {
        line.append("0x");
        line.AppendHex(address, digits);
    }
}

void InstructionFormatter::AppendForm(int form, int& cursor, uint16_t next)
{
    FixedText& line = R.Output.OutputLine;
    const uint8_t b1 = R.Instruction.Bytes[static_cast<std::size_t>(cursor)];
    const uint8_t b2 = R.Instruction.Bytes[static_cast<std::size_t>(cursor + 1)];
    cursor += OperandByteCount[form];
    uint16_t address = 0;
    ReferenceAddress(form, b1, b2, next, address);
    switch (form) {
    case 1:  // direct
        line.push_back('*');
        AppendNameOrNumber(address, 2);
        break;
    case 2:  // extended
    case 3:  // 8-bit relative
    case 4:  // 16-bit relative
        AppendNameOrNumber(address, 4);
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
        AppendNameOrNumber(address, 2);
        line.append(",#0x");
        line.AppendHex(b2, 2);
        break;
    case 8:  // X-indexed offset and mask
    case 9:  // Y-indexed offset and mask
        line.append("0x");
        line.AppendHex(b1, 2);
        line.append(form == 8 ? ",x,#0x" : ",y,#0x");
        line.AppendHex(b2, 2);
        break;
    case 10:  // X-indexed offset
    case 11:  // Y-indexed offset
        line.append("0x");
        line.AppendHex(b1, 2);
        line.append(form == 10 ? ",x" : ",y");
        break;
    default:
        break;
    }
}

}  // namespace korvaten
