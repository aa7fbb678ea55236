// The search for traced code that is fill: erased memory traced as stx
// 0xFFFF, and runs of zero bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/InstructionSet.h"
#include "core/Memory.h"
#include "pass1/LinearRun.h"

namespace korvaten {

// Traced code that is erased or zeroed memory.
struct FillRun {
    uint16_t Address = 0;  // the first fill byte
    uint32_t Count = 0;    // to the last byte of the run of the same value
    uint8_t Value = 0;     // 0xFF or 0x00
    // For 0xFF: the stx 0xFFFF instructions it was traced as.
    int ErasedStores = 0;
    // The address after the run's last traced instruction, when that
    // instruction takes bytes past the fill (it swallows what follows).
    bool Swallows = false;
    uint16_t SwallowedUpTo = 0;
    // The traced instruction right before the run, if one is, or the one
    // whose operand bytes the run begins in.
    bool HasBefore = false;
    bool BeforeHoldsFirst = false;
    uint16_t Before = 0;
    std::string BeforeMnemonic;
};

// Runs of at least this many zero bytes in traced code are fill: no operand
// holds more than two, short of a bit branch with mask and offset zero.
constexpr int MinimumZeroRun = 3;

// Traced code that holds two stx 0xFFFF in a row or a run of zero bytes, in
// address order.
std::vector<FillRun> FindTracedFill(const TargetMemory& memory, const OpcodeTable& opcodes);
// The same with the traced instructions of the memory as it is now.
std::vector<FillRun> FindTracedFill(const TargetMemory& memory, const OpcodeTable& opcodes,
                                    const TracedInstructions& traced);

}  // namespace korvaten
