// The control file: the user's description of one disassembly job.
#pragma once

#include <string>

#include "core/Text.h"

namespace korvaten {

class Run;

struct ControlSettings {
    // Names as shown on the console and in the output header: upper case.
    std::string ControlFileName;
    std::string SourceFileName;
    std::string OutputFileName;
    // Names as typed, under which the files are opened (file names on this
    // host distinguish upper and lower case).
    std::string ControlFileOpenName;
    std::string SourceFileOpenName;
    std::string OutputFileOpenName;
    bool InputSeen = false;
    bool OutputSeen = false;
    bool AddressesFlag = false;
    bool OpcodesFlag = false;
    bool AsciiFlag = false;
};

class ControlFileReader {
public:
    explicit ControlFileReader(Run& run) : R(run) {}

    void ReadControlFile();
    // Interprets the line in LineBuffer.
    void ParseControlLine();

private:
    // The next token of the upper-cased line; the token at the same place of
    // the line as written is left in LastTokenAsWritten.
    std::string NextToken();
    void PrintSummary();

    Run& R;
    LineBuffer Line;
    LineBuffer LineAsWritten;
    std::string LastTokenAsWritten;
};

}  // namespace korvaten
