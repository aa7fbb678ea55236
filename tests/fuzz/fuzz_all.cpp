// Whole runs with all three files fuzzed together. The input is the control
// file, the opcode table and the image, in this order, each two separated by
// a line "%%":
//     control file \n%%\n opcode table \n%%\n image
// Inputs without both separators are rejected.
#include <string_view>

#include "FuzzSupport.h"

using namespace korvaten::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    constexpr std::string_view Separator = "\n%%\n";
    const std::string input = ToString(data, size);
    const std::size_t first = input.find(Separator);
    if (first == std::string::npos)
        return -1;
    const std::size_t second = input.find(Separator, first + Separator.size());
    if (second == std::string::npos)
        return -1;
    std::string control = input.substr(0, first);
    if (!StaysInScratchDirectory(control))
        return -1;
    RunJob({{ControlName, std::move(control)},
            {TableName, input.substr(first + Separator.size(), second - first - Separator.size())},
            {ImageName, input.substr(second + Separator.size())}});
    return 0;
}
