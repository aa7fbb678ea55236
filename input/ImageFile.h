// The image file: raw bytes, byte i at the load address + i; or S-records
// or Intel HEX, each byte at the address its record gives.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/AddressSet.h"
#include "core/Job.h"
#include "core/Memory.h"

namespace korvaten {

struct ImageFileRequest {
    std::filesystem::path Path;  // as opened
    // As the console names it, and as written: the error when it cannot be
    // opened says it was tried so, unless no name as written is given.
    FileName Name;
    uint16_t LoadAddress = 0;
    std::optional<ImageWindow> Window = std::nullopt;  // the whole file
    // For that error: where a file of the name beside the control file
    // would be, and its name so.
    std::filesystem::path BesideControlFile = {};
    std::string BesideName = {};
};

// The form of the image file by its content; raw when it cannot be read
// (reading it then says why) or is no regular file, which cannot be read
// twice.
ImageFormat ImageFileFormat(const std::filesystem::path& path);

// Loads the image into the memory: a raw image from the load address on,
// wrapping past 0xFFFF; a record file where its records say, in segments.
// Warns of every entry point and data range outside it, under the place of
// its line. Ends the run when the file cannot be read or a record is wrong.
// The records' start address, when it is loaded and the job names no entry
// point, becomes the job's entry point.
void ReadImageFile(const ImageFileRequest& request, std::vector<StartRecord>& entryPoints, TargetMemory& memory,
                   std::ostream& console, const std::vector<RangeRecord>& dataRanges = {});

}  // namespace korvaten
