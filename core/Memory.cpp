#include "core/Memory.h"

#include <cstring>

namespace korvaten {

bool TargetMemory::Obtain(const BlockAllocator& allocator)
{
    for (auto* block : {&ImageLow, &ImageHigh, &AttrLow, &AttrHigh}) {
        *block = allocator(BlockSize);
        if (!*block)
            return false;
    }
    return true;
}

void TargetMemory::Clear()
{
    std::memset(ImageLow.get(), 0, BlockSize);
    std::memset(ImageHigh.get(), 0, BlockSize);
    std::memset(AttrLow.get(), AttrData, BlockSize);
    std::memset(AttrHigh.get(), AttrData, BlockSize);
}

void TargetMemory::Release()
{
    ImageLow.reset();
    ImageHigh.reset();
    AttrLow.reset();
    AttrHigh.reset();
}

bool TargetMemory::IsLoaded(uint16_t address) const
{
    if (AllLoaded)
        return true;
    const unsigned a = address;
    const unsigned l = LoadAddress;
    const unsigned s = SourceSize;
    if (!Wrapped)
        return s >= 1 && l <= a && a <= l + s - 1;
    const unsigned end = (l + s) & 0xFFFF;
    return a >= l || a < end;
}

bool TargetMemory::IsLoadedWord(uint16_t address) const
{
    return IsLoaded(address) && IsLoaded(static_cast<uint16_t>(address + 1));
}

uint32_t TargetMemory::LoadedCount() const
{
    if (AllLoaded || (Wrapped && SourceSize == 0))
        return 0x10000;
    return SourceSize;
}

}  // namespace korvaten
