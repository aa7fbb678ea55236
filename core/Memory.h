// The 64 KB target address space: one content byte and one attribute byte per
// address, and the range of addresses that the program image filled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>

namespace korvaten {

// What pass 1 found a byte to be.
enum Attr : uint8_t {
    AttrData = 0,      // plain data; every byte starts so
    AttrAscii = 1,     // printable byte written as text
    AttrCode = 2,      // byte of an instruction
    AttrTableWord = 3,  // byte of a table word: a pointer the control file declares
};

// Obtains a block of the given size, or returns null when it cannot.
using BlockAllocator = std::function<std::unique_ptr<uint8_t[]>(std::size_t)>;

class TargetMemory {
public:
    static constexpr std::size_t BlockSize = 32768;

    // Obtains the four blocks in the order image low, image high, attribute
    // low, attribute high. False as soon as one cannot be obtained.
    bool Obtain(const BlockAllocator& allocator);
    // Every address gets content 0 and AttrData.
    void Clear();
    void Release();

    uint8_t GetByte(uint16_t address) const
    {
        return address < 0x8000 ? ImageLow[address] : ImageHigh[address - 0x8000];
    }
    void PutByte(uint16_t address, uint8_t value)
    {
        (address < 0x8000 ? ImageLow[address] : ImageHigh[address - 0x8000]) = value;
    }
    uint8_t GetAttr(uint16_t address) const
    {
        return address < 0x8000 ? AttrLow[address] : AttrHigh[address - 0x8000];
    }
    void SetAttr(uint16_t address, uint8_t attr)
    {
        (address < 0x8000 ? AttrLow[address] : AttrHigh[address - 0x8000]) = attr;
    }

    // `count` consecutive bytes from `address` on, wrapping after 0xFFFF.
    void GetBytes(uint16_t address, uint8_t* bytes, std::size_t count) const
    {
        const uint8_t* block = address < 0x8000 ? ImageLow.get() + address : ImageHigh.get() + (address - 0x8000);
        const unsigned room = 0x8000 - (address & 0x7FFF);
        if (count <= room) {
            std::memcpy(bytes, block, count);
            return;
        }
        for (std::size_t i = 0; i < count; ++i)
            bytes[i] = GetByte(static_cast<uint16_t>(address + i));
    }
    void PutBytes(uint16_t address, const uint8_t* bytes, std::size_t count);

    bool IsLoaded(uint16_t address) const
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
    bool IsLoadedWord(uint16_t address) const
    {
        return IsLoaded(address) && IsLoaded(static_cast<uint16_t>(address + 1));
    }

    // How many addresses the loaded range holds, 0 to 65,536.
    uint32_t LoadedCount() const;

    uint16_t LoadAddress = 0;
    uint16_t SourceSize = 0;  // bytes stored, modulo 65,536
    bool Wrapped = false;     // the store address has passed 0xFFFF
    // An image of 65,536 bytes or more has written every address at least
    // once, so every address counts as loaded.
    bool AllLoaded = false;

private:
    std::unique_ptr<uint8_t[]> ImageLow;
    std::unique_ptr<uint8_t[]> ImageHigh;
    std::unique_ptr<uint8_t[]> AttrLow;
    std::unique_ptr<uint8_t[]> AttrHigh;
};

}  // namespace korvaten
