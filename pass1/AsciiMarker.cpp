/*
 * Walks the loaded segments and marks data bytes that can stand unescaped in quotes as text.
 */
#include "pass1/AsciiMarker.h"

namespace korvaten {

namespace {

bool IsTextByte(uint8_t byte)
{
    // The apostrophe and the backslash would need escapes inside '...'.
    return byte >= 32 && byte <= 126 && byte != '\'' && byte != '\\';
}

}  // namespace

void MarkAscii(TargetMemory& memory, bool asciiFlag)
{
    if (!asciiFlag)
        return;
    for (const Segment& segment : memory.Segments()) {
        uint16_t address = segment.Start;
        // The 32-bit count ends the loop even when the 16-bit address wraps past 0xFFFF.
        for (uint32_t i = 0; i < segment.Size; ++i, ++address) {
            if (memory.GetAttr(address) == AttrData && IsTextByte(memory.GetByte(address)))
                memory.SetAttr(address, AttrAscii);
        }
    }
}

}  // namespace korvaten
