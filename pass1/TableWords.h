// The words of the image that the control file declares as pointers: those
// of jump tables (INDIRECT), whose targets are code, and those of word
// tables (WORD), whose targets are data.
#pragma once

#include <vector>

#include "core/AddressSet.h"
#include "core/Console.h"
#include "core/Job.h"
#include "core/Memory.h"
#include "pass1/Tracer.h"
#include "symbols/LabelTable.h"

namespace korvaten {

// Marks each declared word of the image as a table word, gives its target
// the record's name and queues the target for tracing, listing each on the
// console. A target that has a name keeps it and is queued all the same; a
// record's name that is empty, that an assembler cannot read (a warning) or
// that names another address (a warning) gives way to the automatic name.
void MarkJumpTableWords(TargetMemory& memory, LabelTable& symbols, ConsoleLog& log, CodeTargetQueue& targets,
                        const std::vector<NamedAddress>& words);

// Marks the words of each jump table (JUMPTABLE) as an INDIRECT record each
// would, with the name the run gives a target that has none; every target is
// traced, and listed once. A table with words outside the image draws one
// warning, and those words stay as they are, under the place of the table's
// JUMPTABLE line.
void MarkJumpTables(TargetMemory& memory, LabelTable& symbols, ConsoleLog& log, CodeTargetQueue& targets,
                    const std::vector<WordTable>& tables);

// Marks the words of each table as table words that point to data: each
// target gets a label, and none is traced. A table with words outside the
// image draws one warning, and those words stay as they are.
void MarkWordTables(TargetMemory& memory, LabelTable& symbols, ConsoleLog& log,
                    const std::vector<WordTable>& tables);

}  // namespace korvaten
