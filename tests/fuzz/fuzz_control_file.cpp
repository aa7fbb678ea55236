// The control file reader, through whole runs: the input is the control
// file; the opcode tables are the shipped 68HC11 one and the HD6301's (for a
// CPU 6301 line), and the image a small program.
#include "FuzzSupport.h"

using namespace korvaten::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    std::string control = ToString(data, size);
    if (!StaysInScratchDirectory(control))
        return -1;
    RunJob({{ControlName, std::move(control)},
            {TableName, ShippedOpcodeTable()},
            {Hd6301TableName, Hd6301OpcodeTable()},
            {ImageName, ProgramImage()}});
    return 0;
}
