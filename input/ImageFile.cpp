#include "input/ImageFile.h"

#include <cerrno>
#include <cstdio>

#include "core/Console.h"
#include "core/Messages.h"
#include "core/Text.h"
#include "input/Files.h"

namespace korvaten {

namespace {

constexpr std::size_t ReadBlockSize = 2048;

// The size in hexadecimal: at least four digits, more when it needs them.
std::string SizeText(uint64_t size)
{
    std::string digits;
    do {
        digits.insert(digits.begin(), "0123456789ABCDEF"[size & 0xF]);
        size >>= 4;
    } while (size != 0);
    if (digits.size() < 4)
        digits.insert(0, 4 - digits.size(), '0');
    return digits;
}

}  // namespace

void ReadImageFile(const ImageFileRequest& request, const std::vector<uint16_t>& entryPoints,
                   TargetMemory& memory, std::ostream& console, const std::vector<AddressRange>& dataRanges,
                   const std::vector<ControlLinePlace>& dataRangeLines)
{
    Progress(console, "Reading Source File...");

    memory.LoadAddress = request.LoadAddress;
    uint16_t store = memory.LoadAddress;
    memory.Wrapped = false;
    memory.SourceSize = 0;
    memory.AllLoaded = false;

    std::FILE* file = OpenInputFile(request.Path);
    if (!file)
        InputFileError(console, "Opening Source File: " + request.ShownName, errno);

    uint8_t block[ReadBlockSize];
    uint64_t total = 0;
    int readError = EIO;
    for (;;) {
        const std::size_t n = std::fread(block, 1, ReadBlockSize, file);
        if (n < ReadBlockSize && std::ferror(file) != 0)
            readError = errno;
        if (n == 0)
            break;
        if (memory.Wrapped) {
            Warning(console, "Memory wrap around encountered, Check Load Offset/File Length.");
        }
        // Byte by byte, this is: store, step the address and the size
        // (both modulo 65,536), and note the wrap when the address comes
        // back to 0x0000.
        memory.PutBytes(store, block, n);
        if (store + n >= 0x10000)
            memory.Wrapped = true;
        store = static_cast<uint16_t>(store + n);
        memory.SourceSize = static_cast<uint16_t>(memory.SourceSize + n);
        total += n;
    }
    const bool readFailed = std::ferror(file) != 0;
    std::fclose(file);
    if (readFailed)
        InputFileError(console, "Reading Source File: " + request.ShownName, readError);
    memory.AllLoaded = total >= 0x10000;

    console << "File Size: 0x" << SizeText(total) << '\n';
    for (uint16_t entry : entryPoints) {
        if (!memory.IsLoaded(entry))
            AddressWarning(console, "Entry Point", entry, OutsideImage);
    }
    for (std::size_t r = 0; r < dataRanges.size(); ++r) {
        const AddressRange& range = dataRanges[r];
        bool outside = false;
        for (uint32_t i = 0; i < range.Count && !outside; ++i)
            outside = !memory.IsLoaded(static_cast<uint16_t>(range.Address + i));
        if (outside) {
            RangeWarning(console, "Data Range", range.Address, static_cast<uint16_t>(range.Address + range.Count - 1),
                         RunsOutsideImage);
            ControlLineLocation(console, dataRangeLines, r);
        }
    }
}

}  // namespace korvaten
