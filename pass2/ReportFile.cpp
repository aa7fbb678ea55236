// The report page put together: its head and style, the sections in order,
// the decisions panel and the script.
#include "pass2/ReportFile.h"

#include "core/Text.h"
#include "pass2/ReportParts.h"

namespace korvaten {

namespace report {

// The page's ids and the links to them are both spelled through here ("a", "L" or "r" and the
// digits), so a change of width or digit case must be made in this one place to keep them
// matching.
std::string Hex4(uint16_t value)
{
    return HexString(value, 4);
}

// Double quotes are escaped too, so the result can stand in an attribute as well as in text. A
// single quote passes through, so such an attribute must be written in double quotes.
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

// For use inside a string expression, where AppendEscaped would break the chain of + apart; it
// costs a temporary string.
std::string Escaped(std::string_view text)
{
    std::string out;
    AppendEscaped(out, text);
    return out;
}

// The search box and the panel stay hidden until the root element has the class js, which
// AppendHead's inline script sets. The listing's address column and source are both pre elements
// and share one line height here, which keeps their rows level.
const std::string_view PageStyle = R"(body{font-family:sans-serif;margin:1em;color:#111;background:#fff}
pre{font-family:monospace;tab-size:8;-moz-tab-size:8;line-height:1.25;margin:0}
a{color:#0645ad;text-decoration:none}a:hover{text-decoration:underline}
a.d{font-weight:bold;color:#000}a.d[href]{color:#0645ad}
#src span:target,a.d:target{background:#ffeb3b}
nav a{margin-right:1em}#findmsg{margin-left:.5em;color:#b71c1c}
table.summary{display:inline-table;vertical-align:top;margin-right:2em}table.job{max-width:60%}
table.summary th{text-align:left;padding-right:1em;vertical-align:top;white-space:nowrap}p.run{font-family:monospace}
.legend{list-style:none;padding:0}.legend li{display:inline-block;margin-right:1.5em}
.sw{display:inline-block;width:12px;height:12px;margin-right:4px;vertical-align:middle}
svg text{font-family:monospace;font-size:9px}svg text.band{fill:#333}
#graphsvg text{font-size:11px;text-anchor:middle;fill:#000}#graphsvg text.layer{text-anchor:start;fill:#666}
#graphsvg rect{fill:#e8f5e9;stroke:#2e7d32}#graphsvg .lib rect{fill:#fff3e0;stroke:#e65100}
#graphsvg line{stroke:#888;marker-end:url(#arrow)}#graphsvg line.b{stroke-dasharray:4 3}
.scroll{overflow:auto;max-height:80vh;border:1px solid #ccc}
.lst{display:flex;border:1px solid #ccc}.adr{color:#888;padding-right:1em;border-right:1px solid #ddd;
user-select:none;-webkit-user-select:none}#src{padding-left:.5em;flex:1}
#src span.sel{background:#cfe8ff}#src .mc{background:#e8f5e9}#src .md{background:#e3f2fd}
#src .mt{background:#fff8e1}#src .mj{background:#f3e5f5}#src .uc{color:#6a1b9a}
dl.refs dt{font-family:monospace;margin-top:.3em}dl.refs dd{font-family:monospace;margin-left:2em}
#find,#work{display:none}.js #find{display:inline}.js #work{display:block}
#work{position:fixed;left:0;right:0;bottom:0;background:#f5f5f5;border-top:2px solid #999;padding:.3em 1em;
font-size:90%}#work textarea{width:100%;font-family:monospace}#work h2{font-size:100%;margin:.2em 0}
#workmsg{color:#b71c1c;margin-left:1em}.js body{margin-bottom:12em}
)";

namespace {

// The page's key for what the user decides in it: the CRC-32 of the loaded
// bytes, in the segments' order.
std::string ImageChecksum(const TargetMemory& memory)
{
    // Starts as all ones and is inverted at the end, as CRC-32 asks. With no segments loaded the
    // two cancel out and the key is eight zeros.
    uint32_t crc = 0xFFFFFFFF;
    // The state runs on from one segment to the next, so neither the segments' addresses nor their
    // boundaries enter the key; the page carries those apart from it, in data-segs.
    for (const Segment& segment : memory.Segments()) {
        // k is wider than an address, so it can count to 65536 without wrapping; the sum with the
        // start is what gets cut to 16 bits.
        for (uint32_t k = 0; k < segment.Size; ++k) {
            crc ^= memory.GetByte(static_cast<uint16_t>(segment.Start + k));
            // Takes the lowest bit first. The subtraction gives a mask of all ones when that bit
            // is set and zero when it is not, so the polynomial is applied without a branch.
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    crc = ~crc;
    // HexString is given 16 bits at a time, the high half first, for eight digits in all.
    return HexString(static_cast<uint16_t>(crc >> 16), 4) + HexString(static_cast<uint16_t>(crc), 4);
}

// Leaves the body element open: the sections follow it, and FormatReportFile closes it.
void AppendHead(std::string& out, const ReportInput& input)
{
    const JobSettings& settings = input.Described.Settings;
    out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
    AppendEscaped(out, settings.OutputFile.Shown + " - " + settings.ImageFile.Shown);
    out += "</title>\n<style>\n";
    out += PageStyle;
    // One class per kind, .k0 onwards, with its colour given twice: fill serves SVG shapes,
    // background serves HTML elements. It goes into the style element that PageStyle began.
    for (uint8_t kind = 0; kind < KindCount; ++kind)
        out += ".k" + std::to_string(kind) + "{fill:" + Kinds[kind].Colour + ";background:" + Kinds[kind].Colour +
               "}\n";
    // The ranges with their last address included, joined by commas: a segment at E000 of 0x1000
    // bytes gives "E000-EFFF". The comma is put before each range but the first.
    std::string segments;
    for (const Segment& segment : input.Memory.Segments())
        segments += (segments.empty() ? "" : ",") + Hex4(segment.Start) + "-" +
                    Hex4(static_cast<uint16_t>(segment.Start + segment.Size - 1));
    // The script's controls show from the first layout on: showing them
    // later would lay out a long listing twice.
    out += "</style>\n<script>document.documentElement.className='js'</script>\n</head>\n<body data-sum=\"" + ImageChecksum(input.Memory) + "\" data-segs=\"" + segments +
           "\" data-ascii=\"" + (settings.AsciiFlag ? "1" : "0") + "\" data-names=\"" +
           std::to_string(settings.LongNamesFlag ? LongNameLength : ShortNameLength) + "\">\n<h1>";
    AppendEscaped(out, settings.ImageFile.Shown);
    // These targets must match the ids the section writers give their headings, such as graph,
    // listing and refs.
    out += "</h1>\n<nav><a href=\"#summary\">Summary</a><a href=\"#map\">Map</a><a "
           "href=\"#graph\">Call graph</a><a href=\"#listing\">Listing</a><a href=\"#refs\">References</a>"
           "<form id=\"find\"><input id=\"findtext\" placeholder=\"name, $E000, "
           "0xE000 or E000\"> <button>Find</button><span id=\"findmsg\"></span></form></nav>\n";
}

// The decisions panel; the script shows it and fills it.
constexpr std::string_view WorkPanel = R"(<section id="work">
<h2 id="decisions">Decisions</h2>
<div id="tools"><span id="selected">Click a line to select it, shift-click another for a range:</span>
<input id="range" size="10" placeholder="E000-E00F">
<input id="newname" size="12" placeholder="name"><button id="rename" title="n">Rename</button>
<input id="newcomment" size="24" placeholder="comment"><button id="comment" title=";">Comment</button>
<button id="mcode" title="c">Code</button><button id="mdata" title="d">Data</button><button id="mtext"
title="t">Text</button><button id="mtable" title="j">Jump table</button><button id="forget"
title="x">Forget</button><span id="workmsg"></span></div>
<textarea id="ctl" readonly rows="2" placeholder="The control-file lines of your decisions: put them in a file and INCLUDE it before the control file's own LABEL lines."></textarea>
<button id="copy">Copy the lines</button> <button id="clear">Forget all</button>
</section>
)";

}  // namespace

}  // namespace report

std::string FormatReportFile(const ReportInput& input)
{
    using namespace report;
    // Built before any section, because the summary, the map and the graph take it too, ahead of
    // the listing's own place in the page. The flag must be the one the lines were written with,
    // or Statement would cut them at the wrong column.
    const Listing listing(input.Lines, input.Described.Settings.AddressesFlag);
    const std::vector<uint8_t> bytes = ByteKinds(input);
    std::string out;
    // An estimate to spare regrowth: 10000 lines reserve 1.5 million characters. If it falls short
    // the string grows as usual.
    out.reserve(input.Lines.size() * 90 + 600000);
    AppendHead(out, input);
    AppendSummary(out, input, listing);
    AppendMap(out, input, bytes, listing);
    AppendCallGraph(out, input, listing);
    AppendListing(out, input, listing);
    AppendReferences(out, input, listing);
    // The panel and the script go last, so the browser has already parsed the sections when it
    // reaches the script.
    out += WorkPanel;
    out += PageScript;
    out += "</body>\n</html>\n";
    return out;
}

}  // namespace korvaten
