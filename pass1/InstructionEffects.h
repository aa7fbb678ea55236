// What a decoded instruction does to the run's maps: its bytes are marked,
// and its operands' references become labels and code targets. Pass 1 applies
// both to every instruction it traces; pass 2 applies them again to every
// instruction it writes, since it may decode where pass 1 did not.
#pragma once

#include "core/Decoder.h"
#include "core/Memory.h"
#include "symbols/Tables.h"

namespace korvaten {

// The instruction's bytes become code; a byte that matched no opcode becomes
// data.
void MarkInstruction(TargetMemory& memory, const DecodedInstruction& instruction);

// Labels the addresses that the operands refer to, as their reference codes
// ask: 2 and 3 a label, 6 and 7 a label and a code target to trace.
void AnalyseOperands(const DecodedInstruction& instruction, SymbolTables& symbols);

}  // namespace korvaten
