// The 64 KB target address space: one content byte and one attribute byte per
// address, and the addresses that the program image filled: its segments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace korvaten {

// What pass 1 found a byte to be.
enum Attr : uint8_t {
    AttrData = 0,      // plain data; every byte starts so
    AttrAscii = 1,     // printable byte written as text
    AttrCode = 2,      // byte of an instruction
    AttrTableWord = 3,  // byte of a table word: a pointer the control file declares
};

// The form of the image file: raw bytes, or records that give each byte its
// address.
enum class ImageFormat : uint8_t { Raw, SRecords, IntelHex };

// A run of consecutive loaded addresses. Only a raw image's one segment may
// run on past 0xFFFF to 0x0000.
struct Segment {
    uint16_t Start = 0;
    uint32_t Size = 0;  // 1 to 65,536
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

    // `count` consecutive attributes from `address` on, wrapping after 0xFFFF.
    void SetAttrs(uint16_t address, uint32_t count, uint8_t attr)
    {
        uint8_t* attrs = AttrsAt(address);
        if (count <= 0x8000u - (address & 0x7FFF)) [[likely]] {
            for (uint32_t i = 0; i < count; ++i)
                attrs[i] = attr;
            return;
        }
        for (uint32_t i = 0; i < count; ++i)
            SetAttr(static_cast<uint16_t>(address + i), attr);
    }

    // The bytes, and the attributes, from the address to the end of its
    // 32 KB block (BlockSize - (address & 0x7FFF) of them): for the loops
    // that visit every address.
    const uint8_t* BytesAt(uint16_t address) const
    {
        return address < 0x8000 ? ImageLow.get() + address : ImageHigh.get() + (address - 0x8000);
    }
    const uint8_t* AttrsAt(uint16_t address) const
    {
        return address < 0x8000 ? AttrLow.get() + address : AttrHigh.get() + (address - 0x8000);
    }
    uint8_t* AttrsAt(uint16_t address)
    {
        return address < 0x8000 ? AttrLow.get() + address : AttrHigh.get() + (address - 0x8000);
    }
    // One byte per address, 1 where loaded, from 0x0000 to 0xFFFF.
    const uint8_t* LoadedFlags() const { return Loaded.data(); }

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

    bool IsLoaded(uint16_t address) const { return Loaded[address] != 0; }
    bool IsLoadedWord(uint16_t address) const
    {
        return IsLoaded(address) && IsLoaded(static_cast<uint16_t>(address + 1));
    }

    // A raw image: `count` addresses from `start` on, wrapping after 0xFFFF
    // (at most 65,536: a longer image has written every address), in place
    // of what was loaded.
    void LoadRange(uint16_t start, uint32_t count);
    // A record file: its segments, ascending and apart, in place of what was
    // loaded; the load address becomes the first one's start, if any.
    void LoadSegments(std::vector<Segment> segments);
    // The segments in the order the image is written.
    const std::vector<Segment>& Segments() const { return Placed; }
    // The index of the segment that holds a loaded address.
    std::size_t SegmentOf(uint16_t address) const;
    // How many addresses are loaded, 0 to 65,536.
    uint32_t LoadedCount() const { return Total; }
    // The placement of another memory: its loaded addresses, segments, form
    // and start address.
    void PlaceAs(const TargetMemory& other);
    // The one segment of a raw image runs past 0xFFFF.
    bool Wraps() const { return Placed.size() == 1 && Placed.front().Start + Placed.front().Size > 0x10000; }

    // Where the image was placed: a raw image's load address, the first
    // segment's start of a record file.
    uint16_t LoadAddress = 0;
    ImageFormat Format = ImageFormat::Raw;
    // The start address that the records give, where it is loaded.
    std::optional<uint16_t> StartAddress;

private:
    std::unique_ptr<uint8_t[]> ImageLow;
    std::unique_ptr<uint8_t[]> ImageHigh;
    std::unique_ptr<uint8_t[]> AttrLow;
    std::unique_ptr<uint8_t[]> AttrHigh;
    // One byte an address, 1 where loaded: a load and a test where a bit
    // would cost a shift and a mask too.
    std::vector<uint8_t> Loaded = std::vector<uint8_t>(0x10000, 0);
    std::vector<Segment> Placed;
    uint32_t Total = 0;
};

// What the loaded bytes came out as, by attribute.
struct AttributeCounts {
    uint32_t Code = 0;
    uint32_t Text = 0;
    uint32_t Data = 0;
    uint32_t TableWordBytes = 0;
};
AttributeCounts CountLoadedAttributes(const TargetMemory& memory);

}  // namespace korvaten
