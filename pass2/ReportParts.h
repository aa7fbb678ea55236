// The sections of the report page, one file each: the summary, the map,
// the call graph, the listing with its references, and the page's script.
// Only ReportFile.cpp puts them together.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "pass2/ReportFile.h"

namespace korvaten::report {

std::string Hex4(uint16_t value);
void AppendEscaped(std::string& out, std::string_view text);
std::string Escaped(std::string_view text);

// What a part of the address space became, in the map's legend order.
enum MapKind : uint8_t { KindCode, KindText, KindData, KindTable, KindHint, KindFill, KindNotLoaded, KindCount };

struct KindStyle {
    const char* Name;
    const char* Colour;
};
extern const std::array<KindStyle, KindCount> Kinds;

// Reads the source's own lines: which label each defines, so that the page
// links whatever names the dialect gave them, and where each address's lines
// begin.
class Listing {
public:
    Listing(const std::vector<ListingLine>& lines, bool addressColumn);

    // The line without its address column.
    std::string_view Statement(std::size_t i) const;
    // The anchor of the lines of the address, or of the first lines after
    // it when `after` (else of the lines that hold it).
    std::string LineAnchor(uint16_t address, bool after) const;
    // The anchor of the label at the address, else of its lines.
    std::string LabelAnchor(uint16_t address) const;
    // The label's name, or the address in hex where none is defined.
    std::string NameOf(uint16_t address) const;
    bool Defines(uint16_t address) const { return Defined.count(address) > 0; }

    const std::vector<ListingLine>& Lines;
    std::size_t Column;
    std::map<uint16_t, std::size_t> LineAt;  // the first body line of each address
    std::map<std::string, uint16_t> Names;
    std::map<uint16_t, std::string> Defined;
    std::map<std::size_t, std::size_t> NameLengthAt;  // the lines that define a label
};

// The entry points the run traced from: the job's (ENTRY, or the image's
// own start), and the code the vectors point to: the INDIRECT words of the
// vector area, whose last 64 bytes hold the vectors of every CPU of the
// family.
constexpr uint16_t VectorArea = 0xFFC0;
struct EntryPoints {
    std::set<uint16_t> Given;
    std::set<uint16_t> Vectored;  // those not given too
};
EntryPoints EntryPointsOf(const ReportInput& input);

// What each of the 64 K addresses became.
std::vector<uint8_t> ByteKinds(const ReportInput& input);

void AppendSummary(std::string& out, const ReportInput& input, const Listing& listing);
void AppendMap(std::string& out, const ReportInput& input, const std::vector<uint8_t>& bytes, const Listing& listing);
void AppendCallGraph(std::string& out, const ReportInput& input, const Listing& listing);
void AppendListing(std::string& out, const ReportInput& input, const Listing& listing);
void AppendReferences(std::string& out, const ReportInput& input, const Listing& listing);

extern const std::string_view PageStyle;
extern const std::string_view PageScript;

}  // namespace korvaten::report
