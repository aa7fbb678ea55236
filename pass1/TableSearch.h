// The search for jump tables: an indexed jump or load of a word that traced
// code makes through a table whose address it loads, and the count of the
// table's words from what bounds the index.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/AddressSet.h"
#include "core/InstructionSet.h"
#include "core/Memory.h"
#include "pass1/LinearRun.h"

namespace korvaten {

// How the count of a suggested jump table was found.
enum class TableBound : uint8_t {
    Compare,    // the index is compared with a bound before the dispatch
    Mask,       // the index is masked
    ByteIndex,  // the words run as far as a byte index reaches
    Code,       // the words run up to traced code, a table word or a table base
    ImageEnd,   // the words run up to the end of the image
    Word,       // the words run up to one that names no code: weaker
};

// A table of code addresses that traced code indexes and jumps through.
struct TableHint {
    uint16_t Address = 0;
    uint32_t Count = 0;
    uint16_t Dispatch = 0;  // the jmp or jsr through the word; the load of it when not Jumped
    std::string DispatchMnemonic;
    uint16_t Base = 0;  // the load of the table's address
    TableBound Bound = TableBound::Word;
    uint16_t BoundAt = 0;  // the compare or mask
    std::string BoundMnemonic;
    bool Jumped = true;  // false: a word is read and not jumped through
    // A bounded table whose room ends at traced code or a table word before
    // the bound: where (its words are those that fit); 0 when none.
    uint16_t CutAt = 0;
    // A table whose path joins the dispatch by a branch: the branch.
    uint16_t JoinsAt = 0;
    std::string JoinMnemonic;
    bool Weaker() const { return !Jumped || Bound == TableBound::Word; }
};

// The tables that traced code indexes, in address order.
std::vector<TableHint> FindTableHints(const TargetMemory& memory,
                                      const TracedInstructions& traced, const AddressSet& keptAsData = NoAddresses());

}  // namespace korvaten
