// What X and Y hold before each traced instruction, where every path that
// reaches it gives them one value: loaded as an immediate, stepped by inx,
// dex, iny and dey, kept across a call to a subroutine that keeps it, or
// set by one that always returns with one value. POINTERS writes the
// offset of an indexed operand by the name of the register it reaches.
#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/InstructionSet.h"
#include "core/Job.h"
#include "core/Memory.h"

namespace korvaten {

class IndexRegisters {
public:
    // `starts`: the first bytes of the traced instructions. The paths begin
    // at the job's entry points and code starts, at the targets of table
    // words, and at every instruction that no traced path leads to, with
    // X and Y unknown.
    void Track(const TargetMemory& memory, const OpcodeTable& opcodes, const std::bitset<0x10000>& starts,
               const Job& job);

    // The value of X (or of Y) before the instruction at the address, when
    // it is known.
    std::optional<uint16_t> Before(uint16_t address, bool y) const;

private:
    struct Step;
    class Tracking;
    // Per address, for X and Y: 0 no path seen, 1 unknown, else 0x10000 | value.
    std::vector<uint32_t> X;
    std::vector<uint32_t> Y;
};

}  // namespace korvaten
