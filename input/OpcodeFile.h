// The opcode table file: the instruction set as data.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>

#include "core/Cpu.h"
#include "core/InstructionSet.h"

namespace korvaten {

// The name under which the opcode table is looked for: the 68HC11's.
constexpr const char* OpcodesFileName = "KORVATEN.OP";

// The name under which the opcode table of the CPU is looked for.
constexpr const char* OpcodeTableName(Cpu cpu)
{
    switch (cpu) {
    case Cpu::M6800:
        return "6800.op";
    case Cpu::M6801:
        return "6801.op";
    case Cpu::HD6301:
        return "6301.op";
    case Cpu::M68HC11:
        break;
    }
    return OpcodesFileName;
}

class OpcodeFileReader {
public:
    // Without `announce`, the table is read without its progress line; its
    // errors are shown all the same.
    explicit OpcodeFileReader(std::ostream& console, bool announce = true) : Console(console), Announce(announce) {}

    // Reads the table at the path into the table; ends the run when it
    // cannot be read or held as written (a file that cannot be opened or
    // read is named by the path's last part). `installedDirectory` is where
    // the installed table was looked for, when `path` is the job's own
    // (empty when none was): a table in neither place is reported as such.
    void ReadOpcodesFile(const std::filesystem::path& path, OpcodeTable& table,
                         const std::filesystem::path& installedDirectory = {});

private:
    int Peek();
    int Get();
    // Reads the next number; 0 at the end of the input.
    long long ReadNumber(const char* what);
    uint8_t ReadByteField(const char* what);
    // Ends the run: the table cannot be held as written.
    [[noreturn]] void Refuse(const std::string& fault);

    std::ostream& Console;
    const bool Announce;
    std::FILE* File = nullptr;
    std::array<unsigned char, 8192> Block{};  // read ahead from the file
    std::size_t BlockSize = 0;
    std::size_t BlockPosition = 0;
    bool AtEnd = false;
    int ReadError = 0;  // of the read that failed
    bool AfterCarriageReturn = false;
    unsigned LineNumber = 1;
    unsigned TokenLine = 1;
};

}  // namespace korvaten
