#include "input/ImageFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "core/Console.h"
#include "core/Messages.h"
#include "core/Text.h"
#include "input/Files.h"
#include "input/RecordFile.h"

namespace korvaten {

namespace {

constexpr std::size_t ReadBlockSize = 2048;

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

std::string Hex(uint64_t value)
{
    return "0x" + HexNumber(value, 4);
}

// The file's reading failed: the reason of the last call that failed.
[[noreturn]] void ReadFailed(std::ostream& console, const std::string& name)
{
    // A failed stream read need not leave a reason in errno; EIO then stands in, so that error 0
    // is not reported.
    InputFileError(console, "Reading Source File: " + name, errno != 0 ? errno : EIO);
}

// Raw bytes: those of the window, or all, stored from the load address on.
// `head` holds the first blocks, already read, at their sizes.
void ReadRaw(const ImageFileRequest& request, std::FILE* file, const std::string& head,
             const std::vector<std::size_t>& blocks, TargetMemory& memory, std::ostream& console)
{
    uint16_t store = request.LoadAddress;
    bool wrapped = false;
    uint64_t stored = 0;
    uint64_t offset = 0;  // in the file, of the block at hand
    const uint64_t first = request.Window ? request.Window->Offset : 0;
    const uint64_t end = request.Window ? first + request.Window->Size : UINT64_MAX;
    auto take = [&](const uint8_t* block, std::size_t n) {
        // The part of the block inside the window.
        const uint64_t from = std::max(offset, first);
        const uint64_t to = std::min<uint64_t>(offset + n, end);
        offset += n;
        if (from >= to)
            return;
        const std::size_t count = static_cast<std::size_t>(to - from);
        if (wrapped) {
            Warning(console, "Memory wrap around encountered, Check Load Offset/File Length.");
        }
        // Byte by byte, this is: store, step the address and the size
        // (both modulo 65,536), and note the wrap when the address comes
        // back to 0x0000.
        memory.PutBytes(store, block + (from - (offset - n)), count);
        if (store + count >= 0x10000)
            wrapped = true;
        store = static_cast<uint16_t>(store + count);
        stored += count;
    };
    std::size_t at = 0;
    for (std::size_t n : blocks) {
        take(reinterpret_cast<const uint8_t*>(head.data() + at), n);
        at += n;
    }
    uint8_t block[ReadBlockSize];
    for (;;) {
        const std::size_t n = std::fread(block, 1, ReadBlockSize, file);
        if (n == 0)
            break;
        take(block, n);
    }
    if (std::ferror(file) != 0)
        ReadFailed(console, request.Name.Shown);
    if (request.Window) {
        if (offset < end)
            InputError(console, "WINDOW " + Hex(first) + " " + Hex(request.Window->Size) + " runs past the end of " +
                                    request.Name.Shown + " (" + Hex(offset) + " bytes).");
        console << "Window: " << Hex(first) << '-' << Hex(end - 1) << " of " << Hex(offset) << " bytes, at 0x"
                << HexString(request.LoadAddress, 4) << '\n';
    } else {
        console << "File Size: 0x" << HexNumber(offset, 4) << '\n';
    }
    memory.LoadRange(request.LoadAddress, static_cast<uint32_t>(std::min<uint64_t>(stored, 0x10000)));
}

// Without a window the records must stay inside the 64 KB: a byte above
// 0xFFFF ends the run.
void RefuseAddressesAboveTheTop(const RecordContent& content, const std::string& shownName, std::ostream& console)
{
    for (const DataRecord& record : content.Data) {
        if (record.Address + record.Bytes.size() > 0x10000) {
            const uint64_t above = std::max<uint64_t>(record.Address, 0x10000);
            RecordError(console, shownName, record.Line,
                        "address " + Hex(above) + " is above 0xFFFF (WINDOW selects such addresses).");
        }
    }
}

// The runs of addresses that some record loaded (a nonzero line).
std::vector<Segment> SegmentsLoaded(const std::vector<uint32_t>& loadedBy)
{
    std::vector<Segment> segments;
    for (uint32_t a = 0; a < 0x10000; ++a) {
        if (loadedBy[a] == 0)
            continue;
        if (segments.empty() || segments.back().Start + segments.back().Size != a)
            segments.push_back({static_cast<uint16_t>(a), 0});
        ++segments.back().Size;
    }
    return segments;
}

// Where the run keeps a record address: the address itself, or, with a
// window, its place from the load address on; none when it is not kept.
std::optional<uint32_t> PlaceOf(const ImageFileRequest& request, uint64_t address)
{
    const std::optional<ImageWindow>& window = request.Window;
    if (!window)
        return address <= 0xFFFF ? std::optional<uint32_t>(static_cast<uint32_t>(address)) : std::nullopt;
    if (address < window->Offset || address - window->Offset >= window->Size)
        return std::nullopt;
    return static_cast<uint32_t>(request.LoadAddress + (address - window->Offset));
}

// Puts each data record's bytes where they are kept, with a warning for
// each run of addresses an earlier record loaded, and one when the window
// wraps past 0xFFFF. Returns the line of the record that loaded each
// address; 0 for none.
std::vector<uint32_t> PlaceRecords(const ImageFileRequest& request, const RecordContent& content,
                                   TargetMemory& memory, std::ostream& console)
{
    std::vector<uint32_t> loadedBy(0x10000, 0);
    bool wrapped = false;
    for (const DataRecord& record : content.Data) {
        // The run of addresses that an earlier record loaded, at hand.
        uint32_t runFirst = 0;
        uint32_t runLength = 0;
        uint32_t runEarlier = 0;
        auto endRun = [&] {
            if (runLength > 0)
                RecordOverlapWarning(console, static_cast<uint16_t>(runFirst),
                                     static_cast<uint16_t>(runFirst + runLength - 1), runEarlier, record.Line);
            runLength = 0;
        };
        for (std::size_t i = 0; i < record.Bytes.size(); ++i) {
            const std::optional<uint32_t> target = PlaceOf(request, record.Address + i);
            if (!target) {
                endRun();
                continue;
            }
            wrapped = wrapped || *target > 0xFFFF;
            const uint16_t address = static_cast<uint16_t>(*target);
            const uint32_t earlier = loadedBy[address];
            if (earlier == 0 || earlier != runEarlier || address != static_cast<uint16_t>(runFirst + runLength))
                endRun();
            if (earlier != 0) {
                if (runLength == 0) {
                    runFirst = address;
                    runEarlier = earlier;
                }
                ++runLength;
            }
            memory.PutByte(address, record.Bytes[i]);
            loadedBy[address] = record.Line;
        }
        endRun();
    }
    if (wrapped)
        Warning(console, "Memory wrap around encountered, Check Load Offset/File Length.");
    return loadedBy;
}

// Records: each byte where its record says, or, with a window, the record
// addresses of the window from the load address on.
void ReadRecordFile(const ImageFileRequest& request, std::FILE* file, std::string text, ImageFormat format,
                    TargetMemory& memory, std::ostream& console)
{
    char block[ReadBlockSize];
    for (;;) {
        const std::size_t n = std::fread(block, 1, ReadBlockSize, file);
        if (n == 0)
            break;
        text.append(block, n);
    }
    if (std::ferror(file) != 0)
        ReadFailed(console, request.Name.Shown);
    const RecordContent content = ReadRecords(text, format, request.Name.Shown, console);
    const std::optional<ImageWindow>& window = request.Window;
    if (!window)
        RefuseAddressesAboveTheTop(content, request.Name.Shown, console);
    const char* kind = format == ImageFormat::SRecords ? " S-record" : " Intel HEX record";
    console << content.Records << kind << (content.Records == 1 ? "" : "s") << " read.\n";

    const std::vector<uint32_t> loadedBy = PlaceRecords(request, content, memory, console);
    memory.LoadAddress = window ? request.LoadAddress : 0;
    memory.LoadSegments(SegmentsLoaded(loadedBy));
    if (window)
        console << "Window: " << Hex(window->Offset) << '-' << Hex(window->Offset + window->Size - 1)
                << " of the record addresses, at 0x" << HexString(request.LoadAddress, 4) << '\n';
    for (const Segment& segment : memory.Segments())
        console << "Segment: 0x" << HexString(segment.Start, 4) << "-0x"
                << HexString(static_cast<uint16_t>(segment.Start + segment.Size - 1), 4) << " (" << Hex(segment.Size)
                << " bytes)\n";
    if (content.Start) {
        const std::optional<uint32_t> start = PlaceOf(request, *content.Start);
        if (start && memory.IsLoaded(static_cast<uint16_t>(*start)))
            memory.StartAddress = static_cast<uint16_t>(*start);
    }
}

}  // namespace

ImageFormat ImageFileFormat(const std::filesystem::path& path)
{
    // A pipe read here would lose its first bytes to the reading proper.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return ImageFormat::Raw;
    const File file(OpenInputFile(path), &std::fclose);
    if (!file)
        return ImageFormat::Raw;
    // Grows by one character until FormatDecided is satisfied. ReadImageFile puts the same two
    // questions to its blocks, so both arrive at the same form though they read in different
    // sizes.
    std::string head;
    for (int ch = std::getc(file.get()); ch != EOF; ch = std::getc(file.get())) {
        head.push_back(static_cast<char>(ch));
        if (FormatDecided(head))
            break;
    }
    return FormatOfContent(head);
}

void ReadImageFile(const ImageFileRequest& request, std::vector<StartRecord>& entryPoints, TargetMemory& memory,
                   std::ostream& console, const std::vector<RangeRecord>& dataRanges)
{
    Progress(console, "Reading Source File...");

    const File file(OpenInputFile(request.Path), &std::fclose);
    if (!file) {
        const int error = errno;
        InputFileError(console, "Opening Source File: " + request.Name.Shown, error,
                       OpeningNote(request.Path, request.Name.Open, error, request.BesideControlFile,
                                   request.BesideName));
    }

    // The first blocks, as many as tell the form.
    std::string head;
    std::vector<std::size_t> blocks;
    while (!FormatDecided(head)) {
        char block[ReadBlockSize];
        const std::size_t n = std::fread(block, 1, ReadBlockSize, file.get());
        if (n == 0)
            break;
        head.append(block, n);
        blocks.push_back(n);
    }
    if (std::ferror(file.get()) != 0)
        ReadFailed(console, request.Name.Shown);
    memory.Format = FormatOfContent(head);
    memory.StartAddress.reset();
    if (memory.Format == ImageFormat::Raw)
        ReadRaw(request, file.get(), head, blocks, memory, console);
    else
        ReadRecordFile(request, file.get(), std::move(head), memory.Format, memory, console);

    std::optional<uint16_t> startEntry;
    if (memory.StartAddress) {
        if (entryPoints.empty())
            startEntry = memory.StartAddress;
        console << "Start Address: 0x" << HexString(*memory.StartAddress, 4)
                << (startEntry ? ", an entry point" : "") << '\n';
    }
    for (const StartRecord& entry : entryPoints) {
        if (!memory.IsLoaded(entry.Address)) {
            AddressWarning(console, "Entry Point", entry.Address, OutsideImage);
            ControlLineLocation(console, entry.Place);
        }
    }
    for (const RangeRecord& range : dataRanges) {
        bool outside = false;
        for (uint32_t i = 0; i < range.Count && !outside; ++i)
            outside = !memory.IsLoaded(static_cast<uint16_t>(range.Address + i));
        if (outside) {
            RangeWarning(console, "Data Range", range.Address, static_cast<uint16_t>(range.Address + range.Count - 1),
                         RunsOutsideImage);
            ControlLineLocation(console, range.Place);
        }
    }
    if (startEntry)
        entryPoints.push_back({*startEntry});
}

}  // namespace korvaten
