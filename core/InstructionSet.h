// The instruction set as the opcode table file describes it: one record per
// opcode, and the index that leads from an instruction's first byte to the
// records that can match it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace korvaten {

struct OpcodeRecord {
    std::string Mnemonic;      // at most 7 characters
    int16_t OperandMode = 0;   // high nibble: first operand form; low: second
    int16_t OpcodeLength = 0;  // 1 or 2; 0 only in record 0
    std::array<uint8_t, 3> OpcodeBytes{};  // positions 1 and 2 are used
    int16_t FlowControl = 0;   // reference codes per nibble; bit 0: stop
};

struct FirstByteEntry {
    uint8_t Used = 0;
    int16_t Index = 0;  // first record with this first byte
};

struct OpcodeTable {
    static constexpr int Capacity = 500;

    // The record that the run of records starting at FirstByteIndex[first]
    // yields for these first two instruction bytes: the scan over the run
    // (the first difference at byte 1 ends it, at byte 2 goes on to the next
    // record). 0 when nothing matches.
    int16_t ScanRun(uint8_t first, uint8_t second) const;
    // Records the outcome of every run scan, so that the matcher needs one
    // lookup for a prefixed opcode too.
    void IndexSecondBytes();
    int16_t MatchPrefixed(uint8_t first, uint8_t second) const
    {
        return SecondByteIndex[static_cast<std::size_t>(SecondByteSlot[first] - 1)][second];
    }

    std::array<OpcodeRecord, Capacity + 1> Records{};
    int16_t OpcodeCount = 0;
    std::array<FirstByteEntry, 256> FirstByteIndex{};

private:
    std::array<int16_t, 256> SecondByteSlot{};  // position + 1 in SecondByteIndex, or 0
    std::vector<std::array<int16_t, 256>> SecondByteIndex;
};

}  // namespace korvaten
