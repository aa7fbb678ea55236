// The text of an instruction line: mnemonic, operands with label names, and
// the comment for a transfer whose target the operands do not give.
#pragma once

#include <bitset>

#include "core/Decoder.h"
#include "core/Text.h"
#include "pass1/ImmediateAddresses.h"
#include "pass2/Dialect.h"
#include "symbols/LabelTable.h"

namespace korvaten {

// The most characters that PutInstructionStatement puts: longer than any
// line's room is once cut (operands of two long names each, the bytes of a
// statement, the comments).
constexpr std::size_t MaxStatementText = 512;

// Appends the instruction's text to the line, naming each address that has a
// label by its name in the dialect, and giving a relative branch's target as
// `branch` says. A 16-bit immediate is named so too where `immediates`, when
// given, takes it for an address.
void AppendInstruction(FixedText& line, const DecodedInstruction& instruction, const LabelTable& symbols,
                       const Dialect& dialect, BranchOperand branch = BranchOperand::Target,
                       const ImmediateAddresses* immediates = nullptr);

// Appends the statement of an instruction line: the instruction's text, or
// its first `kept` bytes as data with its text in a comment, where it is cut
// after them (`kept` less than its length) or the dialect writes it as its
// bytes. A relative branch gives its target as the dialect says for the
// labels lines have `defined` so far.
void AppendInstructionStatement(FixedText& line, const DecodedInstruction& instruction, int kept,
                                const LabelTable& symbols, const Dialect& dialect,
                                const std::bitset<0x10000>& defined, const ImmediateAddresses* immediates = nullptr);
// The same, put where there is room for MaxStatementText characters, uncut;
// the cursor after it. (The cursor passes by value: it stays in a register.)
TextCursor PutInstructionStatement(TextCursor text, const DecodedInstruction& instruction, int kept,
                                   const LabelTable& symbols, const Dialect& dialect,
                                   const std::bitset<0x10000>& defined, const ImmediateAddresses* immediates = nullptr);

}  // namespace korvaten
