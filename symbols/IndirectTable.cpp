/*
 * Reads 16-bit words out of the loaded image and turns what they point to into labels. Both
 * functions mark the two bytes of a word as table bytes before they name its target. The INDIRECT
 * pass also queues a newly named target for tracing, while the word tables stop at the name.
 */
#include "symbols/IndirectTable.h"

#include "core/Text.h"

namespace korvaten {

void CompileIndirectTable(TargetMemory& memory, SymbolTables& symbols, std::ostream& console)
{
    console << "Compiling Indirect Branch Table as specified in Control File...\n";
    for (const LabelRecord& record : symbols.Indirects()) {
        // A record whose word is not in the image is passed over here without a message, and its
        // bytes keep their attributes.
        if (!memory.IsLoadedWord(record.Address))
            continue;
        const uint16_t second = static_cast<uint16_t>(record.Address + 1);
        memory.SetAttr(record.Address, AttrIndirect);
        memory.SetAttr(second, AttrIndirect);
        // The high byte comes first: E0 at the address and 06 after it give 0xE006.
        const uint16_t target =
            static_cast<uint16_t>(memory.GetByte(record.Address) << 8 | memory.GetByte(second));
        // A target that already has a label was named and queued before.
        if (!symbols.AddLabel(LabelRecord{record.Name, target, LabelOrigin::TableWordTarget}))
            continue;
        console << "   [0x" << HexString(record.Address, 4) << "] -> 0x" << HexString(target, 4) << " = "
                << record.Name << '\n';
        symbols.AddBranch(target);
    }
}

void CompileWordTables(TargetMemory& memory, SymbolTables& symbols, const std::vector<AddressRange>& tables,
                       std::ostream& console)
{
    for (const AddressRange& table : tables) {
        bool outside = false;
        for (uint32_t i = 0; i < table.Count; ++i) {
            const uint16_t address = static_cast<uint16_t>(table.Address + 2 * i);
            if (!memory.IsLoadedWord(address)) {
                outside = true;
                // The loop goes on, so the loaded words of a table that is partly outside are
                // still marked and named.
                continue;
            }
            const uint16_t second = static_cast<uint16_t>(address + 1);
            memory.SetAttr(address, AttrIndirect);
            memory.SetAttr(second, AttrIndirect);
            symbols.MakeLabel(static_cast<uint16_t>(memory.GetByte(address) << 8 | memory.GetByte(second)));
        }
        if (outside) {
            // The address of the last byte, not of the last word: one word at 0xFFFE ends at
            // 0xFFFE + 2 - 1 = 0xFFFF.
            const uint16_t last = static_cast<uint16_t>(table.Address + 2 * table.Count - 1);
            // MakeLabel above can leave a line of new names open, and the warning needs a line of
            // its own.
            symbols.EndLabelLine();
            console << "     *** Warning:  Word Table: 0x" << HexString(table.Address, 4) << "-0x"
                    << HexString(last, 4) << " runs outside of Loaded Source File.\n";
        }
    }
}

}  // namespace korvaten
