#include "pass2/LineWriter.h"

#include <algorithm>
#include <cstring>

#include "core/Messages.h"
#include "core/Text.h"

namespace korvaten {

namespace {

namespace fs = std::filesystem;

constexpr int BytesPerDumpLine = 8;

}  // namespace

LineWriter::LineWriter(const TargetMemory& memory, const JobSettings& settings, std::ostream& console)
    : Memory(memory), Settings(settings), Console(console), Addresses(settings.AddressesFlag)
{
    // A line keeps its first MaxTextLength characters, address column and
    // all, the text its first MaxTextLength - 5 after that column.
    TextLimit = Addresses ? MaxTextLength - 5 : MaxTextLength;
    // Under STRINGS text is only dumped with the instructions, under OPCODES.
    DumpsAttr[AttrCode] = DumpsAttr[AttrTableWord] = Settings.OpcodesFlag;
    DumpsAttr[AttrAscii] = Settings.OpcodesFlag || !Settings.StringsMinimum;
}

void LineWriter::Open(const fs::path& path, bool throughConsole)
{
    if (throughConsole ? !File.Open(Console) : !File.Open(path))
        OutputFileError(Console, " Opening Output File: " + Settings.OutputFile.Shown, File.LastError());
}

void LineWriter::Commit()
{
    if (!File.Commit())
        WriteFailed();
}

void LineWriter::Keep(const char* end)
{
    Kept->push_back({LineStart, InBody, std::string(static_cast<const char*>(LineBegin), end)});
}

void LineWriter::WriteFailed()
{
    const int error = File.LastError();
    File.Abort();
    OutputFileError(Console, " Writing Output File: " + Settings.OutputFile.Shown, error);
}

char* LineWriter::PutLoadedBytes(char* p, uint16_t group, uint32_t count) const
{
    // A line starts at a loaded address, so every group of eight begins
    // with a loaded byte; should one not, its line begins at its first
    // loaded byte, and a group without one has no line.
    char* const head = p;
    for (uint32_t i = 0; i < count; ++i) {
        const auto address = static_cast<uint16_t>(group + i);
        if (!Memory.IsLoaded(address))
            continue;
        if (p == head) {
            p = PutHex4(p, address);
            *p++ = ':';
            *p++ = ' ';
        } else {
            *p++ = ',';
        }
        p = PutHex2(p, Memory.GetByte(address));
    }
    return p;
}

void LineWriter::WriteDump(uint16_t last)
{
    // Each dump line covers eight addresses and lists the loaded bytes among
    // them. They are built in place in the output buffer, after the address
    // column.
    const uint32_t end = static_cast<uint32_t>(last) + 1;
    const uint8_t* const loaded = Memory.LoadedFlags();
    uint32_t group = LineStart;
    do {
        const uint32_t count = std::min<uint32_t>(BytesPerDumpLine, end - group);
        char* const line = File.Room();
        char* p = line;
        if (Addresses) {
            p = PutHex4(p, LineStart);
            *p++ = '\t';
        }
        *p++ = ';';
        *p++ = ' ';
        char* const head = p;
        // Most often all the bytes are loaded, in one block of memory: their
        // flags (each 0 or 1) read as one word.
        uint64_t flags = 0;
        const bool inBlock = (group & 0x7FFF) <= TargetMemory::BlockSize - BytesPerDumpLine;
        if (inBlock)
            std::memcpy(&flags, loaded + group, sizeof flags);
        const uint64_t mask = ~uint64_t{0} >> (64 - 8 * count);
        if (inBlock && (flags & mask) == (uint64_t{0x0101010101010101} & mask)) [[likely]] {
            const uint8_t* bytes = Memory.BytesAt(static_cast<uint16_t>(group));
            p = PutHex4(p, group);
            *p++ = ':';
            *p++ = ' ';
            p = PutHex2(p, bytes[0]);
            for (uint32_t i = 1; i < count; ++i) {
                *p = ',';
                p = PutHex2(p + 1, bytes[i]);
            }
        } else {
            p = PutLoadedBytes(p, static_cast<uint16_t>(group), count);
            if (p == head) [[unlikely]]
                continue;
        }
        if (Kept) [[unlikely]]
            Kept->push_back({LineStart, InBody, std::string(line, p)});
        *p++ = '\n';
        if (!File.Written(static_cast<std::size_t>(p - line)))
            WriteFailed();
    } while ((group += BytesPerDumpLine) < end);
}

}  // namespace korvaten
