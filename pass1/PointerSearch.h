// The search for code pointers: blocks of jump slots, immediates that are
// code addresses, data words that point at code, and code right after the
// ranges kept as data; with the tables of TableSearch, the pointers the
// image holds.
#pragma once

#include <vector>

#include "core/AddressSet.h"
#include "core/InstructionSet.h"
#include "core/Memory.h"
#include "pass1/CodeStart.h"
#include "pass1/LinearRun.h"
#include "pass1/TableSearch.h"

namespace korvaten {

// The tables, jump slots and code pointers of the image as traced now.
struct PointerHints {
    std::vector<TableHint> Tables;   // in address order
    std::vector<CodeStart> Starts;   // taken and weaker, in address order
};

// Finds indexed jumps through tables, blocks of jump slots, immediates that
// are code pointers, data words that point at code, and code right after the
// ranges kept as data. A start is suggested only where the run from it is
// taken; it is weaker where the pointer is not confirmed by its use or by
// its neighbours.
PointerHints FindPointerHints(const TargetMemory& memory, const OpcodeTable& opcodes,
                              const TracedInstructions& traced, const AddressSet& keptAsData = NoAddresses());

}  // namespace korvaten
