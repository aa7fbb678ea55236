// Which 16-bit immediate operands are addresses: they are labelled and
// written by name, as an extended operand is, though their bytes are the
// same. With POINTERS those of ldx, ldy, lds, cpx and cpy whose value lies
// in the image; outside it, lds's, and the others' where the instructions
// after it use the index register as an index, or store it where the value
// is in page 0 or has a label (but 0), or where the job names the value;
// those of ldd, addd, subd and cpd that point at the start of a text or at
// a label of the image. Every one of an instruction that starts in an
// ADDRESS range; none of one that starts in a CONSTANT range.
#pragma once

#include <cstdint>
#include <vector>

#include "core/AddressSet.h"
#include "core/Console.h"
#include "core/Decoder.h"
#include "core/InstructionSet.h"
#include "core/Job.h"
#include "core/Memory.h"
#include "pass1/IndexRegisters.h"
#include "symbols/LabelTable.h"

namespace korvaten {

// The register an indexed operand reaches and the base the index register
// holds, both named by the job: written NAME-BASE,x.
struct NamedOffset {
    const LabelRecord* Register = nullptr;
    const LabelRecord* Base = nullptr;
};

enum class ImmediateUse : uint8_t {
    Constant,  // a number
    Pointer,   // an address if it lies in the image or has a label
    Address,   // an address wherever it lies
};

class ImmediateAddresses {
public:
    // `memory` and `symbols` are read as each immediate is judged.
    ImmediateAddresses(const Job& job, const OpcodeTable& opcodes, const TargetMemory& memory,
                       const LabelTable& symbols);

    // Whether any immediate can be an address: the job asks for it.
    bool Any() const { return Pointers || !AddressRanges.IsEmpty(); }

    // What the instruction's 16-bit immediate is, and its value; Constant
    // for an instruction without one.
    ImmediateUse UseOf(const DecodedInstruction& instruction, uint16_t& value) const;

    // With POINTERS, what X and Y hold along the traced paths (read as each
    // offset is judged), and the names of an indexed operand's offset: the
    // register the job names at the index register's value plus the offset,
    // the base the job names at the value (a register block).
    void TrackIndexRegisters(const IndexRegisters& registers)
    {
        if (Pointers)
            Registers = &registers;
    }
    std::optional<NamedOffset> OffsetNames(const DecodedInstruction& instruction) const
    {
        // Asked of every instruction, twice: most have no value known.
        if (!Registers || !Registers->AnyBefore(instruction.Address))
            return std::nullopt;
        return KnownOffsetNames(instruction);
    }

private:
    std::optional<NamedOffset> KnownOffsetNames(const DecodedInstruction& instruction) const;
    // What POINTERS makes of an instruction's immediate.
    ImmediateUse PointerUse(const DecodedInstruction& instruction, uint16_t value) const;
    // What the instructions after the one that loads or compares the index
    // register do with its value: take it as an index, store it, or lose it
    // (a new value, a jump nowhere known, a few instructions on).
    enum class IndexUse : uint8_t { Used, Stored, Lost, Open };  // Open: a return, the value kept
    IndexUse UseAfter(const DecodedInstruction& instruction, bool y) const;
    IndexUse IndexUseFrom(uint16_t address, bool y, int& budget, int depth) const;

    bool Pointers;
    AddressSet AddressRanges;
    AddressSet ConstantRanges;
    const OpcodeTable& Opcodes;
    const TargetMemory& Memory;
    const LabelTable& Symbols;
    const IndexRegisters* Registers = nullptr;
};

// Warns of each ADDRESS and CONSTANT range in which none of the instructions
// that begin at `starts` (ascending) has a 16-bit immediate.
void WarnOfRangesWithoutImmediates(const Job& job, const std::vector<uint16_t>& starts, const TargetMemory& memory,
                                   const OpcodeTable& opcodes, ConsoleLog& log);

// The value of the instruction's 16-bit immediate; false without one.
bool ImmediateWord(const DecodedInstruction& instruction, uint16_t& value);

}  // namespace korvaten
