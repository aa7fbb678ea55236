// Turns data bytes into text: with ASCII every printable byte, with STRINGS
// only the runs that read as text.
#pragma once

#include <cstdint>

#include "core/Memory.h"

namespace korvaten {

void MarkAscii(TargetMemory& memory, bool asciiFlag);

// A printable byte that a text line can hold as it is.
inline bool IsTextByte(uint8_t byte)
{
    // The apostrophe and the backslash would need escapes inside '...'.
    return (byte >= 32) & (byte <= 126) & (byte != '\'') & (byte != '\\');
}

// STRINGS: a run of printable data bytes becomes text when it holds at
// least `minimum` characters, or fewer (two or more) before a terminator
// the family's programs use (0x00, 0x04, CR, LF, or a last character with
// bit 7 set, which stays a byte); never a run of one repeated character.
void MarkStrings(TargetMemory& memory, uint32_t minimum);

}  // namespace korvaten
