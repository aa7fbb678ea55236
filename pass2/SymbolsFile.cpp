/*
 * Turns the labels of a run into control-file text: a list of positions is sorted by address while
 * the table keeps its own order, a look at the names decides on LONGNAMES, and then one line is
 * written for each label.
 */
#include "pass2/SymbolsFile.h"

#include <algorithm>
#include <vector>

#include "core/Text.h"

namespace korvaten {

std::string SymbolsFileText(const LabelTable& symbols, const std::string& controlFileName)
{
    std::vector<std::size_t> order(symbols.Labels().size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // No two labels share an address, since AddLabel refuses a second one, so the order is fixed
    // although std::sort is not stable.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return symbols.Labels()[a].Address < symbols.Labels()[b].Address;
    });
    std::string text = "; Labels of the run of " + controlFileName + ", in address order.\n"
                       "; INCLUDE this file to keep them; rename any here first. The lines\n"
                       "; with \"; LABEL\" are names the control file gives: change them there.\n";
    // A longer name reads back whole only under LONGNAMES.
    const auto& labels = symbols.Labels();
    if (std::any_of(labels.begin(), labels.end(),
                    [](const LabelRecord& label) { return label.Name.size() > ShortNameLength; }))
        text += "LONGNAMES\n";
    for (std::size_t i : order) {
        const LabelRecord& label = symbols.Labels()[i];
        // An automatic LE006 at 0xE006 gives "LABEL E006 LE006"; with either other origin the same
        // line starts with "; ".
        if (label.Origin != LabelOrigin::Automatic)
            text += "; ";
        text += "LABEL ";
        AppendHex(text, label.Address, 4);
        text += ' ';
        text += label.Name.view();
        text += '\n';
    }
    return text;
}

}  // namespace korvaten
