// Pass 2: writes the assembler source file in one walk of the loaded image.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string_view>
#include <vector>

#include "core/InstructionSet.h"
#include "core/Memory.h"
#include "core/Text.h"
#include "input/ControlFile.h"
#include "pass2/LineWriter.h"
#include "symbols/Tables.h"

namespace korvaten {

class SourceWriter {
public:
    SourceWriter(TargetMemory& memory, const OpcodeTable& opcodes, SymbolTables& symbols,
                 const ControlSettings& settings, std::ostream& console)
        : Memory(memory), Opcodes(opcodes), Symbols(symbols), Settings(settings), Console(console),
          Writer(memory, settings, console)
    {
    }

    // Writes the source file at the output path, which must be none of the
    // input paths.
    void WriteDisassembly(const std::filesystem::path& output, const std::vector<std::filesystem::path>& inputs);

private:
    void OpenOutputFile(const std::filesystem::path& output, const std::vector<std::filesystem::path>& inputs);
    void EmitText(std::string_view text, uint16_t end);
    void WriteEquates();
    // Each statement appends its text to Line and returns the address after
    // the bytes it covers.
    uint16_t AppendInstructionStatement(uint16_t address);
    uint16_t AppendDataStatement(uint16_t address, uint32_t room);
    uint16_t AppendTextStatement(uint16_t address, uint32_t room);
    uint16_t AppendTableWordStatement(uint16_t address);
    void AppendLabelField(uint16_t address);

    TargetMemory& Memory;
    const OpcodeTable& Opcodes;
    SymbolTables& Symbols;
    const ControlSettings& Settings;
    std::ostream& Console;
    LineWriter Writer;
    FixedText Line;  // the line being composed
};

}  // namespace korvaten
