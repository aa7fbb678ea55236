// korvaten --new on a fuzzed raw image, then the run of the starter it
// writes: the starter's rounds run pass 1 and the search for unreached code
// on whatever the image holds, and the starter must still be a job that
// completes.
#include "FuzzSupport.h"

using namespace korvaten::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    RunStarter(ToString(data, size), "ROM.BIN");
    return 0;
}
