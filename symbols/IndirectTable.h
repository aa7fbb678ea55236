// Turns the INDIRECT records into table words, labels and code targets.
#pragma once

#include <ostream>

#include "core/Memory.h"
#include "symbols/Tables.h"

namespace korvaten {

// Marks each declared word of the image as a table word, names its target
// and queues the target for tracing, listing each on the console.
void CompileIndirectTable(TargetMemory& memory, SymbolTables& symbols, std::ostream& console);

}  // namespace korvaten
