// The report's map: the loaded image at its own scale, each segment a band
// of cells across a fixed width, and the whole 64 KB address space a click
// away. Each cell shows what its bytes became and links to the first line at
// or after its address.
#include <algorithm>

#include "core/Text.h"
#include "pass2/ReportParts.h"

namespace korvaten::report {

const std::array<KindStyle, KindCount> Kinds = {{
    {"code", "#2e7d32"},
    {"text", "#f9a825"},
    {"data", "#1565c0"},
    {"table words", "#8e24aa"},
    {"suggested code starts", "#e53935"},
    {"fill", "#6d4c41"},
    {"not loaded", "#cfcfcf"},
}};

std::vector<uint8_t> ByteKinds(const ReportInput& input)
{
    std::vector<uint8_t> kinds(0x10000, KindNotLoaded);
    for (uint32_t a = 0; a < 0x10000; ++a) {
        const uint16_t address = static_cast<uint16_t>(a);
        if (!input.Memory.IsLoaded(address))
            continue;
        switch (input.Memory.GetAttr(address)) {
        case AttrCode: kinds[a] = KindCode; break;
        case AttrAscii: kinds[a] = KindText; break;
        case AttrTableWord: kinds[a] = KindTable; break;
        default: kinds[a] = KindData; break;
        }
    }
    if (input.Hints) {
        for (const FillRun& run : input.Hints->Fill) {
            for (uint32_t k = 0; k < run.Count; ++k)
                kinds[(run.Address + k) & 0xFFFF] = KindFill;
        }
        for (const std::vector<CodeStart>* starts : {&input.Hints->Starts, &input.Hints->Weaker})
            for (const CodeStart& start : *starts)
                kinds[start.Address] = KindHint;
    }
    return kinds;
}

namespace {

constexpr uint32_t MostColumns = 64;
constexpr int MapWidth = 640;  // of the cells
constexpr int CellHeight = 10;
constexpr int Left = 40;       // the row addresses
constexpr int BandTitle = 14;  // a band's title above its rows
constexpr int BandGap = 8;
constexpr uint32_t MostCells = 4096;

// A run of addresses the map draws as rows of cells; `Start` may run past
// FFFF where a segment wraps.
struct Band {
    uint32_t Start = 0;
    uint32_t Size = 0;
};

// The cells of the bands, in order: each the first address and the number
// of addresses it covers.
struct Cell {
    uint32_t First = 0;
    uint32_t Count = 0;
};

// The columns of a map and the width of its cells: an image of fewer cells
// than a row holds still fills the width.
struct Grid {
    uint32_t CellBytes = 1;
    uint32_t Columns = MostColumns;
    int CellWidth = MapWidth / static_cast<int>(MostColumns);
};

std::vector<Cell> CellsOf(const std::vector<Band>& bands, uint32_t cellBytes)
{
    std::vector<Cell> cells;
    for (const Band& band : bands)
        for (uint32_t k = 0; k < band.Size; k += cellBytes)
            cells.push_back({band.Start + k, std::min(cellBytes, band.Size - k)});
    return cells;
}

// Each cell shows what most of its bytes became; a suggested start shows in
// its cell whatever surrounds it, and every kind of byte the run produced
// shows in at least the cell that holds the most of it, where another cell
// shows that cell's own kind.
std::vector<uint8_t> CellKinds(const std::vector<uint8_t>& bytes, const std::vector<Cell>& cells)
{
    std::vector<std::array<uint32_t, KindCount>> counts(cells.size());
    for (std::size_t c = 0; c < cells.size(); ++c) {
        counts[c].fill(0);
        for (uint32_t k = 0; k < cells[c].Count; ++k)
            ++counts[c][bytes[(cells[c].First + k) & 0xFFFF]];
    }
    std::vector<uint8_t> kinds(cells.size());
    for (std::size_t c = 0; c < cells.size(); ++c)
        kinds[c] = counts[c][KindHint] > 0
                       ? static_cast<uint8_t>(KindHint)
                       : static_cast<uint8_t>(std::max_element(counts[c].begin(), counts[c].end()) - counts[c].begin());
    // (Taking a cell from a kind that no other cell shows would only move
    // the gap, so such a cell is left.)
    std::array<uint32_t, KindCount> shown{};
    for (uint8_t kind : kinds)
        ++shown[kind];
    for (uint8_t kind = 0; kind < KindCount; ++kind) {
        if (shown[kind] > 0)
            continue;
        std::size_t best = cells.size();
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (counts[c][kind] > 0 && shown[kinds[c]] > 1 &&
                (best == cells.size() || counts[c][kind] > counts[best][kind]))
                best = c;
        }
        if (best != cells.size()) {
            --shown[kinds[best]];
            ++shown[kind];
            kinds[best] = kind;
        }
    }
    return kinds;
}

std::string Number(int value)
{
    return std::to_string(value);
}

// An offset in hex without its leading zeros.
std::string Offset(uint32_t value)
{
    const std::string digits = HexString(static_cast<uint16_t>(value), 4);
    return digits.substr(std::min(digits.find_first_not_of('0'), std::size_t{3}));
}

// One band: its title, the column offsets, the row addresses and the cells;
// `c` is the band's first cell, `y` where the band begins, both moved on.
void AppendBand(std::string& out, const Band& band, const Grid& grid, const std::vector<Cell>& cells,
                const std::vector<uint8_t>& kinds, const Listing& listing, std::size_t& c, int& y)
{
    const uint32_t cellBytes = grid.CellBytes, columns = grid.Columns;
    const int cellWidth = grid.CellWidth;
    const uint16_t last = static_cast<uint16_t>(band.Start + band.Size - 1);
    out += "<text class=\"band\" x=\"0\" y=\"" + Number(y + 10) + "\">" + Hex4(static_cast<uint16_t>(band.Start)) +
           "-" + Hex4(last) + " (" + std::to_string(band.Size) + " bytes)</text>\n";
    // The offsets of the columns, past the title.
    for (uint32_t column = 16; column < columns; column += 16)
        out += "<text x=\"" + Number(Left + static_cast<int>(column) * cellWidth) + "\" y=\"" + Number(y + 10) +
               "\">+" + Offset(column * cellBytes) + "</text>\n";
    y += BandTitle;
    const uint32_t cellsInBand = (band.Size + cellBytes - 1) / cellBytes;
    const uint32_t rows = (cellsInBand + columns - 1) / columns;
    for (uint32_t row = 0; row < rows; ++row) {
        if (row % 4 == 0)
            out += "<text x=\"0\" y=\"" + Number(y + static_cast<int>(row) * CellHeight + 9) + "\">" +
                   Hex4(static_cast<uint16_t>(band.Start + row * columns * cellBytes)) + "</text>\n";
    }
    // Cells side by side in a row of the same kind and the same line to go
    // to are drawn as one rectangle: a hole of 40 KB is a few of them.
    const std::size_t end = c + cellsInBand;
    const std::size_t first = c;
    while (c < end) {
        const uint8_t kind = kinds[c];
        const std::string anchor = listing.LineAnchor(static_cast<uint16_t>(cells[c].First), true);
        std::size_t next = c + 1;
        while (next < end && (next - first) % columns != 0 && kinds[next] == kind &&
               listing.LineAnchor(static_cast<uint16_t>(cells[next].First), true) == anchor)
            ++next;
        const uint16_t from = static_cast<uint16_t>(cells[c].First);
        const uint16_t to = static_cast<uint16_t>(cells[next - 1].First + cells[next - 1].Count - 1);
        const std::size_t index = c - first;
        out += "<a href=\"#" + anchor + "\"><rect class=\"k" + std::to_string(kind) + "\" x=\"" +
               Number(Left + static_cast<int>(index % columns) * cellWidth) + "\" y=\"" +
               Number(y + static_cast<int>(index / columns) * CellHeight) + "\" width=\"" +
               Number(static_cast<int>(next - c) * cellWidth) + "\" height=\"" + Number(CellHeight) + "\"><title>" +
               Hex4(from) + (to != from ? "-" + Hex4(to) : std::string()) + " " + Kinds[kind].Name +
               "</title></rect></a>\n";
        c = next;
    }
    y += static_cast<int>(rows) * CellHeight + BandGap;
}

void AppendMapSvg(std::string& out, std::string_view id, const std::vector<Band>& bands, const Grid& grid,
                  const std::vector<uint8_t>& bytes, const Listing& listing)
{
    const std::vector<Cell> cells = CellsOf(bands, grid.CellBytes);
    const std::vector<uint8_t> kinds = CellKinds(bytes, cells);
    std::string body;
    std::size_t c = 0;
    int y = 0;
    for (const Band& band : bands)
        AppendBand(body, band, grid, cells, kinds, listing, c, y);
    const int width = Left + static_cast<int>(grid.Columns) * grid.CellWidth;
    out += "<svg id=\"" + std::string(id) + "\" data-cell=\"" + std::to_string(grid.CellBytes) +
           "\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Number(width) + "\" height=\"" + Number(y) +
           "\" viewBox=\"0 0 " + Number(width) + " " + Number(y) + "\">\n" + body + "</svg>\n";
}

// The fewest bytes a cell can cover, a power of two, so that the map holds
// no more than MostCells; fewer columns only where no band fills a row.
Grid GridFor(const std::vector<Band>& bands)
{
    Grid grid;
    for (;;) {
        uint32_t count = 0;
        for (const Band& band : bands)
            count += (band.Size + grid.CellBytes - 1) / grid.CellBytes;
        if (count <= MostCells)
            break;
        grid.CellBytes *= 2;
    }
    uint32_t widest = 1;
    for (const Band& band : bands)
        widest = std::max(widest, (band.Size + grid.CellBytes - 1) / grid.CellBytes);
    grid.Columns = std::min(MostColumns, widest);
    grid.CellWidth = MapWidth / static_cast<int>(grid.Columns);
    return grid;
}

void AppendLegend(std::string& out, const ReportInput& input, const std::vector<uint8_t>& bytes)
{
    // The kinds of byte the attributes give are counted as the console
    // counts them; the hints are drawn over them.
    const AttributeCounts& counts = input.Figures.Counts;
    std::array<std::string, KindCount> totals;
    totals[KindCode] = counts.Code ? std::to_string(counts.Code) + " bytes" : "";
    totals[KindText] = counts.Text ? std::to_string(counts.Text) + " bytes" : "";
    totals[KindData] = counts.Data ? std::to_string(counts.Data) + " bytes" : "";
    totals[KindTable] = counts.TableWordBytes ? std::to_string(counts.TableWordBytes / 2) + " words" : "";
    const uint32_t hints = static_cast<uint32_t>(std::count(bytes.begin(), bytes.end(), KindHint));
    const uint32_t fill = static_cast<uint32_t>(std::count(bytes.begin(), bytes.end(), KindFill));
    totals[KindHint] = hints ? std::to_string(hints) : "";
    totals[KindFill] = fill ? std::to_string(fill) + " bytes" : "";
    const uint32_t unloaded = 0x10000 - input.Memory.LoadedCount();
    totals[KindNotLoaded] = unloaded ? std::to_string(unloaded) + " bytes" : "";
    out += "<ul class=\"legend\">\n";
    for (uint8_t kind = 0; kind < KindCount; ++kind) {
        if (totals[kind].empty())
            continue;
        out += "<li data-kind=\"" + std::to_string(kind) + "\"><span class=\"sw k" + std::to_string(kind) +
               "\"></span>" + Kinds[kind].Name + ": " + totals[kind] + "</li>\n";
    }
    out += "</ul>\n";
}

}  // namespace

