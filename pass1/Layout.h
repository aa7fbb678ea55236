// The finished layout of the source's body: the step between the passes.
// It walks the lines once with their effects (the labels of references
// pass 1 did not decode, the bytes of cut statements made data), gives the
// warnings that take every decoded instruction, and builds the cross
// references. What it returns is all pass 2 reads besides memory and labels,
// which nothing changes after it.
#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/Console.h"
#include "core/Decoder.h"
#include "core/InstructionSet.h"
#include "core/Job.h"
#include "core/Memory.h"
#include "pass1/CrossReferences.h"
#include "pass1/ImmediateAddresses.h"
#include "pass1/IndexRegisters.h"
#include "pass1/LineLayout.h"
#include "pass1/Tracer.h"
#include "symbols/LabelTable.h"

namespace korvaten {

struct Layout {
    std::vector<LayoutLine> Lines;
    // The decoded instruction of each Instruction line, in the lines' order.
    std::vector<DecodedInstruction> Instructions;
    // The places that refer to each label, when asked for.
    std::optional<CrossReferences> References;
    // The address after the last line.
    uint16_t End = 0;
};

// What the layout step reads and changes: memory and labels take the
// lines' effects; `targets` is the tracer's queue.
struct LayoutInputs {
    TargetMemory& Memory;
    LabelTable& Symbols;
    ConsoleLog& Log;
    CodeTargetQueue& Targets;
    const OpcodeTable& Opcodes;
    const Job& Described;
    const ImmediateAddresses* Immediates = nullptr;
    // The first addresses of the instructions pass 1 decoded.
    const std::bitset<0x10000>& Traced;
    // No line crosses 0xFFFF (see LineWalk).
    bool SplitsAtTop = false;
    bool WantsReferences = false;
    // With POINTERS: tracks what X and Y hold along the lines' instructions.
    IndexRegisters* Registers = nullptr;
};

// Settles the body's lines, as the passes left memory and labels.
Layout SettleLayout(const LayoutInputs& inputs);

// The addresses that the job's comments are at: data and text lines end at
// each.
AddressSet CommentedAddresses(const Job& job);

}  // namespace korvaten
