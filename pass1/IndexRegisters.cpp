#include "pass1/IndexRegisters.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <map>
#include <memory>
#include <string>

#include "core/Text.h"

namespace korvaten {

namespace {

// The values a register can be known to hold: none seen yet, unknown, the
// value a subroutine was entered with (while its return is worked out), or
// one number.
constexpr uint32_t Unseen = 0;
constexpr uint32_t Unknown = 1;
constexpr uint32_t Entered = 2;
constexpr uint32_t Known(uint32_t value) { return 0x10000u | (value & 0xFFFF); }
constexpr bool IsKnown(uint32_t state) { return state >= 0x10000u; }

uint32_t Join(uint32_t a, uint32_t b)
{
    return a == Unseen ? b : (b == Unseen || a == b) ? a : Unknown;
}

// How many instructions of a subroutine are followed to find what it
// returns with, and of the paths from where a register gets a base.
constexpr std::size_t SubroutineReach = 64;
constexpr std::size_t RegionReach = 256;
constexpr int CallDepth = 3;

// What an instruction does to a register, and where it leads.
struct Step {
    int32_t Next = -1;    // the instruction it falls through to
    int32_t Target = -1;  // that of its jump, branch or call target
    bool Calls = false;
    bool Returns = false;
    bool Unsure = false;     // also goes where only the running program knows
    bool Outside = false;    // its target is no traced instruction
    uint16_t TargetAddress = 0;
};

}  // namespace

class IndexRegisters::Tracking {
public:
    Tracking(const TargetMemory& memory, const std::vector<DecodedInstruction>& instructions,
             const std::vector<uint16_t>& tableWords, const Job& job)
        : Lines(instructions), Index(new uint16_t[0x10000]), InDegree(instructions.size(), 0),
          Slot(instructions.size(), -1)
    {
        for (std::size_t i = 0; i < Lines.size(); ++i) {
            if (Lines[i].Matched() && !IsStart[Lines[i].Address]) {
                IsStart.set(Lines[i].Address);
                Index[Lines[i].Address] = static_cast<uint16_t>(i);
            }
        }
        // The paths into each instruction: its fall-through and its targets.
        for (std::size_t i = 0; i < Lines.size(); ++i) {
            const DecodedInstruction& instruction = Lines[i];
            if (!instruction.Matched())
                continue;
            const uint16_t next = instruction.Next();
            if (IsStart[next] && !instruction.Stops())
                ++InDegree[Index[next]];
            for (const DecodedOperand& operand : instruction.Operands) {
                if (operand.Refers != Reference::CodeTarget || !IsStart[operand.Address])
                    continue;
                ++InDegree[Index[operand.Address]];
                if (instruction.Record->Is(Kind::Call))
                    CallSites.emplace_back(operand.Address, static_cast<uint32_t>(i));
            }
        }
        std::sort(CallSites.begin(), CallSites.end());
        // Paths that come from elsewhere: the job's and the table words'.
        auto fromOutside = [&](uint16_t address) {
            if (const std::optional<uint32_t> i = IndexOf(address))
                ++InDegree[*i];
        };
        for (const StartRecord& entry : job.EntryPoints)
            fromOutside(entry.Address);
        for (const StartRecord& start : job.CodeStarts)
            fromOutside(start.Address);
        for (const uint16_t word : tableWords)
            fromOutside(static_cast<uint16_t>(memory.GetByte(word) << 8 | memory.GetByte(static_cast<uint16_t>(word + 1))));
    }

    std::optional<uint32_t> IndexOf(uint16_t address) const
    {
        return IsStart[address] ? std::optional<uint32_t>(Index[address]) : std::nullopt;
    }

    Step StepOf(std::size_t i) const
    {
        const DecodedInstruction& instruction = Lines[i];
        Step step;
        if (!instruction.Matched())
            return step;
        step.Calls = instruction.Record->Is(Kind::Call);
        step.Returns = instruction.Record->Is(Kind::Return);
        if (!instruction.Stops()) {
            if (const std::optional<uint32_t> next = IndexOf(instruction.Next()))
                step.Next = static_cast<int32_t>(*next);
        }
        for (const DecodedOperand& operand : instruction.Operands) {
            if (operand.Refers == Reference::CodeTarget) {
                step.TargetAddress = operand.Address;
                const std::optional<uint32_t> target = IndexOf(operand.Address);
                step.Target = target ? static_cast<int32_t>(*target) : -1;
                step.Outside = !target;
            } else if (operand.Refers == Reference::Undetermined) {
                step.Unsure = true;
            }
        }
        return step;
    }

