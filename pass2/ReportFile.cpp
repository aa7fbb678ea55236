/*
 * Builds the whole HTML report in one string and returns it. FormatReportFile first indexes the
 * source lines in a Listing and gives each of the 64K addresses a kind; the summary, map, call
 * graph, listing and references are then appended in page order from those two results. The
 * sections are tied together by anchors made from addresses: "a" for a body line, "L" for a label
 * definition, "r" for an entry in the references. A prefix changed in one place must change in the
 * places that link to it, the find script included.
 */
#include "pass2/ReportFile.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <optional>
#include <queue>
#include <set>
#include <string_view>

#include "core/Cpu.h"
#include "core/Text.h"

namespace korvaten {

namespace {

// What a part of the address space became, in the map's legend order.
enum MapKind : uint8_t { KindCode, KindText, KindData, KindTable, KindHint, KindFill, KindNotLoaded, KindCount };

// Name is the text shown in the legend, tooltips and summary; Colour goes into the style sheet as
// the class k plus the kind's number.
struct KindStyle {
    const char* Name;
    const char* Colour;
};

// Indexed by MapKind, so the entries must keep the order of the enum.
constexpr std::array<KindStyle, KindCount> Kinds = {{
    {"code", "#2e7d32"},
    {"text", "#f9a825"},
    {"data", "#1565c0"},
    {"table words", "#8e24aa"},
    {"suggested code starts", "#e53935"},
    {"fill", "#6d4c41"},
    {"not loaded", "#cfcfcf"},
}};

constexpr uint32_t CellBytes = 16;
constexpr uint32_t MapColumns = 64;  // a row of the map is 1 KB
// 65536 / 16 gives 4096 cells, which is 64 rows of 64.
constexpr uint32_t CellCount = 0x10000 / CellBytes;
constexpr int CellSize = 10;

// Address anchors are matched as text, so ids and links both take their digits from here.
std::string Hex4(uint16_t value)
{
    return HexString(value, 4);
}

// Enough for element text and for attribute values in double quotes; a single quote passes
// unchanged, so it does not suit single-quoted attributes.
void AppendEscaped(std::string& out, std::string_view text)
{
    for (char ch : text) {
        switch (ch) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += ch;
        }
    }
}

bool IsNameCharacter(char ch)
{
    // The cast matters: isalnum is undefined for a negative char, which a byte above 7F can be.
    return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '.' || ch == '$';
}

// A label the source defines, and where.
struct Definition {
    // The same index that is the key in DefinitionAt.
    std::size_t Line = 0;
    // Counted from the end of the address column, not from the start of the line.
    std::size_t NameLength = 0;
};

// Reads the source's own lines: which label each defines, so that the page
// links whatever names the dialect gave them.
class Listing {
public:
    // The column is 5 wide because LineWriter puts four hex digits and a tab before the line. The
    // lines are kept by reference, so the vector must outlive the Listing and stay unchanged, or
    // the stored indexes no longer fit.
    Listing(const std::vector<ListingLine>& lines, bool addressColumn) : Lines(lines), Column(addressColumn ? 5 : 0)
    {
        for (std::size_t i = 0; i < Lines.size(); ++i) {
            const ListingLine& line = Lines[i];
            // Dump lines carry the same line start as the statement they precede. Keeping the
            // first index places the anchor above the dump, so a jump shows both.
            if (line.InBody && !LineAt.count(line.Address))
                LineAt.emplace(line.Address, i);
            const std::string_view text = Statement(i);
            // A definition begins in the first column with a name; lines that begin with a tab, a
            // semicolon or a digit define nothing.
            if (text.empty() || !IsNameCharacter(text[0]) || std::isdigit(static_cast<unsigned char>(text[0])))
                continue;
            std::size_t end = 0;
            while (end < text.size() && IsNameCharacter(text[end]))
                ++end;
            const std::string_view rest = text.substr(end);
            std::optional<uint32_t> address;
            // Three shapes define a label: "name:" stands for the line's own address, "name = .+N"
            // for N bytes beyond it, and "name = 0x" with hex digits for that number. Anything
            // else after the name leaves the address unset and the line is passed over.
            if (rest.starts_with(":")) {
                address = line.Address;
            } else if (rest.starts_with("\t=\t.+")) {
                // The prefix is five characters long, so the digits begin at 5. At line start
                // E100, .+2 defines E102; the cast wraps a sum past FFFF.
                if (const std::optional<uint32_t> distance = ParseDecimal(rest.substr(5)))
                    address = static_cast<uint16_t>(line.Address + *distance);
            } else if (rest.starts_with("\t=\t0x")) {
                address = ParseHexNumber(rest.substr(5, 4));
            }
            if (!address || *address > 0xFFFF)
                continue;
            const std::string name(text.substr(0, end));
            // The first definition of a name wins; a later line with the same name gets no entry
            // in DefinitionAt and is printed as ordinary text.
            if (Names.count(name))
                continue;
            Names.emplace(name, static_cast<uint16_t>(*address));
            // With two names for one address, emplace keeps the first for NameOf, while Names
            // still lets both be linked.
            Defined.emplace(static_cast<uint16_t>(*address), name);
            DefinitionAt.emplace(i, Definition{i, end});
        }
    }

