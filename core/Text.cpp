/*
 * Converts between text and numbers, splits lines into tokens, and forms or checks names.
 * ParseAddress and ParseCount accept upper-case digits and the prefix "0X" only, so their input
 * has to be folded first, as UpperCase does; ParseHexNumber takes either case but no prefix.
 * LineBuffer consumes its text from the front, so successive calls walk along the line.
 */
#include "core/Text.h"

namespace korvaten {

std::string UpperCase(std::string_view text)
{
    std::string result(text);
    for (char& ch : result) {
        // Only ASCII letters change, whatever the locale; the bytes of UTF-8 characters stay
        // intact.
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 0x20);
    }
    return result;
}

std::string HexString(uint16_t value, int16_t width)
{
    std::string result;
    AppendHex(result, value, width);
    return result;
}

// Nothing is checked here: a character that is no upper-case hexadecimal digit counts as 0, and
// only the low 16 bits are kept, so "12345" gives 0x2345. ParseAddress rules out both cases before
// it calls this.
uint16_t ParseHex(std::string_view text)
{
    unsigned v = 0;
    for (char ch : text) {
        unsigned d = 0;
        if (ch >= '0' && ch <= '9')
            d = static_cast<unsigned>(ch - '0');
        else if (ch >= 'A' && ch <= 'F')
            d = static_cast<unsigned>(ch - 'A' + 10);
        v = (v * 16 + d) & 0xFFFF;
    }
    return static_cast<uint16_t>(v);
}

std::optional<uint16_t> ParseAddress(std::string_view token)
{
    if (token.starts_with('$'))
        token.remove_prefix(1);
    else if (token.starts_with("0X"))
        token.remove_prefix(2);
    if (token.empty() || token.find_first_not_of("0123456789ABCDEF") != std::string_view::npos)
        return std::nullopt;
    // Leading zeros do not count towards the four digits: "00008012" is accepted, "12345" is not.
    // A token of zeros alone has no significant digit and gives 0.
    const std::size_t significant = token.find_first_not_of('0');
    if (significant != std::string_view::npos && token.size() - significant > 4)
        return std::nullopt;
    return ParseHex(token);
}

std::optional<uint32_t> ParseCount(std::string_view token)
{
    if (const std::optional<uint16_t> count = ParseAddress(token))
        return *count;
    // One digit more than an address: only 10000 itself.
    if (token.starts_with('$'))
        token.remove_prefix(1);
    else if (token.starts_with("0X"))
        token.remove_prefix(2);
    const std::size_t significant = token.find_first_not_of('0');
    // "$10000" and "0X010000" both give 65,536, one more than 16 bits can hold, hence the wider
    // result. Zero is a valid count here.
    if (significant != std::string_view::npos && token.substr(significant) == "10000")
        return 0x10000;
    return std::nullopt;
}

bool IsAssemblerName(std::string_view name)
{
    auto isLetter = [](char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); };
    // A digit or "$" may follow but not lead, and "." alone is refused.
    if (name.empty() || name == "." || !(isLetter(name.front()) || name.front() == '_' || name.front() == '.'))
        return false;
    for (char ch : name) {
        if (!isLetter(ch) && !(ch >= '0' && ch <= '9') && ch != '_' && ch != '.' && ch != '$')
            return false;
    }
    return true;
}

// Each attempt gives a different name, so a caller can count up past names already taken: for
// 0x8012 they run L8012, L8012_, L8012_1, L8012_2.
LabelName AutomaticLabelName(uint16_t address, unsigned attempt)
{
    LabelName name = "L";
    name.AppendHex(address, 4);
    if (attempt > 0)
        name.push_back('_');
    if (attempt > 1)
        name.append(std::to_string(attempt - 1));
    return name;
}

std::string HexNumber(uint64_t value, int width)
{
    std::string digits;
    // The body runs once even for 0, which gives one digit. The width only pads: 0x1F at width 4
    // becomes "001F", while longer values are not cut.
    do {
        digits.insert(digits.begin(), "0123456789ABCDEF"[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    if (static_cast<int>(digits.size()) < width)
        digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
    return digits;
}

std::optional<uint32_t> ParseHexNumber(std::string_view text)
{
    // Eight digits just fill 32 bits, so the sum cannot overflow. Leading zeros count here, unlike
    // in ParseAddress.
    if (text.empty() || text.size() > 8)
        return std::nullopt;
    uint32_t value = 0;
    for (char ch : text) {
        const char upper = ch >= 'a' && ch <= 'f' ? static_cast<char>(ch - 'a' + 'A') : ch;
        if (upper >= '0' && upper <= '9')
            value = value * 16 + static_cast<uint32_t>(upper - '0');
        else if (upper >= 'A' && upper <= 'F')
            value = value * 16 + static_cast<uint32_t>(upper - 'A' + 10);
        else
            return std::nullopt;
    }
    return value;
}

int16_t SignExtend8(uint8_t value)
{
    // 0x7F stays 127, 0x80 becomes -128 and 0xFF becomes -1.
    return value <= 0x7F ? static_cast<int16_t>(value) : static_cast<int16_t>(value - 256);
}

void AssignText(std::string& field, std::string_view text, std::size_t capacity)
{
    field.assign(text.substr(0, capacity));
}

std::string LineBuffer::NextToken()
{
    std::size_t start = 0;
    while (start < Text.size() && (Text[start] == ' ' || Text[start] == '\t'))
        ++start;
    const std::size_t delimiter = Text.find_first_of(" \t", start);
    std::string token;
    if (delimiter == std::string::npos) {
        token = Text.substr(start);
        Text.clear();
    } else {
        token = Text.substr(start, delimiter - start);
        // The delimiter stays in the text, and the next call skips it as a leading blank. An empty
        // token means that the line is used up.
        Text.erase(0, delimiter);
    }
    return token;
}

std::string LineBuffer::NextName()
{
    const std::size_t start = Text.find_first_not_of(" \t");
    if (start == std::string::npos || Text[start] != '"')
        return NextToken();
    const std::size_t end = Text.find('"', start + 1);
    // Quotes let a name hold blanks or be empty. Without a closing quote the name takes the rest
    // of the line.
    std::string name = Text.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
    Text.erase(0, end == std::string::npos ? Text.size() : end + 1);
    return name;
}

std::string ShellWord(const std::string& word)
{
    // An empty word needs quotes too, or it would vanish from the command line.
    if (!word.empty() && word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._/+-") ==
                             std::string::npos)
        return word;
    std::string quoted = "'";
    // Nothing can be escaped inside single quotes, so the quoting is closed, an escaped quote
    // added and the quoting reopened: it's becomes 'it'\''s'.
    for (const char ch : word)
        quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return quoted + "'";
}

}  // namespace korvaten
