// The report: one self-contained HTML page of a complete run, for reading in
// a browser: the source as written with its labels linked, a map of the
// address space, the call graph of the traced routines, and a summary.
#pragma once

#include <string>
#include <vector>

#include "core/Job.h"
#include "core/Memory.h"
#include "pass1/CodeHintSearch.h"
#include "pass1/CrossReferences.h"
#include "pass2/LineWriter.h"

namespace korvaten {

struct ReportInput {
    const Job& Described;
    const TargetMemory& Memory;  // as the source was written from it
    const std::vector<ListingLine>& Lines;  // every line of the source
    const CrossReferences& References;
    const CodeHints* Hints = nullptr;  // with HINTS
};

// The routines the call graph draws at most; the rest are listed.
constexpr std::size_t ReportGraphCapacity = 200;

// The page. It needs no other file, and every link in it works with
// scripting off (the script only adds a search box).
std::string FormatReportFile(const ReportInput& input);

}  // namespace korvaten
