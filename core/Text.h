// Text and number routines shared by the readers and the writers.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <ostream>
#include <optional>
#include <string>
#include <string_view>

namespace korvaten {

// Every text field of the tool holds at most this many characters.
constexpr std::size_t MaxTextLength = 255;

// Letters a to z become A to Z; every other byte stays as it is.
std::string UpperCase(std::string_view text);

// A word of a shell command, quoted where the shell would split or expand it.
std::string ShellWord(const std::string& word);

// Exactly `width` upper-case hexadecimal digits of `value`, most significant
// first, with leading zeros; empty for a width of 0 or less.
std::string HexString(uint16_t value, int16_t width);

// Upper-case hexadecimal digits of `value`, at least `width` of them.
std::string HexNumber(uint64_t value, int width);

// The two upper-case hexadecimal digits of every byte value, for the
// formatting of hex dumps and addresses without a loop per digit.
struct HexPairTable {
    char Digits[512];
    constexpr HexPairTable() : Digits()
    {
        constexpr char digits[] = "0123456789ABCDEF";
        for (int v = 0; v < 256; ++v) {
            Digits[2 * v] = digits[v >> 4];
            Digits[2 * v + 1] = digits[v & 0xF];
        }
    }
};
inline constexpr HexPairTable HexPairs;

// Write two or four digits at p and return the position after them.
inline char* PutHex2(char* p, unsigned value)
{
    std::memcpy(p, &HexPairs.Digits[2 * (value & 0xFF)], 2);
    return p + 2;
}
inline char* PutHex4(char* p, unsigned value)
{
    return PutHex2(PutHex2(p, value >> 8), value);
}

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

// A text field of fixed capacity, built in place: what does not fit is cut
// off, as for every text of the tool. Copying one is a plain copy.
template <std::size_t N>
class BoundedText {
    static_assert(N <= 255);

public:
    static constexpr std::size_t Capacity = N;

    BoundedText() = default;
    BoundedText(std::string_view text) { assign(text); }
    BoundedText(const std::string& text) { assign(text); }
    BoundedText(const char* text) { assign(text); }

    void clear() { Size = 0; }
    void assign(std::string_view text)
    {
        Size = 0;
        append(text);
    }
    void append(std::string_view text)
    {
        const std::size_t n = text.size() < Capacity - Size ? text.size() : Capacity - Size;
        if (n == 0)
            return;  // an empty view may carry no pointer at all
        std::memcpy(Data + Size, text.data(), n);
        Size = static_cast<uint8_t>(Size + n);
    }
    void push_back(char ch)
    {
        if (Size < Capacity)
            Data[Size++] = ch;
    }
    // Two or four digits.
    void AppendHex(uint16_t value, int width)
    {
        char digits[4];
        const char* end = width == 4 ? PutHex4(digits, value) : PutHex2(digits, value);
        append(std::string_view(digits, static_cast<std::size_t>(end - digits)));
    }
    std::string_view view() const { return {Data, Size}; }
    operator std::string_view() const { return view(); }
    // All Capacity characters, of which the first size() count.
    const char* data() const { return Data; }
    std::size_t size() const { return Size; }
    bool empty() const { return Size == 0; }

    friend bool operator==(const BoundedText& a, std::string_view b) { return a.view() == b; }
    friend std::ostream& operator<<(std::ostream& out, const BoundedText& text)
    {
        return out.write(text.Data, static_cast<std::streamsize>(text.Size));
    }

private:
    char Data[Capacity] = {};
    uint8_t Size = 0;
};

// A line of the output, and the name of a label. A name keeps its first six
// characters, or with LONGNAMES its first 31: the control-file reader cuts
// it to the job's length, the type holds the longest. An automatic name may
// carry a suffix ("L1234_12").
using FixedText = BoundedText<MaxTextLength>;
constexpr std::size_t ShortNameLength = 6;
constexpr std::size_t LongNameLength = 31;
using LabelName = BoundedText<LongNameLength>;

// Characters put one after another where there is room for all of them:
// no check per character, and a bounded text is copied as a block of its
// capacity (its characters count, the rest is overwritten next). The source
// writer composes its lines so, in the output buffer's room for a line,
// which is larger than any line it composes, and cuts each to its length.
class TextCursor {
public:
    explicit TextCursor(char* at) : At(at) {}

    char* End() const { return At; }
    void Put(char ch) { *At++ = ch; }
    void Put(std::string_view text)
    {
        if (!text.empty())  // an empty view may carry no pointer at all
            std::memcpy(At, text.data(), text.size());
        At += text.size();
    }
    // A literal: its length known when compiled.
    template <std::size_t K>
    void Put(const char (&text)[K])
    {
        std::memcpy(At, text, K - 1);
        At += K - 1;
    }
    template <std::size_t N>
    void Put(const BoundedText<N>& text)
    {
        std::memcpy(At, text.data(), N);
        At += text.size();
    }
    void PutHex2(unsigned value) { At = korvaten::PutHex2(At, value); }
    void PutHex4(unsigned value) { At = korvaten::PutHex4(At, value); }

private:
    char* At;
};

// Reads hexadecimal digits 0-9 and A-F; any other character counts as the
// digit 0. Only the last four digits survive.
uint16_t ParseHex(std::string_view text);

// The address that an upper-case token gives: after an optional "$" or "0X",
// one to four hexadecimal digits, leading zeros beyond four allowed; none
// for anything else.
std::optional<uint16_t> ParseAddress(std::string_view token);

// The count that an upper-case token gives, read as an address is: a
// hexadecimal number up to 10000 (65,536, a count of the whole space); none
// for anything else.
std::optional<uint32_t> ParseCount(std::string_view token);

// Whether both assemblers read the name as a symbol of its own: a letter,
// "_" or "." first, then only letters, digits, "_", "." and "$"; "." alone
// is the location counter.
bool IsAssemblerName(std::string_view name);

// The automatic name of an address: "L" and its four hex digits at attempt
// 0; a user name can take that, and each further attempt tries the next of
// "Lxxxx_", "Lxxxx_1", "Lxxxx_2" ...
LabelName AutomaticLabelName(uint16_t address, unsigned attempt = 0);

// A hexadecimal number of one to eight digits 0-9 and A-F (either case);
// nothing for anything else.
std::optional<uint32_t> ParseHexNumber(std::string_view text);

// The byte taken as a two's-complement number, -128 to 127.
int16_t SignExtend8(uint8_t value);

// Stores `text` into a field of the given capacity, keeping its first
// characters.
void AssignText(std::string& field, std::string_view text, std::size_t capacity = MaxTextLength);


// The line that the control file and opcode table readers parse.
class LineBuffer {
public:
    // Takes the next token off the front. Only blanks and tabs delimit; the
    // delimiter after the token stays at the front of the buffer.
    std::string NextToken();
    // The same, but a token that begins with a double quote runs to the next
    // one (or the end of the text) and may hold blanks; the quotes are not
    // part of it.
    std::string NextName();

    std::string Text;
};

}  // namespace korvaten
