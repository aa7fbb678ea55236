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

void LineWriter::WriteLine(std::string_view line)
{
    char* room = File.Room();
    char* p = room;
    if (Settings.AddressesFlag) {
        p = PutHex4(p, LineStart);
        *p++ = '\t';
        line = line.substr(0, MaxTextLength - 5);
    }
    line = line.substr(0, MaxTextLength);
    std::memcpy(p, line.data(), line.size());
    p += line.size();
    if (Kept) [[unlikely]]
        Kept->push_back({LineStart, InBody, std::string(room, p)});
    *p++ = '\n';
    if (!File.Written(static_cast<std::size_t>(p - room)))
        WriteFailed();
}

void LineWriter::WriteFailed()
{
    const int error = File.LastError();
    File.Abort();
    OutputFileError(Console, " Writing Output File: " + Settings.OutputFile.Shown, error);
}

void LineWriter::EmitLine(std::string_view line, uint16_t end)
{
    const uint8_t attr = Memory.GetAttr(LineStart);
    // Under STRINGS text is only dumped with the instructions, under OPCODES.
    const bool dumpDue = InBody && (Settings.OpcodesFlag || (attr == AttrAscii && !Settings.StringsMinimum)) &&
                         attr != AttrData;
    const uint16_t last = static_cast<uint16_t>(end - 1);
    if (dumpDue && LineStart <= last)
        WriteDump(last);
    WriteLine(line);
    LineStart = end;
}

void LineWriter::WriteDump(uint16_t last)
{
    // Each dump line covers eight addresses and lists the loaded bytes among
    // them. They are built in place in the output buffer, after the address
    // column. (A line starts at a loaded address, so every group of eight
    // begins with a loaded byte; should one not, its line begins at its first
    // loaded byte, and a group without one has no line.)
    const uint32_t end = static_cast<uint32_t>(last) + 1;
    for (uint32_t group = LineStart; group < end; group += BytesPerDumpLine) {
        const uint32_t count = std::min<uint32_t>(BytesPerDumpLine, end - group);
        char* const line = File.Room();
        char* p = line;
        if (Settings.AddressesFlag) {
            p = PutHex4(p, LineStart);
            *p++ = '\t';
        }
        *p++ = ';';
        *p++ = ' ';
        char* const head = p;
        for (uint32_t i = 0; i < count; ++i) {
            const auto address = static_cast<uint16_t>(group + i);
            if (!Memory.IsLoaded(address)) [[unlikely]]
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
        if (p == head) [[unlikely]]
            continue;
        if (Kept) [[unlikely]]
            Kept->push_back({LineStart, InBody, std::string(line, p)});
        *p++ = '\n';
        if (!File.Written(static_cast<std::size_t>(p - line)))
            WriteFailed();
    }
}

}  // namespace korvaten
