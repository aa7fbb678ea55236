#include "pass2/HintsFile.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "core/Console.h"
#include "core/Text.h"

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

std::string Reason(const CodeStart& start)
{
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

std::string Reason(const FillRun& run)
{
    std::string reason;
    if (run.Value == 0xFF) {
        reason = "traced as " + std::to_string(run.ErasedStores) + " times stx 0xFFFF";
        if (run.Swallows) {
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

std::string Count(uint32_t count)
{
    // A count of 65,536 takes five digits.
    return count > 0xFFFF ? "10000" : HexString(static_cast<uint16_t>(count), count > 0xFF ? 4 : 2);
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
    if (hints.Starts.empty() && hints.Weaker.empty() && hints.Fill.empty())
        text += "\n; Nothing found.\n";
    if (!hints.Starts.empty())
        text += '\n';
    for (const CodeStart& start : hints.Starts)
        text += "CODE " + Hex4(start.Address) + " ; " + Reason(start) + '\n';
    if (!hints.Weaker.empty())
        text += '\n';
    for (const CodeStart& start : hints.Weaker)
        text += ";? CODE " + Hex4(start.Address) + " ; " + Reason(start) + '\n';
    if (!hints.Fill.empty())
        text += '\n';
    for (const FillRun& run : hints.Fill)
        text += "; DATA " + Hex4(run.Address) + ' ' + Count(run.Count) + " ; " + Reason(run) + '\n';
    return text;
}

}  // namespace korvaten
