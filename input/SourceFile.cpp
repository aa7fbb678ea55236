#include "input/SourceFile.h"

#include <cstdio>

#include "core/Text.h"
#include "driver/Run.h"
#include "input/InputFile.h"

namespace korvaten {

namespace {
constexpr std::size_t ReadBlockSize = 2048;
}

void SourceFileLoader::ReadSourceFile()
{
    TargetMemory& memory = R.Memory;
    const ControlSettings& settings = R.Settings;
    R.Progress("Reading Source File...");

    uint16_t store = memory.LoadAddress;
    memory.Wrapped = false;
    memory.SourceSize = 0;
    memory.AllLoaded = false;

    std::FILE* file = OpenInputFile(R.ResolvePath(settings.SourceFileOpenName));
    if (!file)
        R.Fatal("\n\n*** Error: Opening Source File: " + settings.SourceFileName + "\n");

    uint8_t block[ReadBlockSize];
    uint64_t total = 0;
    for (;;) {
        const std::size_t n = std::fread(block, 1, ReadBlockSize, file);
        if (n == 0)
            break;
        if (memory.Wrapped) {
            R.Console << "\n\n*** Warning: Memory wrap around encountered, Check Load Offset/File "
                         "Length.\n";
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
        R.Fatal("\n\n*** Error: Reading Source File: " + settings.SourceFileName + "\n");
    memory.AllLoaded = total >= 0x10000;

    R.Console << "File Size: 0x" << HexString(memory.SourceSize, 4) << '\n';
    for (uint16_t entry : R.Symbols.EntryList) {
        if (!memory.IsLoaded(entry)) {
            R.Console << "     *** Warning:  Entry Point: 0x" << HexString(entry, 4)
                      << " is outside of Loaded Source File.\n";
        }
    }
}

}  // namespace korvaten
