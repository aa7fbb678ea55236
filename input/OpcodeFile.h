// The opcode table file: the instruction set as data.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

namespace korvaten {

class Run;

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

    std::array<OpcodeRecord, Capacity + 1> Records{};
    int16_t OpcodeCount = 0;
    std::array<FirstByteEntry, 256> FirstByteIndex{};
};

class OpcodeFileReader {
public:
    explicit OpcodeFileReader(Run& run) : R(run) {}

    void ReadOpcodesFile();

private:
    int Peek();
    int Get();
    // Reads the next number; 0 at the end of the input.
    long long ReadNumber(const char* what);
    uint8_t ReadByteField(const char* what);
    // Ends the run: the table cannot be held as written.
    [[noreturn]] void Refuse(const std::string& fault);

    Run& R;
    std::FILE* File = nullptr;
    int Pending = -2;  // the next character, already read; -2: none
    bool AtEnd = false;
    bool AfterCarriageReturn = false;
    unsigned LineNumber = 1;
    unsigned TokenLine = 1;
};

}  // namespace korvaten
