// Routines that take their arguments from the bytes after the call: they
// pull the return address into X, read through it, and leave by jumping
// through X. After a call to one the bytes are not code: a table of
// relative entries whose targets are (the call never returns there), or a
// string up to its terminator, after which the caller goes on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/InstructionSet.h"
#include "core/Memory.h"

namespace korvaten {

enum class InlineKind : uint8_t {
    None,
    // Entries of two bytes, an offset and a number, up to one whose number is
    // zero: each target is the entry's address plus its offset.
    NumberedTable,
    // Entries of one byte, an offset chosen by an index: each target is the
    // entry's address plus its offset; the entries end before the first
    // target.
    IndexedTable,
    // Bytes up to a terminator (`Terminator`, or one with its high bit set
    // when `HighBitEnds`); the caller goes on after it.
    String,
};

struct InlineRoutine {
    InlineKind Kind = InlineKind::None;
    uint8_t Terminator = 0;
    bool HighBitEnds = false;
    bool FromStack = false;  // reads its return address off the stack (tsx), not pulls it
};

// What the routine at the address does with its return address, read from
// its instructions (following its jumps, a few dozen at most).
InlineRoutine ReadInlineRoutine(const TargetMemory& memory, const OpcodeTable& opcodes, uint16_t routine);

// The arguments after a call to the routine, from the return address.
struct InlineArguments {
    uint16_t First = 0;
    uint32_t Count = 0;                // bytes
    std::vector<uint16_t> Targets;     // of a table
    bool GoesOn = false;               // of a string: the caller goes on after it
    uint16_t After = 0;                // the address after the bytes
    // Of a table: ended at `After` before code that a path reaches, not
    // where the routine's own reading would end it.
    bool EndsAtCode = false;
};

// The bytes a call to a routine of this kind takes, when they lie in the
// image and make sense (a table with at least one target in the image, a
// string with its terminator); nothing otherwise.
bool ReadInlineArguments(const TargetMemory& memory, const InlineRoutine& routine, uint16_t returnAddress,
                         InlineArguments& arguments);

// A call whose following bytes the trace left as the routine's arguments.
struct InlineCall {
    uint16_t Call = 0;
    std::string CallMnemonic;
    uint16_t Routine = 0;
    InlineRoutine Reads;
    InlineArguments Arguments;
};

}  // namespace korvaten
