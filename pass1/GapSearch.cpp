#include "pass1/GapSearch.h"

#include "pass1/SearchSupport.h"

namespace korvaten {

using namespace search;

std::vector<CodeStart> FindCodeStarts(const TargetMemory& memory, const OpcodeTable& opcodes,
                                      const AddressSet& keptAsData)
{
    return FindCodeStarts(memory, opcodes, TracedInstructions(memory, opcodes), keptAsData);
}

std::vector<CodeStart> FindCodeStarts(const TargetMemory& memory, const OpcodeTable&,
                                      const TracedInstructions& traced, const AddressSet& keptAsData)
{
    std::vector<CodeStart> starts;
    for (int k = 0; k < traced.Count(); ++k) {
        const DecodedInstruction& instruction = traced.At(k);
        const uint16_t next = instruction.Next();
        if (!instruction.Matched() || !instruction.Stops() || !memory.IsLoaded(next) ||
            IsTaken(memory.GetAttr(next)) || keptAsData.Contains(next))
            continue;
        const LinearRun run = ExamineRun(memory, traced, next, keptAsData);
        if (run.Verdict != RunVerdict::EndsPath && run.Verdict != RunVerdict::RunsIntoCode)
            continue;
        CodeStart start;
        start.Address = next;
        start.Weaker = run.Verdict == RunVerdict::RunsIntoCode;
        start.Instructions = run.Instructions;
        if (start.Weaker)
            start.Into = run.End;
        else
            start.EndMnemonic = run.LastMnemonic;
        start.After = instruction.Address;
        start.AfterMnemonic = instruction.Record->Mnemonic;
        starts.push_back(std::move(start));
    }
    return starts;
}

}  // namespace korvaten
