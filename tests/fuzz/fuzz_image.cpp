// Whole runs on a fuzzed program image with the shipped opcode table and a
// control file with entry points, indirect words, labels and every option,
// once for each dialect: the GNU form cuts lines at 0xFFFF and at the end of
// the image. The image is loaded at 0xF800, so that one of more than 2 KB
// wraps around to 0x0000. Then the same with CPU 6301: its bit instructions
// have the mask before the address, and the GNU form writes them as bytes.
#include "FuzzSupport.h"

using namespace korvaten::fuzz;

namespace {

const std::string Control =
    "INPUT    IMAGE.BIN\n"
    "OUTPUT   IMAGE.ASM\n"
    "LOAD     F800\n"
    "ENTRY    F800\n"
    "ENTRY    0000\n"
    "INDIRECT FFFE RESET\n"
    "INDIRECT FFF2 IRQ\n"
    "INDIRECT FFF6 SWI\n"
    "INDIRECT F810 TABLE\n"
    "LABEL    1000 PORTA\n"
    "LABEL    F800 START\n"
    "LABEL    0040 X\n"
    "ASCII\n"
    "OPCODES\n"
    "ADDRESSES\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string image = ToString(data, size);
    for (const char* cpu : {"", "CPU 6301\n"}) {
        for (const char* syntax : {"SYNTAX ASXXXX\n", "SYNTAX GNU\n"})
            RunJob({{ControlName, Control + cpu + syntax},
                    {TableName, ShippedOpcodeTable()},
                    {Hd6301TableName, Hd6301OpcodeTable()},
                    {ImageName, image}});
    }
    return 0;
}
