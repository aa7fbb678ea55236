#include "pass1/AsciiMarker.h"

#include <algorithm>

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
        // A block at a time: a segment may run on past 0xFFFF into 0x0000.
        uint16_t address = segment.Start;
        for (uint32_t left = segment.Size; left > 0;) {
            const uint32_t count = std::min<uint32_t>(left, TargetMemory::BlockSize - (address & 0x7FFF));
            const uint8_t* bytes = memory.BytesAt(address);
            uint8_t* attrs = memory.AttrsAt(address);
            for (uint32_t i = 0; i < count; ++i) {
                if (attrs[i] == AttrData && IsTextByte(bytes[i]))
                    attrs[i] = AttrAscii;
            }
            address = static_cast<uint16_t>(address + count);
            left -= count;
        }
    }
}

}  // namespace korvaten
