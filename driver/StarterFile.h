// The starter control file that --new writes for an image: the lines of a
// first run, each with a comment, with what can be read from the image.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Cpu.h"
#include "core/Memory.h"
#include "driver/StarterGuess.h"
#include "pass2/HintsFile.h"

namespace korvaten {

// The files and assembler a starter names for a processor of the family.
struct CpuFiles {
    Cpu Processor;
    const char* Command;      // the CPU command's name for it
    const char* VectorsFile;
    int VectorCount;          // the words that file names
    const char* RegistersFile;  // none for the 6800, which has no registers on chip
    const char* RegistersComment;
    const char* AsxxxxAssembler;
};
const CpuFiles& FilesOf(Cpu cpu);

struct StarterImage {
    std::string FileName;  // the image's name, without its directory
    bool Records = false;  // S-records or Intel HEX: the records place the bytes
    uint32_t Size = 0;     // of a raw image, in bytes
    // Of a raw image, the address of its first byte: where it ends at 0xFFFF
    // in its vectors, or where its jumps and calls say it lies (Place).
    std::optional<uint16_t> Load;
    // When Load is only a guess from the image's code: the evidence.
    std::optional<PlaceGuess> Place;
    // The processor, and the vectors the image holds, if any.
    CpuChoice Processor;
    // Of a record file without vectors or a start address: its first
    // loaded address, where its code most likely starts.
    std::optional<uint16_t> FirstRecordAddress;
    bool HoldsVectors() const { return Processor.Layout.has_value(); }
    // Where it lies is known or guessed: it is not left to the user.
    bool Placed() const { return Records || Load; }
};

// The words that a starter's LOAD and CPU lines say of a guess.
std::string PlaceEvidence(const PlaceGuess& place);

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
    // A round ended in an error: then nothing was found, and Error holds
    // the round's error lines.
    bool Failed = false;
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
