#include "input/OpcodeFile.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <string_view>

#include "core/Console.h"
#include "core/Messages.h"
#include "core/Text.h"
#include "input/Files.h"

namespace korvaten {

namespace {

// Outside 0 to 255, so no byte read from the file can be mistaken for it.
constexpr int EndOfInput = -1;
constexpr int CtrlZ = 26;
constexpr std::size_t MnemonicLength = 7;
constexpr long long Largest32Bit = 0xFFFFFFFFLL;

// The token as it may be shown on the console: short and printable.
std::string Shown(const std::string& token)
{
    std::string shown;
    for (unsigned char ch : token.substr(0, 20))
        shown.push_back(ch >= 32 && ch < 127 ? static_cast<char>(ch) : '?');
    if (token.size() > 20)
        shown += "...";
    return shown;
}

// Decimal or "$" hexadecimal, with an optional sign. False when the token is
// no such number or needs more than 32 bits.
bool ConvertNumber(std::string_view token, long long& value)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-'))
        negative = token[i++] == '-';
    int base = 10;
    if (i < token.size() && token[i] == '$') {
        base = 16;
        ++i;
    }
    if (i == token.size())
        return false;
    long long v = 0;
    for (; i < token.size(); ++i) {
        const char ch = token[i];
        int d;
        if (ch >= '0' && ch <= '9')
            d = ch - '0';
        else if (base == 16 && ch >= 'A' && ch <= 'F')
            d = ch - 'A' + 10;
        else if (base == 16 && ch >= 'a' && ch <= 'f')
            d = ch - 'a' + 10;
        else
            return false;
        v = v * base + d;
        if (v > Largest32Bit)
            return false;
    }
    value = negative ? -v : v;
    return true;
}

}  // namespace

int OpcodeFileReader::Peek()
{
    if (AtEnd)
        return EndOfInput;
    if (BlockPosition == BlockSize) {
        BlockSize = std::fread(Block.data(), 1, Block.size(), File);
        BlockPosition = 0;
        // The number is kept at once, as later calls may change errno before the failure is
        // reported.
        if (BlockSize < Block.size() && std::ferror(File) != 0)
            ReadError = errno;
    }
    // The end of the file and a Ctrl-Z end the input alike.
    if (BlockSize == 0 || Block[BlockPosition] == CtrlZ) {
        AtEnd = true;
        return EndOfInput;
    }
    return Block[BlockPosition];
}

int OpcodeFileReader::Get()
{
    const int ch = Peek();
    if (ch == EndOfInput)
        return ch;
    ++BlockPosition;
    // CR, CR LF and LF each end one line.
    if (ch == '\r' || (ch == '\n' && !AfterCarriageReturn))
        ++LineNumber;
    AfterCarriageReturn = ch == '\r';
    return ch;
}

long long OpcodeFileReader::ReadNumber(const char* what)
{
    // Blanks and the token are taken straight from the block; a line end, a
    // Ctrl-Z and the end of the block go through Peek and Get.
    auto plainBlank = [](unsigned char ch) { return ch <= 32 && ch != '\r' && ch != '\n' && ch != CtrlZ; };
    for (;;) {
        while (BlockPosition < BlockSize && plainBlank(Block[BlockPosition])) {
            ++BlockPosition;
            AfterCarriageReturn = false;
        }
        const int ch = Peek();
        if (ch == EndOfInput)
            return 0;
        if (ch > 32)
            break;
        Get();
    }
    TokenLine = LineNumber;
    // The token where it lies in the block; gathered in `spilled` only when
    // it runs on past the block's end.
    AfterCarriageReturn = false;
    std::string spilled;
    std::string_view token;
    for (;;) {
        const unsigned char* start = Block.data() + BlockPosition;
        const unsigned char* end = Block.data() + BlockSize;
        const unsigned char* stop = start;
        while (stop != end && *stop > 32)
            ++stop;
        const std::string_view piece(reinterpret_cast<const char*>(start), static_cast<std::size_t>(stop - start));
        BlockPosition += piece.size();
        if (stop != end && spilled.empty()) {
            token = piece;
            break;
        }
        spilled.append(piece);
        token = spilled;
        // Peek reads the next block where this one ended inside the token.
        if (stop != end || Peek() == EndOfInput || Peek() <= 32)
            break;
    }
    long long value = 0;
    if (!ConvertNumber(token, value))
        Refuse("'" + Shown(std::string(token)) + "' is not a number (" + what + " expected)");
    return value;
}

