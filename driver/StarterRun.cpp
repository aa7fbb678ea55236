// --new: what the run reads from an image for its starter control file.
#include <memory>
#include <sstream>

#include "core/Console.h"
#include "core/Messages.h"
#include "core/Text.h"
#include "driver/Run.h"
#include "driver/StarterFile.h"
#include "driver/StarterGuess.h"
#include "input/DataDirectory.h"
#include "input/ImageFile.h"
#include "input/OpcodeFile.h"

namespace korvaten {

namespace {

// The processors' tables as a run beside the image would read them; one
// that is missing or cannot be read is left out, without a word: the
// starter then weighs the others.
struct ReadTables {
    std::array<std::unique_ptr<OpcodeTable>, 4> Owned;
    StarterTables Tables{};
};

void ReadStarterTables(const std::filesystem::path& directory, const std::filesystem::path& dataDirectory,
                       ReadTables& read)
{
    for (std::size_t i = 0; i < StarterCpus.size(); ++i) {
        const std::filesystem::path local = directory / OpcodeTableName(StarterCpus[i]);
        const std::filesystem::path path = ChooseOpcodeTable(local, dataDirectory);
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error))
            continue;
        auto table = std::make_unique<OpcodeTable>();
        std::ostringstream unseen;
        try {
            OpcodeFileReader(unseen, false).ReadOpcodesFile(path, *table);
        } catch (const FatalExit&) {
            continue;
        }
        read.Tables[i] = table.get();
        read.Owned[i] = std::move(table);
    }
}

// The raw image's bytes, moved in memory to begin at `load`.
void MoveImage(TargetMemory& memory, uint16_t from, uint32_t size, uint16_t load)
{
    std::vector<uint8_t> bytes(size);
    memory.GetBytes(from, bytes.data(), size);
    memory.Clear();
    memory.PutBytes(load, bytes.data(), size);
    memory.LoadRange(load, size);
}

}  // namespace

StarterImage Run::ReadStarterImage(const std::filesystem::path& imagePath, const FileName& imageName,
                                   uintmax_t size)
{
    namespace fs = std::filesystem;
    StarterImage image;
    image.FileName = fs::path(imageName.Open).filename().string();
    image.Records = ImageFileFormat(imagePath) != ImageFormat::Raw;
    image.Size = static_cast<uint32_t>(std::min<uintmax_t>(size, UINT32_MAX));
    image.Processor.Reason = "the family's default: the image is not read to tell";
    if (!Memory.Obtain(Environment.Allocator))
        OutOfMemory(Console);
    Memory.Clear();
    // A raw image is tried at the top of memory, where a ROM with its
    // vectors lies.
    const bool fitsBelowTop = size > 0 && size <= 0x10000;
    if (!image.Records && !fitsBelowTop)
        return image;
    ReadTables tables;
    ReadStarterTables(imagePath.parent_path(), Environment.DataDirectory, tables);
    const auto top = static_cast<uint16_t>(0x10000 - (image.Records ? 0 : size));
    std::vector<StartRecord> noEntryPoints;
    ReadImageFile({imagePath, imageName, top}, noEntryPoints, Memory, Console);
    std::vector<uint16_t> starts;
    if (image.Records && Memory.StartAddress)
        starts.push_back(*Memory.StartAddress);
    else if (image.Records && !Memory.Segments().empty())
        starts.push_back(Memory.Segments().front().Start);
    image.Processor = ChooseCpu(Memory, tables.Tables, starts);
    if (image.Records) {
        if (!image.HoldsVectors() && !Memory.StartAddress && !Memory.Segments().empty())
            image.FirstRecordAddress = Memory.Segments().front().Start;
        return image;
    }
    if (image.HoldsVectors()) {
        image.Load = top;
        return image;
    }
    // Without vectors, the code's own jumps and calls say where it lies,
    // if anything does; its first byte is then where it is traced from.
    image.Place = GuessPlace(Memory, top, image.Size, tables.Tables);
    const uint16_t load = image.Place ? image.Place->Load : 0;
    if (image.Place)
        image.Load = load;
    MoveImage(Memory, top, image.Size, load);
    image.Processor = ChooseCpu(Memory, tables.Tables, {load});
    return image;
}

void Run::SayGuesses(const StarterImage& image)
{
    if (image.Place)
        Console << "LOAD " << HexString(*image.Load, 4) << " is a guess: " << PlaceEvidence(*image.Place)
                << "; the lines the search takes hold for that place only.\n";
    if (image.Processor.Guessed)
        Console << "CPU " << FilesOf(image.Processor.Processor).Command << " is a guess: " << image.Processor.Reason
                << ".\n";
}

}  // namespace korvaten
