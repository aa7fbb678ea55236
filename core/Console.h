// The console lines that every phase shares: progress without a line end,
// and the fatal error that ends the run.
#pragma once

#include <ostream>
#include <string_view>

namespace korvaten {

// Thrown after a fatal error's lines have been printed; the run unwinds to
// the driver, which returns the status.
struct FatalExit {};

// Writes a partial console line and makes it visible at once.
inline void Progress(std::ostream& console, std::string_view text)
{
    console << text;
    console.flush();
}

// Prints the error's lines and ends the run.
[[noreturn]] inline void Fatal(std::ostream& console, std::string_view lines)
{
    console << lines;
    console.flush();
    throw FatalExit{};
}

}  // namespace korvaten
