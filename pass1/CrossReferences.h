// The places that refer to each label (XREF): every operand of a decoded
// instruction that names a labelled address (a 16-bit immediate too, where it
// is taken for an address), and every table word whose target is labelled.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/InstructionSet.h"
#include "core/Memory.h"
#include "core/Text.h"
#include "pass1/ImmediateAddresses.h"
#include "symbols/LabelTable.h"

namespace korvaten {

class CrossReferences {
public:
    // The most entries a list shows; the rest are counted.
    static constexpr std::size_t Shown = 8;

    // `instructions`: the first address of every instruction the run decoded,
    // in pass 1 or in pass 2; `tableWords`: that of every table word line.
    // Each in ascending order, once. `decoded`: those of them decoded
    // already, which are not decoded again.
    CrossReferences(const TargetMemory& memory, const OpcodeTable& opcodes, const LabelTable& symbols,
                    const ImmediateAddresses* immediates, const std::vector<uint16_t>& instructions,
                    const std::vector<uint16_t>& tableWords, const std::vector<DecodedInstruction>& decoded = {});

    // Appends "<- E012 jsr, E0A4 bne, FFFE .word" for the label at the
    // address: each referring address once, in ascending order, and after
    // the first eight ", +N more". False, and nothing appended, when nothing
    // refers to it.
    bool AppendList(FixedText& line, uint16_t address) const;

    struct Entry {
        uint16_t To = 0;
        uint16_t From = 0;
        std::string_view Mnemonic;  // the opcode record's, or ".word"
        const OpcodeRecord* Record = nullptr;  // the instruction's; none for a table word
    };
    // Every reference, by To, then From; one per pair.
    const std::vector<Entry>& All() const { return Entries; }

private:
    void SortByLabel(const std::vector<Entry>& found);

    std::vector<Entry> Entries;  // by To, then From; one per pair
    // Where each address's run of Entries begins; the last, their count.
    std::vector<uint32_t> Starts;
};

}  // namespace korvaten
