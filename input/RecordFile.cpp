/*
 * Tells record files from raw images by their first line, and turns S-records or Intel HEX text
 * into data with addresses. ReadRecords picks the parser; RecordLines hands it one trimmed line at
 * a time, and a RecordReader turns the line's digits into Bytes and checks its length. Only then
 * do the parsers verify the checksum and pick out fields by position, since those positions exist
 * only once the length fits. A fault in a record ends the run with its line number, while a wrong
 * count of data records only warns.
 */
#include "input/RecordFile.h"

#include <string>

#include "core/Messages.h"
#include "core/Text.h"

namespace korvaten {

namespace {

bool IsBlank(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n';
}

int HexDigit(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    return -1;
}

std::string Hex2(unsigned value)
{
    return "0x" + HexNumber(value, 2);
}

// The lines of a record file, each with its number, without the blanks
// around it; LF, CR LF and CR end a line.
class RecordLines {
public:
    explicit RecordLines(std::string_view text) : Text(text) {}

    bool Next(std::string_view& line)
    {
        while (Position < Text.size()) {
            std::size_t end = Position;
            while (end < Text.size() && Text[end] != '\n' && Text[end] != '\r')
                ++end;
            std::string_view found = Text.substr(Position, end - Position);
            Position = end;
            // CR LF is stepped over as one end; otherwise each such line would be followed by an
            // empty one and the numbers would run ahead.
            if (Position < Text.size())
                Position += Text[Position] == '\r' && Position + 1 < Text.size() && Text[Position + 1] == '\n' ? 2 : 1;
            // Blank lines are counted though not returned, so the number is the line's place in
            // the file. The first line is 1, which leaves 0 free to mean none.
            ++Number;
            while (!found.empty() && IsBlank(found.front()))
                found.remove_prefix(1);
            while (!found.empty() && IsBlank(found.back()))
                found.remove_suffix(1);
            if (!found.empty()) {
                line = found;
                return true;
            }
        }
        return false;
    }
    uint32_t LineNumber() const { return Number; }

private:
    std::string_view Text;
    std::size_t Position = 0;
    uint32_t Number = 0;
};

// One record's bytes after its mark (and, for S-records, its type): the
// hexadecimal pairs, checked to be digits and, against the count in the
// first byte, to fit the line. `countedAfter` is how many bytes the count
// leaves out: those before it and itself.
class RecordReader {
public:
    RecordReader(std::string_view name, std::ostream& console) : Name(name), Console(console) {}

    [[noreturn]] void Fail(std::string_view problem) const { RecordError(Console, Name, Line, problem); }

    void ReadBytes(std::string_view digits)
    {
        Bytes.clear();
        for (char ch : digits) {
            if (HexDigit(ch) < 0)
                Fail(std::string("'") + ch + "' is not a hexadecimal digit.");
        }
        for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
            Bytes.push_back(static_cast<uint8_t>(HexDigit(digits[i]) << 4 | HexDigit(digits[i + 1])));
        // A last digit without a partner is left out of Bytes and only noted here: 12A gives 0x12
        // and Odd, which CheckLength refuses.
        Odd = digits.size() % 2 != 0;
    }
    // The count in the first byte must be the number of bytes after it,
    // `beyond` more for the Intel form, whose count leaves out its address,
    // type and checksum.
    void CheckLength(unsigned beyond)
    {
        const std::size_t after = Bytes.empty() ? 0 : Bytes.size() - 1;
        // An S-record with count 5 must have 5 bytes after the count. An Intel record with 2 data
        // bytes has count 2 and 6 bytes after it: 2 + 4 = 6.
        if (Bytes.empty() || Odd || Bytes[0] + beyond != after)
            Fail("the record's length " + (Bytes.empty() ? std::string("(none)") : Hex2(Bytes[0])) +
                 " does not fit the line, which holds " + Hex2(static_cast<unsigned>(after)) +
                 (Odd ? " bytes and a digit" : " bytes") + " after it.");
    }
    uint64_t Number(std::size_t from, std::size_t count) const
    {
        uint64_t value = 0;
        for (std::size_t i = 0; i < count; ++i)
            value = value << 8 | Bytes[from + i];
        return value;
    }

