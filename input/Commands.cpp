// The rows of the command table: each keyword, its arguments and summary
// for --help, and its handler, which reads the rest of the line through the
// reader.
#include "input/Commands.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/Cpu.h"
#include "core/Job.h"
#include "core/Text.h"
#include "input/ControlFile.h"

namespace korvaten {

// The table itself lives in a static member of the reader because its handlers are lambdas:
// written inside a member function, they have the class's own access and can call helpers that
// outsiders may not.
std::span<const ControlFileCommand> ControlFileCommands()
{
    return ControlFileReader::Commands();
}

std::span<const ControlFileCommand> ControlFileReader::Commands()
{
    using Path = std::filesystem::path;
    // The array is static, so the span returned below stays valid after the call. No handler
    // captures anything, which is what lets each lambda convert to the plain function pointer in
    // the row; state must therefore travel through the reader and the job.
    static constexpr ControlFileCommand commands[] = {
        {"INPUT", "file", "the image to read (required)",
         [](ControlFileReader& reader, Job& job, const Path&) {
             // ReadLinesOfJob ends the run unless both this flag and OutputSeen were set by some
             // line, in the control file or in an included one. A second INPUT line replaces the
             // name of the first.
             reader.TakeFileName(job.Settings.ImageFile);
             reader.InputSeen = true;
         }},
        {"OUTPUT", "file", "the source file to write (required)",
         [](ControlFileReader& reader, Job& job, const Path&) {
             reader.TakeFileName(job.Settings.OutputFile);
             reader.OutputSeen = true;
         }},
        {"LOAD", "address", "target address of the image's first byte",
         [](ControlFileReader& reader, Job& job, const Path&) {
             // An address that cannot be read has been warned of by NextAddress, and the settings
             // then keep their earlier values.
             if (const std::optional<uint16_t> address = reader.NextAddress()) {
                 job.Settings.LoadAddress = *address;
                 // The flag and the place are kept for CompleteJob: when the image turns out to be
                 // a record file, it warns that LOAD is ignored and points at this line, long
                 // after the reader has moved on.
                 job.Settings.LoadGiven = true;
                 job.Settings.LoadLine = reader.Place;
             }
         }},
        {"ENTRY", "address", "start tracing here (default: LOAD)",
         [](ControlFileReader& reader, Job& job, const Path&) {
             // Entries add up, one per line. A single one is enough to keep CompleteJob from
             // adding the load address as the default start.
             if (const std::optional<uint16_t> address = reader.NextAddress())
                 job.EntryPoints.push_back({*address, reader.Place});
         }},
        {"LABEL", "address name", "name an address",
         [](ControlFileReader& reader, Job& job, const Path&) {
             // The address is taken in the condition, before NextName runs, because both consume
             // the same line from the left. AddLabel deals with an empty or unusable name.
             if (const std::optional<uint16_t> address = reader.NextAddress())
                 reader.AddLabel(job, *address, reader.NextName(), LabelCommand::Label);
         }},
        {"INDIRECT", "address name", "the word at the address points to code; name it",
         [](ControlFileReader& reader, Job& job, const Path&) {
             // The braces matter: a braced list is evaluated from left to right. The name may be
             // empty here, and AddIndirect stores it as it is.
             if (const std::optional<uint16_t> address = reader.NextAddress())
                 reader.AddIndirect(job, {*address, reader.NextName(), reader.Place});
         }},
        {"ADDRESSES", "", "begin every output line with its address",
         [](ControlFileReader&, Job& job, const Path&) { job.Settings.AddressesFlag = true; }},
        {"OPCODES", "", "precede instructions and table words with their bytes",
         [](ControlFileReader&, Job& job, const Path&) { job.Settings.OpcodesFlag = true; }},
        {"ASCII", "", "write printable data bytes as text",
         [](ControlFileReader&, Job& job, const Path&) { job.Settings.AsciiFlag = true; }},
        {"STRINGS", "[count]", "text only where it reads as text; pointers by name",
         [](ControlFileReader& reader, Job& job, const Path&) {
             const std::string token = reader.NextToken();
             // A missing count means 4, while a token that ParseCount refuses gives an empty
             // optional and falls into the warning below. A count of 1 is refused as well, and the
             // setting then stays as it was.
             const std::optional<uint32_t> count = token.empty() ? std::optional<uint32_t>(4) : ParseCount(token);
             if (!count || *count < 2 || *count > 0xFF) {
                 reader.WarnOfLine("STRINGS needs a count of 2 to FF (hexadecimal) or none, line ignored.");
                 return;
             }
             job.Settings.StringsMinimum = *count;
         }},
        {"INCLUDE", "file", "read another control file in place of this line",
         [](ControlFileReader& reader, Job& job, const Path& file) {
             // The returned name is upper case and serves only for the test. Include gets the
             // spelling as written, which NextFileName leaves in LastTokenAsWritten.
             if (reader.NextFileName().empty()) {
                 reader.WarnOfLine("INCLUDE needs a file name.");
                 return;
             }
             // Include receives a reference to this member, and the lines of the included file
             // overwrite it, so Include has to finish with the name before it starts reading them.
             reader.Include(reader.LastTokenAsWritten, file, job);
         }},
        {"COMMENT", "address text", "a comment line before the line at the address",
         [](ControlFileReader& reader, Job& job, const Path&) {
             const std::optional<uint16_t> address = reader.NextNeededAddress();
             if (!address)
                 return;
             // The text comes from the line as written, so it keeps its case. The keyword and the
             // address are already consumed, and what is left after the blanks is the comment,
             // semicolons included, since CommentStart does not cut there. With nothing left the
             // comment is empty but still recorded.
             const std::string& rest = reader.LineAsWritten.Text;
             const std::size_t start = rest.find_first_not_of(" \t");
             job.Comments.push_back({*address, start == std::string::npos ? "" : rest.substr(start), reader.Place});
         }},
        {"WORD", "address [count [stride]]", "pointers to data: .word lines, targets labelled",
         [](ControlFileReader& reader, Job& job, const Path&) {
             // WORD and JUMPTABLE share the parsing and differ only in the list they fill; only
             // jump tables count as a place to start tracing in CompleteJob.
             reader.AddTable(job.WordTables);
         }},
        {"DATA", "address [count]", "bytes that stay data: no traced path enters them",
         [](ControlFileReader& reader, Job& job, const Path&) {
             // The unit is the number of bytes one count stands for, here one.
             reader.AddRange(job.DataRanges, 1);
         }},
        {"SYMBOLS", "file", "write every label to the file as LABEL lines",
         [](ControlFileReader& reader, Job& job, const Path&) {
             reader.TakeNeededFileName(job.Settings.SymbolsFile);
         }},
        {"CODE", "address [name]", "code starts here (beside the entry points)",
         [](ControlFileReader& reader, Job& job, const Path&) {
             const std::optional<uint16_t> address = reader.NextNeededAddress();
             if (!address)
                 return;
             const std::string name = reader.NextName();
             // The name is optional, and an empty one must not reach AddLabel, which would warn of
             // it and make up a label.
             if (!name.empty())
                 reader.AddLabel(job, *address, name, LabelCommand::Code);
             // The start is recorded even when AddLabel refused the label as a duplicate: the name
             // and the start are independent.
             job.CodeStarts.push_back({*address, reader.Place});
         }},
        {"HINTS", "file", "write suggested code starts and traced fill",
         [](ControlFileReader& reader, Job& job, const Path&) {
             reader.TakeNeededFileName(job.Settings.HintsFile);
         }},
        {"REPORT", "file", "write a page for a browser: listing, map, call graph",
         [](ControlFileReader& reader, Job& job, const Path&) {
             reader.TakeNeededFileName(job.Settings.ReportFile);
         }},
        {"WINDOW", "offset size", "read only this part of the image, placed at LOAD",
         [](ControlFileReader& reader, Job& job, const Path&) {
             // Offset and size are read in separate statements to fix their order on the line. The
             // largest size, 0x10000, is the whole address space of 65536 bytes; the offset is not
             // limited here.
             const std::optional<uint32_t> offset = ParseHexNumber(reader.NextToken());
             const std::optional<uint32_t> size = ParseHexNumber(reader.NextToken());
             if (!offset || !size || *size == 0 || *size > 0x10000) {
                 reader.WarnOfLine("WINDOW needs an offset and a size of 1 to 10000 (hexadecimal), line ignored.");
                 return;
             }
             job.Settings.Window = ImageWindow{*offset, *size};
         }},
        {"SYNTAX", "ASXXXX|GNU", "source for as6811 (the default) or for GNU as",
         [](ControlFileReader& reader, Job& job, const Path&) {
             // NextToken returns upper case, so "gnu" matches as well as "GNU". An unknown name
             // leaves the syntax chosen so far.
             const std::string name = reader.NextToken();
             if (name == "ASXXXX")
                 job.Settings.Syntax = SourceSyntax::Asxxxx;
             else if (name == "GNU")
                 job.Settings.Syntax = SourceSyntax::Gnu;
             else
                 reader.WarnOfLine("Unrecognized SYNTAX in control file (ASXXXX or GNU): " + name);
         }},
        {"CPU", "name", "the opcode table: 6800, 6801, 6301 or 6811 (default)",
         [](ControlFileReader& reader, Job& job, const Path&) {
             // As with the other settings, the last CPU line that names a known processor holds.
             const std::string name = reader.NextToken();
             if (const std::optional<Cpu> cpu = CpuNamed(name))
                 job.Settings.Processor = *cpu;
             else
                 reader.WarnOfLine("Unrecognized CPU in control file (6800, 6801, 6301 or 6811): " + name);
         }},
        {"JUMPTABLE", "address count [stride]", "pointers to code: each target named and traced",
         [](ControlFileReader& reader, Job& job, const Path&) {
             // One jump table that is kept is enough to stop the load address from becoming the
             // default entry point.
             reader.AddTable(job.JumpTables);
         }},
        {"POINTERS", "", "immediates of ldx, ldy, lds, cpx, cpy written as names",
         [](ControlFileReader&, Job& job, const Path&) { job.Settings.PointersFlag = true; }},
        {"ADDRESS", "address [count]", "instructions here: 16-bit immediates are addresses",
         [](ControlFileReader& reader, Job& job, const Path&) {
             // ADDRESS and CONSTANT fill separate lists, and nothing here compares them, so one
             // address may end up in both.
             reader.AddRange(job.AddressRanges, 1);
         }},
        {"CONSTANT", "address [count]", "instructions here: 16-bit immediates stay numbers",
         [](ControlFileReader& reader, Job& job, const Path&) {
             reader.AddRange(job.ConstantRanges, 1);
         }},
        {"XREF", "", "list above each label the places that refer to it",
         [](ControlFileReader&, Job& job, const Path&) { job.Settings.XrefFlag = true; }},
        {"LONGNAMES", "", "names keep 31 characters instead of 6",
         [](ControlFileReader& reader, Job& job, const Path&) {
             job.Settings.LongNamesFlag = true;
             // It holds for the names after it; those before are cut already.
             if (reader.NameLength == ShortNameLength && reader.NameCut)
                 reader.WarnOfLine("LONGNAMES comes after names that were cut to 6 characters; put it before them.");
             // Raised only after the test above, which would otherwise find the long limit and
             // never warn. On a repeated LONGNAMES that same test keeps quiet, even if a name was
             // since cut at the long limit.
             reader.NameLength = LongNameLength;
         }},
    };
    return commands;
}

}  // namespace korvaten
