// Text and number routines shared by the readers and the writers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvaten {

// Every text field of the tool holds at most this many characters.
constexpr std::size_t MaxTextLength = 255;

// Letters a to z become A to Z; every other byte stays as it is.
std::string UpperCase(std::string_view text);

// Exactly `width` upper-case hexadecimal digits of `value`, most significant
// first, with leading zeros; empty for a width of 0 or less.
std::string HexString(uint16_t value, int16_t width);

// Appends what HexString would return, without a temporary.
inline void AppendHex(std::string& text, uint16_t value, int width)
{
    if (width <= 0)
        return;
    constexpr char digits[] = "0123456789ABCDEF";
    char buffer[4];
    const int count = width < 4 ? width : 4;
    unsigned v = value;
    for (int i = count - 1; i >= 0; --i) {
        buffer[i] = digits[v & 0xF];
        v >>= 4;
    }
    if (width > count)
        text.append(static_cast<std::size_t>(width - count), '0');
    text.append(buffer, static_cast<std::size_t>(count));
}

// Reads hexadecimal digits 0-9 and A-F; any other character counts as the
// digit 0. Only the last four digits survive.
uint16_t ParseHex(std::string_view text);

// The byte taken as a two's-complement number, -128 to 127.
int16_t SignExtend8(uint8_t value);

// Stores `text` into a field of the given capacity, keeping its first
// characters.
void AssignText(std::string& field, std::string_view text, std::size_t capacity = MaxTextLength);

// Appends `text` to a field of the given capacity, keeping what fits.
void AppendText(std::string& field, std::string_view text, std::size_t capacity = MaxTextLength);

// The line that the control file and opcode table readers parse.
class LineBuffer {
public:
    // Takes the next token off the front. Only blanks and tabs delimit; the
    // delimiter after the token stays at the front of the buffer.
    std::string NextToken();

    std::string Text;
};

}  // namespace korvaten
