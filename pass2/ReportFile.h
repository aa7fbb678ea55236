// The report: one self-contained HTML page of a complete run, for reading in
// a browser and working in: the summary with the console's own figures, a map
// of the loaded image at its own scale, the call graph of the traced
// routines, the source as written with its labels linked, and a panel of the
// control-file lines the user's decisions in the page make.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Job.h"
#include "core/Memory.h"
#include "pass1/CodeHintSearch.h"
#include "pass1/CrossReferences.h"
#include "pass2/LineWriter.h"

namespace korvaten {

// The figures of the console's closing summary.
struct RunFigures {
    AttributeCounts Counts;
    uint32_t Loaded = 0;
    std::size_t Labels = 0;
};

struct ReportInput {
    const Job& Described;
    const TargetMemory& Memory;  // as the source was written from it
    const std::vector<ListingLine>& Lines;  // every line of the source
    const CrossReferences& References;
    const CodeHints* Hints = nullptr;  // with HINTS
    RunFigures Figures;
};

// The call graph draws at most this many routines: past it, those reached
// in the fewest calls from the roots; the rest are listed.
constexpr std::size_t ReportGraphCapacity = 60;

// The page. It needs no other file and sends nothing anywhere; every link in
// it works with scripting off (the script adds the search box and the
// decisions panel).
std::string FormatReportFile(const ReportInput& input);

}  // namespace korvaten
