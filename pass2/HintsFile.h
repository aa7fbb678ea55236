// The text of the hints file: control-file lines that the user reviews and
// then includes in the control file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "pass1/CodeHintSearch.h"

namespace korvaten {

// A header; a CODE line per start taken, with its reason as a comment; a
// line ";? CODE address" per weaker hint, to be kept only after a look at
// the bytes; a DATA line per call whose following bytes the trace keeps as
// the routine's arguments; and a commented-out DATA line (address and count
// in hex) per fill run. The control file is named in the header.
std::string FormatHintsFile(std::string_view controlFileName, const CodeHints& hints);

// A control-file line of the hints and why it is suggested.
struct HintLine {
    uint16_t Address = 0;
    std::string Command;  // "CODE E23A", "JUMPTABLE E47C 2A", "DATA F000 100"
    std::string Reason;
    friend bool operator==(const HintLine&, const HintLine&) = default;
};

// The lines a run may take without a look at the bytes: a CODE line per
// start taken, a JUMPTABLE line per table taken, a DATA line per fill run,
// and a DATA line per call's arguments, in that order, each in address order.
std::vector<HintLine> TakenHintLines(const CodeHints& hints);

}  // namespace korvaten
