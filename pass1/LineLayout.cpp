#include "pass1/LineLayout.h"

#include <algorithm>

#include "pass1/InstructionEffects.h"

namespace korvaten {

inline void LineEffects::Apply(const LayoutLine& line, const DecodedInstruction* instruction, uint32_t left)
{
    switch (line.Kind) {
    case LineKind::Instruction:
        // Pass 1 marked the bytes of what it decoded, and nothing has
        // unmarked them since.
        if (!Traced || !(*Traced)[line.Start])
            MarkInstruction(Memory, *instruction);
        AnalyseOperands(*instruction, Symbols, Log, Targets);
        if (Immediates)
            LabelImmediate(*instruction, *Immediates, Memory, Symbols, Log);
        break;
    case LineKind::Unmatched:
        // No operand, no immediate: the byte is data.
        Memory.SetAttr(line.Start, AttrData);
        break;
    case LineKind::TableWord:
        // A word's second byte is the word's, as the line writes it, even
        // where an instruction or another word had it: each byte then counts
        // as the one line that holds it.
        if (!line.Cut && left > 1)
            Memory.SetAttr(static_cast<uint16_t>(line.Start + 1), AttrTableWord);
        break;
    default:
        break;
    }
    if (line.Cut) {
        // The bytes after the cut that the walk has yet to reach; those past
        // the end of a whole address space are the image's first bytes,
        // written already.
        const uint32_t length = line.Kind == LineKind::TableWord ? 2u : instruction->Length;
        for (uint32_t i = static_cast<uint16_t>(line.End - line.Start); i < length && i < left; ++i)
            Memory.SetAttr(static_cast<uint16_t>(line.Start + i), AttrData);
    }
}

LineWalk::LineWalk(const TargetMemory& memory, const OpcodeTable& opcodes, const LabelTable* symbols,
                   const AddressSet& commented, bool splitsAtTop, LineEffects& effects)
    : Memory(memory), Opcodes(opcodes), Symbols(symbols), Commented(commented), SplitsAtTop(splitsAtTop),
      Effects(effects), Segments(memory.Segments()),
      CutsAtEnds(splitsAtTop || memory.Format != ImageFormat::Raw),
      Size(Segments.empty() ? 0 : Segments.front().Size),
      Cursor(Segments.empty() ? memory.LoadAddress : Segments.front().Start)
{
}

inline void LineWalk::Measure(LayoutLine& line, uint32_t room)
{
    const uint16_t start = line.Start;
    switch (Memory.GetAttr(start)) {
    case AttrCode: {
        DecodedInstruction& instruction = Decoded;
        DecodeInstruction(Memory, Opcodes, start, instruction);
        if (!instruction.Matched()) {
            line.Kind = LineKind::Unmatched;
            line.End = static_cast<uint16_t>(start + 1);
            return;
        }
        line.Kind = LineKind::Instruction;
        line.Cut = CutsAtEnds && instruction.Length > room;
        line.End = static_cast<uint16_t>(start + (line.Cut ? room : instruction.Length));
        return;
    }
    case AttrTableWord:
        line.Kind = LineKind::TableWord;
        line.Cut = CutsAtEnds && room < 2;
        line.End = static_cast<uint16_t>(start + (line.Cut ? 1 : 2));
        return;
    case AttrAscii: {
        // A backslash is a byte of its own: an escape in both assemblers'
        // texts, and ASxxxx's escapes are not GNU as's.
        if (Memory.GetByte(start) == '\\') {
            line.Kind = LineKind::Data;
            line.End = static_cast<uint16_t>(start + 1);
            return;
        }
        line.Kind = LineKind::Text;
        uint16_t address = static_cast<uint16_t>(start + 1);
        auto goesOn = [&](uint32_t count) {
            return count < room && Memory.GetAttr(address) == AttrAscii && Memory.GetByte(address) != '\\' &&
                   !EndsRun(address);
        };
        uint32_t count = 1;
        for (; count < TextWidth && goesOn(count); ++count)
            ++address;
        if (AtBlanks && count == TextWidth && goesOn(count)) {
            // The text goes on: the line ends after its last blank.
            for (uint32_t k = count - 1; k > 0; --k) {
                if (Memory.GetByte(static_cast<uint16_t>(start + k)) == ' ') {
                    address = static_cast<uint16_t>(start + k + 1);
                    break;
                }
            }
        }
        line.End = address;
        return;
    }
    default: {
        line.Kind = LineKind::Data;
        uint16_t address = static_cast<uint16_t>(start + 1);
        for (uint32_t count = 1; count < BytesPerDataLine && count < room && Memory.IsLoaded(address) &&
                                 Memory.GetAttr(address) == AttrData && !EndsRun(address);
             ++count)
            ++address;
        line.End = address;
        return;
    }
    }
}

void LineWalk::Walk(std::vector<LayoutLine>& lines, std::vector<DecodedInstruction>& instructions)
{
    for (;;) {
        // A range that fills the whole address space has no address outside it.
        bool begins = false;
        while (Covered >= Size || !Memory.IsLoaded(Cursor)) [[unlikely]] {
            if (++InSegment >= Segments.size())
                return;
            Cursor = Segments[InSegment].Start;
            Size = Segments[InSegment].Size;
            Covered = 0;
            begins = true;
        }
        const uint32_t left = Size - Covered;
        const uint32_t room = SplitsAtTop ? std::min<uint32_t>(left, 0x10000u - Cursor) : left;
        LayoutLine line;
        line.Start = Cursor;
        line.AfterWrap = Cursor == 0 && Covered != 0;
        line.BeginsSegment = begins;
        line.Segment = static_cast<uint16_t>(InSegment);
        Measure(line, room);
        Effects.Apply(line, &Decoded, left);
        lines.push_back(line);
        if (line.Kind == LineKind::Instruction)
            instructions.push_back(Decoded);
        Covered += static_cast<uint16_t>(line.End - line.Start);
        Cursor = line.End;
    }
}

}  // namespace korvaten