    // The register's value after the instruction, on the way to the next one.
    uint32_t After(std::size_t i, bool y, uint32_t state, int depth)
    {
        const DecodedInstruction& instruction = Lines[i];
        const OpcodeRecord& record = *instruction.Record;
        if (record.Is(Kind::Call)) {
            const Step step = StepOf(i);
            if (step.Target < 0)
                return Unknown;
            const auto summary = SummaryOf(step.TargetAddress, depth + 1);
            const uint32_t returned = y ? summary.second : summary.first;
            return returned == Entered ? state : IsKnown(returned) ? returned : Unknown;
        }
        if (record.Is(y ? Kind::LoadY : Kind::LoadX) && instruction.Operands[1].Form == OperandForm::Immediate16)
            return Known(static_cast<uint32_t>(instruction.Operands[1].B1 << 8 | instruction.Operands[1].B2));
        if (const int by = record.Is(y ? Kind::IncrementY : Kind::IncrementX)   ? 1
                           : record.Is(y ? Kind::DecrementY : Kind::DecrementX) ? -1
                                                                                : 0)
            return IsKnown(state) ? Known(state + static_cast<uint32_t>(by)) : Unknown;
        return record.Is(y ? Kind::WritesY : Kind::WritesX) ? Unknown : state;
    }

    std::pair<uint32_t, uint32_t> SummaryOf(uint16_t entry, int depth);
    void FollowFrom(uint32_t seed, bool y, std::vector<std::pair<uint16_t, uint16_t>>& known);

