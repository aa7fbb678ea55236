// The report's listing: the source's own lines, each address's lines one
// anchor, the names linked to their definitions and the cross-reference
// comments to the lines that refer; an address column beside it; and the
// section of every label's references.
#include <cctype>
#include <optional>
#include <set>

#include "core/Text.h"
#include "pass2/ReportParts.h"

namespace korvaten::report {

namespace {

// The cast is needed because isalnum is undefined for a negative char. With '.' and '$' included,
// a directive such as .ascii reads as one word.
bool IsNameCharacter(char ch)
{
    return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '.' || ch == '$';
}

bool IsDigit(char ch)
{
    return std::isdigit(static_cast<unsigned char>(ch)) != 0;
}

// Reads the leading digits and ignores what follows them. At most six are taken, so the value
// stays within 999999 and cannot overflow; without a digit there is no value.
std::optional<uint32_t> ParseDecimal(std::string_view text)
{
    uint32_t value = 0;
    std::size_t digits = 0;
    while (digits < text.size() && digits < 6 && IsDigit(text[digits]))
        value = value * 10 + static_cast<uint32_t>(text[digits++] - '0');
    if (digits == 0)
        return std::nullopt;
    return value;
}

// The address a definition line gives its name: "NAME:" the line's own,
// "NAME = .+N" (GNU as) N past it, "NAME = 0xhhhh" an equate's.
std::optional<uint32_t> DefinedAddress(const ListingLine& line, std::string_view rest)
{
    // `rest` begins right behind the name, so the forms are told apart by its first characters.
    if (rest.starts_with(":"))
        return line.Address;
    // The prefix is five characters long, tabs included, and the digits follow it. On a line at
    // E010, ".+2" gives E012; the cast wraps a sum past FFFF round to the bottom of memory.
    if (rest.starts_with("\t=\t.+")) {
        if (const std::optional<uint32_t> distance = ParseDecimal(rest.substr(5)))
            return static_cast<uint16_t>(line.Address + *distance);
    } else if (rest.starts_with("\t=\t0x")) {
        return ParseHexNumber(rest.substr(5, 4));
    }
    return std::nullopt;
}

bool IsHexDigit(char ch)
{
    return std::isxdigit(static_cast<unsigned char>(ch)) != 0;
}

}  // namespace

// The column is five characters, the four hex digits and the tab that LineWriter puts before a
// line's text. One pass fills all the lookups, so the section writers need not search the lines
// again.
Listing::Listing(const std::vector<ListingLine>& lines, bool addressColumn)
    : Lines(lines), Column(addressColumn ? 5 : 0)
{
    for (std::size_t i = 0; i < Lines.size(); ++i) {
        const ListingLine& line = Lines[i];
        // The first body line at an address stands for it, so a link lands above whatever else was
        // written there. Lines outside the body get no place here.
        if (line.InBody && !LineAt.count(line.Address))
            LineAt.emplace(line.Address, i);
        const std::string_view text = Statement(i);
        // Skips lines that begin with a tab or a comment, and numbers: a definition has its name
        // in the first column.
        if (text.empty() || !IsNameCharacter(text[0]) || IsDigit(text[0]))
            continue;
        std::size_t end = 0;
        while (end < text.size() && IsNameCharacter(text[end]))
            ++end;
        const std::optional<uint32_t> address = DefinedAddress(line, text.substr(end));
        // Must come before the casts below, which would silently fold a larger value into 16 bits.
        if (!address || *address > 0xFFFF)
            continue;
        std::string name(text.substr(0, end));
        // The first definition of a name holds. A later one is not entered in NameLengthAt either,
        // so AppendLine writes it as ordinary text without an anchor.
        if (Names.count(name))
            continue;
        // Defined has to take its copy before the next statement moves the name away.
        Defined.emplace(static_cast<uint16_t>(*address), name);
        Names.emplace(std::move(name), static_cast<uint16_t>(*address));
        NameLengthAt.emplace(i, end);
    }
}

// The view points into the stored line and lasts no longer than it does. With the address column
// on, "E000", a tab and "start:" give "start:"; a line shorter than the column is returned whole.
std::string_view Listing::Statement(std::size_t i) const
{
    const std::string_view text = Lines[i].Text;
    return text.size() >= Column ? text.substr(Column) : text;
}

// Without `after`, the line that covers the address; with it, the first line at or past it. With
// lines at E000 and E003, E001 gives aE000 or aE003. Outside the lines the result is "listing" or
// "end", ids that AppendListing writes.
std::string Listing::LineAnchor(uint16_t address, bool after) const
{
    if (after) {
        const auto at = LineAt.lower_bound(address);
        return at == LineAt.end() ? "end" : "a" + Hex4(at->first);
    }
    // upper_bound finds the line past the address, and the one before it covers it; the test for
    // begin must come first, since there is nothing to step back to.
    auto at = LineAt.upper_bound(address);
    if (at == LineAt.begin())
        return "listing";
    return "a" + Hex4((--at)->first);
}

std::string Listing::LabelAnchor(uint16_t address) const
{
    return Defines(address) ? "L" + Hex4(address) : LineAnchor(address, false);
}

// Returns the name as it stands in the source, or the four digits where there is none; the caller
// escapes it.
std::string Listing::NameOf(uint16_t address) const
{
    const auto at = Defined.find(address);
    return at == Defined.end() ? Hex4(address) : at->second;
}

namespace {

// "; <- E012 jsr, E0A4 bne, +3 more": each place a link to its line.
void AppendComment(std::string& out, std::string_view comment, const Listing& listing)
{
    constexpr std::string_view Arrow = "; <- ";
    if (!comment.starts_with(Arrow)) {
        AppendEscaped(out, comment);
        return;
    }
    out += Arrow;
    std::size_t k = Arrow.size();
    while (k < comment.size()) {
        // The last item has no separator behind it, so the search's npos is brought down to the
        // comment's length.
        const std::size_t end = std::min(comment.find(", ", k), comment.size());
        const std::string_view item = comment.substr(k, end - k);
        // Four hex digits, a space and at least one more character. "E012 jsr" passes; "+3 more"
        // fails, as its fifth character is not a space, and stays plain text.
        const bool place = item.size() > 5 && item[4] == ' ' && IsHexDigit(item[0]) && IsHexDigit(item[1]) &&
                           IsHexDigit(item[2]) && IsHexDigit(item[3]);
        if (place) {
            const uint16_t from = static_cast<uint16_t>(*ParseHexNumber(item.substr(0, 4)));
            out += "<a class=\"x\" href=\"#" + listing.LineAnchor(from, false) + "\">";
            AppendEscaped(out, item);
            out += "</a>";
        } else {
            AppendEscaped(out, item);
        }
        // Copies the separator and steps over it. After the last item the substring is empty and k
        // lands past the end, which stops the loop.
        AppendEscaped(out, comment.substr(end, 2));
        k = end + 2;
    }
}

// The operands' names link to their definitions; the text of .ascii stays
// as it is.
void AppendOperands(std::string& out, std::string_view rest, const Listing& listing)
{
    // On such a line the whole rest goes out in one piece on the first pass, so a ';' inside the
    // string starts no comment and a word in it gets no link.
    const bool isText = rest.find(".ascii") != std::string_view::npos;
    std::size_t k = 0;
    while (k < rest.size()) {
        const char ch = rest[k];
        if (ch == ';' && !isText) {
            AppendComment(out, rest.substr(k), listing);
            return;
        }
        if (isText) {
            AppendEscaped(out, rest.substr(k));
            return;
        }
        if (!IsNameCharacter(ch)) {
            AppendEscaped(out, rest.substr(k, 1));
            ++k;
            continue;
        }
        std::size_t end = k;
        while (end < rest.size() && IsNameCharacter(rest[end]))
            ++end;
        const std::string word(rest.substr(k, end - k));
        // No defined name begins with a digit, so a number such as 0xE000, read as one word, skips
        // the lookup.
        const auto named = IsDigit(word[0]) ? listing.Names.end() : listing.Names.find(word);
        if (named != listing.Names.end()) {
            out += "<a href=\"#L" + Hex4(named->second) + "\">";
            AppendEscaped(out, word);
            out += "</a>";
        } else {
            AppendEscaped(out, word);
        }
        k = end;
    }
}

void AppendLine(std::string& out, const Listing& listing, std::size_t i, const std::set<uint16_t>& referenced)
{
    const std::string_view text = listing.Lines[i].Text;
    std::size_t from = listing.Column;
    AppendEscaped(out, text.substr(0, std::min(from, text.size())));
    // Nothing stands behind the address column. Returning here also keeps the substr calls below
    // within the text.
    if (from >= text.size()) {
        out += '\n';
        return;
    }
    // The stored length was measured from the same column, so it cuts out exactly the name, and
    // the name is sure to be in Names, since the constructor enters both together.
    if (const auto def = listing.NameLengthAt.find(i); def != listing.NameLengthAt.end()) {
        const std::string name(text.substr(from, def->second));
        const uint16_t address = listing.Names.at(name);
        out += "<a class=\"d\" id=\"L" + Hex4(address) + "\"";
        // The definition links to its entry under References just when AppendReferences writes
        // one; otherwise the link would lead nowhere.
        if (referenced.count(address))
            out += " href=\"#r" + Hex4(address) + "\"";
        out += ">";
        AppendEscaped(out, name);
        out += "</a>";
        from += def->second;
    }
    AppendOperands(out, text.substr(from), listing);
    out += '\n';
}

}  // namespace

void AppendListing(std::string& out, const ReportInput& input, const Listing& listing)
{
    std::set<uint16_t> referenced;
    for (const CrossReferences::Entry& entry : input.References.All())
        referenced.insert(entry.To);
    const std::vector<ListingLine>& lines = listing.Lines;
    out += "<h2 id=\"listing\">Listing</h2>\n<div class=\"lst\">";
    // The address column: the address of every body line that is more than
    // a comment. It stands beside the source, whose text stays the file's;
    // with ADDRESSES the source has its own. (A browser drops the line end
    // right after <pre>: the column's first line may be empty.)
    if (listing.Column == 0) {
        out += "<pre class=\"adr\" aria-hidden=\"true\">\n";
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string_view statement = listing.Statement(i);
            if (lines[i].InBody && !statement.empty() && statement[0] != ';')
                out += Hex4(lines[i].Address);
            // One row for each source line, even without an address, or the two columns would
            // drift apart.
            out += '\n';
        }
        out += "</pre>";
    }
    out += "<pre id=\"src\">";
    // Each address's lines are one element, the target of its links.
    bool open = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const ListingLine& line = lines[i];
        // The constructor entered each body line's address, so at() finds it; the InBody test must
        // stay first, as other lines may have none there.
        const bool starts = line.InBody && listing.LineAt.at(line.Address) == i;
        // Of two lines at E000 and one at E003, the first opens aE000, the second stays inside it,
        // and the third closes it and opens aE003. A line outside the body closes the element too.
        if (open && (starts || !line.InBody)) {
            out += "</span>";
            open = false;
        }
        if (starts) {
            out += "<span id=\"a" + Hex4(line.Address) + "\">";
            open = true;
        }
        AppendLine(out, listing, i, referenced);
    }
    if (open)
        out += "</span>";
    out += "</pre></div>\n<p id=\"end\">End of the listing.</p>\n";
}

void AppendReferences(std::string& out, const ReportInput& input, const Listing& listing)
{
    out += "<h2 id=\"refs\">References</h2>\n<dl class=\"refs\">\n";
    const auto& all = input.References.All();
    // The inner loop does the advancing, and takes at least the entry `to` came from. Entries for
    // one address must stand next to each other: a target that came up again later would get a
    // second heading with the same id.
    for (std::size_t i = 0; i < all.size();) {
        const uint16_t to = all[i].To;
        out += "<dt id=\"r" + Hex4(to) + "\"><a href=\"#" + listing.LabelAnchor(to) + "\">" +
               Escaped(listing.NameOf(to)) + "</a> " + Hex4(to) + "</dt><dd>";
        for (; i < all.size() && all[i].To == to; ++i)
            out += "<a href=\"#" + listing.LineAnchor(all[i].From, false) + "\">" + Hex4(all[i].From) + " " +
                   Escaped(all[i].Mnemonic) + "</a> ";
        out += "</dd>\n";
    }
    out += "</dl>\n";
}

}  // namespace korvaten::report
