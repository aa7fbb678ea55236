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

void TargetMemory::PutBytes(uint16_t address, const uint8_t* bytes, std::size_t count)
{
    while (count > 0) {
        uint8_t* block = address < 0x8000 ? ImageLow.get() + address : ImageHigh.get() + (address - 0x8000);
        const std::size_t room = 0x8000 - (address & 0x7FFF);
        const std::size_t chunk = count < room ? count : room;
        std::memcpy(block, bytes, chunk);
        address = static_cast<uint16_t>(address + chunk);
        bytes += chunk;
        count -= chunk;
    }
}

uint32_t TargetMemory::LoadedCount() const
{
    if (AllLoaded || (Wrapped && SourceSize == 0))
        return 0x10000;
    return SourceSize;
}

}  // namespace korvaten
