// Where each line of the source's body begins and what it holds: the walk
// of the loaded image that the layout step makes, each line's effects
// applied as it goes. An instruction line wherever a code byte begins a line, a text
// line for a run of text, a table word, and data lines for the rest; a data
// or text line also ends where a label or a comment begins.
#pragma once

#include <bitset>
#include <cstdint>
#include <vector>

#include "core/AddressSet.h"
#include "core/Console.h"
#include "core/Decoder.h"
#include "core/InstructionSet.h"
#include "core/Memory.h"
#include "pass1/ImmediateAddresses.h"
#include "pass1/Tracer.h"
#include "symbols/LabelTable.h"

namespace korvaten {

enum class LineKind : uint8_t {
    Instruction,  // a decoded instruction
    Unmatched,    // a code byte that matches no opcode, written as data
    Data,
    Text,
    TableWord,
};

// A line of the body, as the walk measured it; an instruction line's
// instruction is the next of the walk's decoded instructions.
struct LayoutLine {
    uint16_t Start = 0;
    uint16_t End = 0;  // the address after the line's bytes
    LineKind Kind = LineKind::Data;
    // An instruction or table word that would cross 0xFFFF or run past the
    // end of the image where the source may not: it keeps only the bytes up
    // to End, and those after it are written as data.
    bool Cut : 1 = false;
    // The first line at 0x0000 after the walk has passed 0xFFFF.
    bool AfterWrap : 1 = false;
    // The first line of a segment after the first, and the segment's index
    // (a record file has at most one segment per address).
    bool BeginsSegment : 1 = false;
    uint16_t Segment = 0;
};
// Eight bytes: a line for each loaded byte of a 64 KB image still fits in
// half a megabyte.
static_assert(sizeof(LayoutLine) == 8);

// What the lines of pass 2 do to the run: an instruction that pass 1 did not
// decode there (paths that overlap) marks its bytes and makes the labels of
// its references, announced on the console; a byte that matches nothing and
// the cut-off bytes of a statement become data.
class LineEffects {
public:
    // The 16-bit immediates that `immediates`, when given, takes for
    // addresses are labelled too. `traced`, when given, holds the first
    // addresses of the instructions pass 1 decoded: their bytes are code
    // already.
    LineEffects(TargetMemory& memory, LabelTable& symbols, ConsoleLog& log, CodeTargetQueue& targets,
                const ImmediateAddresses* immediates = nullptr, const std::bitset<0x10000>* traced = nullptr)
        : Memory(memory), Symbols(symbols), Log(log), Targets(targets), Immediates(immediates), Traced(traced)
    {
    }
    // `left`: the bytes the walk had yet to cover when the line began;
    // `instruction`: an Instruction line's decoded instruction (read for
    // no other kind of line).
    [[gnu::always_inline]] inline void Apply(const LayoutLine& line, const DecodedInstruction* instruction,
                                             uint32_t left);

private:
    TargetMemory& Memory;
    LabelTable& Symbols;
    ConsoleLog& Log;
    CodeTargetQueue& Targets;
    const ImmediateAddresses* Immediates;
    const std::bitset<0x10000>* Traced;
};

class LineWalk {
public:
    static constexpr uint32_t BytesPerDataLine = 8;
    static constexpr uint32_t CharactersPerTextLine = 40;
    static constexpr uint32_t CharactersPerStringLine = 60;

    // `symbols`, when given, ends data and text lines at labels; `commented`
    // ends them at comments. With `splitsAtTop` (a source whose bytes past
    // 0xFFFF are a section of their own) no line crosses 0xFFFF, and no
    // statement runs past the end of the image; nor past the end of a
    // segment of a record file, in either form, since the bytes after it
    // are not the image's. The walk goes through the segments in order.
    // `effects` are applied to each line as it is measured, before the
    // next one is: a line's effects change where the next lines begin.
    LineWalk(const TargetMemory& memory, const OpcodeTable& opcodes, const LabelTable* symbols,
             const AddressSet& commented, bool splitsAtTop, LineEffects& effects);

    // Walks every line, until the lines have covered every loaded address
    // or the walk reaches an address outside the image: appends each line
    // to `lines` and each instruction line's decoded instruction, decoded
    // once, to `instructions`.
    void Walk(std::vector<LayoutLine>& lines, std::vector<DecodedInstruction>& instructions);

    // Text lines of up to CharactersPerStringLine characters, a longer text
    // broken after a blank where it has one (STRINGS).
    void BreakTextAtBlanks() { TextWidth = CharactersPerStringLine, AtBlanks = true; }
    // The address after the last line.
    uint16_t Address() const { return Cursor; }

private:
    // Sets the line's kind and end; a code line's instruction is decoded
    // into Decoded.
    [[gnu::always_inline]] inline void Measure(LayoutLine& line, uint32_t room);
    bool EndsRun(uint16_t address) const
    {
        return (Symbols && Symbols->FindLabel(address)) || Commented.Contains(address);
    }

    const TargetMemory& Memory;
    const OpcodeTable& Opcodes;
    const LabelTable* Symbols;
    const AddressSet& Commented;
    const bool SplitsAtTop;
    LineEffects& Effects;
    uint32_t TextWidth = CharactersPerTextLine;
    bool AtBlanks = false;
    const std::vector<Segment>& Segments;
    const bool CutsAtEnds;  // no statement runs past the end of its segment
    std::size_t InSegment = 0;  // the index of the segment walked
    uint32_t Size = 0;          // of that segment
    uint32_t Covered = 0;       // of that segment
    uint16_t Cursor;
    DecodedInstruction Decoded;  // the last code line's
};

}  // namespace korvaten
