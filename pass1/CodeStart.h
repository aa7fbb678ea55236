// A code start that one of the searches suggests, with what it found: the
// reason the hints file and the starter give for it.
#pragma once

#include <cstdint>
#include <string>

namespace korvaten {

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
    bool UseCalls = false;  // by the routine that the instruction at UseAt calls
    // DataWord: the word, and how many words of its table point at starts.
    uint16_t Word = 0;
    int TableWords = 0;
};

}  // namespace korvaten
