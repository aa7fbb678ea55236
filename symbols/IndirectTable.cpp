#include "symbols/IndirectTable.h"

#include "core/Text.h"
#include "driver/Run.h"

namespace korvaten {

void IndirectTableCompiler::CompileIndirectTable()
{
    TargetMemory& memory = R.Memory;
    SymbolTables& symbols = R.Symbols;
    R.Console << "Compiling Indirect Branch Table as specified in Control File...\n";
    for (const LabelRecord& record : symbols.Indirects()) {
        if (!memory.IsLoadedWord(record.Address))
            continue;
        const uint16_t second = static_cast<uint16_t>(record.Address + 1);
        memory.SetAttr(record.Address, AttrIndirect);
        memory.SetAttr(second, AttrIndirect);
        const uint16_t target =
            static_cast<uint16_t>(memory.GetByte(record.Address) << 8 | memory.GetByte(second));
        symbols.ScratchLabel.Name = record.Name;
        symbols.ScratchLabel.Address = target;
        if (!symbols.AddLabel())
            continue;
        R.Console << "   [0x" << HexString(record.Address, 4) << "] -> 0x" << HexString(target, 4)
                  << " = " << symbols.ScratchLabel.Name << '\n';
        symbols.AddBranch(target);
    }
}

}  // namespace korvaten
