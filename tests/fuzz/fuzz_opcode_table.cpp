// The opcode table reader, through whole runs: the input is KORVATEN.OP; the
// control file uses every command on a small program, so that the table read
// also drives both passes.
#include "FuzzSupport.h"

using namespace korvaten::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    RunJob({{ControlName, FullControlFile()}, {TableName, ToString(data, size)}, {ImageName, ProgramImage()}});
    return 0;
}
