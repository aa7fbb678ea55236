// Whole runs on fuzzed Intel HEX files (RunRecordFileJobs says which). Inputs
// that would be read as another form are rejected: the raw image has a
// target of its own.
#include "FuzzSupport.h"
#include "input/RecordFile.h"

using namespace korvaten::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string records = ToString(data, size);
    if (korvaten::FormatOfContent(records) != korvaten::ImageFormat::IntelHex)
        return -1;
    RunRecordFileJobs(records, "IMAGE.HEX");
    return 0;
}
