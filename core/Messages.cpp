#include "core/Messages.h"

#include <string>

#include "core/Console.h"
#include "core/Text.h"

namespace korvaten {

void InputError(std::ostream& console, std::string_view text)
{
    std::string lines = "\n\n*** Error: ";
    lines.append(text);
    lines += '\n';
    Fatal(console, lines);
}

void OutputError(std::ostream& console, std::string_view text)
{
    std::string lines = "\n*** Error";
    lines.append(text);
    lines += '\n';
    Fatal(console, lines);
}

void RecordError(std::ostream& console, std::string_view file, uint32_t line, std::string_view problem)
{
    std::string text = "Source File ";
    text.append(file);
    text += " line " + std::to_string(line) + ": ";
    text.append(problem);
    InputError(console, text);
}

void OutOfMemory(std::ostream& console)
{
    Fatal(console, "\n\nNot enough memory\n");
}

void Warning(std::ostream& console, std::string_view text)
{
    console << "\n\n*** Warning: " << text << '\n';
}

void AddressWarning(std::ostream& console, std::string_view what, uint16_t address, std::string_view problem)
{
    console << "     *** Warning:  " << what << ": 0x" << HexString(address, 4) << ' ' << problem << '\n';
}

void RangeWarning(std::ostream& console, std::string_view what, uint16_t first, uint16_t last,
                  std::string_view problem)
{
    console << "     *** Warning:  " << what << ": 0x" << HexString(first, 4) << "-0x" << HexString(last, 4) << ' '
            << problem << '\n';
}

void RecordOverlapWarning(std::ostream& console, uint16_t first, uint16_t last, uint32_t earlierLine,
                          uint32_t laterLine)
{
    RangeWarning(console, "Records", first, last,
                 "are loaded by line " + std::to_string(earlierLine) + " and again by line " +
                     std::to_string(laterLine) + ", whose bytes are kept.");
}

void TableFullWarning(std::ostream& console, std::string_view table)
{
    console << "    *** Warning: " << table << " buffer full.\n";
}

}  // namespace korvaten
