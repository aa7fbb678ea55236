// Which 16-bit immediate operands are addresses: they are labelled and
// written by name, as an extended operand is, though their bytes are the
// same. With POINTERS those of ldx, ldy, lds, cpx and cpy whose value lies
// in the image or has a label; every one of an instruction that starts in
// an ADDRESS range; none of one that starts in a CONSTANT range.
#pragma once

#include <cstdint>
#include <vector>

#include "core/AddressSet.h"
#include "core/Console.h"
#include "core/Decoder.h"
#include "core/InstructionSet.h"
#include "core/Job.h"
#include "core/Memory.h"

namespace korvaten {

enum class ImmediateUse : uint8_t {
    Constant,  // a number
    Pointer,   // an address if it lies in the image or has a label
    Address,   // an address wherever it lies
};

class ImmediateAddresses {
public:
    ImmediateAddresses(const Job& job, const OpcodeTable& opcodes);

    // Whether any immediate can be an address: the job asks for it.
    bool Any() const { return Pointers || !AddressRanges.IsEmpty(); }

    // What the instruction's 16-bit immediate is, and its value; Constant
    // for an instruction without one.
    ImmediateUse UseOf(const DecodedInstruction& instruction, uint16_t& value) const;

private:
    bool Pointers;
    AddressSet AddressRanges;
    AddressSet ConstantRanges;
    std::vector<bool> PointerRecords;  // by record: ldx, ldy, lds, cpx, cpy
};

// Warns of each ADDRESS and CONSTANT range in which none of the instructions
// that begin at `starts` (ascending) has a 16-bit immediate.
void WarnOfRangesWithoutImmediates(const Job& job, const std::vector<uint16_t>& starts, const TargetMemory& memory,
                                   const OpcodeTable& opcodes, ConsoleLog& log);

// The value of the instruction's 16-bit immediate; false without one.
bool ImmediateWord(const DecodedInstruction& instruction, uint16_t& value);

}  // namespace korvaten
