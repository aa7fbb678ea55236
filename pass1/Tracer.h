// Follows execution from the entry points and from every code target found.
#pragma once

#include <bitset>
#include <cstdint>
#include <ostream>
#include <vector>

#include "core/AddressSet.h"
#include "core/Decoder.h"
#include "core/InstructionSet.h"
#include "core/Memory.h"
#include "symbols/Tables.h"

namespace korvaten {

class FlowTracer {
public:
    // No path enters the addresses of `keptAsData`.
    FlowTracer(TargetMemory& memory, const OpcodeTable& opcodes, SymbolTables& symbols,
               const AddressSet& keptAsData = NoAddresses())
        : Memory(memory), Opcodes(opcodes), Symbols(symbols), KeptAsData(keptAsData)
    {
    }

    // Decodes one path from the address until an instruction stops it, it
    // meets the first byte of an instruction traced before or an address
    // kept as data, or it leaves the loaded image. Returns the address after
    // the path's last instruction (the address itself when nothing was
    // decoded).
    uint16_t TraceFrom(uint16_t address);
    // Warns of the entry points and table-word targets that lie in data
    // ranges and so are not traced. Called before any tracing, when the
    // code targets are the table words' alone.
    void ReportTargetsKeptAsData(std::ostream& console) const;
    // Makes each address a code target, as if an instruction named it, and
    // warns of those outside the image or kept as data, which are not.
    void AddCodeStarts(const std::vector<uint16_t>& starts, std::ostream& console);
    void TraceEntryPoints();
    void TraceBranches();
    // Takes over what a tracer of the memory this one works on a copy of
    // knows of the instructions it traced.
    void Continue(const FlowTracer& earlier)
    {
        Begins = earlier.Begins;
        Inside = earlier.Inside;
    }

private:
    bool EntersData(const DecodedInstruction& instruction) const;
    // A path ends at code that begins a traced instruction, and at code of
    // which this tracer knows no more (traced before it or by another);
    // inside an instruction it traced, a new instruction stream begins.
    bool EndsAt(uint16_t address) const
    {
        return Memory.GetAttr(address) == AttrCode && (Begins[address] || !Inside[address]);
    }

    TargetMemory& Memory;
    const OpcodeTable& Opcodes;
    SymbolTables& Symbols;
    const AddressSet& KeptAsData;
    std::bitset<0x10000> Begins;  // the first bytes of the instructions traced
    std::bitset<0x10000> Inside;  // their other bytes
};

}  // namespace korvaten
