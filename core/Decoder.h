// Decoding one instruction: the bytes at an address, matched against the
// opcode table, with its operands measured and the addresses they name. The
// decoder only reads; what a decoded instruction does to the attribute map
// and the symbol tables is up to its caller.
#pragma once

#include <array>
#include <cstdint>

#include "core/InstructionSet.h"
#include "core/Memory.h"

namespace korvaten {

// The address that an operand form names, given its bytes and the address of
// the next instruction; false for forms without one.
inline bool ReferenceAddress(OperandForm form, uint8_t b1, uint8_t b2, uint16_t next, uint16_t& address)
{
    switch (form) {
    case OperandForm::Direct:
    case OperandForm::DirectMask:
        address = b1;
        return true;
    case OperandForm::MaskDirect:
        address = b2;
        return true;
    case OperandForm::Extended:
        address = static_cast<uint16_t>(b1 << 8 | b2);
        return true;
    case OperandForm::Relative8:
        address = static_cast<uint16_t>(next + static_cast<int8_t>(b1));
        return true;
    case OperandForm::Relative16:
        address = static_cast<uint16_t>(next + (b1 << 8 | b2));
        return true;
    default:
        return false;
    }
}

struct DecodedOperand {
    OperandForm Form = OperandForm::None;
    Reference Refers = Reference::None;  // what the named address is to the run
    uint8_t B1 = 0;             // the operand's first byte
    uint8_t B2 = 0;             // the byte after it
    bool NamesAddress = false;  // direct, extended and relative forms
    uint16_t Address = 0;       // the address it names
};

// The signed displacement of a relative operand, as its bytes give it.
inline int Displacement(const DecodedOperand& operand)
{
    return operand.Form == OperandForm::Relative8 ? static_cast<int8_t>(operand.B1)
                                                  : static_cast<int16_t>(operand.B1 << 8 | operand.B2);
}

struct DecodedInstruction {
    uint16_t Address = 0;
    int16_t RecordIndex = 0;  // 0: no opcode matched
    const OpcodeRecord* Record = nullptr;  // the matched record, or record 0
    uint8_t Length = 1;       // bytes taken; 1 when nothing matched
    // The opcode bytes, then the operand bytes; past Length, the bytes that
    // follow (one more than the longest instruction, for the byte after a
    // one-byte operand in the last position).
    std::array<uint8_t, 7> Bytes{};
    // The first operand (high nibbles), then the second or only one.
    std::array<DecodedOperand, 2> Operands{};

    bool Matched() const { return RecordIndex != 0; }
    // The address just after the instruction.
    uint16_t Next() const { return static_cast<uint16_t>(Address + Length); }
    // Execution does not go on to the next instruction (the stop bit; also
    // for a byte that matched nothing).
    bool Stops() const { return Record->EndsPath(); }
    bool Is(Kind kind) const { return Record->Is(kind); }
};

// The instruction at the address. Its bytes may run on past 0xFFFF into
// 0x0000.
DecodedInstruction DecodeInstruction(const TargetMemory& memory, const OpcodeTable& table, uint16_t address);

}  // namespace korvaten
