// The program image file: raw bytes, byte i at LoadAddress + i.
#pragma once

namespace korvaten {

class Run;

class SourceFileLoader {
public:
    explicit SourceFileLoader(Run& run) : R(run) {}

    void ReadSourceFile();

private:
    Run& R;
};

}  // namespace korvaten
