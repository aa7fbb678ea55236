// Record files: Motorola S-records and Intel HEX, read into their data
// records and start address. Which addresses the run keeps, and where it
// places them, the image loader decides.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string_view>
#include <vector>

#include "core/Memory.h"

namespace korvaten {

// The form of an image file by its first character that is not blank
// (space, tab, CR, LF): S and a digit, S-records; a colon, Intel HEX; so long
// as the line it begins is text (printable characters and tabs), which a
// raw image that begins with those bytes hardly ever is. Anything else is a
// raw image. `start` is the file's beginning, or all of it.
ImageFormat FormatOfContent(std::string_view start);
// Whether the beginning of a file, so far as it is read, decides its form.
bool FormatDecided(std::string_view start);

// The bytes of one data record, from Address on (the full address the
// records give: past 0xFFFF where an S2/S3 or extended record says so).
struct DataRecord {
    uint64_t Address = 0;
    uint32_t Line = 0;
    std::vector<uint8_t> Bytes;
};

struct RecordContent {
    std::vector<DataRecord> Data;  // in file order
    std::optional<uint64_t> Start;  // the last start record's address
    uint32_t Records = 0;           // every record read
};

// Reads the text of a record file of the given format. A record that is
// wrong ends the run with its line number and what is wrong with it; `name`
// is the file as the console shows it. A count record (S5, S6) that does not
// match the data records before it draws a warning.
RecordContent ReadRecords(std::string_view text, ImageFormat format, std::string_view name, std::ostream& console);

}  // namespace korvaten
