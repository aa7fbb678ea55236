/*
 * Works out prefixed opcode matches ahead of decoding: IndexSecondBytes stores what ScanRun finds
 * for each second byte, and MatchPrefixed reads it back. Records and FirstByteIndex must be filled
 * first, and a change to either needs a new indexing.
 */
#include "core/InstructionSet.h"

namespace korvaten {

int16_t OpcodeTable::ScanRun(uint8_t first, uint8_t second) const
{
    const uint8_t bytes[3] = {0, first, second};
    for (int r = FirstByteIndex[first].Index; r <= OpcodeCount; ++r) {
        const OpcodeRecord& record = Records[static_cast<std::size_t>(r)];
        int i = 1;
        while (i <= record.OpcodeLength && record.OpcodeBytes[static_cast<std::size_t>(i)] == bytes[i])
            ++i;
        if (i > record.OpcodeLength)
            return static_cast<int16_t>(r);
        // With i at 2 only the second byte differed, so a later record may still match.
        if (i == 1)
            return 0;  // the run of this first byte is over
    }
    return 0;
}

void OpcodeTable::IndexSecondBytes()
{
    SecondByteSlot.fill(0);
    SecondByteIndex.clear();
    for (int first = 0; first < 256; ++first) {
        const FirstByteEntry& entry = FirstByteIndex[static_cast<std::size_t>(first)];
        if (entry.Used == 0 || Records[static_cast<std::size_t>(entry.Index)].OpcodeLength == 1)
            continue;
        std::array<int16_t, 256>& outcome = SecondByteIndex.emplace_back();
        for (int second = 0; second < 256; ++second)
            outcome[static_cast<std::size_t>(second)] =
                ScanRun(static_cast<uint8_t>(first), static_cast<uint8_t>(second));
        // The size after the append is position + 1, so the first table gets 1 and 0 stays free
        // for none.
        SecondByteSlot[static_cast<std::size_t>(first)] = static_cast<int16_t>(SecondByteIndex.size());
    }
}

}  // namespace korvaten
