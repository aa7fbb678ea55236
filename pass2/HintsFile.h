// The text of the hints file: control-file lines that the user reviews and
// then includes in the control file.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "pass1/CodeHintSearch.h"

namespace korvaten {

// A header; a CODE line per start taken, with its reason as a comment; a
// line ";? CODE address" per weaker hint, to be kept only after a look at
// the bytes; and a commented-out DATA line (address and count in hex) per
// fill run. The control file is named in the header.
std::string FormatHintsFile(std::string_view controlFileName, const CodeHints& hints);

}  // namespace korvaten
