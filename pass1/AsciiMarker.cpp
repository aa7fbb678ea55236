#include "pass1/AsciiMarker.h"

#include <algorithm>
#include <vector>

namespace korvaten {

void MarkAscii(TargetMemory& memory, bool asciiFlag)
{
    if (!asciiFlag)
        return;
    for (const Segment& segment : memory.Segments()) {
        // A block at a time: a segment may run on past 0xFFFF into 0x0000.
        uint16_t address = segment.Start;
        for (uint32_t left = segment.Size; left > 0;) {
            const uint32_t count = std::min<uint32_t>(left, TargetMemory::BlockSize - (address & 0x7FFF));
            const uint8_t* bytes = memory.BytesAt(address);
            uint8_t* attrs = memory.AttrsAt(address);
            // Without a branch, so that the compiler takes many bytes a step.
            static_assert(AttrData == 0 && AttrAscii == 1);
            for (uint32_t i = 0; i < count; ++i) {
                const bool text = (attrs[i] == AttrData) & IsTextByte(bytes[i]);
                attrs[i] = static_cast<uint8_t>(attrs[i] | static_cast<uint8_t>(text));
            }
            address = static_cast<uint16_t>(address + count);
            left -= count;
        }
    }
}

namespace {

bool EndsText(uint8_t byte)
{
    if (byte == 0x00 || byte == 0x04 || byte == '\r' || byte == '\n')
        return true;
    // A last character with bit 7 set; a blank so marked is no character.
    return (byte & 0x80) != 0 && IsTextByte(byte & 0x7F) && byte != 0xA0;
}

// A character of a text under STRINGS: the apostrophe and the backslash too,
// which the writer puts in a form both assemblers take.
bool IsStringByte(uint8_t byte) { return IsTextByte(byte) || byte == '\'' || byte == '\\'; }

bool IsLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsUpper(uint8_t c) { return c >= 'A' && c <= 'Z'; }
bool IsVowel(uint8_t c)
{
    c = static_cast<uint8_t>(c | 0x20);
    return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u' || c == 'y';
}
bool IsOdd(uint8_t c) { return c == '`' || c == '{' || c == '|' || c == '}' || c == '~' || c == '^' || c == '@' || c == '_'; }
bool IsDecoration(uint8_t c) { return c == ' ' || c == '-' || c == '=' || c == '*' || c == '.' || c == '_'; }

// A word of letters reads as one: all capitals, all small, or a capital and
// small letters; a long one has a vowel and no five consonants in a row.
bool IsWord(const uint8_t* w, uint32_t n)
{
    bool upper = true, lower = true, capitalised = IsUpper(w[0]), vowel = false;
    uint32_t consonants = 0;
    for (uint32_t i = 0; i < n; ++i) {
        upper &= IsUpper(w[i]);
        lower &= !IsUpper(w[i]);
        if (i > 0)
            capitalised &= !IsUpper(w[i]);
        consonants = IsVowel(w[i]) ? 0 : consonants + 1;
        vowel |= IsVowel(w[i]);
        if (consonants >= 5)
            return false;
    }
    return (upper || lower || capitalised) && (n < 5 || vowel);
}

// What a run of printable bytes holds, and whether it reads as text: mostly
// letters and blanks, in words, not a table's numbers that happen to be
// printable (repeats, odd signs, letters of no word).
bool ReadsAsText(const uint8_t* s, uint32_t n)
{
    uint32_t letters = 0, blanks = 0, odd = 0, inWords = 0, inLongWords = 0, repeat = 1, counts[128] = {};
    uint32_t most = 0;
    for (uint32_t i = 0; i < n;) {
        const uint8_t c = s[i];
        if (i > 0 && c == s[i - 1] && !IsDecoration(c)) {
            if (++repeat >= 4)
                return false;
        } else {
            repeat = 1;
        }
        if (c != ' ')
            most = std::max(most, ++counts[c & 0x7F]);
        blanks += c == ' ';
        odd += IsOdd(c);
        if (!IsLetter(c)) {
            ++i;
            continue;
        }
        uint32_t length = 0;
        while (i + length < n && IsLetter(s[i + length]))
            ++length;
        for (uint32_t k = 1; k < length; ++k) {
            most = std::max(most, ++counts[s[i + k] & 0x7F]);
            if (s[i + k] == s[i + k - 1] && ++repeat >= 4)
                return false;
            if (s[i + k] != s[i + k - 1])
                repeat = 1;
        }
        letters += length;
        if (IsWord(s + i, length))
            inWords += length;
        if (length >= 3)
            inLongWords += length;
        i += length;
    }
    const uint32_t share = n >= 10 ? 7 : 8;  // tenths of letters and blanks
    return 2 * most <= n && 10 * odd <= n && 10 * (letters + blanks) >= share * n && 10 * inWords >= 8 * letters &&
           (n < 4 || 2 * inLongWords >= letters) && letters >= 2;
}

// A run that stands beside accepted text, apart from it by terminators
// alone, needs only to be mostly letters and blanks: a menu's lines.
bool ReadsAsNeighbour(const uint8_t* s, uint32_t n)
{
    uint32_t letters = 0, blanks = 0;
    bool varied = false;
    for (uint32_t i = 0; i < n; ++i) {
        letters += IsLetter(s[i]);
        blanks += s[i] == ' ';
        varied |= s[i] != s[0];
    }
    return varied && 10 * (letters + blanks) >= 4 * n;
}

struct Run {
    uint16_t Start;
    uint32_t Length;
    bool Terminated;
    uint32_t Marked = 0;  // how many of its bytes become text
    bool Refused = false;  // a table of words, never text
};

// A table of big-endian words whose bytes happen to be printable: the high
// bytes (every other byte, with the neighbours of the run's ends) are nearly
// all one value or two adjacent ones, the low bytes vary, and the words point
// into the image. A text's every other byte is seldom so alike, and its
// pairs seldom all addresses of the image.
bool IsWordTable(const TargetMemory& memory, const Run& run)
{
    if (run.Length < 6)
        return false;
    for (uint32_t phase = 0; phase < 2; ++phase) {
        std::vector<uint16_t> words;
        for (int32_t offset = phase ? -1 : 0; offset < static_cast<int32_t>(run.Length); offset += 2) {
            const auto high = static_cast<uint16_t>(run.Start + offset);
            words.push_back(static_cast<uint16_t>(memory.GetByte(high) << 8 |
                                                  memory.GetByte(static_cast<uint16_t>(high + 1))));
        }
        uint32_t counts[256] = {}, lows[256] = {}, distinctLows = 0, inImage = 0;
        for (const uint16_t word : words) {
            ++counts[word >> 8];
            distinctLows += lows[word & 0xFF]++ == 0;
            inImage += memory.IsLoaded(word);
        }
        uint32_t best = 0;
        for (uint32_t h = 0; h < 256; ++h)
            best = std::max(best, counts[h] + (h < 255 ? counts[h + 1] : 0));
        const auto n = static_cast<uint32_t>(words.size());
        if (n >= 4 && 10 * best >= 8 * n && distinctLows + 1 >= n && inImage + 1 >= n && inImage >= 4)
            return true;
    }
    return false;
}

std::vector<Run> PrintableRuns(const TargetMemory& memory, const Segment& segment)
{
    auto textual = [&](uint16_t a) { return memory.GetAttr(a) == AttrData && IsStringByte(memory.GetByte(a)); };
    std::vector<Run> runs;
    for (uint32_t i = 0; i < segment.Size;) {
        const auto start = static_cast<uint16_t>(segment.Start + i);
        if (!textual(start)) {
            ++i;
            continue;
        }
        uint32_t length = 1;
        while (i + length < segment.Size && textual(static_cast<uint16_t>(start + length)))
            ++length;
        const auto after = static_cast<uint16_t>(start + length);
        const bool terminated =
            i + length < segment.Size && memory.GetAttr(after) == AttrData && EndsText(memory.GetByte(after));
        runs.push_back({start, length, terminated});
        i += length;
    }
    return runs;
}

class StringFinder {
public:
    StringFinder(TargetMemory& memory, const Segment& segment, uint32_t minimum)
        : Memory(memory), Runs(PrintableRuns(memory, segment)), Minimum(minimum)
    {
    }
    void Find()
    {
        // The terminators that end the program's texts; a shorter run counts
        // only before one of those.
        bool ends[256] = {};
        for (Run& run : Runs)
            run.Refused = IsWordTable(Memory, run);
        for (Run& run : Runs) {
            if (!run.Refused && run.Length >= Minimum && (run.Length >= 8 || run.Terminated) && ReadsAsText(Read(run), run.Length))
                Take(run, run.Length, ends);
        }
        for (Run& run : Runs) {
            if (!run.Marked && !run.Refused && run.Length >= 2 && run.Length < Minimum && run.Terminated &&
                ends[EndClass(run)] &&
                ReadsAsText(Read(run), run.Length))
                run.Marked = run.Length;
        }
        FindNameTables();
        FindNeighbours();
        for (const Run& run : Runs) {
            for (uint32_t k = 0; k < run.Marked; ++k)
                Memory.SetAttr(static_cast<uint16_t>(run.Start + k), AttrAscii);
        }
    }

private:
    const uint8_t* Read(const Run& run, uint32_t length = 0)
    {
        Bytes.resize(length ? length : run.Length);
        Memory.GetBytes(run.Start, Bytes.data(), Bytes.size());
        return Bytes.data();
    }
    void Take(Run& run, uint32_t length, bool* ends)
    {
        run.Marked = length;
        if (run.Terminated)
            ends[EndClass(run)] = true;
    }
    // The terminator after a run; every last character with bit 7 set is
    // one kind of end.
    uint8_t EndClass(const Run& run) const
    {
        const uint8_t byte = Memory.GetByte(static_cast<uint16_t>(run.Start + run.Length));
        return byte & 0x80 ? 0x80 : byte;
    }
    // Names in records of one size: runs that begin a fixed stride apart,
    // at least four of them, whose names together read as text. The first
    // bytes each has (the shortest name's length) become text.
    void FindNameTables()
    {
        for (std::size_t k = 0; k + 3 < Runs.size();) {
            const uint32_t stride = static_cast<uint16_t>(Runs[k + 1].Start - Runs[k].Start);
            std::size_t end = k + 1;
            uint32_t name = Runs[k].Length;
            while (end < Runs.size() && static_cast<uint16_t>(Runs[end].Start - Runs[end - 1].Start) == stride) {
                name = std::min(name, Runs[end].Length);
                ++end;
            }
            name = std::min(name, stride - 1);
            if (end - k < 4 || stride < 3 || stride > 16 || name < 2) {
                ++k;
                continue;
            }
            std::vector<uint8_t> names;
            for (std::size_t r = k; r < end; ++r) {
                const uint8_t* bytes = Read(Runs[r], name);
                names.insert(names.end(), bytes, bytes + name);
                names.push_back(' ');
            }
            const bool refused = std::any_of(Runs.begin() + static_cast<std::ptrdiff_t>(k),
                                             Runs.begin() + static_cast<std::ptrdiff_t>(end),
                                             [](const Run& run) { return run.Refused; });
            if (!refused && ReadsAsNeighbour(names.data(), static_cast<uint32_t>(names.size())) &&
                ReadsAsText(names.data(), static_cast<uint32_t>(names.size())))
                for (std::size_t r = k; r < end; ++r)
                    Runs[r].Marked = std::max(Runs[r].Marked, name);
            k = end;
        }
    }
    // Runs apart from accepted text by one or two terminators alone.
    bool Near(const Run& a, const Run& b) const
    {
        const uint32_t gap = static_cast<uint16_t>(b.Start - (a.Start + a.Length));
        for (uint32_t k = 0; k < gap; ++k) {
            const auto at = static_cast<uint16_t>(a.Start + a.Length + k);
            const uint8_t byte = Memory.GetByte(at);
            if (Memory.GetAttr(at) != AttrData || !(byte == 0 || byte == 4 || byte == '\r' || byte == '\n'))
                return false;
        }
        return gap >= 1 && gap <= 2;
    }
    void FindNeighbours()
    {
        for (bool changed = true; changed;) {
            changed = false;
            for (std::size_t k = 0; k < Runs.size(); ++k) {
                Run& run = Runs[k];
                if (run.Marked || run.Refused || run.Length < 2)
                    continue;
                const bool beside = (k > 0 && Runs[k - 1].Marked == Runs[k - 1].Length && Near(Runs[k - 1], run)) ||
                                    (k + 1 < Runs.size() && Runs[k + 1].Marked && Near(run, Runs[k + 1]));
                if (beside && ReadsAsNeighbour(Read(run), run.Length)) {
                    run.Marked = run.Length;
                    changed = true;
                }
            }
        }
    }

    TargetMemory& Memory;
    std::vector<Run> Runs;
    const uint32_t Minimum;
    std::vector<uint8_t> Bytes;
};

}  // namespace

void MarkStrings(TargetMemory& memory, uint32_t minimum)
{
    for (const Segment& segment : memory.Segments())
        StringFinder(memory, segment, minimum).Find();
}

}  // namespace korvaten
