/*
 * Builds the text of a starter control file from the facts gathered about an image, working on
 * strings and paths only: nothing here opens or writes a file. StarterControlText appends the
 * commands in a fixed order and leaves out those the image gives no ground for. The table behind
 * FilesOf supplies the names that depend on the processor, and LoadLines words the placement of a
 * raw image in one of four ways. StarterShare stands apart: it filters a run's hints and builds no
 * text.
 */
#include "driver/StarterFile.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "core/Text.h"

namespace korvaten {

namespace {

// A name with a blank is written in quotes, which the reader takes whole.
std::string Quoted(const std::string& name)
{
    return name.find_first_of(" \t") == std::string::npos ? name : '"' + name + '"';
}

// A command and its comment in the column after the longest command.
std::string Line(const std::string& command, const std::string& comment)
{
    constexpr std::size_t CommentColumn = 28;
    std::string line = command;
    // A command of 28 characters or more still gets one blank, and the test keeps the unsigned
    // subtraction from wrapping. "XREF" gets 24 blanks, "INCLUDE hc11-registers.ctl" (26
    // characters) gets 2.
    line.append(command.size() < CommentColumn ? CommentColumn - command.size() : 1, ' ');
    return line + "; " + comment + '\n';
}

// Drops the directory and the last extension only: "rom.v2.bin" gives "rom.v2".
std::string Stem(const std::string& name)
{
    return std::filesystem::path(name).stem().string();
}

}  // namespace

const CpuFiles& FilesOf(Cpu cpu)
{
    // Static, so that the reference returned stays valid after the call. The HD6301 shares the
    // 6801's files and assembler and differs only in its CPU command.
    static const CpuFiles files[] = {
        {Cpu::M68HC11, "6811", "hc11-vectors.ctl", 21, "hc11-registers.ctl", "the register block at 0x1000, named",
         "as6811"},
        {Cpu::M6801, "6801", "6801-vectors.ctl", 8, "6801-registers.ctl", "the registers at 0x0000-0x0014, named",
         "as6801"},
        {Cpu::HD6301, "6301", "6801-vectors.ctl", 8, "6801-registers.ctl", "the registers at 0x0000-0x0014, named",
         "as6801"},
        {Cpu::M6800, "6800", "6800-vectors.ctl", 4, nullptr, "", "as6800"},
    };
    for (const CpuFiles& entry : files) {
        if (entry.Processor == cpu)
            return entry;
    }
    // A processor without a row gets the first one, the 68HC11's, so the order of the rows matters
    // here.
    return files[0];
}

std::string PlaceEvidence(const PlaceGuess& place)
{
    // Landing is a net score: LandingScore adds one for a hit and takes one off for a miss, so 10
    // hits and 3 misses read as "7 more".
    const std::string there =
        std::to_string(place.Landing) + " more of its jumps, calls and pointers land on code or text there than miss";
    // GuessPlace starts NextBest at 0 and only raises it, so 0 means that no other place scored
    // above zero and NextLoad names none.
    if (place.NextBest <= 0)
        return there + ", at no other place more than miss";
    return there + ", " + std::to_string(place.NextBest) + " at the next best place, 0x" + HexString(place.NextLoad, 4);
}

CodeHints StarterShare(CodeHints hints)
{
    // A start found through a data word needs a table of at least 3 words to stay: 2 are dropped,
    // 3 kept. Starts with another reason stay whatever their TableWords.
    std::erase_if(hints.Starts, [](const CodeStart& start) {
        return start.Reason == StartReason::DataWord && start.TableWords < 3;
    });
    return hints;
}

std::string StarterFileName(const std::string& imageName)
{
    // The directory stays and only the last extension changes: "roms/a.bin" gives "roms/a.ctl",
    // and a name without an extension gains one.
    return std::filesystem::path(imageName).replace_extension(".ctl").string();
}

namespace {

// The LOAD line of a raw image, and what the user is to do about it.
std::string LoadLines(const StarterImage& image)
{
    std::string text;
    // A guessed place sets Load as well, so this case must come before the one that tests Load
    // alone; otherwise the guess would be worded as a fact.
    if (!image.Records && image.Load && image.Place) {
        text += Line("LOAD    " + HexString(*image.Load, 4), "a guess: " + PlaceEvidence(*image.Place));
        text += "; The image does not end in vectors that point into it when it ends at 0xFFFF;\n"
                "; LOAD is where its code's jumps and calls land best. Check it against the\n"
                "; chip's or board's memory map; ENTRY lines say where else its code starts.\n";
    } else if (!image.Records && image.Load) {
        // Load without Place means that the vectors placed the image, so Layout must hold a value
        // here.
        const int count = VectorLayouts[*image.Processor.Layout].Count;
        text += Line("LOAD    " + HexString(*image.Load, 4),
                     "ends at 0xFFFF: " + std::to_string(image.Processor.VectorsIn) + " of its " +
                         std::to_string(count) + " vectors lead into it");
    } else if (!image.Records && image.Size > 0x10000) {
        // The suggested window is the last 0x8000 bytes: an image of 0x20000 bytes gets the offset
        // 0x18000. Size is above 0x10000 here, so the subtraction cannot wrap.
        text += Line("LOAD    0000", "the address of the first byte read: choose it");
        text += "; The image is larger than the 64 KB the processor addresses: read a part\n"
                "; of it with WINDOW (its offset in the file and its size, in hex), placed at\n"
                "; LOAD; for its last 32 KB, to end at 0xFFFF:\n"
                ";   WINDOW " + HexNumber(image.Size - 0x8000, 4) + " 8000\n"
                ";   LOAD   8000\n"
                "; The memory map of the board says which part the processor sees where.\n";
    } else if (!image.Records) {
        text += Line("LOAD    0000", "the address of the image's first byte: choose it");
        text += "; The image does not end in vectors that point into it when it ends at 0xFFFF.\n"
                "; Set LOAD to where the image lies in the target's memory (the chip's or\n"
                "; board's memory map says; a ROM of N bytes at the top loads at 0x10000 - N),\n"
                "; then add INCLUDE hc11-vectors.ctl if its vectors are at 0xFFD6-0xFFFF (for\n"
                "; a 6801 or 6800, CPU 6801 and 6801-vectors.ctl, CPU 6800 and 6800-vectors.ctl),\n"
                "; or ENTRY lines for where its code starts.\n";
    }
    // Still empty for a record image, which matches none of the cases above.
    return text;
}

}  // namespace

std::string StarterControlText(const StarterImage& image, const std::string& controlName,
                               const std::vector<HintLine>& found, bool more)
{
    // The output names share this stem: "rom.bin" leads to rom.asm, rom.hnt and rom.sym.
    const std::string stem = Stem(image.FileName);
    std::string text = "; A starter control file for " + image.FileName + ", written by korvaten --new.\n"
                       "; Run it with: korvaten " + Quoted(controlName) + "\n"
                       "; Then read the hints file, INCLUDE what you keep, and name what you learn\n"
                       "; (LABEL, COMMENT, INDIRECT or JUMPTABLE, WORD, DATA): see man korvaten.\n\n";
    text += Line("INPUT   " + Quoted(image.FileName),
                 image.Records ? "the image: its records place the bytes, so no LOAD"
                               : "the image: " + std::to_string(image.Size) + " bytes");
    text += Line("OUTPUT  " + Quoted(stem + ".asm"), "the assembler source written");
    const CpuFiles& files = FilesOf(image.Processor.Processor);
    text += Line("CPU     " + std::string(files.Command),
                 (image.Processor.Guessed ? "a guess: " : "") + image.Processor.Reason);
    text += LoadLines(image);
    if (image.FirstRecordAddress)
        text += Line("ENTRY   " + HexString(*image.FirstRecordAddress, 4),
                     "the first loaded byte: the records give no start, nor vectors");
    // The file and its count follow the processor chosen, not the layout found: where a layout of
    // 4 vectors is believed but the code traces best as a 6801, the 6801's file with its 8 vectors
    // is included.
    if (image.HoldsVectors())
        text += Line("INCLUDE " + std::string(files.VectorsFile),
                     "the " + std::to_string(files.VectorCount) + " interrupt vectors: traced and named");
    // Trap alone is not enough: ChooseCpu may find the trap layout and still settle on the 6801,
    // whose table decodes the code equally well. FFEE is the lowest of the HD6301's 9 vectors,
    // 0x10000 - 18.
    if (image.HoldsVectors() && image.Processor.Trap && files.Processor == Cpu::HD6301)
        text += Line("INDIRECT FFEE TRAP", "the HD6301's trap of an undefined opcode");
    // Null in the 6800's row, and a std::string must not be built from a null pointer.
    if (files.RegistersFile)
        text += Line("INCLUDE " + std::string(files.RegistersFile), files.RegistersComment);
    text += Line("STRINGS", "text only where data reads as text; pointer words by name");
    text += Line("POINTERS", "ldx #NAME: immediates that are addresses by name");
    text += Line("XREF", "above each label, the places that refer to it");
    text += Line("HINTS   " + Quoted(stem + ".hnt"), "where the search for unreached code writes");
    text += Line("SYMBOLS " + Quoted(stem + ".sym"), "every label as a LABEL line, to rename");
    text += "; The source for GNU as (m68hc11-as, Debian's binutils-m68hc1x package);\n"
            "; remove this line for the " + std::string(files.AsxxxxAssembler) + " form.\n"
            "SYNTAX  GNU\n";
    if (found.empty())
        return text;
    text += "\n; Code that no path from the vectors or entry points reaches, as the search\n"
            "; for unreached code (HINTS) found it when korvaten --new ran this job; each\n"
            "; line says why. Remove a line you find wrong, or all of them to trace from\n"
            "; the vectors and entry points alone.\n";
    // The lines found name addresses that were worked out with the image at this LOAD; at another
    // one they would point at different bytes.
    if (image.Place && image.Load)
        text += "; They hold for LOAD " + HexString(*image.Load, 4) +
                ", a guess: if you change LOAD, remove them all.\n";
    if (more)
        text += "; The search found more than these " + std::to_string(found.size()) +
                " lines; the hints file of a run lists the rest.\n";
    for (const HintLine& line : found) {
        // Relies on a blank after the keyword: with none, blank + 1 would wrap to 0 and the whole
        // command would be appended again.
        const std::size_t blank = line.Command.find(' ');
        std::string keyword = line.Command.substr(0, blank);
        // Lines the operand up with the fixed commands above: "ENTRY 8123" becomes "ENTRY   8123".
        // A keyword of 8 letters or more, such as JUMPTABLE, keeps a single blank.
        keyword.append(keyword.size() < 8 ? 8 - keyword.size() : 1, ' ');
        text += Line(keyword + line.Command.substr(blank + 1), line.Reason);
    }
    return text;
}

}  // namespace korvaten
