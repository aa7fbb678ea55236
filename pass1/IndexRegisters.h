// What X and Y hold before a traced instruction, where every path that
// reaches it gives them one value that the job names as the base of other
// names (a register block): loaded as an immediate, stepped by inx, dex, iny
// and dey, kept across a call to a subroutine that keeps it, or set by one
// that returns with it on every path. POINTERS writes the offset of an
// indexed operand from such a base by the name of the register it reaches.
#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/Decoder.h"
#include "core/InstructionSet.h"
#include "core/Job.h"
#include "core/Memory.h"
#include "symbols/LabelTable.h"

namespace korvaten {

class IndexRegisters {
public:
    // `instructions`: those of the source's lines; `tableWords`: where the
    // table word lines begin. Only the paths from where
    // X or Y gets a named base are followed, a few hundred instructions each;
    // an instruction that any path from elsewhere reaches (the job's entry
    // points and code starts and the targets of table words among them) has
    // no value known.
    void Track(const TargetMemory& memory, const std::vector<DecodedInstruction>& instructions,
               const std::vector<uint16_t>& tableWords, const Job& job, const LabelTable& symbols);

    // The value of X (or of Y) before the instruction at the address, when
    // it is known.
    std::optional<uint16_t> Before(uint16_t address, bool y) const;
    // Whether X or Y has a value known before the instruction at the
    // address: asked of every instruction before its operands are looked at.
    bool AnyBefore(uint16_t address) const { return HasX[address] || HasY[address]; }

private:
    class Tracking;
    // The instructions with a value known, in address order: (address, value).
    std::vector<std::pair<uint16_t, uint16_t>> KnownX;
    std::vector<std::pair<uint16_t, uint16_t>> KnownY;
    // The addresses in KnownX and in KnownY.
    std::bitset<0x10000> HasX;
    std::bitset<0x10000> HasY;
};

}  // namespace korvaten
