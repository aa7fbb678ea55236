// Operand bytes of a matched instruction and the addresses they refer to.
#pragma once

#include <cstdint>

namespace korvaten {

class Run;

// Operand bytes taken by each operand form, indexed by the form's code.
constexpr uint8_t OperandByteCount[16] = {0, 1, 2, 1, 2, 1, 2, 2, 2, 2, 1, 1, 0, 0, 0, 0};

class OperandAnalyser {
public:
    explicit OperandAnalyser(Run& run) : R(run) {}

    void AnalyseOperands();

private:
    void Reference(int form, int position, int referenceCode, uint16_t next);

    Run& R;
};

// The address that an operand form names, given its bytes and the address of
// the next instruction; false for forms without one.
bool ReferenceAddress(int form, uint8_t b1, uint8_t b2, uint16_t next, uint16_t& address);

}  // namespace korvaten
