// Looking at the image as traced so far for code that no path reached and for
// traced code that looks like fill. Everything here only reads: tracing what
// it suggests is up to the caller, which then asks again.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "core/AddressSet.h"
#include "core/InstructionSet.h"
#include "core/Memory.h"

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
    LeavesImage,   // the run leaves the loaded image, or comes round to its start
    NamesCode,     // read as words, its bytes are addresses of code: a jump table
};

// The instructions of the traced code as pass 2 will write them: one
// wherever a code byte begins a line of the walk pass 2 follows.
class TracedInstructions {
public:
    TracedInstructions(const TargetMemory& memory, const OpcodeTable& opcodes);

    bool Begins(uint16_t address) const { return Starts[address]; }
    // In address order from the load address.
    const std::vector<uint16_t>& Addresses() const { return InOrder; }

private:
    std::bitset<0x10000> Starts;
    std::vector<uint16_t> InOrder;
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
// for the first reason met (a byte kept as data counts as taken). A run that would be taken either way is refused
// when its bytes read as a table of code addresses.
LinearRun ExamineRun(const TargetMemory& memory, const OpcodeTable& opcodes, const TracedInstructions& traced,
                     uint16_t start, const AddressSet& keptAsData = NoAddresses());

// Why an address is suggested as a code start.
enum class StartReason : uint8_t {
    AfterPath,  // right after a traced instruction that ends a path
    JumpSlot,   // one of a block of jmp or jsr instructions no path reached
    Immediate,  // the immediate of an ldx, ldy or ldd of traced code
    DataWord,   // a word of untraced data
    AfterData,  // right after a range kept as data
};

// A suggested code start: where a run is taken or runs into traced code.
struct CodeStart {
    uint16_t Address = 0;
    StartReason Reason = StartReason::AfterPath;
    bool Weaker = false;  // runs into traced code, as data tables that decode do too
    int Instructions = 0;
    std::string EndMnemonic;  // the instruction that ends the run; empty when Weaker
    uint16_t Into = 0;        // when Weaker: the traced code it runs into
    uint16_t After = 0;       // the traced instruction that ends a path before it
    std::string AfterMnemonic;
    // Whether that instruction lies in code traced from another suggested
    // start, and which: this start depends on that one.
    bool AfterSuggested = false;
    uint16_t SuggestedFrom = 0;
    // JumpSlot: the first slot of the block, how many it holds, and which
    // one this is (counted from 1).
    uint16_t SlotsFrom = 0;
    int Slots = 0;
    int Slot = 0;
    // Immediate: the load, and the instruction that stores the register or
    // jumps through it (none for a weaker one).
    uint16_t LoadAt = 0;
    std::string LoadMnemonic;
    bool Used = false;
    uint16_t UseAt = 0;
    std::string UseMnemonic;
    bool UseJumps = false;  // jumped through, not stored
    // DataWord: the word, and how many words of its table point at starts.
    uint16_t Word = 0;
    int TableWords = 0;
};

// How the count of a suggested jump table was found.
enum class TableBound : uint8_t {
    Compare,    // the index is compared with a bound before the dispatch
    Mask,       // the index is masked
    ByteIndex,  // the words run as far as a byte index reaches
    Code,       // the words run up to traced code, a table word or a table base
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
    bool Weaker() const { return !Jumped || Bound == TableBound::Word; }
};

// The tables, jump slots and code pointers of the image as traced now.
struct PointerHints {
    std::vector<TableHint> Tables;   // in address order
    std::vector<CodeStart> Starts;   // taken and weaker, in address order
};

// Finds indexed jumps through tables, blocks of jump slots, immediates that
// are code pointers, data words that point at code, and code right after the
// ranges kept as data. A start is suggested only where the run from it is
// taken; it is weaker where the pointer is not confirmed by its use or by
// its neighbours.
PointerHints FindPointerHints(const TargetMemory& memory, const OpcodeTable& opcodes,
                              const TracedInstructions& traced, const AddressSet& keptAsData = NoAddresses());

// Every suggested start of the image as it is traced now, in address order:
// taken runs and weaker hints alike.
std::vector<CodeStart> FindCodeStarts(const TargetMemory& memory, const OpcodeTable& opcodes,
                                      const AddressSet& keptAsData = NoAddresses());
// The same with the traced instructions of the memory as it is now.
std::vector<CodeStart> FindCodeStarts(const TargetMemory& memory, const OpcodeTable& opcodes,
                                      const TracedInstructions& traced, const AddressSet& keptAsData);

// Traced code that is erased or zeroed memory.
struct FillRun {
    uint16_t Address = 0;  // the first fill byte
    uint32_t Count = 0;    // to the last byte of the run of the same value
    uint8_t Value = 0;     // 0xFF or 0x00
    // For 0xFF: the stx 0xFFFF instructions it was traced as.
    int ErasedStores = 0;
    // The address after the run's last traced instruction, when that
    // instruction takes bytes past the fill (it swallows what follows).
    bool Swallows = false;
    uint16_t SwallowedUpTo = 0;
    // The traced instruction right before the run, if one is, or the one
    // whose operand bytes the run begins in.
    bool HasBefore = false;
    bool BeforeHoldsFirst = false;
    uint16_t Before = 0;
    std::string BeforeMnemonic;
};

// Runs of at least this many zero bytes in traced code are fill: no operand
// holds more than two, short of a bit branch with mask and offset zero.
constexpr int MinimumZeroRun = 3;

// Traced code that holds two stx 0xFFFF in a row or a run of zero bytes, in
// address order.
std::vector<FillRun> FindTracedFill(const TargetMemory& memory, const OpcodeTable& opcodes);

}  // namespace korvaten
