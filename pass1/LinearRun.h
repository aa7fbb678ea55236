// The rule every search for unreached code judges a start by: decode
// linearly from it and see how the run ends. And the traced instructions it
// is judged against, as pass 2 will write them.
#pragma once

#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/AddressSet.h"
#include "core/Decoder.h"
#include "core/InstructionSet.h"
#include "core/Memory.h"
#include "pass1/InlineArguments.h"

namespace korvaten {

// How a linear decode from a candidate start ended.
enum class RunVerdict : uint8_t {
    EndsPath,      // taken: ends in an instruction that ends a path
    RunsIntoCode,  // a weaker hint: runs on into the first byte of traced code
    TooShort,      // fewer than MinimumRunInstructions before it ends
    Unmatched,     // a byte that matches no opcode
    ZeroOpcode,    // an instruction that begins with 0x00
    ErasedStore,   // FF FF FF, stx 0xFFFF: erased memory
    SwiTwice,      // swi right after swi
    Overlaps,      // an instruction overlaps traced code or a table word
    TargetInsideCode,  // a branch, jump or call lands inside a traced instruction
    LeavesImage,   // the run leaves the loaded image, or comes round to its start
    NamesCode,     // read as words, its bytes are addresses of code: a jump table
    PointsIntoImage,  // read as words, each points into the image, as chance would not have it
    Printable,     // every byte printable: text
};

// The instruction that decodes at each address, decoded once: the bytes do
// not change while the search runs, only what is traced, so the rounds of a
// search share one.
class DecodeCache {
public:
    DecodeCache(const TargetMemory& memory, const OpcodeTable& opcodes)
        : Memory(memory), Opcodes(opcodes), Slot(0x10000, 0)
    {
        // Room for every address: what it holds never moves, and a page is
        // only taken once an instruction is kept in it.
        Decoded.reserve(0x10000);
    }
    // Valid as long as the cache lives.
    const DecodedInstruction& At(uint16_t address) { return Decoded[Place(address)]; }
    // Where the instruction at the address is kept.
    uint32_t Place(uint16_t address)
    {
        uint32_t& slot = Slot[address];
        if (slot == 0) {
            Decoded.push_back(DecodeInstruction(Memory, Opcodes, address));
            slot = static_cast<uint32_t>(Decoded.size());
        }
        return slot - 1;
    }
    const DecodedInstruction& Kept(uint32_t place) const { return Decoded[place]; }
    // What the routine at the address does with the bytes after its call,
    // read once.
    const InlineRoutine& Routine(uint16_t address)
    {
        auto known = Routines.find(address);
        if (known == Routines.end())
            known = Routines.emplace(address, ReadInlineRoutine(Memory, Opcodes, address)).first;
        return known->second;
    }

private:
    const TargetMemory& Memory;
    const OpcodeTable& Opcodes;
    std::unordered_map<uint16_t, InlineRoutine> Routines;
    std::vector<uint32_t> Slot;  // the place in Decoded + 1, or 0
    std::vector<DecodedInstruction> Decoded;
};

// The instructions of the traced code as pass 2 will write them: one
// wherever a code byte begins a line of the walk pass 2 follows, decoded.
class TracedInstructions {
public:
    // With a cache, the instructions are decoded through it; without one,
    // through one of its own.
    TracedInstructions(const TargetMemory& memory, const OpcodeTable& opcodes, DecodeCache* cache = nullptr);

    // The instruction at any address, traced or not.
    const DecodedInstruction& Decode(uint16_t address) const { return Cache->At(address); }
    const InlineRoutine& Routine(uint16_t address) const { return Cache->Routine(address); }

    bool Begins(uint16_t address) const { return Starts[address]; }
    // In address order from the load address.
    const std::vector<uint16_t>& Addresses() const { return InOrder; }

    // The decoded instructions, by their place in that order.
    int Count() const { return static_cast<int>(Places.size()); }
    const DecodedInstruction& At(int k) const { return Cache->Kept(Places[static_cast<std::size_t>(k)]); }
    // The place of the instruction before k, when execution runs from it
    // into k; -1 when none does.
    int Previous(int k) const
    {
        if (k <= 0)
            return -1;
        const DecodedInstruction& p = At(k - 1);
        return p.Next() == At(k).Address && !p.Stops() ? k - 1 : -1;
    }
    // The place of the instruction that execution runs on to from k, or -1.
    int Following(int k) const
    {
        if (k + 1 >= Count())
            return -1;
        const DecodedInstruction& i = At(k);
        return !i.Stops() && i.Next() == At(k + 1).Address ? k + 1 : -1;
    }

private:
    std::unique_ptr<DecodeCache> OwnCache;
    DecodeCache* Cache;
    std::bitset<0x10000> Starts;
    std::vector<uint16_t> InOrder;
    std::vector<uint32_t> Places;  // in the cache
};

// Instructions a run needs, the one that ends it counted: a byte or two
// after a return decode as something more often than not.
constexpr int MinimumRunInstructions = 3;

struct LinearRun {
    uint16_t Start = 0;
    RunVerdict Verdict = RunVerdict::Unmatched;
    // Instructions decoded and kept, the one that ends the run counted.
    int Instructions = 0;
    // The mnemonic of the instruction that ended the run or was refused, or
    // of the last one kept when the run met traced code or left the image;
    // empty where no instruction decoded.
    std::string LastMnemonic;
    // The address after the last instruction kept: for RunsIntoCode, the
    // traced code it runs into.
    uint16_t End = 0;
};

// Decodes linearly from the address and judges the run: taken when it ends
// a path, a weaker hint when it runs into traced code, and otherwise refused
// for the first reason met (a byte kept as data counts as taken). A run that
// would be taken either way is refused when its bytes read as a table of
// code addresses, as a table of addresses in the image that chance would not
// give, or as text.
LinearRun ExamineRun(const TargetMemory& memory, const TracedInstructions& traced,
                     uint16_t start, const AddressSet& keptAsData = NoAddresses());

// A word could be the address of code: a traced instruction begins there,
// or free bytes decode from there to an instruction that ends a path or
// into traced code, however short the run.
bool NamesCode(const TargetMemory& memory, const TracedInstructions& traced,
               uint16_t word);

}  // namespace korvaten
