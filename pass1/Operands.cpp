/*
 * Takes the operand bytes of the instruction just matched, marks them as code and moves the run's
 * CurrentAddress past them. The record's two operand forms and two flow codes then decide which
 * operands name an address and whether it gets a plain label or a code label.
 */
#include "pass1/Operands.h"

#include "core/Text.h"
#include "driver/Run.h"

namespace korvaten {

bool ReferenceAddress(int form, uint8_t b1, uint8_t b2, uint16_t next, uint16_t& address)
{
    switch (form) {
    case 1:  // direct
    case 7:  // direct and mask
        address = b1;
        return true;
    case 2:  // extended
        address = static_cast<uint16_t>(b1 << 8 | b2);
        return true;
    case 3:  // 8-bit relative
        address = static_cast<uint16_t>(next + SignExtend8(b1));
        return true;
    case 4:  // 16-bit relative
        // No sign extension is needed, as the sum is cut to 16 bits: 0x1000 plus 0xFFFE gives
        // 0x0FFE.
        address = static_cast<uint16_t>(next + (b1 << 8 | b2));
        return true;
    default:
        return false;
    }
}

void OperandAnalyser::AnalyseOperands()
{
    TargetMemory& memory = R.Memory;
    InstructionBuffer& buffer = R.Instruction;
    const OpcodeRecord& record = R.Opcodes.Records[static_cast<std::size_t>(buffer.RecordIndex)];
    // Kept in locals: every attribute store could alias the run's state.
    uint16_t address = R.CurrentAddress;

    memory.GetBytes(address, &buffer.Bytes[3], 5);

    // Each half of the byte is a form: 0x13 is a direct operand followed by an 8-bit relative one.
    const int firstForm = (record.OperandMode >> 4) & 0xF;
    const int secondForm = record.OperandMode & 0xF;
    const int operandBytes = OperandByteCount[firstForm] + OperandByteCount[secondForm];
    for (int i = 0; i < operandBytes; ++i)
        memory.SetAttr(address++, AttrCode);
    R.CurrentAddress = address;

    const int firstCode = (record.FlowControl >> 4) & 0xF;
    const int secondCode = record.FlowControl & 0xF;
    // Only the codes 2, 3, 6 and 7 make labels.
    if ((firstCode & 0xA) == 2)
        Reference(firstForm, 3, firstCode, address);
    // The second operand's bytes follow the first's, at position 4 after a one-byte form. Both
    // calls pass the address after all operands, from which relative forms count.
    if ((secondCode & 0xA) == 2)
        Reference(secondForm, 3 + OperandByteCount[firstForm], secondCode, address);
}

void OperandAnalyser::Reference(int form, int position, int referenceCode, uint16_t next)
{
    const InstructionBuffer& buffer = R.Instruction;
    uint16_t address = 0;
    if (!ReferenceAddress(form, buffer.Bytes[position], buffer.Bytes[position + 1], next, address))
        return;
    if (referenceCode == 2 || referenceCode == 3)
        R.Symbols.MakeLabel(address);
    else if (referenceCode == 6 || referenceCode == 7)
        R.Symbols.MakeCodeLabel(address);
}

}  // namespace korvaten
