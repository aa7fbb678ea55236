// Follows execution from the entry points and from every code target found.
#pragma once

#include <cstdint>

#include "core/InstructionSet.h"
#include "core/Memory.h"
#include "symbols/Tables.h"

namespace korvaten {

class FlowTracer {
public:
    FlowTracer(TargetMemory& memory, const OpcodeTable& opcodes, SymbolTables& symbols)
        : Memory(memory), Opcodes(opcodes), Symbols(symbols)
    {
    }

    // Decodes one path from the address until an instruction stops it, it
    // meets code traced before, or it leaves the loaded image. Returns the
    // address after the path's last instruction (the address itself when it
    // was traced before).
    uint16_t TraceFrom(uint16_t address);
    void TraceEntryPoints();
    void TraceBranches();

private:
    TargetMemory& Memory;
    const OpcodeTable& Opcodes;
    SymbolTables& Symbols;
};

}  // namespace korvaten
