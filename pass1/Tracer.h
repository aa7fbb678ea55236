// Follows execution from the entry points and from every code target found.
#pragma once

namespace korvaten {

class Run;

class FlowTracer {
public:
    explicit FlowTracer(Run& run) : R(run) {}

    void TraceFrom();
    void TraceEntryPoints();
    void TraceBranches();

private:
    Run& R;
};

}  // namespace korvaten