    const std::vector<DecodedInstruction>& Lines;
    std::vector<std::pair<uint16_t, uint32_t>> CallSites;  // (subroutine, call), in order

private:
    std::bitset<0x10000> IsStart;
    std::unique_ptr<uint16_t[]> Index;  // where IsStart: the instruction's index
    std::vector<uint16_t> InDegree;     // the paths that lead to each instruction
    std::map<uint16_t, std::pair<uint32_t, uint32_t>> Summaries;
    std::vector<int32_t> Slot;  // in FollowFrom: each line's place in the region, or -1
};

std::pair<uint32_t, uint32_t> IndexRegisters::Tracking::SummaryOf(uint16_t entry, int depth)
{
    if (const auto held = Summaries.find(entry); held != Summaries.end())
        return held->second;
    const std::pair<uint32_t, uint32_t> unknown{Unknown, Unknown};
    const std::optional<uint32_t> first = IndexOf(entry);
    if (!first || depth > CallDepth)
        return unknown;
    Summaries[entry] = unknown;  // while it is worked out: a call back into it
    // A few instructions of the subroutine, each with the values that reach it.
    // Never more than SubroutineReach + 1 of them: searched in place, with
    // no table to build for each subroutine.
    struct Seen {
        uint32_t Line;
        uint32_t X;
        uint32_t Y;
    };
    std::vector<Seen> seen{{*first, Entered, Entered}};
    auto find = [&](uint32_t line) {
        return std::find_if(seen.begin(), seen.end(), [&](const Seen& held) { return held.Line == line; });
    };
    std::vector<uint32_t> work{*first};
    uint32_t x = Unseen, y = Unseen;
    bool whole = true;
    auto reach = [&](int32_t next, uint32_t nx, uint32_t ny) {
        const auto at = find(static_cast<uint32_t>(next));
        if (at == seen.end()) {
            seen.push_back({static_cast<uint32_t>(next), nx, ny});
        } else {
            const uint32_t jx = Join(at->X, nx), jy = Join(at->Y, ny);
            if (jx == at->X && jy == at->Y)
                return;
            at->X = jx, at->Y = jy;
        }
        whole &= seen.size() <= SubroutineReach;
        work.push_back(static_cast<uint32_t>(next));
    };
    while (!work.empty() && whole) {
        const uint32_t i = work.back();
        work.pop_back();
        const auto held = find(i);
        const uint32_t ix = held->X, iy = held->Y;
        const Step step = StepOf(i);
        if (step.Returns) {
            x = Join(x, ix), y = Join(y, iy);
            continue;
        }
        if ((step.Unsure && !step.Calls) || (step.Outside && !step.Calls) || !Lines[i].Matched()) {
            whole = false;
            break;
        }
        const uint32_t nx = After(i, false, ix, depth), ny = After(i, true, iy, depth);
        if (step.Target >= 0 && !step.Calls)
            reach(step.Target, nx, ny);
        if (step.Next >= 0)
            reach(step.Next, nx, ny);
        else if (!Lines[i].Stops())
            whole = false;  // it runs on where no traced instruction is
    }
    const std::pair<uint32_t, uint32_t> summary =
        whole ? std::pair<uint32_t, uint32_t>{x == Unseen ? Unknown : x, y == Unseen ? Unknown : y} : unknown;
    Summaries[entry] = summary;
    return summary;
}

void IndexRegisters::Tracking::FollowFrom(uint32_t seed, bool y, std::vector<std::pair<uint16_t, uint16_t>>& known)
{
    // The instructions a few steps from the seed, and the paths among them;
    // Slot holds each one's place among them while they are worked on.
    auto slotOf = [&](int32_t line) { return line < 0 ? -1 : Slot[static_cast<uint32_t>(line)]; };
    Slot[seed] = 0;
    std::vector<uint32_t> members{seed};
    std::vector<Step> steps{StepOf(seed)};
    for (std::size_t k = 0; k < members.size(); ++k) {
        for (const int32_t next : {steps[k].Target, steps[k].Next}) {
            if (next < 0 || members.size() >= RegionReach || slotOf(next) >= 0)
                continue;
            Slot[static_cast<uint32_t>(next)] = static_cast<int32_t>(members.size());
            members.push_back(static_cast<uint32_t>(next));
            steps.push_back(StepOf(static_cast<uint32_t>(next)));
        }
    }
    // An instruction that a path from outside them reaches has no value known.
    std::vector<uint16_t> inside(members.size(), 0);
    for (std::size_t k = 0; k < members.size(); ++k) {
        for (const int32_t next : {steps[k].Target, steps[k].Next}) {
            if (const int32_t at = slotOf(next); at >= 0)
                ++inside[static_cast<uint32_t>(at)];
        }
    }
    std::vector<uint32_t> state(members.size(), Unseen);
    std::vector<uint32_t> work;
    for (std::size_t k = 0; k < members.size(); ++k) {
        if (inside[k] < InDegree[members[k]])
            state[k] = Unknown;
        work.push_back(static_cast<uint32_t>(k));
    }
    while (!work.empty()) {
        const uint32_t k = work.back();
        work.pop_back();
        const Step& step = steps[k];
        const uint32_t in = state[k];
        if (in == Unseen && k != 0)
            continue;
        const uint32_t out = After(members[k], y, in, 0);
        // A call passes the value it got to the subroutine, the value it
        // returns with to the next instruction.
        const std::array<std::pair<int32_t, uint32_t>, 2> edges{
            std::pair<int32_t, uint32_t>{step.Target, step.Calls ? in : out}, {step.Next, out}};
        for (const auto& [next, value] : edges) {
            const int32_t at = slotOf(next);
            if (at < 0 || value == Unseen)
                continue;
            const uint32_t joined = Join(state[static_cast<uint32_t>(at)], value);
            if (joined != state[static_cast<uint32_t>(at)]) {
                state[static_cast<uint32_t>(at)] = joined;
                work.push_back(static_cast<uint32_t>(at));
            }
        }
    }
    for (std::size_t k = 0; k < members.size(); ++k) {
        if (IsKnown(state[k]))
            known.emplace_back(Lines[members[k]].Address, static_cast<uint16_t>(state[k]));
        Slot[members[k]] = -1;
    }
}

void IndexRegisters::Track(const TargetMemory& memory, const std::vector<DecodedInstruction>& instructions,
                           const std::vector<uint16_t>& tableWords, const Job& job, const LabelTable& symbols)
{
    KnownX.clear();
    KnownY.clear();
    HasX.reset();
    HasY.reset();
    // The bases: addresses the job names with another name of its own a
    // byte offset above.
    std::vector<uint16_t> named;
    for (const LabelRecord& label : symbols.Labels()) {
        if (label.Origin == LabelOrigin::ControlFile)
            named.push_back(label.Address);
    }
    std::sort(named.begin(), named.end());
    std::bitset<0x10000> bases;
    for (std::size_t k = 0; k + 1 < named.size(); ++k) {
        if (named[k + 1] - named[k] <= 0xFF)
            bases.set(named[k]);
    }
    if (bases.none())
        return;
    // Where a register gets a base: a load of it, or a call of a subroutine
    // that returns with it (one that holds such a load, a little before it).
    std::vector<std::pair<uint32_t, bool>> loads;
    for (std::size_t i = 0; i < instructions.size(); ++i) {
        const DecodedInstruction& instruction = instructions[i];
        if (!instruction.Matched() || instruction.Operands[1].Form != OperandForm::Immediate16)
            continue;
        const bool y = instruction.Record->Is(Kind::LoadY);
        if ((y || instruction.Record->Is(Kind::LoadX)) &&
            bases[static_cast<uint16_t>(instruction.Operands[1].B1 << 8 | instruction.Operands[1].B2)])
            loads.emplace_back(static_cast<uint32_t>(i), y);
    }
    if (loads.empty())
        return;
    Tracking tracking(memory, instructions, tableWords, job);
    std::vector<std::pair<uint32_t, bool>> seeds;
    for (const auto& [i, y] : loads) {
        const DecodedInstruction& instruction = instructions[i];
        seeds.emplace_back(i, y);
        const auto& calls = tracking.CallSites;
        const uint16_t from = instruction.Address >= 0xFF ? static_cast<uint16_t>(instruction.Address - 0xFF) : 0;
        for (auto at = std::lower_bound(calls.begin(), calls.end(), std::pair<uint16_t, uint32_t>{from, 0});
             at != calls.end() && at->first <= instruction.Address;) {
            const uint16_t entry = at->first;
            const auto summary = tracking.SummaryOf(entry, 0);
            const uint32_t returned = y ? summary.second : summary.first;
            for (; at != calls.end() && at->first == entry; ++at) {
                if (IsKnown(returned) && bases[static_cast<uint16_t>(returned)])
                    seeds.emplace_back(at->second, y);
            }
        }
    }
    std::sort(seeds.begin(), seeds.end());
    seeds.erase(std::unique(seeds.begin(), seeds.end()), seeds.end());
    for (const auto& [seed, y] : seeds)
        tracking.FollowFrom(seed, y, y ? KnownY : KnownX);
    // Two paths of different values that each found one: neither stands.
    for (auto* known : {&KnownX, &KnownY}) {
        std::sort(known->begin(), known->end());
        known->erase(std::unique(known->begin(), known->end()), known->end());
        std::vector<std::pair<uint16_t, uint16_t>> kept;
        for (std::size_t k = 0; k < known->size(); ++k) {
            const bool twice = (k > 0 && (*known)[k - 1].first == (*known)[k].first) ||
                               (k + 1 < known->size() && (*known)[k + 1].first == (*known)[k].first);
            if (!twice)
                kept.push_back((*known)[k]);
        }
        *known = std::move(kept);
    }
    // Most instructions that index have no value known: a bit each says so
    // before the list is searched.
    for (const auto& [address, value] : KnownX)
        HasX.set(address);
    for (const auto& [address, value] : KnownY)
        HasY.set(address);
}

std::optional<uint16_t> IndexRegisters::Before(uint16_t address, bool y) const
{
    if (!(y ? HasY : HasX)[address])
        return std::nullopt;
    const auto& known = y ? KnownY : KnownX;
    const auto at = std::lower_bound(known.begin(), known.end(), std::pair<uint16_t, uint16_t>{address, 0});
    if (at == known.end() || at->first != address)
        return std::nullopt;
    return at->second;
}

}  // namespace korvaten
