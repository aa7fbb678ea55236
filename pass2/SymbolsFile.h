// The symbols file: every label of a complete run as a control-file line,
// so that a later run can INCLUDE it (with names changed by the user).
#pragma once

#include <string>

#include "symbols/Tables.h"

namespace korvaten {

// The file's text: a header naming the control file, then "LABEL address
// NAME" for each label in address order.
std::string SymbolsFileText(const SymbolTables& symbols, const std::string& controlFileName);

}  // namespace korvaten
