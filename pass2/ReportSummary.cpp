// The report's summary: the job's files and what was loaded, then the same
// figures the console gives (its closing summary, the counts of the control
// file's lines, the hints found), each figure a cell of its own for a reader
// and a test to find by its data-f name.
#include <set>
#include <sstream>

#include "core/Cpu.h"
#include "core/Messages.h"
#include "core/Text.h"
#include "pass2/Dialect.h"
#include "pass2/ReportParts.h"

namespace korvaten::report {

namespace {

// Only the heading is escaped. The value goes out as markup, because some callers pass links and
// spans, so a caller must escape any plain text it puts there. The figure name is written as it
// stands and has to be fit for an attribute; when empty, the cell gets no data-f.
void AppendRow(std::string& out, std::string_view what, std::string_view value, std::string_view figure = {})
{
    out += "<tr><th>";
    AppendEscaped(out, what);
    out += "</th><td";
    if (!figure.empty())
        out += " data-f=\"" + std::string(figure) + "\"";
    out += ">";
    out += value;
    out += "</td></tr>\n";
}

// Drops one trailing newline, so that the console's line sits inside a paragraph, and escapes the
// rest. An empty stream gives an empty string.
std::string ConsoleLine(const std::ostringstream& line)
{
    std::string text = line.str();
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return Escaped(text);
}

// The address, then its name where it has one.
std::string Place(const Listing& listing, uint16_t address)
{
    // LabelAnchor falls back to the address's lines when no label is defined there, so the link
    // has a target either way. The page script relies on this text, the address alone or the
    // address, a space and the name, when it renames a label.
    std::string text = "<a href=\"#" + listing.LabelAnchor(address) + "\">" + Hex4(address);
    if (listing.Defines(address))
        text += " " + Escaped(listing.NameOf(address));
    return text + "</a>";
}

void AppendFiles(std::string& out, const ReportInput& input)
{
    const JobSettings& settings = input.Described.Settings;
    AppendRow(out, "Control file", Escaped(settings.ControlFile.Shown));
    AppendRow(out, "Program file", Escaped(settings.ImageFile.Shown));
    AppendRow(out, "Source file", Escaped(settings.OutputFile.Shown));
    AppendRow(out, "Load address", "0x" + Hex4(input.Memory.LoadAddress));
    std::string segments;
    for (const Segment& segment : input.Memory.Segments()) {
        if (!segments.empty())
            segments += ", ";
        // The end is inclusive and cut to 16 bits: a segment at E000 of 8192 bytes ends at FFFF,
        // and one of the same size at F000 wraps and ends at 0FFF.
        segments += Hex4(segment.Start) + "-" + Hex4(static_cast<uint16_t>(segment.Start + segment.Size - 1)) +
                    " (" + std::to_string(segment.Size) + " bytes)";
    }
    AppendRow(out, "Loaded", segments.empty() ? "nothing" : segments, "loaded");
    AppendRow(out, "CPU", Escaped(CpuTitle(settings.Processor)));
    AppendRow(out, "Dialect",
              settings.Syntax == SourceSyntax::Gnu
                  ? "GNU as"
                  : "ASxxxx (" + std::string(AsxxxxAssemblerName(settings.Processor)) + ")");
}

// The console's own lines: its closing summary, and with HINTS what the
// search found.
void AppendConsoleLines(std::string& out, const ReportInput& input)
{
    const RunFigures& figures = input.Figures;
    std::ostringstream closing;
    // The same functions that word the console's lines write into a string stream here, so the two
    // cannot drift apart in wording.
    ClosingSummary(closing, figures.Counts, figures.Loaded, figures.Labels);
    out += "<p class=\"run\" data-f=\"closing\">" + ConsoleLine(closing) + "</p>\n";
    if (const CodeHints* hints = input.Hints) {
        std::ostringstream found;
        HintsFoundSummary(found, hints->Starts.size(), hints->Weaker.size(), hints->Tables.size(),
                          hints->Fill.size());
        out += "<p class=\"run\" data-f=\"hints\">" + ConsoleLine(found) + "</p>\n";
    }
}

void AppendFigures(std::string& out, const ReportInput& input)
{
    const RunFigures& figures = input.Figures;
    AppendRow(out, "Code bytes", std::to_string(figures.Counts.Code), "code");
    AppendRow(out, "Text bytes", std::to_string(figures.Counts.Text), "text");
    AppendRow(out, "Data bytes", std::to_string(figures.Counts.Data), "data");
    // The count is held in bytes, two to a word: 48 bytes show as 24 words.
    AppendRow(out, "Table words", std::to_string(figures.Counts.TableWordBytes / 2), "tablewords");
    AppendRow(out, "Labels", std::to_string(figures.Labels), "labels");
}

}  // namespace

// Given is filled first because the vector pass tests against it; the two sets therefore share no
// address, and their sizes can be added. Being sets, they also drop duplicates and list addresses
// in ascending order.
EntryPoints EntryPointsOf(const ReportInput& input)
{
    const Job& job = input.Described;
    EntryPoints entries;
    for (const StartRecord& entry : job.EntryPoints)
        entries.Given.insert(entry.Address);
    for (const NamedAddress& word : job.IndirectWords) {
        // INDIRECT words below the vector area are ordinary pointers, not vectors. Both bytes of
        // the word must be loaded before they are read below.
        if (word.Address < VectorArea || !input.Memory.IsLoadedWord(word.Address))
            continue;
        // The high byte comes first: E0 at FFFE and 00 at FFFF give E000.
        const uint16_t target = static_cast<uint16_t>(input.Memory.GetByte(word.Address) << 8 |
                                                      input.Memory.GetByte(static_cast<uint16_t>(word.Address + 1)));
        // A vector counts only if its target is loaded and ended up as code, so this gives a true
        // answer only after the run has set the attributes.
        if (input.Memory.IsLoaded(target) && input.Memory.GetAttr(target) == AttrCode && !entries.Given.count(target))
            entries.Vectored.insert(target);
    }
    return entries;
}

namespace {

void AppendEntryPoints(std::string& out, const ReportInput& input, const Listing& listing)
{
    const EntryPoints all = EntryPointsOf(input);
    const std::set<uint16_t>& entries = all.Given;
    const std::set<uint16_t>& targets = all.Vectored;
    // The data-f name is on a span around the number, not on the cell, because the cell goes on
    // with the links.
    std::string text = "<span data-f=\"entries\">" + std::to_string(entries.size() + targets.size()) + "</span>:";
    for (uint16_t entry : entries)
        text += " " + Place(listing, entry);
    if (!targets.empty()) {
        text += "; through the vectors (INDIRECT words from " + Hex4(VectorArea) + "):";
        for (uint16_t target : targets)
            text += " " + Place(listing, target);
    }
    AppendRow(out, "Entry points", text);
}

// The counts the console gives as it reads the control file.
void AppendJobLines(std::string& out, const Job& job)
{
    // This counts the job's records, while the entry point row counts distinct addresses and adds
    // the vectors' targets. An address given twice is 2 here and 1 there.
    AppendRow(out, "Entry points given", std::to_string(job.EntryPoints.size()), "given");
    AppendRow(out, "Labels defined", std::to_string(job.Labels.size()), "defined");
    AppendRow(out, "INDIRECT words", std::to_string(job.IndirectWords.size()), "indirect");
    AppendRow(out, "Jump tables", std::to_string(job.JumpTables.size()), "jumptables");
    AppendRow(out, "Word tables", std::to_string(job.WordTables.size()), "wordtables");
    AppendRow(out, "Data ranges", std::to_string(job.DataRanges.size()), "dataranges");
    AppendRow(out, "Code starts", std::to_string(job.CodeStarts.size()), "codestarts");
    AppendRow(out, "Comments", std::to_string(job.Comments.size()), "comments");
}

void AppendHints(std::string& out, const CodeHints& hints, const Listing& listing)
{
    // The text starts with the count, so an empty list still shows 0. Passing false to LineAnchor
    // links to the lines that hold the address, since a suggested start may fall inside a line and
    // not at its beginning.
    auto starts = [&](const std::vector<CodeStart>& list) {
        std::string text = std::to_string(list.size());
        for (const CodeStart& start : list)
            text += " <a href=\"#" + listing.LineAnchor(start.Address, false) + "\">" + Hex4(start.Address) + "</a>";
        return text;
    };
    AppendRow(out, "Suggested code starts", starts(hints.Starts));
    AppendRow(out, "Weaker code starts", starts(hints.Weaker));
    std::string tables = std::to_string(hints.Tables.size());
    for (const TableHint& table : hints.Tables)
        tables += " <a href=\"#" + listing.LineAnchor(table.Address, false) + "\">" + Hex4(table.Address) +
                  "</a> (" + std::to_string(table.Count) + " words)";
    AppendRow(out, "Suggested jump tables", tables);
    std::string fill = std::to_string(hints.Fill.size());
    for (const FillRun& run : hints.Fill)
        fill += " <a href=\"#" + listing.LineAnchor(run.Address, false) + "\">" + Hex4(run.Address) + "</a> (" +
                std::to_string(run.Count) + " bytes)";
    AppendRow(out, "Fill runs", fill);
}

}  // namespace

void AppendSummary(std::string& out, const ReportInput& input, const Listing& listing)
{
    // The job beside the figures.
    out += "<h2 id=\"summary\">Summary</h2>\n";
    AppendConsoleLines(out, input);
    out += "<table class=\"summary job\">\n";
    AppendFiles(out, input);
    AppendEntryPoints(out, input, listing);
    // Hints is null when there was no search for them; the rows are then left out altogether, not
    // shown as zeros.
    if (input.Hints)
        AppendHints(out, *input.Hints, listing);
    // The job's table ends here and a second one begins for the figures, so the page can set them
    // side by side.
    out += "</table>\n<table class=\"summary\">\n";
    AppendFigures(out, input);
    AppendRow(out, "Source lines", std::to_string(listing.Lines.size()));
    AppendJobLines(out, input.Described);
    out += "</table>\n";
}

}  // namespace korvaten::report
