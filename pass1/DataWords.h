// Data words that the trace proves to be pointers (STRINGS): they become
// table words, written .word NAME, and their bytes never become text.
#pragma once

#include <bitset>

#include "core/Console.h"
#include "core/Memory.h"
#include "pass1/Tracer.h"
#include "symbols/LabelTable.h"

namespace korvaten {

// Records of a count byte, that many printable bytes and a word that points
// into the image (a command table), three or more in a row, of which two
// thirds (three at least) point at traced instructions: the names become
// text and the words table words, their targets labelled and queued as
// code. Before the text is marked.
void MarkRecordTables(TargetMemory& memory, LabelTable& symbols, ConsoleLog& log, CodeTargetQueue& targets,
                      const std::bitset<0x10000>& instructionStarts);

// Three or more data words side by side, each pointing at the start of a
// text or at a traced instruction that has a label: table words, their
// targets labelled. After the text is marked.
void MarkPointerRuns(TargetMemory& memory, LabelTable& symbols, ConsoleLog& log,
                     const std::bitset<0x10000>& instructionStarts);

}  // namespace korvaten
