// The symbols file: every label of a complete run as a control-file line,
// so that a later run can INCLUDE it (with names changed by the user).
#pragma once

#include <string>

#include "symbols/LabelTable.h"

namespace korvaten {

// The file's text: a header naming the control file, a LONGNAMES line when
// a name is longer than six characters, then each label in
// address order: "LABEL address NAME" for one that the run named itself,
// and the same line commented out for one that the control file named (its
// LABEL and CODE names and the names its INDIRECT words give their targets).
// Read back, the lines then name only what the run named; a label given
// again to a table word's target would keep that target from being traced,
// and one given again by LABEL would draw the warning of a duplicate.
std::string SymbolsFileText(const LabelTable& symbols, const std::string& controlFileName);

}  // namespace korvaten
