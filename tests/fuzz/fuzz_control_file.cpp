// The control file reader, through whole runs: the input is the control
// file; the opcode table is the shipped one and the image a small program.
#include "FuzzSupport.h"

using namespace korvaten::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    std::string control = ToString(data, size);
    if (!StaysInScratchDirectory(control))
        return -1;
    RunJob({{ControlName, std::move(control)}, {TableName, ShippedOpcodeTable()}, {ImageName, ProgramImage()}});
    return 0;
}
