// Looking at the image as traced so far for code that no path reached and for
// traced code that looks like fill. Everything here only reads: tracing what
// it suggests is up to the caller, which then asks again. One search a
// header, each with its rules and the reasons it gives:
#pragma once

#include "pass1/CodeStart.h"      // a suggested start and its reason
#include "pass1/FillSearch.h"     // erased and zeroed memory traced as code
#include "pass1/GapSearch.h"      // after the instructions that end a path
#include "pass1/LinearRun.h"      // the rule a start is judged by
#include "pass1/PointerSearch.h"  // jump slots, immediates, data words
#include "pass1/TableSearch.h"    // jump tables that traced code indexes
