// What --new reads from an image before it writes the starter: which of the
// family's processors runs it and where it lies in memory. Each finding says
// whether the image proves it or it is a guess, and on what evidence.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Cpu.h"
#include "core/InstructionSet.h"
#include "core/Memory.h"

namespace korvaten {

// The processors in the order of their instruction sets, the smallest first:
// of two whose tables both decode the code, the smaller is chosen.
constexpr std::array<Cpu, 4> StarterCpus = {Cpu::M6800, Cpu::M6801, Cpu::HD6301, Cpu::M68HC11};

// The opcode tables the starter weighs, in the order of StarterCpus; null
// for one that could not be read, which is then not weighed.
using StarterTables = std::array<const OpcodeTable*, 4>;

// The interrupt vectors of a processor: words that end at 0xFFFF.
struct VectorLayout {
    Cpu Processor;
    int Count;
    const char* Where;  // as the starter's comment names it
};

// In the order of StarterCpus.
extern const VectorLayout VectorLayouts[4];

// What a layout's words are in the image as memory holds it.
struct VectorCount {
    int Loaded = 0;    // words the image holds
    int Erased = 0;    // 0xFFFF or 0x0000: an unused vector of an erased or blank part
    int Pointing = 0;  // words at an instruction path in the image, or at a RAM slot
    bool ResetIn = false;  // the reset word (the last) leads to an instruction path
    bool AllOneValue = false;  // every word the same fill pattern, both bytes alike
    // Believed as the processor's vectors: the reset word leads in, the words
    // are not all one fill pattern, and two thirds of those not erased point in.
    bool Believed() const
    {
        const int used = Loaded - Erased;
        return ResetIn && !AllOneValue && Pointing * 3 >= used * 2 && Pointing >= 2;
    }
};

// Whether the instructions from `address` on decode under the table, all in
// loaded bytes, until one that ends the path or transfers control.
bool DecodesAsPath(const TargetMemory& memory, const OpcodeTable& table, uint16_t address);

// The words of the `count` vectors that end at 0xFFFF; a word counts as
// pointing in when it leads to an instruction path (under the table) or to a
// slot three bytes from another vector's (a monitor's vectors often lead to
// a table of jmp instructions in RAM).
VectorCount CountVectors(const TargetMemory& memory, const OpcodeTable& table, int count);

// A trace of the code from its entry points under one processor's table.
struct CpuTrace {
    int Instructions = 0;
    int Unknown = 0;  // bytes on a path that the table holds no instruction for
    int RegisterBlock = 0;  // extended reads and writes of 0x1000-0x103F, the 68HC11's registers
};
CpuTrace TraceUnder(const TargetMemory& memory, const OpcodeTable& table, const std::vector<uint16_t>& starts);

// The processor the starter names, and why.
struct CpuChoice {
    Cpu Processor = Cpu::M68HC11;
    bool Guessed = true;
    std::string Reason;  // the evidence, for the starter's comment
    // The layout of the vectors it believes, if any (index into VectorLayouts).
    std::optional<std::size_t> Layout;
    int VectorsIn = 0;
    bool Trap = false;  // the HD6301's trap vector at 0xFFEE points in too
};

// Chooses the processor of the image in memory: from the vector layout that
// explains the image best, and from tracing the paths from its vectors (or
// from `starts` when it has none believable) under each table: a table under
// which the paths meet more bytes it cannot decode than another's loses.
// Vectors whose paths meet such bytes often are not believed after all.
// Without `weighVectors`, the vectors are not looked at.
CpuChoice ChooseCpu(const TargetMemory& memory, const StarterTables& tables, const std::vector<uint16_t>& starts,
                    bool weighVectors = true);

// Where a raw image without believable vectors most likely lies: the 256-byte
// boundary at which most of its absolute jumps and calls, followed from its
// first byte, land on instructions (and fewest inside it on bytes that are
// not). Nothing when no place stands out clearly from the next best.
struct PlaceGuess {
    uint16_t Load = 0;
    int Landing = 0;      // jumps and calls that land on instructions there
    int NextBest = 0;     // the score of the next best place
    uint16_t NextLoad = 0;
};
// `top`: where memory holds the image's first byte; `size`: its bytes.
std::optional<PlaceGuess> GuessPlace(const TargetMemory& memory, uint16_t top, uint32_t size,
                                     const StarterTables& tables);

}  // namespace korvaten
