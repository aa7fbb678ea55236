// The report's call graph: the routines (labels a call, an entry point or a
// table word reaches) in layers by the longest call chain from the roots,
// the entry points and the table words' targets. A routine that many
// routines call (a print routine) stands once in a library row instead of
// drawing a line from each caller; a large graph keeps the routines the
// fewest calls from the roots, the rest a click away.
#include <algorithm>
#include <queue>
#include <set>

#include "core/Text.h"
#include "pass2/ReportParts.h"

namespace korvaten::report {

namespace {

// The distinct routines that call one for it to stand in the library row.
constexpr std::size_t LibraryCallers = 4;
constexpr std::size_t RowCapacity = 12;
constexpr std::size_t LibraryCapacity = 2 * RowCapacity;

struct Routine {
    std::set<uint16_t> Callers;  // the routines whose calls reach it
    std::set<uint16_t> Callees;
    std::size_t References = 0;  // the calls and words that reach it
    bool Root = false;
    bool Entry = false;          // an entry point, or a vector's target
    int Depth = 0;               // the longest call chain from a root
    int Distance = -1;           // the fewest calls from an entry point
};

bool IsCall(const CrossReferences::Entry& entry)
{
    return entry.Record && entry.Record->Is(Kind::Call);
}

struct Graph {
    std::map<uint16_t, Routine> Routines;
    std::set<std::pair<uint16_t, uint16_t>> Calls;
    std::set<std::pair<uint16_t, uint16_t>> BackCalls;  // those that close a cycle
};

Graph BuildGraph(const ReportInput& input)
{
    Graph graph;
    const TargetMemory& memory = input.Memory;
    const auto isCode = [&](uint16_t address) {
        return memory.IsLoaded(address) && memory.GetAttr(address) == AttrCode;
    };
    for (const CrossReferences::Entry& entry : input.References.All()) {
        const bool word = !entry.Record && isCode(entry.To);
        if (!word && !IsCall(entry))
            continue;
        Routine& routine = graph.Routines[entry.To];
        ++routine.References;
        routine.Root = routine.Root || word;
    }
    const EntryPoints entries = EntryPointsOf(input);
    for (const std::set<uint16_t>* list : {&entries.Given, &entries.Vectored}) {
        for (uint16_t entry : *list) {
            if (isCode(entry)) {
                graph.Routines[entry].Root = true;
                graph.Routines[entry].Entry = true;
            }
        }
    }
    // A call belongs to the routine that begins nearest below it.
    for (const CrossReferences::Entry& entry : input.References.All()) {
        if (!IsCall(entry))
            continue;
        auto at = graph.Routines.upper_bound(entry.From);
        if (at == graph.Routines.begin())
            continue;
        --at;
        if (at->first == entry.To)
            continue;
        graph.Calls.emplace(at->first, entry.To);
        at->second.Callees.insert(entry.To);
        graph.Routines.at(entry.To).Callers.insert(at->first);
    }
    return graph;
}

// Finds the calls that close a cycle (by a walk from the roots, then from
// what they do not reach), and gives each routine its depth: 0 for one that
// no other calls, else one more than its deepest caller's.
void LayerGraph(Graph& graph)
{
    std::map<uint16_t, int> state;  // 1 on the walk's path, 2 done
    std::vector<uint16_t> order;    // callees before their callers
    // (A walk of its own stack: a chain of calls can be thousands long.)
    using Step = std::pair<uint16_t, std::set<uint16_t>::const_iterator>;
    const auto walk = [&](uint16_t root) {
        std::vector<Step> path{{root, graph.Routines.at(root).Callees.begin()}};
        state[root] = 1;
        while (!path.empty()) {
            auto& [from, next] = path.back();
            if (next == graph.Routines.at(from).Callees.end()) {
                state[from] = 2;
                order.push_back(from);
                path.pop_back();
                continue;
            }
            const uint16_t to = *next++;
            if (state[to] == 1) {
                graph.BackCalls.emplace(from, to);
            } else if (state[to] == 0) {
                state[to] = 1;
                path.push_back({to, graph.Routines.at(to).Callees.begin()});
            }
        }
    };
    for (bool roots : {true, false})
        for (const auto& [address, routine] : graph.Routines)
            if ((routine.Root || !roots) && state[address] == 0)
                walk(address);
    for (auto at = order.rbegin(); at != order.rend(); ++at) {
        const Routine& from = graph.Routines.at(*at);
        for (uint16_t to : from.Callees)
            if (!graph.BackCalls.count({*at, to}))
                graph.Routines.at(to).Depth = std::max(graph.Routines.at(to).Depth, from.Depth + 1);
    }
    std::queue<uint16_t> queue;
    for (auto& [address, routine] : graph.Routines) {
        if (routine.Entry) {
            routine.Distance = 0;
            queue.push(address);
        }
    }
    while (!queue.empty()) {
        const Routine& from = graph.Routines.at(queue.front());
        queue.pop();
        for (uint16_t to : from.Callees) {
            if (graph.Routines.at(to).Distance < 0) {
                graph.Routines.at(to).Distance = from.Distance + 1;
                queue.push(to);
            }
        }
    }
}

// What the drawing holds: the layers, the library row, and the routines
// left out.
struct Drawing {
    std::map<int, std::vector<uint16_t>> Layers;
    std::vector<uint16_t> Library;
    std::vector<uint16_t> Rest;
    int Reach = -1;  // the calls from the roots the drawing keeps, when it keeps fewer than all
};

Drawing ChooseDrawn(const Graph& graph)
{
    Drawing drawing;
    std::vector<uint16_t> members;
    for (const auto& [address, routine] : graph.Routines) {
        if (routine.Callers.size() >= LibraryCallers && !routine.Root)
            drawing.Library.push_back(address);
        else
            members.push_back(address);
    }
    // The most called of the library first.
    std::stable_sort(drawing.Library.begin(), drawing.Library.end(), [&](uint16_t a, uint16_t b) {
        return graph.Routines.at(a).Callers.size() > graph.Routines.at(b).Callers.size();
    });
    if (drawing.Library.size() > LibraryCapacity) {
        drawing.Rest.assign(drawing.Library.begin() + LibraryCapacity, drawing.Library.end());
        drawing.Library.resize(LibraryCapacity);
    }
    // Past the capacity, the routines in the fewest calls from the entry
    // points; those none reaches count as the farthest.
    const auto distance = [&](uint16_t address) {
        const int d = graph.Routines.at(address).Distance;
        return d < 0 ? 1 << 20 : d;
    };
    std::stable_sort(members.begin(), members.end(),
                     [&](uint16_t a, uint16_t b) { return distance(a) < distance(b); });
    std::size_t kept = members.size();
    if (kept > ReportGraphCapacity) {
        // Whole rings of distance, and every entry point however many.
        kept = ReportGraphCapacity;
        while (kept > 0 && distance(members[kept - 1]) == distance(members[kept]))
            --kept;
        while (kept == 0 || (kept < members.size() && distance(members[kept]) == 0))
            ++kept;
        drawing.Reach = distance(members[kept - 1]);
        drawing.Rest.insert(drawing.Rest.begin(), members.begin() + static_cast<std::ptrdiff_t>(kept), members.end());
    }
    for (std::size_t i = 0; i < kept; ++i)
        drawing.Layers[graph.Routines.at(members[i]).Depth].push_back(members[i]);
    for (auto& [depth, layer] : drawing.Layers)
        std::sort(layer.begin(), layer.end());
    return drawing;
}

constexpr int NodeWidth = 110, NodeHeight = 24, ColumnPitch = 120, RowPitch = 64, Left = 70, Top = 10;

struct Placed {
    std::map<uint16_t, std::pair<int, int>> Place;
    std::string Titles;  // the layers' names
    int Rows = 0;
    std::size_t Widest = 1;
};

void PlaceRow(Placed& placed, const std::vector<uint16_t>& members, const std::string& title)
{
    placed.Titles += "<text class=\"layer\" x=\"4\" y=\"" + std::to_string(Top + placed.Rows * RowPitch + 16) +
                     "\">" + title + "</text>\n";
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (i > 0 && i % RowCapacity == 0)
            ++placed.Rows;
        placed.Place[members[i]] = {Left + static_cast<int>(i % RowCapacity) * ColumnPitch,
                                    Top + placed.Rows * RowPitch};
        placed.Widest = std::max(placed.Widest, std::min(members.size(), RowCapacity));
    }
    ++placed.Rows;
}

// A layer below the first is ordered by where its callers stand (the mean
// of their columns), so that fewer calls cross.
Placed PlaceNodes(const Graph& graph, Drawing& drawing)
{
    Placed placed;
    for (auto& [depth, members] : drawing.Layers) {
        std::map<uint16_t, double> weight;
        for (uint16_t address : members) {
            double sum = 0;
            int count = 0;
            for (uint16_t from : graph.Routines.at(address).Callers) {
                if (const auto at = placed.Place.find(from); at != placed.Place.end()) {
                    sum += at->second.first;
                    ++count;
                }
            }
            weight[address] = count ? sum / count : 1e9;
        }
        std::stable_sort(members.begin(), members.end(),
                         [&](uint16_t a, uint16_t b) { return weight.at(a) < weight.at(b); });
        PlaceRow(placed, members, "depth " + std::to_string(depth));
    }
    if (!drawing.Library.empty())
        PlaceRow(placed, drawing.Library, "library");
    return placed;
}

void AppendNode(std::string& out, const Graph& graph, const Listing& listing, uint16_t address,
                std::pair<int, int> xy, bool library)
{
    const Routine& routine = graph.Routines.at(address);
    std::string name = listing.NameOf(address);
    if (name.size() > 16)
        name = name.substr(0, 15) + "~";
    out += "<a href=\"#" + listing.LabelAnchor(address) + "\" data-a=\"" + Hex4(address) + "\"><g class=\"n" +
           (library ? " lib" : "") + "\"><rect x=\"" + std::to_string(xy.first) + "\" y=\"" +
           std::to_string(xy.second) + "\" width=\"" + std::to_string(NodeWidth) + "\" height=\"" +
           std::to_string(NodeHeight) + "\"/><text x=\"" + std::to_string(xy.first + NodeWidth / 2) + "\" y=\"" +
           std::to_string(xy.second + 16) + "\">";
    AppendEscaped(out, name);
    out += "</text><title>" + Hex4(address) + " ";
    AppendEscaped(out, listing.NameOf(address));
    const std::size_t callers = routine.Callers.size();
    out += ": called from " + std::to_string(callers) + (callers == 1 ? " routine" : " routines") + ", depth " +
           std::to_string(routine.Depth) + "</title></g></a>\n";
}

void AppendSvg(std::string& out, const Graph& graph, const Drawing& drawing, const Placed& placed,
               const Listing& listing)
{
    const int width = Left + 10 + static_cast<int>(placed.Widest) * ColumnPitch;
    const int height = 2 * Top + placed.Rows * RowPitch;
    out += "<svg id=\"graphsvg\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
           "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) + " " +
           std::to_string(height) +
           "\">\n<defs><marker id=\"arrow\" viewBox=\"0 0 8 8\" refX=\"8\" refY=\"4\" markerWidth=\"6\" "
           "markerHeight=\"6\" orient=\"auto\"><path d=\"M0,0L8,4L0,8z\" fill=\"#555\"/></marker></defs>\n";
    out += placed.Titles;
    const std::set<uint16_t> library(drawing.Library.begin(), drawing.Library.end());
    for (const auto& [from, to] : graph.Calls) {
        // The library's callers are in its nodes' titles, not drawn.
        if (library.count(to) || !placed.Place.count(from) || !placed.Place.count(to))
            continue;
        const auto [x1, y1] = placed.Place.at(from);
        const auto [x2, y2] = placed.Place.at(to);
        const bool down = y2 > y1;
        out += std::string("<line class=\"") + (graph.BackCalls.count({from, to}) ? "e b" : "e") + "\" x1=\"" +
               std::to_string(x1 + NodeWidth / 2) + "\" y1=\"" + std::to_string(down ? y1 + NodeHeight : y1) +
               "\" x2=\"" + std::to_string(x2 + NodeWidth / 2) + "\" y2=\"" +
               std::to_string(down ? y2 : y2 + NodeHeight) + "\"/>\n";
    }
    for (const auto& [address, xy] : placed.Place)
        AppendNode(out, graph, listing, address, xy, library.count(address) > 0);
    out += "</svg>\n";
}

}  // namespace

