// What the searches for unreached code share: which bytes are taken, the
// bytes of erased memory, and the pieces of the instruction patterns they
// look for, each asked of the instruction's kinds (core/InstructionSet.h).
#pragma once

#include <cstdint>

#include "core/Decoder.h"
#include "core/InstructionSet.h"
#include "core/Memory.h"

namespace korvaten::search {

// Traced code or a table word: no start is suggested in it, no run enters it.
inline bool IsTaken(uint8_t attr)
{
    return attr == AttrCode || attr == AttrTableWord;
}

inline uint16_t WordAt(const TargetMemory& memory, uint16_t at)
{
    return static_cast<uint16_t>(memory.GetByte(at) << 8 | memory.GetByte(static_cast<uint16_t>(at + 1)));
}

// The bytes of erased and of zeroed memory, whatever instruction they decode as.
constexpr uint8_t ErasedByte = 0xFF;
constexpr uint8_t ZeroByte = 0x00;

// Three erased bytes decoded as one instruction (stx 0xFFFF).
inline bool IsErasedStore(const DecodedInstruction& instruction)
{
    return instruction.Length == 3 && instruction.Bytes[0] == ErasedByte && instruction.Bytes[1] == ErasedByte &&
           instruction.Bytes[2] == ErasedByte;
}

enum class Register : uint8_t { X, Y };

inline Kind Of(Register r, Kind x, Kind y)
{
    return r == Register::X ? x : y;
}

// The only operand is an offset of zero from the register: 0,x or 0,y.
inline bool AtZeroOffset(const DecodedInstruction& i, Register r)
{
    const DecodedOperand& operand = i.Operands[1];
    return i.Matched() && operand.Form == (r == Register::X ? OperandForm::IndexedX : OperandForm::IndexedY) &&
           operand.B1 == 0 && i.Operands[0].Form == OperandForm::None;
}

// jmp 0,x or jsr 0,x (0,y).
inline bool JumpsThrough(const DecodedInstruction& i, Register r)
{
    return (i.Is(Kind::Jump) || i.Is(Kind::Call)) && AtZeroOffset(i, r);
}

// ldx 0,x (ldy 0,y).
inline bool LoadsWord(const DecodedInstruction& i, Register r)
{
    return i.Is(Of(r, Kind::LoadX, Kind::LoadY)) && AtZeroOffset(i, r);
}

// ldd 0,x (0,y).
inline bool LoadsWordIntoD(const DecodedInstruction& i, Register r)
{
    return i.Is(Kind::LoadD) && AtZeroOffset(i, r);
}

inline bool ExchangesD(const DecodedInstruction& i, Register r)
{
    return i.Is(Of(r, Kind::ExchangeDX, Kind::ExchangeDY));
}

inline bool AddsIndex(const DecodedInstruction& i, Register r)
{
    return i.Is(Of(r, Kind::AddBToX, Kind::AddBToY));
}

// The 16-bit immediate of the instruction, when it has one.
inline bool Immediate16(const DecodedInstruction& i, uint16_t& value)
{
    const DecodedOperand& operand = i.Operands[1];
    if (!i.Matched() || operand.Form != OperandForm::Immediate16)
        return false;
    value = static_cast<uint16_t>(operand.B1 << 8 | operand.B2);
    return true;
}

// The 8-bit immediate of the instruction, when it has one.
inline bool Immediate8(const DecodedInstruction& i, uint8_t& value)
{
    const DecodedOperand& operand = i.Operands[1];
    if (!i.Matched() || operand.Form != OperandForm::Immediate8)
        return false;
    value = operand.B1;
    return true;
}

// ldx #, ldy #: the immediate, when it is one.
inline bool LoadsImmediate(const DecodedInstruction& i, Register r, uint16_t& value)
{
    return i.Is(Of(r, Kind::LoadX, Kind::LoadY)) && Immediate16(i, value);
}

// ldd #: the immediate, when it is one.
inline bool LoadsImmediateD(const DecodedInstruction& i, uint16_t& value)
{
    return i.Is(Kind::LoadD) && Immediate16(i, value);
}

inline bool WritesRegister(const DecodedInstruction& i, Register r)
{
    return i.Is(Of(r, Kind::WritesX, Kind::WritesY));
}

inline bool StoresRegister(const DecodedInstruction& i, Register r)
{
    return i.Is(Of(r, Kind::StoreX, Kind::StoreY));
}

// B takes a value that does not depend on the one it held.
inline bool LoadsB(const DecodedInstruction& i)
{
    return i.Is(Kind::LoadB) || i.Is(Kind::LoadD);
}

// How far back from the dispatch the pieces of the pattern are looked for.
constexpr int PatternWindow = 12;

}  // namespace korvaten::search
