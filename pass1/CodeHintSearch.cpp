#include "pass1/CodeHintSearch.h"

#include <algorithm>
#include <bitset>

namespace korvaten {

CodeHints SearchCodeHints(FlowTracer& tracer, const TargetMemory& memory, const OpcodeTable& opcodes,
                          SymbolTables& symbols)
{
    CodeHints hints;
    // Which suggested start each byte was traced from, for the bytes that
    // the trace before the search did not reach.
    std::bitset<0x10000> owned;
    for (uint32_t a = 0; a < 0x10000; ++a)
        owned[a] = memory.GetAttr(static_cast<uint16_t>(a)) == AttrCode;
    const std::bitset<0x10000> tracedBefore = owned;
    std::vector<uint16_t> owner(0x10000, 0);

    for (;;) {
        std::vector<CodeStart> found = FindCodeStarts(memory, opcodes);
        hints.Weaker.clear();
        const std::size_t firstNew = hints.Starts.size();
        for (CodeStart& start : found) {
            if (start.Weaker) {
                hints.Weaker.push_back(std::move(start));
                continue;
            }
            if (owned[start.After] && !tracedBefore[start.After]) {
                start.AfterSuggested = true;
                start.SuggestedFrom = owner[start.After];
            }
            hints.Starts.push_back(std::move(start));
        }
        if (hints.Starts.size() == firstNew)
            break;
        // All starts of this search were judged against the trace as it
        // stood; each is traced on its own, so that the code it leads to can
        // be told apart.
        for (std::size_t i = firstNew; i < hints.Starts.size(); ++i) {
            const uint16_t address = hints.Starts[i].Address;
            symbols.MakeCodeLabel(address);
            tracer.TraceBranches();
            for (uint32_t a = 0; a < 0x10000; ++a) {
                if (!owned[a] && memory.GetAttr(static_cast<uint16_t>(a)) == AttrCode) {
                    owned[a] = true;
                    owner[a] = address;
                }
            }
        }
    }
    std::sort(hints.Starts.begin(), hints.Starts.end(),
              [](const CodeStart& a, const CodeStart& b) { return a.Address < b.Address; });
    hints.Fill = FindTracedFill(memory, opcodes);
    return hints;
}

}  // namespace korvaten
