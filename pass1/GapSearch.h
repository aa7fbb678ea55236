// The search for code in the gaps after the instructions that end a path:
// right after a return, a jump or a branch always taken, code that no path
// reached often begins.
#pragma once

#include <vector>

#include "core/AddressSet.h"
#include "core/InstructionSet.h"
#include "core/Memory.h"
#include "pass1/CodeStart.h"
#include "pass1/LinearRun.h"

namespace korvaten {

// Every suggested start of the image as it is traced now, in address order:
// taken runs and weaker hints alike.
std::vector<CodeStart> FindCodeStarts(const TargetMemory& memory, const OpcodeTable& opcodes,
                                      const AddressSet& keptAsData = NoAddresses());
// The same with the traced instructions of the memory as it is now.
std::vector<CodeStart> FindCodeStarts(const TargetMemory& memory, const OpcodeTable& opcodes,
                                      const TracedInstructions& traced, const AddressSet& keptAsData);

}  // namespace korvaten
