#include "pass1/Tracer.h"

#include "core/Decoder.h"
#include "core/Text.h"
#include "pass1/InstructionEffects.h"

namespace korvaten {

bool FlowTracer::EntersData(const DecodedInstruction& instruction) const
{
    for (int i = 0; i < instruction.Length; ++i) {
        if (KeptAsData.Contains(static_cast<uint16_t>(instruction.Address + i)))
            return true;
    }
    return false;
}

uint16_t FlowTracer::TraceFrom(uint16_t address)
{
    if (EndsAt(address))
        return address;  // traced before
    const bool keepsData = !KeptAsData.IsEmpty();
    for (;;) {
        const DecodedInstruction instruction = DecodeInstruction(Memory, Opcodes, address);
        // An instruction that would take a byte kept as data ends the path
        // before it, as a byte that matches no opcode would.
        if (keepsData && EntersData(instruction))
            return address;
        // Such a byte inside a traced instruction stays code.
        if (!instruction.Matched() && Memory.GetAttr(address) == AttrCode)
            return address;
        MarkInstruction(Memory, instruction);
        if (instruction.Matched())
            Begins.set(address);
        for (int i = 1; i < instruction.Length; ++i)
            Inside.set(static_cast<uint16_t>(address + i));
        AnalyseOperands(instruction, Symbols);
        address = instruction.Next();
        if (instruction.Stops() || EndsAt(address) || !Memory.IsLoaded(address))
            return address;
    }
}

void FlowTracer::ReportTargetsKeptAsData(std::ostream& console) const
{
    for (uint16_t entry : Symbols.EntryList) {
        if (KeptAsData.Contains(entry))
            console << "     *** Warning:  Entry Point: 0x" << HexString(entry, 4) << " is in a Data Range, not traced.\n";
    }
    for (uint16_t target : Symbols.Branches()) {
        if (KeptAsData.Contains(target))
            console << "     *** Warning:  Indirect Target: 0x" << HexString(target, 4)
                    << " is in a Data Range, not traced.\n";
    }
}

void FlowTracer::AddCodeStarts(const std::vector<uint16_t>& starts, std::ostream& console)
{
    // The warnings first, so that they stand on lines of their own.
    for (uint16_t start : starts) {
        if (!Memory.IsLoaded(start)) {
            console << "     *** Warning:  Code Start: 0x" << HexString(start, 4)
                    << " is outside of Loaded Source File.\n";
        } else if (KeptAsData.Contains(start)) {
            console << "     *** Warning:  Code Start: 0x" << HexString(start, 4) << " is in a Data Range, not traced.\n";
        }
    }
    for (uint16_t start : starts) {
        if (Memory.IsLoaded(start) && !KeptAsData.Contains(start))
            Symbols.MakeCodeLabel(start);
    }
}

void FlowTracer::TraceEntryPoints()
{
    for (uint16_t entry : Symbols.EntryList)
        TraceFrom(entry);
}

void FlowTracer::TraceBranches()
{
    // The list grows while it is walked; its length is read before each step.
    for (std::size_t i = 0; i < Symbols.Branches().size(); ++i)
        TraceFrom(Symbols.Branches()[i]);
}

}  // namespace korvaten
