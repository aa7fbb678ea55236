#include "pass1/AsciiMarker.h"

#include "driver/Run.h"

namespace korvaten {

namespace {

bool IsTextByte(uint8_t byte)
{
    // The apostrophe and the backslash would need escapes inside '...'.
    return byte >= 32 && byte <= 126 && byte != '\'' && byte != '\\';
}

}  // namespace

void AsciiMarker::MarkAscii()
{
    TargetMemory& memory = R.Memory;
    const bool asciiFlag = R.Settings.AsciiFlag;
    // A SourceSize of 0 walks every address once, and so does an image that
    // covered the whole address space.
    const uint32_t count = memory.AllLoaded || memory.SourceSize == 0 ? 0x10000 : memory.SourceSize;
    R.CurrentAddress = memory.LoadAddress;
    for (uint32_t i = 0; i < count; ++i) {
        if (asciiFlag && memory.GetAttr(R.CurrentAddress) == AttrData &&
            IsTextByte(memory.GetByte(R.CurrentAddress)))
            memory.SetAttr(R.CurrentAddress, AttrAscii);
        ++R.CurrentAddress;
    }
}

}  // namespace korvaten
