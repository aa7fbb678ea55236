// The image file: the program as raw bytes, byte i at the load address + i.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "core/AddressSet.h"
#include "core/Job.h"
#include "core/Memory.h"

namespace korvaten {

struct ImageFileRequest {
    std::filesystem::path Path;  // as opened
    std::string ShownName;       // as the console names it
    uint16_t LoadAddress = 0;
};

// Loads the image into the memory from the load address on, wrapping past
// 0xFFFF, and warns of every entry point and data range outside it. Ends the
// run when the file cannot be read.
void ReadImageFile(const ImageFileRequest& request, const std::vector<uint16_t>& entryPoints,
                    TargetMemory& memory, std::ostream& console, const std::vector<AddressRange>& dataRanges = {},
                    const std::vector<ControlLinePlace>& dataRangeLines = {});

}  // namespace korvaten
