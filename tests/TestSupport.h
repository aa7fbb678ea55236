// Helpers for tests that drive whole runs in a scratch directory.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/Memory.h"

namespace korvaten::test {

// A fresh directory, removed with everything in it at the end of the test.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::filesystem::path& Path() const { return Root; }
    std::filesystem::path operator/(const std::string& name) const { return Root / name; }
    void Write(const std::string& name, const std::string& content) const;
    std::string Read(const std::string& name) const;
    bool Exists(const std::string& name) const;
    // Names of the directory's entries, sorted.
    std::vector<std::string> Entries() const;

private:
    std::filesystem::path Root;
};

struct RunResult {
    int Status = -1;
    std::string Console;
};

// Runs the tool in-process with the scratch directory as its working
// directory.
RunResult RunTool(const ScratchDirectory& directory, const std::vector<std::string>& arguments,
                  BlockAllocator allocator = {});

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& content);
std::string Bytes(std::initializer_list<int> values);

// The opcode table that ships with the tool.
std::string ShippedOpcodeTable();
// A golden file under tests/data.
std::string Golden(const std::string& name);

}  // namespace korvaten::test

#include <sstream>

#include "core/Console.h"
#include "core/InstructionSet.h"
#include "core/Job.h"
#include "symbols/LabelTable.h"

namespace korvaten::test {

// What the phases of a run hand on to each other, set up for driving one
// phase at a time in a scratch directory.
class PhaseFixture {
public:
    PhaseFixture();

    // Runs a phase; true when it ended the run with a fatal error.
    template <typename Phase>
    bool Fails(Phase&& phase)
    {
        try {
            phase();
            return false;
        } catch (const FatalExit&) {
            return true;
        }
    }
    std::string TakeConsole();

    ScratchDirectory Dir;
    std::ostringstream Console;
    TargetMemory Memory;
    ConsoleLog Log{Console};
    LabelTable Symbols;
    korvaten::Job Job;
    OpcodeTable Opcodes;
};

// The opcode table read from the text, as the run reads its table file.
OpcodeTable ReadTable(const ScratchDirectory& directory, const std::string& text);

}  // namespace korvaten::test
