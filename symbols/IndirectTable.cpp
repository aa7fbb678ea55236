#include "symbols/IndirectTable.h"

#include "core/Text.h"

namespace korvaten {

void CompileIndirectTable(TargetMemory& memory, SymbolTables& symbols, std::ostream& console)
{
    console << "Compiling Indirect Branch Table as specified in Control File...\n";
    for (const LabelRecord& record : symbols.Indirects()) {
        if (!memory.IsLoadedWord(record.Address))
            continue;
        const uint16_t second = static_cast<uint16_t>(record.Address + 1);
        memory.SetAttr(record.Address, AttrIndirect);
        memory.SetAttr(second, AttrIndirect);
        const uint16_t target =
            static_cast<uint16_t>(memory.GetByte(record.Address) << 8 | memory.GetByte(second));
        // A target that already has a label was named and queued before.
        if (!symbols.AddLabel(LabelRecord{record.Name, target}))
            continue;
        console << "   [0x" << HexString(record.Address, 4) << "] -> 0x" << HexString(target, 4) << " = "
                << record.Name << '\n';
        symbols.AddBranch(target);
    }
}

}  // namespace korvaten