    // The line without its address column.
    std::string_view Statement(std::size_t i) const
    {
        // substr throws when the start lies past the end, so a line shorter than the column is
        // returned whole.
        const std::string_view text = Lines[i].Text;
        return text.size() >= Column ? text.substr(Column) : text;
    }

    // The anchor of the body line that holds the address, or of the first
    // line after it when `after`.
    std::string LineAnchor(uint16_t address, bool after) const
    {
        // "end" is the id of the paragraph after the listing, used when no body line starts at or
        // after the address.
        if (after) {
            const auto at = LineAt.lower_bound(address);
            return at == LineAt.end() ? "end" : "a" + Hex4(at->first);
        }
        // With lines at E100 and E103, address E101 finds E103 and steps back to aE100. An address
        // before the first body line has nothing to step back to and leads to the top of the
        // listing.
        auto at = LineAt.upper_bound(address);
        if (at == LineAt.begin())
            return "listing";
        return "a" + Hex4((--at)->first);
    }

    // The anchor of the label at the address, else of its line.
    std::string LabelAnchor(uint16_t address) const
    {
        // An "L" id exists only where the source defines a label, so other addresses fall back to
        // the line that holds them.
        return Defined.count(address) ? "L" + Hex4(address) : LineAnchor(address, false);
    }

    // An address without a label is shown as its four hex digits.
    std::string NameOf(uint16_t address) const
    {
        const auto at = Defined.find(address);
        return at == Defined.end() ? Hex4(address) : at->second;
    }

    // Writes one source line as HTML in three parts: the address column untouched, the defined
    // name with its id, then the rest word by word with links. The text between the tags stays
    // that of the line, so columns and tabs keep their place in the listing.
    void AppendLine(std::string& out, std::size_t i, const std::set<uint16_t>& referenced) const
    {
        const ListingLine& line = Lines[i];
        if (line.InBody) {
            const auto at = LineAt.find(line.Address);
            // Only the line recorded in LineAt gets the id; dump lines and statements sharing a
            // start would otherwise repeat it.
            if (at != LineAt.end() && at->second == i)
                out += "<a id=\"a" + Hex4(line.Address) + "\"></a>";
        }
        const std::string_view text = line.Text;
        std::size_t from = Column;
        AppendEscaped(out, text.substr(0, std::min(from, text.size())));
        // Nothing follows the column, and the substr calls below need `from` within the text.
        if (from >= text.size()) {
            out += '\n';
            return;
        }
        if (const auto def = DefinitionAt.find(i); def != DefinitionAt.end()) {
            const std::string name(text.substr(from, def->second.NameLength));
            const uint16_t address = Names.at(name);
            out += "<a class=\"d\" id=\"L" + Hex4(address) + "\"";
            // AppendReferences writes an "r" id only for addresses that something refers to, so
            // other labels get no link.
            if (referenced.count(address))
                out += " href=\"#r" + Hex4(address) + "\"";
            out += ">";
            AppendEscaped(out, name);
            out += "</a>";
            from += def->second.NameLength;
        }
        // The operands' names link to their definitions; the comment and
        // the text of .ascii stay as they are.
        const std::string_view rest = text.substr(from);
        // The test is for the whole remainder: once .ascii occurs, everything after the defined
        // name is copied without links, so words in a string are not taken for labels.
        const bool isText = rest.find(".ascii") != std::string_view::npos;
        std::size_t k = 0;
        while (k < rest.size()) {
            const char ch = rest[k];
            if (ch == ';' || isText) {
                AppendEscaped(out, rest.substr(k));
                break;
            }
            // Separators are escaped one at a time, which lets the next name begin right after a
            // comma, star or number sign.
            if (!IsNameCharacter(ch)) {
                AppendEscaped(out, rest.substr(k, 1));
                ++k;
                continue;
            }
            std::size_t end = k;
            while (end < rest.size() && IsNameCharacter(rest[end]))
                ++end;
            const std::string word(rest.substr(k, end - k));
            // A word that begins with a digit, such as 0x12, is a number and cannot be in Names,
            // so the lookup is skipped.
            const auto named = std::isdigit(static_cast<unsigned char>(word[0])) ? Names.end() : Names.find(word);
            if (named != Names.end()) {
                out += "<a href=\"#L" + Hex4(named->second) + "\">";
                AppendEscaped(out, word);
                out += "</a>";
            } else {
                AppendEscaped(out, word);
            }
            k = end;
        }
        out += '\n';
    }

