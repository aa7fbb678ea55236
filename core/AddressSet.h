// A set of target addresses, for the ranges a control file marks.
#pragma once

#include <bitset>
#include <cstdint>

namespace korvaten {

// Consecutive addresses from Address on: Count bytes, or Count words.
struct AddressRange {
    uint16_t Address = 0;
    uint32_t Count = 1;
};

class AddressSet {
public:
    // Adds `count` addresses from `address` on, stopping at 0xFFFF.
    void Add(uint16_t address, uint32_t count = 1)
    {
        for (uint32_t a = address; a < 0x10000 && a < address + count; ++a)
            Members.set(a);
        Empty = Empty && count == 0;
    }
    bool Contains(uint16_t address) const { return !Empty && Members.test(address); }
    bool IsEmpty() const { return Empty; }

private:
    std::bitset<0x10000> Members;
    bool Empty = true;
};

// The set without members, for a caller that keeps no addresses.
inline const AddressSet& NoAddresses()
{
    static const AddressSet none;
    return none;
}

}  // namespace korvaten
