// Turns printable data bytes into text, when the ASCII command asks for it.
#pragma once

namespace korvaten {

class Run;

class AsciiMarker {
public:
    explicit AsciiMarker(Run& run) : R(run) {}

    void MarkAscii();

private:
    Run& R;
};

}  // namespace korvaten