    const std::vector<ListingLine>& Lines;
    std::size_t Column;
    // LineAnchor relies on this map being ordered by address for its bound searches.
    std::map<uint16_t, std::size_t> LineAt;  // the first body line at each line start
    // From name to address, for links; Defined is the way back, for showing a name.
    std::map<std::string, uint16_t> Names;
    std::map<uint16_t, std::string> Defined;
    std::map<std::size_t, Definition> DefinitionAt;

private:
    static std::optional<uint32_t> ParseDecimal(std::string_view text)
    {
        uint32_t value = 0;
        std::size_t digits = 0;
        // Six digits at most keep the value to 999999, so it cannot overflow; reading stops at the
        // first other character, and no digits at all means no number.
        while (digits < text.size() && digits < 6 && std::isdigit(static_cast<unsigned char>(text[digits])))
            value = value * 10 + static_cast<uint32_t>(text[digits++] - '0');
        if (digits == 0)
            return std::nullopt;
        return value;
    }
};

// What each byte became.
std::vector<uint8_t> ByteKinds(const ReportInput& input)
{
    // Starts with everything not loaded, then goes over the loaded bytes by attribute, then lays
    // the hints on top. Each later step overwrites the earlier one, so a byte has exactly one kind
    // and the totals add up to 65536.
    std::vector<uint8_t> kinds(0x10000, KindNotLoaded);
    for (uint32_t a = 0; a < 0x10000; ++a) {
        const uint16_t address = static_cast<uint16_t>(a);
        if (!input.Memory.IsLoaded(address))
            continue;
        switch (input.Memory.GetAttr(address)) {
        case AttrCode: kinds[a] = KindCode; break;
        case AttrAscii: kinds[a] = KindText; break;
        case AttrTableWord: kinds[a] = KindTable; break;
        // Any attribute without a case of its own counts as data.
        default: kinds[a] = KindData; break;
        }
    }
    if (input.Hints) {
        // Fill goes in before the starts, so a suggested start inside a fill run still shows as a
        // start.
        for (const FillRun& run : input.Hints->Fill) {
            // The mask keeps the index inside the vector: a run of 32 bytes from FFF0 goes on at
            // 0000.
            for (uint32_t k = 0; k < run.Count; ++k)
                kinds[(run.Address + k) & 0xFFFF] = KindFill;
        }
        for (const std::vector<CodeStart>* starts : {&input.Hints->Starts, &input.Hints->Weaker})
            for (const CodeStart& start : *starts)
                kinds[start.Address] = KindHint;
    }
    return kinds;
}

// Each cell shows what most of its bytes became; a suggested start shows in
// its cell whatever surrounds it, and every kind of byte the run produced
// shows in at least the cell that holds the most of it, where another cell
// shows that cell's own kind.
std::vector<uint8_t> CellKinds(const std::vector<uint8_t>& bytes)
{
    std::vector<std::array<uint16_t, KindCount>> counts(CellCount);
    for (uint32_t a = 0; a < 0x10000; ++a)
        ++counts[a / CellBytes][bytes[a]];
    std::vector<uint8_t> cells(CellCount);
    for (uint32_t c = 0; c < CellCount; ++c) {
        // A start marks a single byte, which 15 neighbours would outvote, so it is tested before
        // the majority.
        if (counts[c][KindHint] > 0) {
            cells[c] = KindHint;
            continue;
        }
        // max_element returns the first of equal counts, so a cell with 8 code and 8 data bytes
        // becomes code, the earlier kind.
        cells[c] = static_cast<uint8_t>(std::max_element(counts[c].begin(), counts[c].end()) - counts[c].begin());
    }
    // (Taking a cell from a kind that no other cell shows would only move
    // the gap, so such a cell is left.)
    std::array<uint32_t, KindCount> shown{};
    for (uint8_t kind : cells)
        ++shown[kind];
    // Second pass: a kind that has bytes but won no cell is given one. Three data bytes in a cell
    // of 13 code bytes would vanish from the map; here that cell turns to data, provided another
    // code cell remains.
    for (uint8_t kind = 0; kind < KindCount; ++kind) {
        if (shown[kind] > 0)
            continue;
        uint32_t best = CellCount;
        for (uint32_t c = 0; c < CellCount; ++c) {
            // The strict comparison keeps the lowest cell among equals. CellCount serves as "none
            // found" and must be tested first, as it is no valid index into counts.
            if (counts[c][kind] > 0 && shown[cells[c]] > 1 &&
                (best == CellCount || counts[c][kind] > counts[best][kind]))
                best = c;
        }
        if (best != CellCount) {
            // The tallies are updated at once because the later kinds in this loop decide by them.
            --shown[cells[best]];
            ++shown[kind];
            cells[best] = kind;
        }
    }
    return cells;
}

// Draws the legend and an SVG grid of the cells. The legend is counted from the bytes and not from
// the cells, since a cell hides its minority kinds.
void AppendMap(std::string& out, const std::vector<uint8_t>& bytes, const Listing& listing)
{
    const std::vector<uint8_t> cells = CellKinds(bytes);
    std::array<uint32_t, KindCount> totals{};
    for (uint8_t kind : bytes)
        ++totals[kind];
    // Room for the address labels left of the grid; the drawing is 40 + 64 * 10 = 680 wide and 640
    // high.
    const int left = 40;
    const int width = left + static_cast<int>(MapColumns) * CellSize;
    const int height = static_cast<int>(CellCount / MapColumns) * CellSize;
    out += "<h2 id=\"map\">Address space</h2>\n<p>One cell per " + std::to_string(CellBytes) +
           " bytes, one row per 1 KB; each cell links to the first line at or after its address.</p>\n";
    out += "<ul class=\"legend\">\n";
    for (uint8_t kind = 0; kind < KindCount; ++kind) {
        // Kinds that did not occur are left out of the legend.
        if (totals[kind] == 0)
            continue;
        out += "<li data-kind=\"" + std::to_string(kind) + "\"><span class=\"sw k" + std::to_string(kind) +
               "\"></span>" + Kinds[kind].Name + ": " + std::to_string(totals[kind]) +
               (kind == KindHint ? "</li>\n" : " bytes</li>\n");
    }
    out += "</ul>\n";
    out += "<svg id=\"mapsvg\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
           "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) + " " +
           std::to_string(height) + "\">\n";
    // Every fourth row is labelled, 4 KB apart: 0000, 1000, 2000. The 9 added to y moves the
    // text's baseline down into its row.
    for (uint32_t row = 0; row < CellCount / MapColumns; row += 4) {
        out += "<text x=\"0\" y=\"" + std::to_string(row * CellSize + 9) + "\">" +
               Hex4(static_cast<uint16_t>(row * MapColumns * CellBytes)) + "</text>\n";
    }
    // Cells side by side in a row of the same kind and the same line to go
    // to are drawn as one rectangle: a hole of 40 KB is a few of them.
    for (uint32_t c = 0; c < CellCount;) {
        const uint16_t address = static_cast<uint16_t>(c * CellBytes);
        const uint8_t kind = cells[c];
        const std::string anchor = listing.LineAnchor(address, true);
        uint32_t next = c + 1;
        // A rectangle ends at the row's last cell, at a change of kind, or where the link would
        // lead elsewhere. The anchors must match because a rectangle has a single link for all its
        // cells.
        while (next < CellCount && next % MapColumns != 0 && cells[next] == kind &&
               listing.LineAnchor(static_cast<uint16_t>(next * CellBytes), true) == anchor)
            ++next;
        // The last address is inclusive: cells 0 to 63 end at 03FF, and the last cell of all ends
        // at FFFF, which still fits 16 bits.
        const uint16_t last = static_cast<uint16_t>(next * CellBytes - 1);
        out += "<a href=\"#" + anchor + "\"><rect class=\"k" + std::to_string(kind) + "\" x=\"" +
               std::to_string(left + static_cast<int>(c % MapColumns) * CellSize) + "\" y=\"" +
               std::to_string(static_cast<int>(c / MapColumns) * CellSize) + "\" width=\"" +
               std::to_string(static_cast<int>(next - c) * CellSize) + "\" height=\"" + std::to_string(CellSize) +
               "\"><title>" + Hex4(address) + (next - c > 1 ? "-" + Hex4(last) : std::string()) + " " +
               Kinds[kind].Name + "</title></rect></a>\n";
        // Goes on after the merged cells; next is at least c + 1, so the loop advances.
        c = next;
    }
    out += "</svg>\n";
}

struct Routine {
    uint16_t Address = 0;
    std::size_t Callers = 0;  // references that reach it
    bool Root = false;        // an entry point or a table word reaches it
    // -1 until the walk reaches the routine. Routines that only call one another, without a root
    // among them, stay at -1 and are drawn in the first layer.
    int Layer = -1;
};

// Works in stages that depend on one another: collect routines, assign calls to them, choose which
// to draw, find their layers, place them, then write lines and boxes. The calls can be assigned
// only when the routine starts are complete, because a caller is found by the nearest start before
// it.
void AppendCallGraph(std::string& out, const ReportInput& input, const Listing& listing)
{
    std::map<uint16_t, Routine> routines;
    const auto isCall = [](std::string_view mnemonic) { return mnemonic == "jsr" || mnemonic == "bsr"; };
    for (const CrossReferences::Entry& entry : input.References.All()) {
        // A table word counts only when it points at code; a pointer to data makes no routine.
        const bool word = entry.Mnemonic == ".word" && input.Memory.GetAttr(entry.To) == AttrCode;
        if (!word && !isCall(entry.Mnemonic))
            continue;
        Routine& routine = routines[entry.To];
        routine.Address = entry.To;
        // Counts references, not distinct callers: two jsr in one routine give 2 here but a single
        // edge below.
        ++routine.Callers;
        // Once set, Root stays set, whatever order the references come in.
        routine.Root = routine.Root || word;
    }
    // An entry point may have no reference at all, so it is added here with no callers. One that
    // is not loaded or not code is left out.
    for (uint16_t entry : input.Described.EntryPoints) {
        if (!input.Memory.IsLoaded(entry) || input.Memory.GetAttr(entry) != AttrCode)
            continue;
        routines[entry].Address = entry;
        routines[entry].Root = true;
    }
    // The caller of a call is the routine that begins last before it.
    std::set<std::pair<uint16_t, uint16_t>> edges;
    for (const CrossReferences::Entry& entry : input.References.All()) {
        if (!isCall(entry.Mnemonic))
            continue;
        // With routines at E000 and E100, a jsr at E120 belongs to E100, and one at E100 itself
        // does too, as upper_bound looks past equal addresses. A call before the first routine has
        // no caller and gives no edge.
        auto at = routines.upper_bound(entry.From);
        if (at == routines.begin())
            continue;
        --at;
        // A routine that calls itself gets no edge, though the call does count in Callers.
        if (at->first != entry.To)
            edges.emplace(at->first, entry.To);
    }
    // The drawing keeps the entry points and the most called routines.
    std::vector<uint16_t> order;
    for (const auto& [address, routine] : routines)
        order.push_back(address);
    const auto isEntry = [&](uint16_t address) {
        return std::count(input.Described.EntryPoints.begin(), input.Described.EntryPoints.end(), address) > 0;
    };
    // The order begins by address, as the map gives it, and the stable sort keeps that for equal
    // caller counts, so the same input draws the same picture. Entry points come first and are
    // thus the last to be cut by the capacity.
    std::stable_sort(order.begin(), order.end(), [&](uint16_t a, uint16_t b) {
        if (isEntry(a) != isEntry(b))
            return isEntry(a);
        return routines.at(a).Callers > routines.at(b).Callers;
    });
    std::set<uint16_t> drawn(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(
                                                                std::min(order.size(), ReportGraphCapacity)));
    // Layers: the shortest call distance from a root (an entry point, a
    // table word's target, or a routine nothing drawn calls).
    std::map<uint16_t, std::vector<uint16_t>> callees;
    std::set<uint16_t> called;
    for (const auto& [from, to] : edges) {
        // Edges to undrawn routines are ignored, so a routine whose callers were all cut counts as
        // uncalled and begins a layer of its own.
        if (drawn.count(from) && drawn.count(to)) {
            callees[from].push_back(to);
            called.insert(to);
        }
    }
    std::queue<uint16_t> queue;
    for (uint16_t address : drawn) {
        Routine& routine = routines.at(address);
        if (routine.Root || !called.count(address)) {
            routine.Layer = 0;
            queue.push(address);
        }
    }
    // First in, first out: routines leave the queue in order of distance, so the first layer given
    // is the shortest. The test for a negative layer lets each routine in once, which also ends
    // the walk in call cycles.
    while (!queue.empty()) {
        const uint16_t from = queue.front();
        queue.pop();
        for (uint16_t to : callees[from]) {
            Routine& routine = routines.at(to);
            if (routine.Layer < 0) {
                routine.Layer = routines.at(from).Layer + 1;
                queue.push(to);
            }
        }
    }
    // In each layer the entry points first, then by address.
    std::map<int, std::vector<uint16_t>> layers;
    for (uint16_t address : drawn) {
        if (isEntry(address))
            layers[std::max(routines.at(address).Layer, 0)].push_back(address);
    }
    for (uint16_t address : drawn) {
        if (!isEntry(address))
            layers[std::max(routines.at(address).Layer, 0)].push_back(address);
    }

    out += "<h2 id=\"graph\">Call graph</h2>\n<p>" + std::to_string(routines.size()) +
           " routines (labels that a jsr or bsr, an entry point or a table word reaches), " +
           std::to_string(edges.size()) + " calls; layered by call depth from the entry points.";
    if (drawn.size() < routines.size())
        out += " The drawing shows the " + std::to_string(drawn.size()) +
               " routines with the most callers; the rest are listed below it.";
    out += "</p>\n";

    // A layer of 30 routines takes three rows of 12, 12 and 6. The pitches leave 10 between boxes
    // side by side and 40 between rows for the arrows.
    constexpr std::size_t RowCapacity = 12;
    constexpr int NodeWidth = 110, NodeHeight = 24, ColumnPitch = 120, RowPitch = 64, Left = 70;
    // A layer below the first is ordered by where its callers stand (the
    // mean of their columns), so that fewer calls cross.
    std::map<uint16_t, std::vector<uint16_t>> callers;
    for (const auto& [from, tos] : callees)
        for (uint16_t to : tos)
            callers[to].push_back(from);
    // Holds the top left corner of each box in pixels; `column` holds its position within the row,
    // which the ordering of deeper layers uses.
    std::map<uint16_t, std::pair<int, int>> place;
    std::map<uint16_t, double> column;
    int row = 0;
    std::size_t widest = 1;
    std::string layerNames;
    for (auto& [layer, members] : layers) {
        // The first layer has no callers above it and keeps its order of entry points, then
        // addresses.
        if (layer > 0) {
            std::map<uint16_t, double> weight;
            for (uint16_t address : members) {
                double sum = 0;
                int count = 0;
                for (uint16_t from : callers[address]) {
                    // Layers are handled from the top down, so only callers in layers already
                    // placed have a column. Callers in columns 2 and 5 give a weight of 3.5; with
                    // none placed the weight 1e9 puts the routine last.
                    if (column.count(from)) {
                        sum += column.at(from);
                        ++count;
                    }
                }
                weight[address] = count ? sum / count : 1e9;
            }
            std::stable_sort(members.begin(), members.end(),
                             [&](uint16_t a, uint16_t b) { return weight.at(a) < weight.at(b); });
        }
        layerNames += "<text class=\"layer\" x=\"4\" y=\"" + std::to_string(10 + row * RowPitch + 16) +
                      "\">depth " + std::to_string(layer) + "</text>\n";
        for (std::size_t i = 0; i < members.size(); ++i) {
            // A full row wraps within the same layer; the ++row after the loop then starts the
            // next layer on a fresh one.
            if (i > 0 && i % RowCapacity == 0)
                ++row;
            place[members[i]] = {Left + static_cast<int>(i % RowCapacity) * ColumnPitch, 10 + row * RowPitch};
            column[members[i]] = static_cast<double>(i % RowCapacity);
            widest = std::max(widest, std::min(members.size(), RowCapacity));
        }
        ++row;
    }
    // Twelve columns give 70 + 10 + 12 * 120 = 1520.
    const int width = Left + 10 + static_cast<int>(widest) * ColumnPitch;
    const int height = 20 + row * RowPitch;
    out += "<svg id=\"graphsvg\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
           "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) + " " +
           std::to_string(height) +
           "\">\n<defs><marker id=\"arrow\" viewBox=\"0 0 8 8\" refX=\"8\" refY=\"4\" markerWidth=\"6\" "
           "markerHeight=\"6\" orient=\"auto\"><path d=\"M0,0L8,4L0,8z\" fill=\"#555\"/></marker></defs>\n";
    out += layerNames;
    for (const auto& [from, to] : edges) {
        // `edges` still holds the calls of routines that were not drawn; those have no place and
        // get no line.
        if (!place.count(from) || !place.count(to))
            continue;
        const auto [x1, y1] = place.at(from);
        const auto [x2, y2] = place.at(to);
        // A call to a lower row leaves at the bottom of the caller and enters at the top of the
        // callee. Calls upward or within a row go from the caller's top to the callee's bottom.
        const bool down = y2 > y1;
        out += "<line class=\"e\" x1=\"" + std::to_string(x1 + NodeWidth / 2) + "\" y1=\"" +
               std::to_string(down ? y1 + NodeHeight : y1) + "\" x2=\"" + std::to_string(x2 + NodeWidth / 2) +
               "\" y2=\"" + std::to_string(down ? y2 : y2 + NodeHeight) + "\"/>\n";
    }
    for (const auto& [address, xy] : place) {
        std::string name = listing.NameOf(address);
        // A name of 17 or more characters is cut to 15 and a tilde to fit its box; the tooltip has
        // it in full.
        if (name.size() > 16)
            name = name.substr(0, 15) + "~";
        out += "<a href=\"#" + listing.LabelAnchor(address) + "\"><g class=\"n\"><rect x=\"" +
               std::to_string(xy.first) + "\" y=\"" + std::to_string(xy.second) + "\" width=\"" +
               std::to_string(NodeWidth) + "\" height=\"" + std::to_string(NodeHeight) + "\"/><text x=\"" +
               std::to_string(xy.first + NodeWidth / 2) + "\" y=\"" + std::to_string(xy.second + 16) + "\">";
        AppendEscaped(out, name);
        out += "</text><title>" + Hex4(address) + " ";
        AppendEscaped(out, listing.NameOf(address));
        const std::size_t callers = routines.at(address).Callers;
        out += ": " + std::to_string(callers) + (callers == 1 ? " caller" : " callers") + "</title></g></a>\n";
    }
    out += "</svg>\n";
    if (drawn.size() < routines.size()) {
        out += "<p class=\"rest\">Not drawn:";
        // Follows `order`, so the listed routines too go from the most called to the least.
        for (uint16_t address : order) {
            if (drawn.count(address))
                continue;
            out += " <a href=\"#" + listing.LabelAnchor(address) + "\">";
            AppendEscaped(out, listing.NameOf(address));
            out += "</a>";
        }
        out += "</p>\n";
    }
}

// Only the heading is escaped. The value goes in as it is, because some rows hold links, so
// callers must escape any name or text they put in it.
void AppendRow(std::string& out, std::string_view what, std::string_view value)
{
    out += "<tr><th>";
    AppendEscaped(out, what);
    out += "</th><td>";
    out += value;
    out += "</td></tr>\n";
}

std::string Escaped(std::string_view text)
{
    std::string out;
    AppendEscaped(out, text);
    return out;
}

void AppendSummary(std::string& out, const ReportInput& input, const Listing& listing,
                   const std::vector<uint8_t>& bytes)
{
    const JobSettings& settings = input.Described.Settings;
    out += "<h2 id=\"summary\">Summary</h2>\n<table class=\"summary\">\n";
    AppendRow(out, "Control file", Escaped(settings.ControlFileName));
    AppendRow(out, "Program file", Escaped(settings.ImageFileName));
    AppendRow(out, "Source file", Escaped(settings.OutputFileName));
    AppendRow(out, "Load address", "0x" + Hex4(input.Memory.LoadAddress));
    std::string segments;
    for (const Segment& segment : input.Memory.Segments()) {
        if (!segments.empty())
            segments += ", ";
        // The end shown is inclusive: 2000 hex bytes from E000 read E000-FFFF.
        segments += Hex4(segment.Start) + "-" + Hex4(static_cast<uint16_t>(segment.Start + segment.Size - 1)) +
                    " (" + std::to_string(segment.Size) + " bytes)";
    }
    AppendRow(out, "Loaded", segments.empty() ? "nothing" : segments);
    AppendRow(out, "CPU", Escaped(CpuTitle(settings.Processor)));
    AppendRow(out, "Dialect", settings.Syntax == SourceSyntax::Gnu ? "GNU as" : "ASxxxx (as6811)");
    std::array<uint32_t, KindCount> totals{};
    // Counted after the hints were laid over, so bytes in fill runs or at suggested starts are
    // missing from the code, text, data and table rows below.
    for (uint8_t kind : bytes)
        ++totals[kind];
    for (uint8_t kind = 0; kind < KindCount; ++kind) {
        // The hints have their own rows.
        if (kind == KindNotLoaded || kind == KindHint || kind == KindFill)
            continue;
        AppendRow(out, std::string("Bytes of ") + Kinds[kind].Name, std::to_string(totals[kind]));
    }
    AppendRow(out, "Labels", std::to_string(listing.Names.size()));
    AppendRow(out, "Source lines", std::to_string(listing.Lines.size()));
    std::string entries;
    // Entries that are not loaded or not code are listed here as well, unlike in the call graph.
    for (uint16_t entry : input.Described.EntryPoints)
        entries += "<a href=\"#" + listing.LabelAnchor(entry) + "\">" + Hex4(entry) + " " +
                   Escaped(listing.NameOf(entry)) + "</a> ";
    AppendRow(out, "Entry points", entries.empty() ? "none" : entries);
    // A run without hints shows none of these rows, while a search that found nothing shows them
    // with 0.
    if (input.Hints) {
        const CodeHints& hints = *input.Hints;
        auto starts = [&](const std::vector<CodeStart>& list) {
            std::string text = std::to_string(list.size());
            // A suggested start can lie in the middle of a source line, so the link goes to the
            // line that holds the address.
            for (const CodeStart& start : list)
                text += " <a href=\"#" + listing.LineAnchor(start.Address, false) + "\">" + Hex4(start.Address) +
                        "</a>";
            return text;
        };
        AppendRow(out, "Suggested code starts", starts(hints.Starts));
        AppendRow(out, "Weaker code starts", starts(hints.Weaker));
        std::string tables = std::to_string(hints.Tables.size());
        for (const TableHint& table : hints.Tables)
            tables += " <a href=\"#" + listing.LineAnchor(table.Address, false) + "\">" + Hex4(table.Address) +
                      "</a> (" + std::to_string(table.Count) + " words)";
        AppendRow(out, "Jump tables", tables);
        std::string fill = std::to_string(hints.Fill.size());
        for (const FillRun& run : hints.Fill)
            fill += " <a href=\"#" + listing.LineAnchor(run.Address, false) + "\">" + Hex4(run.Address) + "</a> (" +
                    std::to_string(run.Count) + " bytes)";
        AppendRow(out, "Fill runs", fill);
    }
    out += "</table>\n";
}

// Writes one entry per target with the references that reach it. The grouping takes neighbours
// only, so it needs All() to hold equal targets side by side; otherwise an "r" id would occur
// twice.
void AppendReferences(std::string& out, const ReportInput& input, const Listing& listing)
{
    out += "<h2 id=\"refs\">References</h2>\n<dl class=\"refs\">\n";
    const auto& all = input.References.All();
    for (std::size_t i = 0; i < all.size();) {
        const uint16_t to = all[i].To;
        out += "<dt id=\"r" + Hex4(to) + "\"><a href=\"#" + listing.LabelAnchor(to) + "\">" +
               Escaped(listing.NameOf(to)) + "</a> " + Hex4(to) + "</dt><dd>";
        // Moves the same index as the outer loop, which has no step of its own. The first pass
        // always matches, so each round advances.
        for (; i < all.size() && all[i].To == to; ++i)
            out += "<a href=\"#" + listing.LineAnchor(all[i].From, false) + "\">" + Hex4(all[i].From) + " " +
                   Escaped(all[i].Mnemonic) + "</a> ";
        out += "</dd>\n";
    }
    out += "</dl>\n";
}

// Fixed rules only; the colour rules of the map kinds are added after it from Kinds. The :target
// rule highlights whatever line or label a link has just jumped to.
constexpr std::string_view Style = R"(body{font-family:sans-serif;margin:1em;color:#111;background:#fff}
pre{font-family:monospace;tab-size:8;-moz-tab-size:8;line-height:1.25}
a{color:#0645ad;text-decoration:none}a:hover{text-decoration:underline}
a.d{font-weight:bold;color:#000}a.d[href]{color:#0645ad}
:target{background:#ffeb3b}
nav a{margin-right:1em}
table.summary th{text-align:left;padding-right:1em;vertical-align:top;white-space:nowrap}
.legend{list-style:none;padding:0}.legend li{display:inline-block;margin-right:1.5em}
.sw{display:inline-block;width:12px;height:12px;margin-right:4px;vertical-align:middle}
svg text{font-family:monospace;font-size:9px}
#graphsvg text{font-size:11px;text-anchor:middle;fill:#000}#graphsvg text.layer{text-anchor:start;fill:#666}
#graphsvg rect{fill:#e8f5e9;stroke:#2e7d32}
#graphsvg line{stroke:#888;marker-end:url(#arrow)}
.scroll{overflow:auto;max-height:80vh;border:1px solid #ccc}
dl.refs dt{font-family:monospace;margin-top:.3em}dl.refs dd{font-family:monospace;margin-left:2em}
)";

// Unhides the find form, which is hidden in the markup because it does nothing without the script.
// A search tries a label of exactly that name, then the first label containing the text, then a
// line anchor: "e100" becomes aE100, which matches only if a body line starts there.
constexpr std::string_view Script = R"(<script>
(function(){var f=document.getElementById('find');if(!f)return;f.hidden=false;
f.addEventListener('submit',function(e){e.preventDefault();
var w=document.getElementById('findtext').value.trim().toLowerCase();if(!w)return;
var d=document.querySelectorAll('a.d');for(var i=0;i<d.length;i++){
if(d[i].textContent.toLowerCase()===w){location.hash=d[i].id;return;}}
for(var i=0;i<d.length;i++){if(d[i].textContent.toLowerCase().indexOf(w)>=0){location.hash=d[i].id;return;}}
var a=document.getElementById('a'+w.toUpperCase());if(a)location.hash=a.id;});})();
</script>
)";

}  // namespace

std::string FormatReportFile(const ReportInput& input)
{
    const JobSettings& settings = input.Described.Settings;
    const Listing listing(input.Lines, settings.AddressesFlag);
    const std::vector<uint8_t> bytes = ByteKinds(input);
    // The targets that will have an "r" entry; AppendLine gives only these labels a link to it.
    // Both come from the same reference list, so the links find their ids.
    std::set<uint16_t> referenced;
    for (const CrossReferences::Entry& entry : input.References.All())
        referenced.insert(entry.To);

    std::string out;
    // A rough size to spare repeated growth, for instance 680000 for 1000 lines; a longer page
    // still grows the string.
    out.reserve(input.Lines.size() * 80 + 600000);
    out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
    AppendEscaped(out, settings.OutputFileName + " - " + settings.ImageFileName);
    out += "</title>\n<style>\n";
    out += Style;
    // `fill` colours the SVG rectangles and `background` the legend swatches, so one class serves
    // both.
    for (uint8_t kind = 0; kind < KindCount; ++kind)
        out += ".k" + std::to_string(kind) + "{fill:" + Kinds[kind].Colour + ";background:" + Kinds[kind].Colour +
               "}\n";
    out += "</style>\n</head>\n<body>\n<h1>";
    AppendEscaped(out, settings.ImageFileName);
    out += "</h1>\n<nav><a href=\"#summary\">Summary</a><a href=\"#map\">Address space</a><a "
           "href=\"#graph\">Call graph</a><a href=\"#listing\">Listing</a><a href=\"#refs\">References</a>"
           "<form id=\"find\" hidden style=\"display:inline\"><input id=\"findtext\" placeholder=\"label or "
           "address\"> <button>Find</button></form></nav>\n";
    AppendSummary(out, input, listing, bytes);
    AppendMap(out, bytes, listing);
    // The graph can be wider than the window, so it scrolls in a box of its own.
    out += "<div class=\"scroll\">\n";
    AppendCallGraph(out, input, listing);
    out += "</div>\n<h2>Listing</h2>\n<pre id=\"listing\">";
    // AppendLine ends each line with a newline, which the surrounding pre element shows as a line
    // break.
    for (std::size_t i = 0; i < input.Lines.size(); ++i)
        listing.AppendLine(out, i, referenced);
    out += "</pre>\n<p id=\"end\">End of the listing.</p>\n";
    AppendReferences(out, input, listing);
    // The script runs as soon as it is read, so it has to come after the form it looks up.
    out += Script;
    out += "</body>\n</html>\n";
    return out;
}

}  // namespace korvaten
