// The search for code that no path reached, as pass 1 runs it after its
// trace: each code start it suggests is traced like a target found by an
// instruction, and the search looks again, so that a chain of handlers,
// each reached only from the one before, comes out whole.
#pragma once

#include <optional>
#include <vector>

#include "core/Console.h"
#include "core/InstructionSet.h"
#include "core/Memory.h"
#include "pass1/CodeHints.h"
#include "pass1/Tracer.h"
#include "symbols/LabelTable.h"

namespace korvaten {

struct CodeHints {
    std::vector<CodeStart> Starts;  // taken and traced, in address order
    std::vector<CodeStart> Weaker;  // of the image as finally traced, in address order
    std::vector<FillRun> Fill;      // in all that is traced, in address order
    std::vector<TableHint> Tables;  // taken and traced, in address order
    std::vector<TableHint> WeakerTables;  // of the image as finally traced, in address order
    // The calls whose following bytes the trace, the run's or the search's,
    // left as the called routine's arguments, in address order.
    std::vector<InlineCall> Inline;
};

// Searches, traces what it takes and searches again until it takes nothing
// new. The tracer must work on the memory and the symbol tables given, which
// keep what it traced: labels and code targets for the starts, and their code.
// The calls of `tracedInline` (those of the trace before) are listed with
// the search's own.
CodeHints TraceCodeHints(FlowTracer& tracer, TargetMemory& memory, const OpcodeTable& opcodes,
                         LabelTable& symbols, ConsoleLog& log, const AddressSet& keptAsData = NoAddresses(),
                         const std::vector<InlineCall>& tracedInline = {});

// The same on a copy of the traced image, whose blocks come from the
// allocator, so that the run's own trace, labels and console stay as they
// were: the source written is the one the run would write without hints.
// Nothing when the copy cannot be obtained.
// No start is suggested in, and no path enters, the addresses kept as data.
// `traced`, the tracer of the memory, tells the copy's tracer where the
// instructions it traced begin. With a STRINGS minimum, no start is
// suggested in the bytes that the run, after its search, writes as text.
std::optional<CodeHints> SearchCodeHints(const TargetMemory& memory, const OpcodeTable& opcodes,
                                         const BlockAllocator& allocator,
                                         const AddressSet& keptAsData = NoAddresses(),
                                         const FlowTracer* traced = nullptr, uint32_t stringsMinimum = 0);

}  // namespace korvaten
