/*
 * Composes the console lines of a run from the facts its callers pass in. Errors are put together
 * as one string and passed through InputError or OutputError to Fatal, so control does not come
 * back from them. Warnings write to the stream and return; a location function can then add a
 * second line that names the control-file line or the instruction concerned. The summaries turn
 * attribute counts into sentences, and both code figures share one rounding rule.
 */
#include "core/Messages.h"

#include <system_error>
#include <string>

#include "core/Console.h"
#include "core/Text.h"

namespace korvaten {

void InputError(std::ostream& console, std::string_view text)
{
    std::string lines = "\n\n*** Error: ";
    lines.append(text);
    lines += '\n';
    Fatal(console, lines);
}

void OutputError(std::ostream& console, std::string_view text)
{
    std::string lines = "\n*** Error";
    lines.append(text);
    lines += '\n';
    Fatal(console, lines);
}

void InputFileError(std::ostream& console, std::string_view text, int error, std::string_view after)
{
    InputError(console, std::string(text) + " (" + SystemReason(error) + ")" + std::string(after));
}

void OutputFileError(std::ostream& console, std::string_view text, int error)
{
    OutputError(console, std::string(text) + " (" + SystemReason(error) + ")");
}

std::string SystemReason(int error)
{
    // The generic category reads its number as an errno value; a code from another category would
    // get unrelated words.
    return std::generic_category().message(error);
}

void RecordError(std::ostream& console, std::string_view file, uint32_t line, std::string_view problem)
{
    std::string text = "Source File ";
    text.append(file);
    text += " line " + std::to_string(line) + ": ";
    text.append(problem);
    InputError(console, text);
}

void OutOfMemory(std::ostream& console)
{
    Fatal(console, "\n\nNot enough memory\n");
}

void Warning(std::ostream& console, std::string_view text)
{
    console << "\n\n*** Warning: " << text << '\n';
}

void ControlLineLocation(std::ostream& console, std::string_view file, std::size_t number, std::string_view text)
{
    if (number == 0)
        return;
    constexpr std::size_t Shown = 60;
    std::string line = "        in ";
    line.append(file);
    line += ", line " + std::to_string(number) + ": ";
    for (const char ch : text.substr(0, Shown)) {
        // Where char is signed, bytes from 0x80 up would be negative and fall below 0x20. The cast
        // keeps them out of the control-character test, so UTF-8 text passes through unchanged.
        const auto byte = static_cast<unsigned char>(ch);
        // A tab stays as written; other control bytes would move the
        // terminal's cursor or garble the log.
        line.push_back(byte == '\t' || (byte >= 0x20 && byte != 0x7F) ? ch : '?');
    }
    // The limit counts bytes: a text of exactly 60 is shown whole, one of 61 loses its last byte
    // and gains the dots.
    if (text.size() > Shown)
        line += "...";
    line += '\n';
    console << line;
}

void ControlLineLocation(std::ostream& console, const ControlLinePlace& place)
{
    ControlLineLocation(console, place.File, place.Number, place.Text);
}

namespace {

// The cast keeps the low 16 bits only, which is enough for an address or an operand byte.
std::string Hex0x(unsigned value, int digits)
{
    return "0x" + HexString(static_cast<uint16_t>(value), digits);
}

// An operand in the ASxxxx notation, every address a number.
std::string OperandText(const DecodedOperand& operand)
{
    // The role of the two bytes depends on the form: B1 is the index offset where the mask comes
    // last, but the mask where the mask comes first. Forms that refer to memory directly or by a
    // branch use Address instead.
    const std::string b1 = Hex0x(operand.B1, 2);
    const std::string b2 = Hex0x(operand.B2, 2);
    switch (operand.Form) {
    case OperandForm::Direct:
        return "*" + Hex0x(operand.Address, 2);
    case OperandForm::Extended:
    // Branches print Address, as extended operands do, and not the displacement byte.
    case OperandForm::Relative8:
    case OperandForm::Relative16:
        return Hex0x(operand.Address, 4);
    case OperandForm::Immediate8:
        return "#" + b1;
    case OperandForm::Immediate16:
        // The first byte is the high one: 0x12 and 0x34 give "#0x1234".
        return "#" + Hex0x(operand.B1 << 8 | operand.B2, 4);
    case OperandForm::DirectMask:
        return "*" + Hex0x(operand.Address, 2) + ",#" + b2;
    case OperandForm::IndexedXMask:
        // Offset 0x10 in B1 and mask 0x01 in B2 give "0x10,x,#0x01".
        return b1 + ",x,#" + b2;
    case OperandForm::IndexedYMask:
        return b1 + ",y,#" + b2;
    case OperandForm::IndexedX:
        return b1 + ",x";
    case OperandForm::IndexedY:
        return b1 + ",y";
    case OperandForm::MaskDirect:
        return "#" + b1 + ",*" + Hex0x(operand.Address, 2);
    case OperandForm::MaskIndexedX:
        // Here the mask is B1 and the offset B2: 0x01 and 0x10 give "#0x01,0x10,x".
        return "#" + b1 + "," + b2 + ",x";
    case OperandForm::None:
        break;
    }
    return {};
}

}  // namespace

std::string InstructionText(const DecodedInstruction& instruction)
{
    std::string text = instruction.Record->Mnemonic;
    // A space parts the mnemonic from the first operand, commas part the later ones. Unused
    // operand slots are skipped before the separator is added, so an instruction without operands
    // gets no trailing blank.
    const char* separator = " ";
    for (const DecodedOperand& operand : instruction.Operands) {
        if (operand.Form == OperandForm::None)
            continue;
        text += separator + OperandText(operand);
        separator = ",";
    }
    return text;
}

void InstructionLocation(std::ostream& console, const DecodedInstruction& instruction)
{
    console << "        at 0x" << HexString(instruction.Address, 4) << ": " << InstructionText(instruction) << '\n';
}

void NotAnAddressWarning(std::ostream& console, std::string_view token)
{
    Warning(console, std::string("Not an address (1 to 4 hexadecimal digits): ").append(token));
}

void NotACountWarning(std::ostream& console, std::string_view token)
{
    Warning(console, std::string("Not a count (1 to 4 hexadecimal digits, or 10000): ").append(token));
}

void LabelNameWarning(std::ostream& console, std::string_view name, std::string_view reason, uint16_t address,
                      std::string_view automatic)
{
    std::string text = "Label name ";
    text.append(name);
    text += " cannot be used (";
    text.append(reason);
    text += "); 0x" + HexString(address, 4) + " is named ";
    text.append(automatic);
    text += '.';
    Warning(console, text);
}

// Worded to stand inside the parentheses of LabelNameWarning, as in "cannot be used (already names
// 0x8012)".
std::string NameTakenReason(uint16_t address)
{
    return "already names 0x" + HexString(address, 4);
}

void ByteOrderMarkWarning(std::ostream& console)
{
    Warning(console, "The control file begins with a UTF-8 byte-order mark; it is ignored.");
}

void IgnoredArgumentsWarning(std::ostream& console, std::string_view what, const std::vector<std::string>& arguments)
{
    // Written directly because Warning would put two line breaks in front; this line starts where
    // the cursor stands and supplies its own empty line afterwards.
    console << "*** Warning: Ignored after " << what << ':';
    for (const std::string& argument : arguments)
        console << ' ' << argument;
    console << " (options go before it).\n\n";
}

void NoCodeWarning(std::ostream& console)
{
    Warning(console,
            "No code found: no entry point or table word leads into the loaded image (check LOAD, ENTRY and "
            "INDIRECT).");
}

void AddressWarning(std::ostream& console, std::string_view what, uint16_t address, std::string_view problem)
{
    // Unlike Warning, this adds no empty line, so a series of address and range warnings stays
    // together as a list. The problem text brings its own full stop.
    console << "     *** Warning:  " << what << ": 0x" << HexString(address, 4) << ' ' << problem << '\n';
}

void RangeWarning(std::ostream& console, std::string_view what, uint16_t first, uint16_t last,
                  std::string_view problem)
{
    console << "     *** Warning:  " << what << ": 0x" << HexString(first, 4) << "-0x" << HexString(last, 4) << ' '
            << problem << '\n';
}

void RecordOverlapWarning(std::ostream& console, uint16_t first, uint16_t last, uint32_t earlierLine,
                          uint32_t laterLine)
{
    // The joined string is a temporary that RangeWarning sees only as a view; it lives until that
    // call has returned.
    RangeWarning(console, "Records", first, last,
                 "are loaded by line " + std::to_string(earlierLine) + " and again by line " +
                     std::to_string(laterLine) + ", whose bytes are kept.");
}

namespace {

// The share of the loaded bytes that are code, to a tenth of a per cent.
std::string CodeShare(const AttributeCounts& counts, uint32_t loaded)
{
    // Adding half the divisor rounds to the nearest tenth instead of cutting off: 2 code bytes of
    // 3 give (2000 + 1) / 3 = 667, shown as "66.7 %". With nothing loaded the share is "0.0 %" and
    // the division is skipped.
    const uint64_t tenths = loaded == 0 ? 0 : (uint64_t{counts.Code} * 1000 + loaded / 2) / loaded;
    return std::to_string(tenths / 10) + '.' + std::to_string(tenths % 10) + " %";
}

}  // namespace

// `loaded` has to come from the same memory as `counts`, or the share can exceed 100 %.
void PassOneCodeSummary(std::ostream& console, const AttributeCounts& counts, uint32_t loaded)
{
    console << counts.Code << " code bytes (" << CodeShare(counts, loaded) << ").\n";
}

void ClosingSummary(std::ostream& console, const AttributeCounts& counts, uint32_t loaded, std::size_t labels)
{
    // Table words are counted in bytes and shown as words, rounded up so that a word with only one
    // counted byte still appears: 5 bytes give 3.
    console << "Code: " << counts.Code << " bytes (" << CodeShare(counts, loaded) << "), text: " << counts.Text
            << " bytes, data: " << counts.Data << " bytes, table words: " << (counts.TableWordBytes + 1) / 2 << "; "
            << labels << (labels == 1 ? " label.\n" : " labels.\n");
}

void HintsFoundSummary(std::ostream& console, std::size_t starts, std::size_t weaker, std::size_t tables,
                       std::size_t fills)
{
    // Zero takes the plural, as in "0 fill runs". The weaker starts are printed without a noun and
    // so do not go through this helper.
    auto count = [](std::size_t n, const char* one) { return std::to_string(n) + " " + one + (n == 1 ? "" : "s"); };
    console << "Hints found: " << count(starts, "code start") << ", " << weaker << " weaker, "
            << count(tables, "jump table") << ", " << count(fills, "fill run") << ".\n";
}

}  // namespace korvaten
