#include "core/Console.h"

namespace korvaten {

namespace {

bool StartsWith(std::string_view line, std::string_view start)
{
    return line.substr(0, start.size()) == start;
}

// The lines a quiet run shows, but for the location lines that follow them.
bool NeedsAttention(std::string_view line)
{
    return line.find("*** Warning") != std::string_view::npos || line.find("*** Error") != std::string_view::npos ||
           StartsWith(line, "Not enough memory") || StartsWith(line, "Hints found: ") || StartsWith(line, "Code: ") ||
           line == "Disassembly Complete";
}

}  // namespace

QuietConsole::QuietConsole(std::ostream& console) : Console(console), Target(console.rdbuf())
{
    Console.rdbuf(this);
}

QuietConsole::~QuietConsole()
{
    ShowHeldWarning();
    // An unfinished line is progress, never a line that needs attention.
    Console.rdbuf(Target);
    Target->pubsync();
}

void QuietConsole::PassEverything(bool on)
{
    if (on && !Line.empty())
        EndLine();
    // What passes from now on comes after the warning held.
    if (on)
        ShowHeldWarning();
    Passing = on;
}

QuietConsole::int_type QuietConsole::overflow(int_type ch)
{
    if (traits_type::eq_int_type(ch, traits_type::eof()))
        return traits_type::not_eof(ch);
    const char text = traits_type::to_char_type(ch);
    xsputn(&text, 1);
    return ch;
}

std::streamsize QuietConsole::xsputn(const char* text, std::streamsize count)
{
    if (Passing)
        return Target->sputn(text, count);
    for (std::streamsize i = 0; i < count; ++i) {
        if (text[i] == '\n')
            EndLine();
        else
            Line.push_back(text[i]);
    }
    return count;
}

int QuietConsole::sync()
{
    return Target->pubsync();
}

void QuietConsole::Show(const std::string& line)
{
    Target->sputn(line.data(), static_cast<std::streamsize>(line.size()));
    Target->sputc('\n');
}

void QuietConsole::ShowHeldWarning()
{
    if (HeldWarning)
        Show(*HeldWarning);
    HeldWarning.reset();
}

void QuietConsole::EndLine()
{
    const bool location = StartsWith(Line, "        in ") || StartsWith(Line, "        at ");
    if (HeldWarning && location) {
        // A location line belongs to the warning above it; the two pass once.
        AfterShownLine = ShownWithLocation.insert(*HeldWarning + '\n' + Line).second;
        if (AfterShownLine) {
            Show(*HeldWarning);
            Show(Line);
        }
        HeldWarning.reset();
        Line.clear();
        return;
    }
    ShowHeldWarning();
    bool shown = false;
    if (Line.find("*** Warning") != std::string::npos) {
        HeldWarning = Line;
        shown = true;
    } else {
        shown = NeedsAttention(Line) || (AfterShownLine && location);
        if (shown)
            Show(Line);
    }
    AfterShownLine = shown;
    Line.clear();
}

}  // namespace korvaten