void OpcodeFileReader::Refuse(const std::string& fault)
{
    std::fclose(File);
    File = nullptr;
    InputError(Console, "Opcodes File, line " + std::to_string(TokenLine) + ": " + fault + ".");
}

uint8_t OpcodeFileReader::ReadByteField(const char* what)
{
    const long long value = ReadNumber(what);
    // Checked before the value is narrowed: $1FF would otherwise become 255 unnoticed.
    if (value < 0 || value > 255)
        Refuse(std::string(what) + " " + std::to_string(value) + " is outside 0 to 255");
    return static_cast<uint8_t>(value);
}

void OpcodeFileReader::ReadOpcodesFile(const std::filesystem::path& path, OpcodeTable& table,
                                       const std::filesystem::path& installedDirectory)
{
    if (Announce)
        Progress(Console, "Reading Opcodes File...");
    const std::string name = path.filename().string();
    File = OpenInputFile(path);
    if (!File) {
        const int error = errno;
        const std::string text = "Opening Opcodes File: " + name;
        if (error == ENOENT && !installedDirectory.empty())
            InputError(Console, text + " (not in the current directory, nor in " + installedDirectory.string() + ")" +
                                    ElsewhereNote(path, name, error));
        // The name shown is the name tried; another letter case is worth a word.
        InputFileError(Console, text, error, ElsewhereNote(path, name, error));
    }
    ReadError = 0;

    // Emptied in place: a table is tens of kilobytes, and a temporary one as
    // much stack that stays in use.
    std::destroy_at(&table);
    std::construct_at(&table);
    OpcodeRecord& unmatched = table.Records[0];
    unmatched.Mnemonic = "???";
    unmatched.SetNumbers(0, 1);

    long long length = ReadNumber("an opcode length");
    while (length != 0) {
        if (length != 1 && length != 2)
            Refuse("opcode length " + std::to_string(length) + " is not 1 or 2");
        if (table.OpcodeCount == OpcodeTable::Capacity)
            Refuse("more than " + std::to_string(OpcodeTable::Capacity) + " opcodes");
        const int n = ++table.OpcodeCount;
        OpcodeRecord& record = table.Records[n];
        const uint8_t first = ReadByteField("opcode byte");
        FirstByteEntry& entry = table.FirstByteIndex[first];
        if (entry.Used == 0) {
            entry.Used = 1;
            entry.Index = static_cast<int16_t>(n);
        }
        record.OpcodeLength = static_cast<int16_t>(length);
        record.OpcodeBytes[1] = first;
        for (int i = 2; i <= length; ++i)
            record.OpcodeBytes[i] = ReadByteField("opcode byte");
        const uint8_t forms = ReadByteField("operand mode");
        record.SetNumbers(forms, ReadByteField("flow control"));

        // The mnemonic is the first token of the rest of this line.
        LineBuffer rest;
        while (Peek() != EndOfInput && Peek() != '\r' && Peek() != '\n') {
            // Take the rest of the buffered block up to the line's end at once.
            const unsigned char* start = Block.data() + BlockPosition;
            const unsigned char* end = Block.data() + BlockSize;
            const unsigned char* stop = start;
            while (stop != end && *stop != '\r' && *stop != '\n' && *stop != CtrlZ)
                ++stop;
            const std::size_t room = MaxTextLength - std::min(MaxTextLength, rest.Text.size());
            rest.Text.append(reinterpret_cast<const char*>(start),
                             std::min(room, static_cast<std::size_t>(stop - start)));
            BlockPosition += static_cast<std::size_t>(stop - start);
        }
        if (Peek() == '\r')
            Get();
        if (Peek() == '\n')
            Get();
        AssignText(record.Mnemonic, rest.NextToken(), MnemonicLength);
        record.SetKinds();

        length = ReadNumber("an opcode length");
    }
    const bool readFailed = std::ferror(File) != 0;
    std::fclose(File);
    File = nullptr;
    if (readFailed)
        InputFileError(Console, "Reading Opcodes File: " + name, ReadError ? ReadError : EIO);
    table.IndexOpcodes();
    if (Announce)
        Console << table.OpcodeCount << " opcodes read.\n";
}

}  // namespace korvaten
