// The starter control file that --new writes for an image: the lines of a
// first run, each with a comment, with what can be read from the image.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Cpu.h"
#include "core/Memory.h"
#include "pass2/HintsFile.h"

namespace korvaten {

// The interrupt vectors of a processor of the family: words that end at
// 0xFFFF, and how many of them must point into an image for it to hold them.
struct VectorTable {
    Cpu Processor;
    int Count;
    int Needed;
    const char* VectorsFile;
    const char* RegistersFile;  // none for the 6800, which has no registers on chip
    const char* RegistersComment;
    const char* CpuComment;     // why the starter names the processor
    const char* AsxxxxAssembler;
};

// In the order they are tried: the 68HC11's 21 vectors from 0xFFD6 first,
// then the 6801's 8 from 0xFFF0, then the 6800's 4 from 0xFFF8.
extern const VectorTable VectorTables[3];

// How many of the `count` vectors that end at 0xFFFF are loaded words that
// point into the image, or to a slot three bytes from another vector's (a
// monitor's vectors often lead to a table of jmp instructions in RAM, one a
// vector); none unless the reset vector, the last, points into the image.
int VectorsIntoImage(const TargetMemory& memory, int count);

struct StarterImage {
    std::string FileName;  // the image's name, without its directory
    bool Records = false;  // S-records or Intel HEX: the records place the bytes
    uint32_t Size = 0;     // of a raw image, in bytes
    // Of a raw image that ends at 0xFFFF with its vectors in it, the address
    // of its first byte (a record file places itself).
    std::optional<uint16_t> Load;
    // The processor whose vectors the image holds, and how many of them
    // lead into it (VectorsIntoImage, with the image placed so); the
    // 68HC11's when it holds none.
    const VectorTable* Vectors = &VectorTables[0];
    int VectorsIn = 0;
    // Of a record file without vectors or a start address: its first
    // loaded address, where its code most likely starts.
    std::optional<uint16_t> FirstRecordAddress;
    bool HoldsVectors() const { return VectorsIn >= Vectors->Needed; }
};

// Finds the processor whose vectors the image in memory holds.
void ChooseVectors(const TargetMemory& memory, StarterImage& image);

// What the search for unreached code took on the starter's job, and what
// pass 1 traced with it.
struct StarterFindings {
    std::vector<HintLine> Lines;  // in address order
    int Rounds = 0;               // of the search, the one that took nothing counted
    AttributeCounts Counts;
    uint32_t Loaded = 0;
    // The search took more lines than the starter holds: it holds those of
    // the first rounds and as many of the last as fit in
    // MaximumStarterLines, or those of the rounds run when the last round
    // allowed still found more.
    bool More = false;
    // The error lines of a round that ended in one; then nothing was found.
    std::string Error;
};

// Of the hints a run found, those a starter takes without a look: all but
// the starts that only a pair of data words points at, which tables of data
// hold by chance more often than a program's tables of code do.
CodeHints StarterShare(CodeHints hints);

// The most lines a starter takes from the search: well within what a job
// holds, and more than any real program's first run has needed.
constexpr std::size_t MaximumStarterLines = 1000;

// The name beside the image that --new writes: its own with ".ctl".
std::string StarterFileName(const std::string& imageName);
// The starter's text for the image; `controlName` is the starter's own name.
// The lines found, when any, end it in a section of their own.
// `more`: the search took more than these.
std::string StarterControlText(const StarterImage& image, const std::string& controlName,
                               const std::vector<HintLine>& found = {}, bool more = false);

}  // namespace korvaten
