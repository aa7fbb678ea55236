// The text of an instruction line: mnemonic, operands with label names, and
// the comment for a transfer whose target the operands do not give.
#pragma once

#include <cstdint>

namespace korvaten {

class Run;

class InstructionFormatter {
public:
    explicit InstructionFormatter(Run& run) : R(run) {}

    // Decodes the instruction at CurrentAddress again and appends its text
    // to OutputLine; CurrentAddress ends after the instruction.
    void AppendInstruction();

private:
    void AppendForm(int form, int& cursor, uint16_t next);
    void AppendNameOrNumber(uint16_t address, int digits);

    Run& R;
};

}  // namespace korvaten