    std::string_view Name;
    std::ostream& Console;
    uint32_t Line = 0;
    std::vector<uint8_t> Bytes;
    bool Odd = false;
};

void ReadSRecords(std::string_view text, RecordReader& reader, RecordContent& content)
{
    RecordLines lines(text);
    std::string_view line;
    uint64_t dataRecords = 0;
    while (lines.Next(line)) {
        reader.Line = lines.LineNumber();
        if (line.front() != 'S')
            reader.Fail("not an S-record.");
        // A blank stands for a missing type and ends in the default below, so substr(2) is not
        // reached with a line of one character.
        const char type = line.size() > 1 ? line[1] : ' ';
        // The address bytes of each type.
        std::size_t addressBytes = 0;
        switch (type) {
        case '0': case '1': case '5': case '9': addressBytes = 2; break;
        case '2': case '6': case '8': addressBytes = 3; break;
        case '3': case '7': addressBytes = 4; break;
        default: reader.Fail(std::string("unknown record type S") + (type == ' ' ? "" : std::string(1, type)) + ".");
        }
        reader.ReadBytes(line.substr(2));
        reader.CheckLength(0);
        const std::vector<uint8_t>& bytes = reader.Bytes;
        // Address and checksum are the least a record holds: an S1 record needs 3. With a lower
        // count the data's start would lie past its end.
        if (bytes[0] < addressBytes + 1)
            reader.Fail("the record's length " + Hex2(bytes[0]) + " is too short for an S" + type + " record.");
        unsigned sum = 0;
        for (std::size_t i = 0; i + 1 < bytes.size(); ++i)
            sum += bytes[i];
        // The low byte of the sum, inverted: S9030000FC sums to 0x03, which gives 0xFC. The last
        // byte is the checksum itself and stays out of the sum.
        const unsigned expected = ~sum & 0xFF;
        if (bytes.back() != expected)
            reader.Fail("checksum " + Hex2(bytes.back()) + " does not match the record's bytes, which give " +
                        Hex2(expected) + ".");
        ++content.Records;
        const uint64_t address = reader.Number(1, addressBytes);
        switch (type) {
        case '1': case '2': case '3':
            content.Data.push_back({address, reader.Line,
                                    std::vector<uint8_t>(bytes.begin() + 1 + static_cast<long>(addressBytes),
                                                         bytes.end() - 1)});
            ++dataRecords;
            break;
        // These records hold a number of data records where others hold an address. A mismatch
        // only warns, as each record read so far has passed its own checksum.
        case '5': case '6':
            if (address != dataRecords)
                Warning(reader.Console, std::string(reader.Name) + " line " + std::to_string(reader.Line) +
                                            ": the S" + type + " record counts " + std::to_string(address) +
                                            " data records, the file has " + std::to_string(dataRecords) +
                                            " before it.");
            break;
        // Reading goes on after an end record, and a later one replaces the start address.
        case '7': case '8': case '9':
            content.Start = address;
            break;
        default:
            break;
        }
    }
}

void ReadIntelHex(std::string_view text, RecordReader& reader, RecordContent& content)
{
    RecordLines lines(text);
    std::string_view line;
    // Added to the offset of each data record until a type 02 or 04 record replaces it; both set
    // the same base.
    uint64_t base = 0;
    while (lines.Next(line)) {
        reader.Line = lines.LineNumber();
        if (line.front() != ':')
            reader.Fail("not an Intel HEX record.");
        reader.ReadBytes(line.substr(1));
        // The count leaves out the address (2), the type and the checksum.
        reader.CheckLength(4);
        const std::vector<uint8_t>& bytes = reader.Bytes;
        unsigned sum = 0;
        for (std::size_t i = 0; i + 1 < bytes.size(); ++i)
            sum += bytes[i];
        // The value that brings the sum to 0 modulo 256: :00000001FF sums to 0x01, which gives
        // 0xFF. The outer mask turns 0x100 into 0 when the sum's low byte is 0.
        const unsigned expected = (0x100 - (sum & 0xFF)) & 0xFF;
        if (bytes.back() != expected)
            reader.Fail("checksum " + Hex2(bytes.back()) + " does not match the record's bytes, which give " +
                        Hex2(expected) + ".");
        const unsigned count = bytes[0];
        const uint64_t offset = reader.Number(1, 2);
        const unsigned type = bytes[3];
        // CheckLength matches the count to the line only; this matches it to the type, so the
        // reads from byte 4 on stay within the data.
        auto needs = [&](unsigned size) {
            if (count != size)
                reader.Fail("a type " + HexNumber(type, 2) + " record holds " + std::to_string(size) +
                            " bytes of data, not " + std::to_string(count) + ".");
        };
        switch (type) {
        case 0x00:
            content.Data.push_back(
                {base + offset, reader.Line, std::vector<uint8_t>(bytes.begin() + 4, bytes.end() - 1)});
            break;
        case 0x01:
            ++content.Records;
            return;  // the end: what follows is not read
        case 0x02:
            needs(2);
            // Segment 0x1234 gives base 0x12340, and a data record at offset 0x0010 then loads at
            // 0x12350.
            base = reader.Number(4, 2) << 4;
            break;
        case 0x03:
            needs(4);
            // A segment and an offset: 0x1000 and 0x0200 give 0x10200.
            content.Start = (reader.Number(4, 2) << 4) + reader.Number(6, 2);
            break;
        case 0x04:
            needs(2);
            // The upper 16 bits of the address: 0x0001 with a data offset of 0x8000 gives 0x18000.
            base = reader.Number(4, 2) << 16;
            break;
        case 0x05:
            needs(4);
            content.Start = reader.Number(4, 4);
            break;
        default:
            reader.Fail("unknown record type " + HexNumber(type, 2) + ".");
        }
        ++content.Records;
    }
}

}  // namespace

namespace {

bool IsText(char ch)
{
    // Bytes from 0x80 up fail here whether char is signed or not: they are negative or above 0x7E.
    return (ch >= 0x20 && ch <= 0x7E) || ch == '\t';
}

// Where the first line begins: after the blanks.
std::size_t FirstLineStart(std::string_view start)
{
    std::size_t i = 0;
    while (i < start.size() && IsBlank(start[i]))
        ++i;
    return i;
}

}  // namespace

ImageFormat FormatOfContent(std::string_view start)
{
    const std::size_t first = FirstLineStart(start);
    ImageFormat format = ImageFormat::Raw;
    if (first < start.size() && start[first] == ':')
        format = ImageFormat::IntelHex;
    else if (first + 1 < start.size() && start[first] == 'S' && start[first + 1] >= '0' && start[first + 1] <= '9')
        format = ImageFormat::SRecords;
    // A raw image may begin with those bytes too, but not with a line of text.
    for (std::size_t i = first; format != ImageFormat::Raw && i < start.size() && start[i] != '\n' && start[i] != '\r';
         ++i) {
        if (!IsText(start[i]))
            format = ImageFormat::Raw;
    }
    return format;
}

// Once this is true, further bytes cannot change what FormatOfContent says, so callers may stop at
// that point whatever the size of their reads.
bool FormatDecided(std::string_view start)
{
    const std::size_t first = FirstLineStart(start);
    // Two characters are needed, as an S tells nothing without the one after it.
    if (first + 1 >= start.size())
        return false;
    if (start[first] != ':' && start[first] != 'S')
        return true;
    for (std::size_t i = first; i < start.size(); ++i) {
        if (start[i] == '\n' || start[i] == '\r' || !IsText(start[i]))
            return true;
    }
    return false;
}

RecordContent ReadRecords(std::string_view text, ImageFormat format, std::string_view name, std::ostream& console)
{
    RecordContent content;
    RecordReader reader(name, console);
    // A format other than Intel HEX is read as S-records, so a raw image must not be passed.
    if (format == ImageFormat::IntelHex)
        ReadIntelHex(text, reader, content);
    else
        ReadSRecords(text, reader, content);
    return content;
}

}  // namespace korvaten
