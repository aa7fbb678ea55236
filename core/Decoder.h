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

// The instruction at the address, every field of `decoded` set (the second
// form decodes into a place of the caller's, a kept list's). Its bytes may
// run on past 0xFFFF into 0x0000.
void DecodeInstruction(const TargetMemory& memory, const OpcodeTable& table, uint16_t address,
                       DecodedInstruction& decoded);
inline DecodedInstruction DecodeInstruction(const TargetMemory& memory, const OpcodeTable& table, uint16_t address)
{
    DecodedInstruction decoded;
    DecodeInstruction(memory, table, address, decoded);
    return decoded;
}

}  // namespace korvaten
