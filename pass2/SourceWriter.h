// Pass 2: writes the assembler source file in one walk of the loaded image.
#pragma once

#include <cstdint>
#include <string_view>

namespace korvaten {

class Run;

class SourceWriter {
public:
    explicit SourceWriter(Run& run) : R(run) {}

    void WriteDisassembly();

private:
    void OpenOutputFile();
    void EmitText(std::string_view text);
    void AppendLabelField();
    void AppendDataStatement(uint32_t room);
    void AppendTextStatement(uint32_t room);
    void AppendTableWordStatement();

    Run& R;
};

}  // namespace korvaten
