/*
 * Turns a mnemonic into a set of kind bits, and the opcode records into a two-step lookup by
 * opcode byte. The kinds come from an exact match in the table of rows, from a rule for names that
 * end in an accumulator letter, and from the opcode's length; a record keeps the result as one
 * word, so that asking for a kind is a single bit test. The lookup is built from the finished
 * records and their first-byte index, and OpcodeTable::Match then reads it without scanning.
 * Record 0 stands for no match throughout, which lets 0 mark an empty slot.
 */
#include "core/InstructionSet.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <vector>

namespace korvaten {

namespace {

// The list of kinds only refers to its array. The rows are built in place at namespace scope,
// which keeps those arrays alive for the whole run, and the letter index points at the rows
// instead of copying them.
struct KindRow {
    std::string_view Mnemonic;
    std::initializer_list<Kind> Kinds;
};

// One row per mnemonic the searches ask about, aliases in rows of their own;
// a mnemonic in no row has no kind.
const KindRow KindRows[] = {
    {"jsr", {Kind::Call}}, {"bsr", {Kind::Call}},
    {"jmp", {Kind::Jump}}, {"bra", {Kind::Jump}},
    {"rts", {Kind::Return}}, {"rti", {Kind::Return}},
    {"swi", {Kind::SoftwareInterrupt}},
    {"bhi", {Kind::ConditionalBranch, Kind::BranchHigher}},
    {"bhs", {Kind::ConditionalBranch, Kind::BranchHigherOrSame}},
    {"bcc", {Kind::ConditionalBranch, Kind::BranchHigherOrSame}},
    {"blo", {Kind::ConditionalBranch, Kind::BranchLower}},
    {"bcs", {Kind::ConditionalBranch, Kind::BranchLower}},
    {"bls", {Kind::ConditionalBranch, Kind::BranchLowerOrSame}},
    {"beq", {Kind::ConditionalBranch, Kind::BranchEqual}}, {"bne", {Kind::ConditionalBranch, Kind::BranchNotEqual}},
    {"bge", {Kind::ConditionalBranch}}, {"bgt", {Kind::ConditionalBranch}},
    {"ble", {Kind::ConditionalBranch}}, {"blt", {Kind::ConditionalBranch}},
    {"bmi", {Kind::ConditionalBranch, Kind::BranchMinus}}, {"bpl", {Kind::ConditionalBranch, Kind::BranchPlus}},
    {"bvc", {Kind::ConditionalBranch}}, {"bvs", {Kind::ConditionalBranch}},
    {"brset", {Kind::ConditionalBranch}}, {"brclr", {Kind::ConditionalBranch}},
    // A load gives the register a value that does not depend on the one it
    // held: a transfer or a clear of an accumulator loads it too.
    {"ldaa", {Kind::LoadA, Kind::WritesA}}, {"lda", {Kind::LoadA, Kind::WritesA}},
    {"tba", {Kind::LoadA, Kind::WritesA}}, {"clra", {Kind::LoadA, Kind::WritesA}},
    {"ldab", {Kind::LoadB, Kind::WritesB}}, {"ldb", {Kind::LoadB, Kind::WritesB}},
    {"tab", {Kind::LoadB, Kind::WritesB}}, {"clrb", {Kind::LoadB, Kind::WritesB, Kind::ClearB}},
    {"ldd", {Kind::LoadD, Kind::WritesA, Kind::WritesB}},
    {"ldx", {Kind::LoadX, Kind::WritesX}}, {"ldy", {Kind::LoadY, Kind::WritesY}}, {"lds", {Kind::LoadS}},
    {"staa", {Kind::StoreA}}, {"sta", {Kind::StoreA}}, {"stab", {Kind::StoreB}}, {"stb", {Kind::StoreB}},
    {"std", {Kind::StoreD}}, {"stx", {Kind::StoreX}}, {"sty", {Kind::StoreY}}, {"sts", {Kind::StoreS}},
    {"xgdx", {Kind::ExchangeDX, Kind::WritesA, Kind::WritesB, Kind::WritesX}},
    {"xgdy", {Kind::ExchangeDY, Kind::WritesA, Kind::WritesB, Kind::WritesY}},
    {"abx", {Kind::AddBToX, Kind::WritesX}}, {"aby", {Kind::AddBToY, Kind::WritesY}},
    {"lsla", {Kind::ShiftLeftA, Kind::WritesA}}, {"asla", {Kind::ShiftLeftA, Kind::WritesA}},
    {"lslb", {Kind::ShiftLeftB, Kind::WritesB}}, {"aslb", {Kind::ShiftLeftB, Kind::WritesB}},
    {"lsld", {Kind::ShiftLeftD, Kind::WritesA, Kind::WritesB}},
    {"asld", {Kind::ShiftLeftD, Kind::WritesA, Kind::WritesB}},
    {"cmpa", {Kind::CompareA}}, {"cmpb", {Kind::CompareB}}, {"cpd", {Kind::CompareD}},
    {"cpx", {Kind::CompareX}}, {"cpy", {Kind::CompareY}},
    {"andb", {Kind::AndB, Kind::WritesB}},
    {"pulx", {Kind::PullX, Kind::WritesX}}, {"puly", {Kind::PullY, Kind::WritesY}},
    {"tsx", {Kind::StackToX, Kind::WritesX}}, {"tsy", {Kind::StackToY, Kind::WritesY}},
    {"inx", {Kind::IncrementX, Kind::WritesX}}, {"dex", {Kind::DecrementX, Kind::WritesX}},
    {"iny", {Kind::IncrementY, Kind::WritesY}}, {"dey", {Kind::DecrementY, Kind::WritesY}},
    {"idiv", {Kind::WritesA, Kind::WritesB, Kind::WritesX}}, {"fdiv", {Kind::WritesA, Kind::WritesB, Kind::WritesX}},
    {"addd", {Kind::AddD, Kind::WritesA, Kind::WritesB}}, {"subd", {Kind::SubtractD, Kind::WritesA, Kind::WritesB}},
    {"lsrd", {Kind::WritesA, Kind::WritesB}}, {"mul", {Kind::WritesA, Kind::WritesB}},
    {"tpa", {Kind::WritesA}}, {"pula", {Kind::WritesA, Kind::PullByte}}, {"daa", {Kind::WritesA}}, {"aba", {Kind::WritesA}},
    {"sba", {Kind::WritesA}}, {"pulb", {Kind::WritesB, Kind::PullByte}},
    {"psha", {Kind::PushByte}}, {"pshb", {Kind::PushByte}}, {"pshx", {Kind::PushX}}, {"pshy", {Kind::PushY}},
    {"ins", {Kind::IncrementS}}, {"des", {Kind::DecrementS}},
    {"incb", {Kind::IncrementB}}, {"decb", {Kind::DecrementB}},
};

// The accumulator instructions whose name is an operation and the register.
constexpr std::string_view AccumulatorOperations[] = {"clr", "inc", "dec", "add", "sub", "adc", "sbc", "and",
                                                      "ora", "eor", "or", "neg", "com", "rol", "ror", "lsr",
                                                      "asr"};

}  // namespace

// Gathers the bits from three sources that add up, so a kind named twice does no harm. INCB with a
// one-byte opcode gets IncrementB from its row and WritesB from the accumulator rule. A name that
// no source knows gives 0, or Prefixed alone when its opcode has two bytes.
uint64_t InstructionKinds(std::string_view mnemonic, int opcodeLength)
{
    std::string lower(mnemonic);
    // Only A to Z change, whatever the locale; digits and other characters stay as they are.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    uint64_t kinds = 0;
    auto add = [&](Kind kind) { kinds |= uint64_t{1} << static_cast<int>(kind); };
    // The rows by their first letter, gathered once: a table of hundreds of
    // records asks for each.
    static const std::array<std::vector<const KindRow*>, 26> rowsByLetter = [] {
        std::array<std::vector<const KindRow*>, 26> rows;
        // The first letter picks one of 26 lists, so each row's mnemonic must begin with a
        // lower-case letter, or the index falls outside the array.
        for (const KindRow& row : KindRows)
            rows[static_cast<std::size_t>(row.Mnemonic[0] - 'a')].push_back(&row);
        return rows;
    }();
    // An empty name, or one that begins with anything but a letter, has no list to look in.
    if (!lower.empty() && lower[0] >= 'a' && lower[0] <= 'z') {
        for (const KindRow* row : rowsByLetter[static_cast<std::size_t>(lower[0] - 'a')]) {
            if (row->Mnemonic == lower) {
                for (Kind kind : row->Kinds)
                    add(kind);
            }
        }
    }
    // clra, incb, oraa, eorb, ...: the operation, then the accumulator.
    const std::string_view name = lower;
    // Three characters is the shortest fit, "or" with its register. ORAA splits into "ora" and 'a'
    // and gets WritesA, though it has no row; CMPA splits into "cmp", which is not listed, so a
    // compare is not taken for a write.
    if (name.size() >= 3 && (name.back() == 'a' || name.back() == 'b')) {
        const std::string_view operation = name.substr(0, name.size() - 1);
        const bool listed = std::find(std::begin(AccumulatorOperations), std::end(AccumulatorOperations),
                                      operation) != std::end(AccumulatorOperations);
        if (listed)
            add(name.back() == 'a' ? Kind::WritesA : Kind::WritesB);
    }
    if (opcodeLength == 2)
        add(Kind::Prefixed);
    return kinds;
}

// Replaces the whole word, so it can run again after the mnemonic or the opcode length changes.
// Until it has run, Is answers false for every kind.
void OpcodeRecord::SetKinds()
{
    Kinds = InstructionKinds(Mnemonic, OpcodeLength);
}

// Needs OpcodeCount, FirstByteIndex and the records' opcode bytes and lengths in place, with
// records of the same first byte next to each other. It starts from empty tables, so it can run
// again; a change to the records afterwards does not reach Match until it does.
void OpcodeTable::IndexOpcodes()
{
    ByFirstByte.fill(0);
    SecondByteIndex.clear();
    for (int first = 0; first < 256; ++first) {
        const FirstByteEntry& entry = FirstByteIndex[static_cast<std::size_t>(first)];
        if (entry.Used == 0)
            continue;
        // The first record of the run decides: when it is a one-byte opcode, it matches whatever
        // byte follows, and later records with the same first byte are not reached.
        if (Records[static_cast<std::size_t>(entry.Index)].OpcodeLength == 1) {
            ByFirstByte[static_cast<std::size_t>(first)] = entry.Index;
            continue;
        }
        // A second byte matches the first record of the run that has it, or
        // the first one-byte opcode after them, which takes every byte left.
        std::array<int16_t, 256>& outcome = SecondByteIndex.emplace_back();
        outcome.fill(0);
        for (int r = entry.Index; r <= OpcodeCount; ++r) {
            const OpcodeRecord& record = Records[static_cast<std::size_t>(r)];
            if (record.OpcodeBytes[1] != first)
                break;
            // Say record 40 has second byte 0x08 and record 41 is a one-byte opcode: slot 0x08
            // keeps 40 and the other 255 slots get 41. Nothing is left to claim after that, so the
            // scan ends.
            if (record.OpcodeLength == 1) {
                for (int16_t& slot : outcome)
                    slot = slot == 0 ? static_cast<int16_t>(r) : slot;
                break;
            }
            int16_t& slot = outcome[record.OpcodeBytes[2]];
            // The earlier of two records with the same two bytes wins, as it would in a scan in
            // order.
            if (slot == 0)
                slot = static_cast<int16_t>(r);
        }
        // The size already counts the page just added, so the first page is stored as -1 and Match
        // turns it back into position 0. Starting at -1 keeps a page apart from 0, which means no
        // record.
        ByFirstByte[static_cast<std::size_t>(first)] = static_cast<int16_t>(-static_cast<int>(SecondByteIndex.size()));
    }
}

}  // namespace korvaten
