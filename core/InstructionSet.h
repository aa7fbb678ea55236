// The instruction set as the opcode table file describes it: one record per
// opcode, and the index that leads from an instruction's first byte to the
// records that can match it. The table's numbers for operand layouts and
// references are read here, and only here, into named forms and kinds.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvaten {

// How an operand is encoded, with the number the opcode table gives it.
enum class OperandForm : uint8_t {
    None = 0,
    Direct = 1,        // one byte: an address 0x00-0xFF
    Extended = 2,      // two bytes: an address, high byte first
    Relative8 = 3,     // one byte: a signed displacement from the next instruction
    Relative16 = 4,    // two bytes: a displacement from the next instruction
    Immediate8 = 5,
    Immediate16 = 6,
    DirectMask = 7,    // a direct address, then a mask
    IndexedXMask = 8,  // an offset from X, then a mask
    IndexedYMask = 9,
    IndexedX = 10,     // an offset from X
    IndexedY = 11,
    MaskDirect = 12,    // a mask, then a direct address
    MaskIndexedX = 13,  // a mask, then an offset from X
};

// The table's numbers 14 and 15 mean no operand, like 0.
constexpr OperandForm OperandFormFromTable(int number)
{
    return number >= 1 && number <= 13 ? static_cast<OperandForm>(number) : OperandForm::None;
}

// The operand bytes that a form takes.
constexpr int OperandBytes(OperandForm form)
{
    switch (form) {
    case OperandForm::Direct:
    case OperandForm::Relative8:
    case OperandForm::Immediate8:
    case OperandForm::IndexedX:
    case OperandForm::IndexedY:
        return 1;
    case OperandForm::Extended:
    case OperandForm::Relative16:
    case OperandForm::Immediate16:
    case OperandForm::DirectMask:
    case OperandForm::IndexedXMask:
    case OperandForm::IndexedYMask:
    case OperandForm::MaskDirect:
    case OperandForm::MaskIndexedX:
        return 2;
    case OperandForm::None:
        break;
    }
    return 0;
}

constexpr bool IsRelative(OperandForm form)
{
    return form == OperandForm::Relative8 || form == OperandForm::Relative16;
}

// What the address an operand names is to the run.
enum class Reference : uint8_t {
    None,
    Label,         // the address gets a label
    CodeTarget,    // the address gets a label and is traced as code
    Undetermined,  // a transfer whose target only the running program knows
};

// The table's reference numbers: 2 and 3 a label, 4 and 5 undetermined, 6 and
// 7 a code target; the odd ones also stop the path, in the low position.
constexpr Reference ReferenceFromTable(int number)
{
    switch (number) {
    case 2:
    case 3:
        return Reference::Label;
    case 4:
    case 5:
        return Reference::Undetermined;
    case 6:
    case 7:
        return Reference::CodeTarget;
    default:
        return Reference::None;
    }
}

// The address that an operand form names, given its bytes and the address of
// the next instruction; false for forms without one.
inline bool ReferenceAddress(OperandForm form, uint8_t b1, uint8_t b2, uint16_t next, uint16_t& address)
{
    switch (form) {
    case OperandForm::Direct:
    case OperandForm::DirectMask:
        address = b1;
        return true;
    case OperandForm::MaskDirect:
        address = b2;
        return true;
    case OperandForm::Extended:
        address = static_cast<uint16_t>(b1 << 8 | b2);
        return true;
    case OperandForm::Relative8:
        address = static_cast<uint16_t>(next + static_cast<int8_t>(b1));
        return true;
    case OperandForm::Relative16:
        address = static_cast<uint16_t>(next + (b1 << 8 | b2));
        return true;
    default:
        return false;
    }
}

struct DecodedOperand {
    OperandForm Form = OperandForm::None;
    Reference Refers = Reference::None;  // what the named address is to the run
    uint8_t B1 = 0;             // the operand's first byte
    uint8_t B2 = 0;             // the byte after it
    bool NamesAddress = false;  // direct, extended and relative forms
    uint16_t Address = 0;       // the address it names
};

// What an instruction does, as far as the searches of pass 1 ask: named once
// per record, from the table's mnemonic, so that a rule reads the same under
// every CPU whatever opcode the CPU gives the instruction.
enum class Kind : uint8_t {
    Call,               // jsr, bsr
    Jump,               // jmp, bra: goes elsewhere, always
    Return,             // rts, rti
    ConditionalBranch,  // the conditional branches, brset and brclr among them
    BranchHigher,       // bhi: taken when above, unsigned
    BranchHigherOrSame, // bhs (bcc)
    BranchLower,        // blo (bcs)
    BranchLowerOrSame,  // bls
    BranchEqual, BranchNotEqual, BranchMinus, BranchPlus,  // beq, bne, bmi, bpl
    SoftwareInterrupt,  // swi
    // A value that does not depend on the register's old one: ldaa, and tba
    // and clra too (the same for B); ldd, ldx, ldy, lds.
    LoadA, LoadB, LoadD, LoadX, LoadY, LoadS,
    StoreA, StoreB, StoreD, StoreX, StoreY, StoreS,
    ExchangeDX, ExchangeDY,  // xgdx, xgdy
    AddBToX, AddBToY,        // abx, aby
    ShiftLeftA, ShiftLeftB, ShiftLeftD,
    CompareA, CompareB, CompareD, CompareX, CompareY,
    AndB,
    IncrementB, DecrementB,
    ClearB,  // clrb: B holds 0 afterwards
    // The register holds something new afterwards (loads, arithmetic,
    // transfers, pulls, exchanges); D is A and B.
    WritesA, WritesB, WritesX, WritesY,
    IncrementX, DecrementX,    // inx, dex
    IncrementY, DecrementY,    // iny, dey
    AddD, SubtractD,           // addd, subd
    PullX, PullY,              // pulx, puly
    StackToX, StackToY,        // tsx, tsy
    PushX, PushY,              // pshx, pshy
    PushByte, PullByte,        // psha, pshb; pula, pulb
    IncrementS, DecrementS,    // ins, des
    Prefixed,                  // on a prefix page: two opcode bytes
};
// The kinds of a record are the bits of one 64-bit word.
static_assert(static_cast<int>(Kind::Prefixed) < 64);

