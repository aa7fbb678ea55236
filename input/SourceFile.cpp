/*
 * Reads a raw image in blocks into the 64 KB target memory from the load address on, then checks
 * the entry points and data ranges given against what was loaded. Address and size wrap at 65,536,
 * so a longer file writes over its own beginning. A failure to open or read is fatal; entry points
 * and ranges outside the image draw warnings.
 */
#include "input/SourceFile.h"

#include <cstdio>

#include "core/Text.h"
#include "core/Console.h"
#include "input/InputFile.h"

namespace korvaten {

namespace {
constexpr std::size_t ReadBlockSize = 2048;
}

void ReadSourceFile(const SourceFileRequest& request, const std::vector<uint16_t>& entryPoints,
                    TargetMemory& memory, std::ostream& console, const std::vector<AddressRange>& dataRanges)
{
    Progress(console, "Reading Source File...");

    memory.LoadAddress = request.LoadAddress;
    uint16_t store = memory.LoadAddress;
    memory.Wrapped = false;
    memory.SourceSize = 0;
    memory.AllLoaded = false;

    std::FILE* file = OpenInputFile(request.Path);
    if (!file)
        Fatal(console, "\n\n*** Error: Opening Source File: " + request.ShownName + "\n");

    uint8_t block[ReadBlockSize];
    uint64_t total = 0;
    for (;;) {
        const std::size_t n = std::fread(block, 1, ReadBlockSize, file);
        if (n == 0)
            break;
        if (memory.Wrapped) {
            console << "\n\n*** Warning: Memory wrap around encountered, Check Load Offset/File "
                         "Length.\n";
        }
        // Byte by byte, this is: store, step the address and the size
        // (both modulo 65,536), and note the wrap when the address comes
        // back to 0x0000.
        memory.PutBytes(store, block, n);
        // Reaching 0x10000 exactly counts too: from 0xF800, a full block of 0x800 bytes brings the
        // address back to 0x0000.
        if (store + n >= 0x10000)
            memory.Wrapped = true;
        store = static_cast<uint16_t>(store + n);
        memory.SourceSize = static_cast<uint16_t>(memory.SourceSize + n);
        total += n;
    }
    // fread gives 0 at the end of the file and on an error alike; the stream can tell which only
    // before it is closed.
    const bool readFailed = std::ferror(file) != 0;
    std::fclose(file);
    if (readFailed)
        Fatal(console, "\n\n*** Error: Reading Source File: " + request.ShownName + "\n");
    // The 16-bit size is 0 again after 65,536 bytes; the 64-bit total still tells a full image
    // from an empty file.
    memory.AllLoaded = total >= 0x10000;

    console << "File Size: 0x" << HexString(memory.SourceSize, 4) << '\n';
    for (uint16_t entry : entryPoints) {
        if (!memory.IsLoaded(entry)) {
            console << "     *** Warning:  Entry Point: 0x" << HexString(entry, 4)
                      << " is outside of Loaded Source File.\n";
        }
    }
    for (const AddressRange& range : dataRanges) {
        bool outside = false;
        for (uint32_t i = 0; i < range.Count && !outside; ++i)
            outside = !memory.IsLoaded(static_cast<uint16_t>(range.Address + i));
        if (outside) {
            console << "     *** Warning:  Data Range: 0x" << HexString(range.Address, 4) << "-0x"
                    << HexString(static_cast<uint16_t>(range.Address + range.Count - 1), 4)
                    << " runs outside of Loaded Source File.\n";
        }
    }
}

}  // namespace korvaten
