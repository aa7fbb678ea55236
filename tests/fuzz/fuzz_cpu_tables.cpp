// The opcode tables of the 6800 family's other CPUs, through whole runs: the
// input is the table, written as 6800.op, 6801.op and 6301.op in turn for a
// job with that CPU line (the shipped 68HC11 table beside it, which the GNU
// form of another CPU reads too), in the ASxxxx form and, for the HD6301,
// the GNU form as well.
#include <string>

#include "FuzzSupport.h"

using namespace korvaten::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string table = ToString(data, size);
    const std::string control = "INPUT    IMAGE.BIN\n"
                                "OUTPUT   IMAGE.ASM\n"
                                "LOAD     FF00\n"
                                "ENTRY    FF00\n"
                                "INDIRECT FFFE RESET\n"
                                "INDIRECT FFF2 IRQ\n"
                                "LABEL    1000 PORTA\n"
                                "LABEL    0040 COUNTER\n"
                                "ASCII\n"
                                "OPCODES\n"
                                "ADDRESSES\n";
    struct Variant {
        const char* Cpu;
        const char* TableName;
        const char* Syntax;
    };
    for (const Variant& variant : {Variant{"6800", "6800.op", ""}, Variant{"6801", "6801.op", ""},
                                   Variant{"6301", "6301.op", ""}, Variant{"6301", "6301.op", "SYNTAX GNU\n"}})
        RunJob({{ControlName, control + "CPU      " + variant.Cpu + "\n" + variant.Syntax},
                {TableName, ShippedOpcodeTable()},
                {variant.TableName, table},
                {ImageName, ProgramImage()}});
    return 0;
}
