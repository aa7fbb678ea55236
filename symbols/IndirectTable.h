// Turns the INDIRECT records into table words, labels and code targets.
#pragma once

#include <ostream>
#include <vector>

#include "core/AddressSet.h"
#include "core/Memory.h"
#include "symbols/Tables.h"

namespace korvaten {

// Marks each declared word of the image as a table word, names its target
// and queues the target for tracing, listing each on the console.
void CompileIndirectTable(TargetMemory& memory, SymbolTables& symbols, std::ostream& console);

// Marks the words of each table as table words that point to data: each
// target gets a label, and none is traced. A table with words outside the
// image draws one warning, and those words stay as they are.
void CompileWordTables(TargetMemory& memory, SymbolTables& symbols, const std::vector<AddressRange>& tables,
                       std::ostream& console);

}  // namespace korvaten
