// One disassembly job: everything its control file says, as one value that
// the reader returns and the phases read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/AddressSet.h"
#include "core/Cpu.h"
#include "core/Text.h"

namespace korvaten {

// Where a line of the control file stands, for a warning about it that can
// only be given once the image is read. Each record of the job carries the
// place of the line that gave it.
struct ControlLinePlace {
    std::string File;        // as the console shows file names
    std::size_t Number = 0;  // from 1, in that file; 0 for a line of no file
    std::string Text;        // as written
};

// An address where tracing starts: an entry point (ENTRY) or a code start
// (CODE). An entry point that no line gave (LOAD's address, a record file's
// start address) has the place of no line.
struct StartRecord {
    uint16_t Address = 0;
    ControlLinePlace Place{};
};

// Count bytes from Address on (DATA, ADDRESS, CONSTANT).
struct RangeRecord {
    uint16_t Address = 0;
    uint32_t Count = 0;
    ControlLinePlace Place{};
};

// A comment line for the source, before the line at its address.
struct CommentRecord {
    uint16_t Address = 0;
    std::string Text;  // as written
    ControlLinePlace Place{};  // of the COMMENT line
};

// The assembler dialect the source is written in.
enum class SourceSyntax { Asxxxx, Gnu };

// An address and a name for it: an INDIRECT record names the target of the
// table word at its address. An empty name asks for the automatic one.
struct NamedAddress {
    uint16_t Address = 0;
    LabelName Name;
    ControlLinePlace Place{};  // of the INDIRECT line
};

// The command that gives a label its name.
enum class LabelCommand { Label, Code };

struct JobLabel {
    uint16_t Address = 0;
    LabelName Name;
    LabelCommand Command = LabelCommand::Label;
    ControlLinePlace Place{};  // of the LABEL or CODE line
};

// The part of the image file to read: `Size` bytes from file offset `Offset`
// of a raw image, the record addresses `Offset` to `Offset + Size - 1` of a
// record file. LOAD places them.
struct ImageWindow {
    uint32_t Offset = 0;
    uint32_t Size = 0;  // 1 to 65,536
};

// Count words, one every Stride bytes from Address on (WORD, JUMPTABLE).
struct WordTable {
    uint16_t Address = 0;
    uint32_t Count = 1;
    uint32_t Stride = 2;
    ControlLinePlace Place{};  // of the WORD or JUMPTABLE line; none for a found table
};

// A file the job names: as the console and the source's header show it (in
// upper case), and as written, under which it is opened (file names on this
// host distinguish upper and lower case). Both are empty when the job names
// no such file.
struct FileName {
    std::string Shown = {};
    std::string Open = {};
    bool Given() const { return !Open.empty(); }
    friend bool operator==(const FileName&, const FileName&) = default;
};

// The files and options of the job.
struct JobSettings {
    FileName ControlFile;
    FileName ImageFile;
    FileName OutputFile;
    // The files beside the source, each only when the job asks for it.
    FileName SymbolsFile;
    FileName HintsFile;
    FileName ReportFile;
    uint16_t LoadAddress = 0;
    bool LoadGiven = false;  // a LOAD line was read
    ControlLinePlace LoadLine{};  // the last one, which gave the address
    std::optional<ImageWindow> Window;
    bool AddressesFlag = false;
    bool OpcodesFlag = false;
    bool AsciiFlag = false;
    // STRINGS: the fewest characters of a run that becomes text; 0 without.
    uint32_t StringsMinimum = 0;
    bool XrefFlag = false;       // XREF: who refers to each label
    bool PointersFlag = false;   // POINTERS: ldx #NAME
    bool LongNamesFlag = false;  // LONGNAMES: names of up to 31 characters
    SourceSyntax Syntax = SourceSyntax::Asxxxx;
    // The processor, which selects the opcode table.
    Cpu Processor = Cpu::M68HC11;
};

struct Job {
    JobSettings Settings;
    // At most one name an address, the first one given: no more than the
    // addresses of the target.
    std::vector<JobLabel> Labels;
    // At most one record a table word, the first one given.
    std::vector<NamedAddress> IndirectWords;
    // In the order given, repeats kept: as many as the lines.
    std::vector<StartRecord> EntryPoints;
    // Code starts beyond the entry points.
    std::vector<StartRecord> CodeStarts;
    std::vector<WordTable> WordTables;
    // Tables of code pointers: each target named and traced, as an INDIRECT
    // record's.
    std::vector<WordTable> JumpTables;
    std::vector<RangeRecord> DataRanges;
    // Instructions starting here have 16-bit immediates that are addresses
    // (ADDRESS), or constants (CONSTANT).
    std::vector<RangeRecord> AddressRanges;
    std::vector<RangeRecord> ConstantRanges;
    std::vector<CommentRecord> Comments;
    // The files that INCLUDE read, as opened: inputs of the run, too.
    std::vector<std::filesystem::path> IncludedFiles;
};

}  // namespace korvaten
