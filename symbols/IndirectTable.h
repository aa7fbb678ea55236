// Turns the INDIRECT records into table words, labels and code targets.
#pragma once

namespace korvaten {

class Run;

class IndirectTableCompiler {
public:
    explicit IndirectTableCompiler(Run& run) : R(run) {}

    void CompileIndirectTable();

private:
    Run& R;
};

}  // namespace korvaten
