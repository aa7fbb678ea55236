// The processors of the family whose programs a run disassembles. Each has
// an opcode table of its own; the tracer, the writer and the dialects serve
// them all alike.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace korvaten {

enum class Cpu : uint8_t {
    M68HC11,  // the default
    M6800,    // also the 6802 and 6808
    M6801,    // also the 6803
    HD6301,   // also the HD6303
};

// The processor a CPU command names (in upper case): 6800, 6802, 6808, 6801,
// 6803, 6301, 6303 or 6811; nothing for any other name.
constexpr std::optional<Cpu> CpuNamed(std::string_view name)
{
    if (name == "6811")
        return Cpu::M68HC11;
    if (name == "6800" || name == "6802" || name == "6808")
        return Cpu::M6800;
    if (name == "6801" || name == "6803")
        return Cpu::M6801;
    if (name == "6301" || name == "6303")
        return Cpu::HD6301;
    return std::nullopt;
}

// The processor as the console and the source header name it.
constexpr std::string_view CpuTitle(Cpu cpu)
{
    switch (cpu) {
    case Cpu::M6800:
        return "6800";
    case Cpu::M6801:
        return "6801";
    case Cpu::HD6301:
        return "HD6301";
    case Cpu::M68HC11:
        break;
    }
    return "68HC11";
}

}  // namespace korvaten
