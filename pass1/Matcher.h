// Recognises the instruction at CurrentAddress.
#pragma once

#include <array>
#include <cstdint>

namespace korvaten {

class Run;

struct InstructionBuffer {
    int16_t RecordIndex = 0;  // 0: nothing matched
    // Positions 1 and 2: opcode bytes; 3 to 7: the five bytes after them.
    std::array<uint8_t, 8> Bytes{};
};

class InstructionMatcher {
public:
    explicit InstructionMatcher(Run& run) : R(run) {}

    void DecodeInstruction();

private:
    Run& R;
};

}  // namespace korvaten
