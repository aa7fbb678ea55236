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
    // A SourceSize of 0 walks every address once, and so does an image that
    // covered the whole address space.
    const uint32_t count = memory.AllLoaded || memory.SourceSize == 0 ? 0x10000 : memory.SourceSize;
    uint16_t address = memory.LoadAddress;
    for (uint32_t i = 0; i < count; ++i, ++address) {
        if (memory.GetAttr(address) == AttrData && IsTextByte(memory.GetByte(address)))
            memory.SetAttr(address, AttrAscii);
    }
}

}  // namespace korvaten
