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

void SymbolsFileWriter::Open(const std::filesystem::path& path)
{
    // What can be told without touching a file written in place: that its
    // name can name a file, in a directory that is there.
    const bool nameable = !path.empty() && path.native().find('\0') == std::string::npos;
    if (nameable && OutputFile::WritesInPlace(path)) {
        std::error_code error;
        const std::filesystem::path directory = path.parent_path().empty() ? "." : path.parent_path();
        if (!std::filesystem::is_directory(directory, error))
            Fatal(Console, "\n*** Error Opening Symbols File: " + ShownName + "\n");
        InPlace = path;
        return;
    }
    if (!nameable || !File.Open(path))
        Fatal(Console, "\n*** Error Opening Symbols File: " + ShownName + "\n");
}

void SymbolsFileWriter::Write(const std::string& text)
{
    if (!InPlace.empty() && !File.Open(InPlace))
        Fatal(Console, "\n*** Error Opening Symbols File: " + ShownName + "\n");
    bool ok = true;
    for (std::size_t at = 0; at < text.size() && ok; at += OutputFile::MaxLine) {
        const std::size_t count = std::min(OutputFile::MaxLine, text.size() - at);
        std::memcpy(File.Room(), text.data() + at, count);
        ok = File.Written(count);
    }
    if (!ok || !File.Commit()) {
        File.Abort();
        Fatal(Console, "\n*** Error Writing Symbols File: " + ShownName + "\n");
    }
}

}  // namespace korvaten
