#include "pass2/SymbolsFile.h"

#include <algorithm>
#include <vector>

#include "core/Text.h"

namespace korvaten {

std::string SymbolsFileText(const SymbolTables& symbols, const std::string& controlFileName)
{
    std::vector<const LabelRecord*> labels;
    for (const LabelRecord& label : symbols.Labels())
        labels.push_back(&label);
    std::sort(labels.begin(), labels.end(),
              [](const LabelRecord* a, const LabelRecord* b) { return a->Address < b->Address; });
    std::string text = "; Labels of the run of " + controlFileName + ", in address order.\n"
                       "; INCLUDE this file to keep them; rename any here first.\n";
    for (const LabelRecord* label : labels) {
        text += "LABEL ";
        AppendHex(text, label->Address, 4);
        text += ' ';
        text += label->Name.view();
        text += '\n';
    }
    return text;
}

}  // namespace korvaten
