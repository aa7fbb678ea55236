// Pass 2: writes the assembler source file in one walk of the loaded image.
#pragma once

#include <cstdint>

namespace korvaten {

class Run;

class SourceWriter {
public:
    explicit SourceWriter(Run& run) : R(run) {}

    void WriteDisassembly();

private:
    void OpenOutputFile();
    void EmitText(const char* text);
    void AppendLabelField();
    void AppendDataStatement(uint32_t room);
    void AppendTextStatement(uint32_t room);
    void AppendTableWordStatement();

    Run& R;
};

}  // namespace korvaten
