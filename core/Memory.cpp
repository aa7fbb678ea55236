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

uint32_t TargetMemory::LoadedCount() const
{
    if (AllLoaded || (Wrapped && SourceSize == 0))
        return 0x10000;
    return SourceSize;
}

}  // namespace korvaten
