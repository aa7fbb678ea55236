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

// Operand bytes taken by each operand form, indexed by the form's code.
constexpr uint8_t OperandByteCount[16] = {0, 1, 2, 1, 2, 1, 2, 2, 2, 2, 1, 1, 0, 0, 0, 0};

// The operand forms that have a text of their own; 0 and 12 to 15 have none.
constexpr bool IsOperandForm(int form)
{
    return form >= 1 && form <= 11;
}

// The address that an operand form names, given its bytes and the address of
// the next instruction; false for forms without one.
inline bool ReferenceAddress(int form, uint8_t b1, uint8_t b2, uint16_t next, uint16_t& address)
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
        address = static_cast<uint16_t>(next + static_cast<int8_t>(b1));
        return true;
    case 4:  // 16-bit relative
        address = static_cast<uint16_t>(next + (b1 << 8 | b2));
        return true;
    default:
        return false;
    }
}

struct DecodedOperand {
    uint8_t Form = 0;           // the OperandMode nibble of this position
    uint8_t ReferenceCode = 0;  // the FlowControl nibble of this position
    uint8_t B1 = 0;             // the operand's first byte
    uint8_t B2 = 0;             // the byte after it
    bool NamesAddress = false;  // forms 1, 2, 3, 4 and 7
    uint16_t Address = 0;       // the address it names
};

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
    bool Stops() const { return (Record->FlowControl & 1) != 0; }
};

// The instruction at the address. Its bytes may run on past 0xFFFF into
// 0x0000.
DecodedInstruction DecodeInstruction(const TargetMemory& memory, const OpcodeTable& table, uint16_t address);

}  // namespace korvaten
