// The console of a run: progress without a line end, the line of label names
// that the passes announce, and the fatal error that ends the run.
#pragma once

#include <optional>
#include <ostream>
#include <set>
#include <streambuf>
#include <string>
#include <string_view>

namespace korvaten {

// Thrown after a fatal error's lines have been printed; the run unwinds to
// the driver, which returns the status.
struct FatalExit {};

// Writes a partial console line and makes it visible at once.
inline void Progress(std::ostream& console, std::string_view text)
{
    console << text;
    console.flush();
}

// Prints the error's lines and ends the run.
[[noreturn]] inline void Fatal(std::ostream& console, std::string_view lines)
{
    console << lines;
    console.flush();
    throw FatalExit{};
}

// The console as the passes write it: each new label's name in a column of
// seven (wider for a name of more than five characters, which is shown whole
// with two blanks after it), nine to a line, between the warnings.
class ConsoleLog {
public:
    explicit ConsoleLog(std::ostream& console) : Console(console) {}
    ConsoleLog(const ConsoleLog&) = delete;
    ConsoleLog& operator=(const ConsoleLog&) = delete;

    std::ostream& Stream() { return Console; }

    void AnnounceLabel(std::string_view name)
    {
        // Straight to the stream's buffer, a character at a time where it
        // has room (no call at all): thousands of names.
        if (name.size() <= 5) [[likely]] {
            char column[7] = {' ', ' ', ' ', ' ', ' ', ' ', ' '};
            name.copy(column, 5);
            std::streambuf& buffer = *Console.rdbuf();
            for (const char ch : column)
                buffer.sputc(ch);
        } else {
            Console.rdbuf()->sputn(name.data(), static_cast<std::streamsize>(name.size()));
            Console.rdbuf()->sputn("  ", 2);
        }
        if (++LabelsOnLine == 9) {
            Console << '\n';
            LabelsOnLine = 0;
        }
    }
    // Ends the line of names, when one is open, so that a warning starts a
    // line of its own.
    void EndLabelLine()
    {
        if (LabelsOnLine != 0)
            Console << '\n';
        LabelsOnLine = 0;
    }
    // A warning's line end, written after names, has ended their line: the
    // next name starts a line of nine again.
    void LabelLineEnded() { LabelsOnLine = 0; }
    int LabelsShownOnLine() const { return LabelsOnLine; }

private:
    std::ostream& Console;
    int LabelsOnLine = 0;
};

// A console that shows nothing, for work done on a copy of the run's state.
class SilentLog {
public:
    SilentLog() : Stream(&Discard), Log(Stream) {}
    operator ConsoleLog&() { return Log; }

private:
    class DiscardingBuffer : public std::streambuf {
    protected:
        int_type overflow(int_type ch) override { return traits_type::not_eof(ch); }
        std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
    };
    DiscardingBuffer Discard;
    std::ostream Stream;
    ConsoleLog Log;
};

// The console of a quiet run, put in place of a stream's buffer for as long
// as it lives: only the lines that need attention pass, the warnings and
// errors with the location lines after them, the hints line, the closing
// summary and the last line of a complete run. A warning with a location
// line passes once: pass 2 warns again of what its lines decode again.
class QuietConsole : public std::streambuf {
public:
    explicit QuietConsole(std::ostream& console);
    ~QuietConsole() override;
    QuietConsole(const QuietConsole&) = delete;
    QuietConsole& operator=(const QuietConsole&) = delete;

    // Lets every line pass while on: a source written to the console.
    void PassEverything(bool on);

protected:
    int_type overflow(int_type ch) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;

private:
    void EndLine();
    void Show(const std::string& line);
    // The warning held until the next line tells whether it is a location line.
    void ShowHeldWarning();

    std::ostream& Console;
    std::streambuf* Target;
    std::string Line;
    std::optional<std::string> HeldWarning;
    std::set<std::string, std::less<>> ShownWithLocation;  // warning and location, joined
    bool Passing = false;
    bool AfterShownLine = false;
};

}  // namespace korvaten
