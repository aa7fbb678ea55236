#include "pass2/SymbolsFile.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/Console.h"
#include "core/Text.h"
#include "pass2/LineWriter.h"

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

void WriteSymbolsFile(const std::filesystem::path& path, const std::string& shownName, const std::string& text,
                      std::ostream& console)
{
    OutputFile file;
    if (path.empty() || !file.Open(path))
        Fatal(console, "\n*** Error Opening Symbols File: " + shownName + "\n");
    bool ok = true;
    for (std::size_t at = 0; at < text.size() && ok; at += OutputFile::MaxLine) {
        const std::size_t count = std::min(OutputFile::MaxLine, text.size() - at);
        std::memcpy(file.Room(), text.data() + at, count);
        ok = file.Written(count);
    }
    if (!ok || !file.Commit()) {
        file.Abort();
        Fatal(console, "\n*** Error Writing Symbols File: " + shownName + "\n");
    }
}

}  // namespace korvaten