void AppendMap(std::string& out, const ReportInput& input, const std::vector<uint8_t>& bytes, const Listing& listing)
{
    std::vector<Band> bands;
    for (const Segment& segment : input.Memory.Segments())
        bands.push_back({segment.Start, segment.Size});
    const Grid grid = GridFor(bands);
    out += "<h2 id=\"map\">Map</h2>\n<p>The image at its own scale: one band per loaded segment, one cell per " +
           std::to_string(grid.CellBytes) + (grid.CellBytes == 1 ? " byte" : " bytes") + ", one row per " +
           std::to_string(grid.CellBytes * grid.Columns) +
           " bytes; the offsets of the columns are above each band. Each cell links to the first line at or "
           "after its address.</p>\n";
    AppendLegend(out, input, bytes);
    AppendMapSvg(out, "mapsvg", bands, grid, bytes, listing);
    if (input.Memory.LoadedCount() < 0x10000) {
        out += "<details id=\"map64\"><summary>The whole 64 KB address space (one cell per 16 bytes)</summary>\n";
        AppendMapSvg(out, "map64svg", {{0, 0x10000}}, Grid{16, MostColumns, MapWidth / static_cast<int>(MostColumns)},
                     bytes, listing);
        out += "</details>\n";
    }
}

}  // namespace korvaten::report
