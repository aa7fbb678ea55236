#include "driver/Usage.h"

#include "driver/Run.h"
#include "input/OpcodeFile.h"

namespace korvaten {

namespace {

constexpr const char* UsageText =
    "Usage: korvaten <control file>\n"
    "       korvaten --help | --version\n"
    "\n"
    "Disassembles the 68HC11 image that the control file names into assembler\n"
    "source, following the code from its entry points and jump tables.\n"
    "\n"
    "Control file commands, one a line (';' starts a comment, addresses in hex):\n"
    "  INPUT file             the image to read (required)\n"
    "  OUTPUT file            the source file to write (required)\n"
    "  LOAD address           target address of the image's first byte\n"
    "  ENTRY address          start tracing here (up to 32; default: LOAD)\n"
    "  LABEL address name     name an address\n"
    "  INDIRECT address name  the word at the address points to code; name it\n"
    "  ADDRESSES              begin every output line with its address\n"
    "  OPCODES                precede instructions and table words with their bytes\n"
    "  ASCII                  write printable data bytes as text\n"
    "  INCLUDE file           read another control file in place of this line\n"
    "  COMMENT address text   a comment line before the line at the address\n"
    "  WORD address [count]   pointers to data: .word lines, targets labelled\n"
    "  DATA address [count]   bytes that stay data: no traced path enters them\n"
    "  SYMBOLS file           write every label to the file as LABEL lines\n"
    "  CODE address [name]    code starts here (beside the 32 entry points)\n"
    "  HINTS file             write suggested code starts and traced fill\n"
    "  SYNTAX ASXXXX|GNU      source for as6811 (the default) or for GNU as\n"
    "\n";

}  // namespace

std::optional<int> AnswerInformationRequest(const std::vector<std::string>& arguments,
                                            const std::filesystem::path& dataDirectory, std::ostream& console)
{
    if (arguments.size() != 1)
        return std::nullopt;
    if (arguments.front() == "--version") {
        console.flush();
        return ExitComplete;
    }
    if (arguments.front() != "--help")
        return std::nullopt;
    console << UsageText << "Opcode table: " << OpcodesFileName << " in the current directory";
    if (!dataDirectory.empty())
        console << ",\nelse " << (dataDirectory / OpcodesFileName).string() << " (installed with the program)";
    console << ".\n"
            << "Included control files: beside the file that includes them";
    if (!dataDirectory.empty())
        console << ",\nelse in " << dataDirectory.string();
    console << ".\n"
            << "\n"
            << "Exit status: 0 complete, 1 error, 2 usage message.\n";
    console.flush();
    return ExitComplete;
}

}  // namespace korvaten
