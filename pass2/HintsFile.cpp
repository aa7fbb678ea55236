/*
 * Turns the results of the code search into text: a control-file fragment for the user to edit,
 * and the same kind of suggestions as a list of HintLine. For each kind of hint a Reason overload
 * words the evidence and a line builder pairs it with a command, which Written joins into one line
 * of text. FormatHintsFile and TakenHintLines share those builders, so a change of wording there
 * shows in both. Weaker tables are the exception: FormatHintsFile builds their command itself.
 * Nothing is kept between calls.
 */
#include "pass2/HintsFile.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "core/Console.h"
#include "core/Text.h"
#include "pass1/SearchSupport.h"

namespace korvaten {

namespace {

std::string Hex4(uint16_t value)
{
    return HexString(value, 4);
}

std::string Instructions(int count)
{
    return std::to_string(count) + (count == 1 ? " instruction" : " instructions");
}

// Cases that need their own wording return from the switch; AfterPath breaks out of it to the text
// built below. Word has two meanings here: the address of the pointing word for DataWord, the end
// of the data for AfterData.
std::string Reason(const CodeStart& start)
{
    switch (start.Reason) {
    case StartReason::AfterPath:
        break;
    case StartReason::JumpSlot:
        // The first slot speaks for the whole group and gives its size, the others give their
        // place in it: slot 3 of 8 from FFD0 reads "jump slot 3 of the 8 at FFD0".
        if (start.Slot == 1)
            return std::to_string(start.Slots) + " jump slots";
        return "jump slot " + std::to_string(start.Slot) + " of the " + std::to_string(start.Slots) + " at " +
               Hex4(start.SlotsFrom);
    case StartReason::Immediate:
        if (!start.Used)
            return "loaded by the " + start.LoadMnemonic + " at " + Hex4(start.LoadAt) +
                   ", never stored or jumped through";
        // UseCalls wraps the use in a call, with words on both sides of the mnemonic: "loaded by
        // the ldx at E010 and stored by the routine the jsr at E013 calls". Without it the same
        // line ends "stored by the stx at E013".
        return "loaded by the " + start.LoadMnemonic + " at " + Hex4(start.LoadAt) + " and " +
               (start.UseJumps ? "jumped through" : "stored") + " by the " + (start.UseCalls ? "routine the " : "") +
               start.UseMnemonic + " at " + Hex4(start.UseAt) + (start.UseCalls ? " calls" : "");
    case StartReason::DataWord:
        if (start.TableWords > 1)
            return "pointed to by the word at " + Hex4(start.Word) + ", one of " + std::to_string(start.TableWords) +
                   " words side by side that point at code";
        return "pointed to by the word at " + Hex4(start.Word);
    case StartReason::AfterData: {
        std::string reason = Instructions(start.Instructions);
        reason += start.Weaker ? " running into the code at " + Hex4(start.Into) : " ending in " + start.EndMnemonic;
        return reason + ", right after the data that ends at " + Hex4(start.Word);
    }
    }
    // Reached only by AfterPath. A weaker start has no ending instruction to name, so it names the
    // traced code that it runs into.
    std::string reason = Instructions(start.Instructions);
    if (start.Weaker)
        reason += " running into the code at " + Hex4(start.Into);
    else
        reason += " ending in " + start.EndMnemonic;
    reason += ", after the " + start.AfterMnemonic + " at " + Hex4(start.After);
    if (start.AfterSuggested)
        reason += " in the code of " + Hex4(start.SuggestedFrom);
    return reason;
}

// Any value other than ErasedByte is worded as zero bytes, so a new kind of fill needs a branch of
// its own. The erased case counts instructions, the other one bytes.
std::string Reason(const FillRun& run)
{
    std::string reason;
    if (run.Value == search::ErasedByte) {
        reason = "traced as " + std::to_string(run.ErasedStores) + " times stx 0xFFFF";
        if (run.Swallows) {
            // The swallowed bytes begin right after the run, and SwallowedUpTo is one past the
            // last of them. A run at F000 of 0x100 bytes with SwallowedUpTo F102 gives
            // "F100-F101"; with F101 both ends are F100 and only that address is put. The casts
            // keep the sums within 16 bits.
            const uint16_t first = static_cast<uint16_t>(run.Address + run.Count);
            const uint16_t last = static_cast<uint16_t>(run.SwallowedUpTo - 1);
            reason += " and an instruction that takes " + Hex4(first);
            if (last != first)
                reason += "-" + Hex4(last);
        }
    } else {
        reason = std::to_string(run.Count) + " zero bytes traced as code";
    }
    if (run.HasBefore)
        reason += (run.BeforeHoldsFirst ? ", from inside the " : ", after the ") + run.BeforeMnemonic + " at " +
                  Hex4(run.Before);
    return reason;
}

// Puts together how the table is read, an optional joining instruction, and last what set the
// count of words. It serves tables taken and weaker ones alike, hence the remark for one that is
// not jumped through.
std::string Reason(const TableHint& table)
{
    std::string reason = (table.Jumped ? "indexed by the " : "read by the ") + table.DispatchMnemonic + " at " +
                         Hex4(table.Dispatch) + " from the address loaded at " + Hex4(table.Base);
    if (!table.JoinMnemonic.empty())
        reason += ", joining it by the " + table.JoinMnemonic + " at " + Hex4(table.JoinsAt);
    if (!table.Jumped)
        reason += ", not jumped through";
    // Zero in CutAt stands for no cut. The phrase goes only with the Compare and Mask bounds,
    // where the instruction gives a count that something else may shorten; the other bounds name
    // their own limit.
    const std::string cut = table.CutAt != 0 ? ", up to the code or table word at " + Hex4(table.CutAt) : "";
    switch (table.Bound) {
    case TableBound::Compare:
        return reason + ", as many words as the " + table.BoundMnemonic + " at " + Hex4(table.BoundAt) + " lets in" +
               cut;
    case TableBound::Mask:
        return reason + ", as many words as the " + table.BoundMnemonic + " at " + Hex4(table.BoundAt) + " leaves" +
               cut;
    case TableBound::ByteIndex:
        return reason + ", as many words as an index byte reaches";
    case TableBound::Code:
        return reason + ", the words up to traced code or another table";
    case TableBound::ImageEnd:
        return reason + ", the words up to the end of the image";
    // Word shares the closing sentence below, which also keeps a return on the path out of the
    // switch.
    case TableBound::Word:
        break;
    }
    return reason + ", the words up to one that names no code";
}

// What the routine called does with its return address and the bytes
// after the call.
std::string Reason(const InlineCall& call)
{
    const InlineRoutine& reads = call.Reads;
    std::string reason = std::string(reads.Kind == InlineKind::String ? "the text" : "the table") + " after the " +
                         call.CallMnemonic + " at " + Hex4(call.Call) + ": the routine at " + Hex4(call.Routine) +
                         (reads.FromStack ? " finds its return address on the stack" : " pulls its return address");
    switch (reads.Kind) {
    case InlineKind::String:
        return reason + ", reads up to " +
               (reads.HighBitEnds ? "the byte with its high bit set" : "the " + HexString(reads.Terminator, 2)) +
               " that ends the text and returns past it";
    // Both kinds of table share the sentence and differ in the brackets. A numbered table says
    // whether it ends at the entry numbered 00 or at code a path reaches; an indexed one names a
    // limit only when code ends it.
    case InlineKind::NumberedTable:
    case InlineKind::IndexedTable: {
        const std::size_t entries = call.Arguments.Targets.size();
        const std::string cut = " up to the code at " + Hex4(call.Arguments.After) + " that a path reaches";
        return reason + " and jumps to one of its " + std::to_string(entries) +
               (entries == 1 ? " entry" : " entries") +
               (reads.Kind == InlineKind::NumberedTable
                    ? (call.Arguments.EndsAtCode ? " (an offset and a number," + cut + ")"
                                                 : " (an offset and a number, up to the one numbered 00)")
                    : (call.Arguments.EndsAtCode ? " (an offset each, chosen by an index," + cut + ")"
                                                 : " (an offset each, chosen by an index)")) +
               ", whose targets are traced; the call does not return there";
    }
    case InlineKind::None:
        break;
    }
    return reason;
}

// Gives the count operand of a command in hex, asking for two digits up to 0xFF and four above.
// The largest count, 65,536, is handled first because the cast to uint16_t would turn it into 0.
std::string Count(uint32_t count)
{
    // A count of 65,536 takes five digits.
    return count > 0xFFFF ? "10000" : HexString(static_cast<uint16_t>(count), count > 0xFF ? 4 : 2);
}

// The line builders fill HintLine by position, as address, command and reason, so the order of its
// fields matters here.
HintLine StartLine(const CodeStart& start)
{
    return {start.Address, "CODE " + Hex4(start.Address), Reason(start)};
}

HintLine TableLine(const TableHint& table)
{
    return {table.Address, "JUMPTABLE " + Hex4(table.Address) + ' ' + Count(table.Count), Reason(table)};
}

// The line is about the argument bytes, so its address is the first of them and not that of the
// call, which only the reason names.
HintLine InlineLine(const InlineCall& call)
{
    return {call.Arguments.First, "DATA " + Hex4(call.Arguments.First) + ' ' + Count(call.Arguments.Count),
            Reason(call)};
}

HintLine FillLine(const FillRun& run)
{
    return {run.Address, "DATA " + Hex4(run.Address) + ' ' + Count(run.Count), Reason(run)};
}

// The line as the hints file writes it, after `prefix` (";? " for a weaker
// one, "; " for one to take only after a look).
std::string Written(const HintLine& line, const char* prefix = "")
{
    return prefix + line.Command + " ; " + line.Reason + '\n';
}

}  // namespace

std::string FormatHintsFile(std::string_view controlFileName, const CodeHints& hints)
{
    std::string text;
    text += "; Hints for " + std::string(controlFileName) + ": code starts that no path reached, and\n";
    text += "; traced code that looks like fill. Review them, then INCLUDE this file, or the\n";
    text += "; lines you keep, in the control file and run again.\n";
    text += ";   CODE     a start right after an instruction that ends a path. The search traced\n";
    text += ";            it and looked again: \"in the code of\" names the start it depends on.\n";
    text += ";   ;? CODE  weaker: the run goes on into traced code, as data that decodes does too.\n";
    text += ";   ; DATA   traced code that looks like fill: address and count. Taking it changes\n";
    text += ";            what is traced.\n";
    // The legend explains tables and argument bytes only when the hints hold some, while the lines
    // above are put every time.
    if (!hints.Tables.empty() || !hints.WeakerTables.empty()) {
        text += ";   JUMPTABLE   a table of code addresses that traced code indexes and jumps\n";
        text += ";            through: address and count of words. The search traced its words.\n";
        text += ";   ;? JUMPTABLE, ;? WORD  weaker: a count found only where a word names no code,\n";
        text += ";            or a table read and not jumped through.\n";
    }
    if (!hints.Inline.empty()) {
        text += ";   DATA     the bytes after a call that the routine called reads as its\n";
        text += ";            arguments (a text, or a table of entries): the trace keeps them data.\n";
    }
    // This test has to cover every list written below: a list left out of it could print entries
    // under "Nothing found".
    if (hints.Starts.empty() && hints.Weaker.empty() && hints.Fill.empty() && hints.Tables.empty() &&
        hints.WeakerTables.empty() && hints.Inline.empty())
        text += "\n; Nothing found.\n";
    // Each group that has entries starts with a blank line, and an empty one leaves no gap.
    if (!hints.Starts.empty())
        text += '\n';
    for (const CodeStart& start : hints.Starts)
        text += Written(StartLine(start));
    if (!hints.Tables.empty())
        text += '\n';
    for (const TableHint& table : hints.Tables)
        text += Written(TableLine(table));
    if (!hints.Weaker.empty())
        text += '\n';
    for (const CodeStart& start : hints.Weaker)
        text += Written(StartLine(start), ";? ");
    if (!hints.WeakerTables.empty())
        text += '\n';
    // TableLine would say JUMPTABLE for every table. Here one that is only read becomes a WORD
    // line, so that removing the prefix does not declare its words to be jump targets.
    for (const TableHint& table : hints.WeakerTables)
        text += std::string(table.Jumped ? ";? JUMPTABLE " : ";? WORD ") + Hex4(table.Address) + ' ' +
                Count(table.Count) + " ; " + Reason(table) + '\n';
    if (!hints.Inline.empty())
        text += '\n';
    for (const InlineCall& call : hints.Inline)
        text += Written(InlineLine(call));
    if (!hints.Fill.empty())
        text += '\n';
    // Fill goes last and commented out, since taking it changes what is traced.
    for (const FillRun& run : hints.Fill)
        text += Written(FillLine(run), "; ");
    return text;
}

// Leaves out Weaker and WeakerTables, which need a look at the bytes first. Fill lines are
// included, and without the prefix that disables them in the hints file, so a caller gets commands
// that are ready to use. The order is by kind, then as the search listed them, not by address over
// the whole list.
std::vector<HintLine> TakenHintLines(const CodeHints& hints)
{
    std::vector<HintLine> lines;
    for (const CodeStart& start : hints.Starts)
        lines.push_back(StartLine(start));
    for (const TableHint& table : hints.Tables)
        lines.push_back(TableLine(table));
    for (const FillRun& run : hints.Fill)
        lines.push_back(FillLine(run));
    for (const InlineCall& call : hints.Inline)
        lines.push_back(InlineLine(call));
    return lines;
}

}  // namespace korvaten