void AppendCallGraph(std::string& out, const ReportInput& input, const Listing& listing)
{
    Graph graph = BuildGraph(input);
    LayerGraph(graph);
    Drawing drawing = ChooseDrawn(graph);
    const Placed placed = PlaceNodes(graph, drawing);
    out += "<h2 id=\"graph\">Call graph</h2>\n<p>" + std::to_string(graph.Routines.size()) +
           " routines (labels that a call, an entry point or a table word reaches), " +
           std::to_string(graph.Calls.size()) +
           " calls; layered by the longest call chain from the roots (the entry points and the table words' "
           "targets). The routines that " +
           std::to_string(LibraryCallers) + " or more routines call stand once in the library row.";
    if (drawing.Reach >= 0)
        out += " The drawing keeps the " + std::to_string(placed.Place.size() - drawing.Library.size()) +
               " routines within " + std::to_string(drawing.Reach) +
               (drawing.Reach == 1 ? " call" : " calls") + " of the entry points; the rest are listed below it.";
    out += "</p>\n<div class=\"scroll\">\n";
    AppendSvg(out, graph, drawing, placed, listing);
    out += "</div>\n";
    if (!drawing.Rest.empty()) {
        out += "<details id=\"graphrest\"><summary>" + std::to_string(drawing.Rest.size()) +
               " routines not drawn</summary><p class=\"rest\">";
        for (uint16_t address : drawing.Rest) {
            out += " <a href=\"#" + listing.LabelAnchor(address) + "\" data-a=\"" + Hex4(address) + "\">";
            AppendEscaped(out, listing.NameOf(address));
            out += "</a>";
        }
        out += "</p></details>\n";
    }
}

}  // namespace korvaten::report