struct OpcodeRecord {
    std::string Mnemonic;      // at most 7 characters
    int16_t OpcodeLength = 0;  // 1 or 2; 0 only in record 0
    std::array<uint8_t, 3> OpcodeBytes{};  // positions 1 and 2 are used

    // The table's two numbers: the operand forms (high nibble the first
    // operand's, low nibble the second's) and the references (the same per
    // nibble; bit 0 ends the path). Read into names once, here.
    void SetNumbers(int16_t formNumbers, int16_t referenceNumbers)
    {
        FormNumbers = formNumbers;
        ReferenceNumbers = referenceNumbers;
        Forms = {OperandFormFromTable((formNumbers >> 4) & 0xF), OperandFormFromTable(formNumbers & 0xF)};
        Refers = {ReferenceFromTable((referenceNumbers >> 4) & 0xF), ReferenceFromTable(referenceNumbers & 0xF)};
        Sizes = {static_cast<uint8_t>(OperandBytes(Forms[0])), static_cast<uint8_t>(OperandBytes(Forms[1]))};
        Length = static_cast<uint8_t>(OpcodeLength + Sizes[0] + Sizes[1]);
        Positions = {static_cast<uint8_t>(OpcodeLength), static_cast<uint8_t>(OpcodeLength + Sizes[0])};
        for (std::size_t i = 0; i < 2; ++i) {
            uint16_t unused = 0;
            Model[i] = {Forms[i], Refers[i], 0, 0, ReferenceAddress(Forms[i], 0, 0, 0, unused), 0};
        }
    }
    int16_t FormNumbers = 0;
    int16_t ReferenceNumbers = 0;

    // Position 0 is the first operand, 1 the second or only one.
    OperandForm Form(int position) const { return Forms[static_cast<std::size_t>(position)]; }
    Reference ReferenceOf(int position) const { return Refers[static_cast<std::size_t>(position)]; }
    bool HasForm(OperandForm form) const { return Forms[0] == form || Forms[1] == form; }
    // Execution does not go on to the next instruction in memory.
    bool EndsPath() const { return (ReferenceNumbers & 1) != 0; }
    // The bytes the operand at the position takes.
    int OperandBytesAt(int position) const { return Sizes[static_cast<std::size_t>(position)]; }

    // The bytes an instruction of this record takes, opcode and operands
    // (set with the numbers, once OpcodeLength is).
    int InstructionLength() const { return Length; }
    // Where the operand at the position begins among the instruction's bytes.
    int OperandPosition(int position) const { return Positions[static_cast<std::size_t>(position)]; }
    // The operands as every instruction of this record decodes them, but for
    // their bytes and the addresses they name: what the decoder starts from.
    const std::array<DecodedOperand, 2>& OperandModel() const { return Model; }

    bool Is(Kind kind) const { return (Kinds >> static_cast<int>(kind) & 1) != 0; }
    // Names the kinds from the mnemonic and the opcode's length, once the
    // table has given them (InstructionKinds).
    void SetKinds();

private:
    uint64_t Kinds = 0;
    std::array<OperandForm, 2> Forms{};
    std::array<Reference, 2> Refers{};
    std::array<uint8_t, 2> Sizes{};
    uint8_t Length = 0;
    std::array<uint8_t, 2> Positions{};
    std::array<DecodedOperand, 2> Model{};
};

// The kinds of an instruction of this mnemonic (in either case), as bits by
// Kind; the opcode's length adds Prefixed.
uint64_t InstructionKinds(std::string_view mnemonic, int opcodeLength);

struct FirstByteEntry {
    uint8_t Used = 0;
    int16_t Index = 0;  // first record with this first byte
};

struct OpcodeTable {
    static constexpr int Capacity = 500;

    // The record that an instruction beginning with these two bytes matches,
    // 0 for none: one lookup, once IndexOpcodes has run.
    int16_t Match(uint8_t first, uint8_t second) const
    {
        const int16_t outcome = ByFirstByte[first];
        return outcome >= 0 ? outcome : SecondByteIndex[static_cast<std::size_t>(-outcome - 1)][second];
    }
    // Indexes the records once the table is read, as the matcher reads them:
    // the run of records starting at FirstByteIndex[first] is scanned in
    // order, the first difference at byte 1 ends it, at byte 2 goes on to
    // the next record.
    void IndexOpcodes();

    std::array<OpcodeRecord, Capacity + 1> Records{};
    int16_t OpcodeCount = 0;
    std::array<FirstByteEntry, 256> FirstByteIndex{};

private:
    // By first byte: the record of a one-byte opcode (0: none), or for a
    // prefix page -(its position in SecondByteIndex + 1).
    std::array<int16_t, 256> ByFirstByte{};
    std::vector<std::array<int16_t, 256>> SecondByteIndex;
};

}  // namespace korvaten
