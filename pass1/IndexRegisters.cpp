#include "pass1/IndexRegisters.h"

#include <array>
#include <utility>

#include "core/Decoder.h"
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
// returns, and how often the subroutines are gone through again, each time
// with what the calls inside them return.
constexpr int SubroutineReach = 64;
constexpr int SubroutineRounds = 3;

enum class Effect : uint8_t { Keeps, Loads, Steps, Loses };

struct RegisterEffect {
    Effect What = Effect::Keeps;
    int8_t By = 0;        // Steps: +1 or -1
    uint16_t Value = 0;   // Loads
};

uint32_t Apply(const RegisterEffect& effect, uint32_t state)
{
    switch (effect.What) {
    case Effect::Keeps:
        return state;
    case Effect::Loads:
        return Known(effect.Value);
    case Effect::Steps:
        return IsKnown(state) ? Known(state + static_cast<uint32_t>(effect.By)) : Unknown;
    case Effect::Loses:
        break;
    }
    return Unknown;
}

// After a call: what the subroutine returns with, given what it was entered with.
uint32_t Returned(uint32_t summary, uint32_t state)
{
    return summary == Entered ? state : IsKnown(summary) ? summary : Unknown;
}

RegisterEffect EffectOn(const DecodedInstruction& instruction, bool y)
{
    const OpcodeRecord& record = *instruction.Record;
    const std::string mnemonic = UpperCase(record.Mnemonic);
    RegisterEffect effect;
    if (record.Is(y ? Kind::LoadY : Kind::LoadX) && instruction.Operands[1].Form == OperandForm::Immediate16) {
        effect.What = Effect::Loads;
        effect.Value = static_cast<uint16_t>(instruction.Operands[1].B1 << 8 | instruction.Operands[1].B2);
    } else if (mnemonic == (y ? "INY" : "INX") || mnemonic == (y ? "DEY" : "DEX")) {
        effect.What = Effect::Steps;
        effect.By = mnemonic[0] == 'I' ? 1 : -1;
    } else if (record.Is(y ? Kind::WritesY : Kind::WritesX)) {
        effect.What = Effect::Loses;
    }
    return effect;
}

}  // namespace

// What the tracking needs of a traced instruction.
struct IndexRegisters::Step {
    uint8_t Length = 0;  // 0: no traced instruction begins here
    bool FallsThrough = false;
    bool Calls = false;    // a call; with HasTarget, to the target
    bool Returns = false;
    bool HasTarget = false;  // a jump, branch or call target
    bool Unsure = false;     // goes where only the running program knows
    uint16_t Target = 0;
    std::array<RegisterEffect, 2> Effects{};  // X, Y
};

class IndexRegisters::Tracking {
public:
    Tracking(const TargetMemory& memory, const OpcodeTable& opcodes, const std::bitset<0x10000>& starts)
        : Steps(0x10000)
    {
        for (uint32_t a = 0; a < 0x10000; ++a) {
            if (!starts[a])
                continue;
            const DecodedInstruction instruction = DecodeInstruction(memory, opcodes, static_cast<uint16_t>(a));
            if (!instruction.Matched())
                continue;
            Step& step = Steps[a];
            step.Length = instruction.Length;
            step.FallsThrough = !instruction.Stops();
            step.Calls = instruction.Record->Is(Kind::Call);
            step.Returns = instruction.Record->Is(Kind::Return);
            for (const DecodedOperand& operand : instruction.Operands) {
                if (operand.Refers == Reference::CodeTarget) {
                    step.HasTarget = true;
                    step.Target = operand.Address;
                } else if (operand.Refers == Reference::Undetermined) {
                    step.Unsure = true;
                }
            }
            step.Effects = {EffectOn(instruction, false), EffectOn(instruction, true)};
            if (step.Calls && step.HasTarget)
                Called.push_back(step.Target);
        }
    }

    void Summarize()
    {
        for (int round = 0; round < SubroutineRounds; ++round) {
            bool changed = false;
            for (const uint16_t entry : Called) {
                const std::pair<uint32_t, uint32_t> summary = SummaryOf(entry);
                auto& held = Summaries[entry];
                changed |= held != summary;
                held = summary;
            }
            if (!changed)
                break;
        }
    }

    std::vector<Step> Steps;
    std::vector<uint16_t> Called;
    // What each subroutine returns with in X and Y (Entered: what it got).
    std::vector<std::pair<uint32_t, uint32_t>> Summaries =
        std::vector<std::pair<uint32_t, uint32_t>>(0x10000, {Unknown, Unknown});

private:
    std::pair<uint32_t, uint32_t> SummaryOf(uint16_t entry) const;
};

std::pair<uint32_t, uint32_t> IndexRegisters::Tracking::SummaryOf(uint16_t entry) const
{
    // A few instructions of the subroutine, each with the values that reach it.
    struct Seen {
        uint16_t Address;
        uint32_t X, Y;
    };
    std::vector<Seen> seen{{entry, Entered, Entered}};
    std::vector<std::size_t> work{0};
    uint32_t x = Unseen, y = Unseen;
    auto reach = [&](uint16_t address, uint32_t nx, uint32_t ny) {
        for (std::size_t i = 0; i < seen.size(); ++i) {
            if (seen[i].Address != address)
                continue;
            const uint32_t jx = Join(seen[i].X, nx), jy = Join(seen[i].Y, ny);
            if (jx != seen[i].X || jy != seen[i].Y) {
                seen[i].X = jx, seen[i].Y = jy;
                work.push_back(i);
            }
            return true;
        }
        if (seen.size() >= SubroutineReach)
            return false;
        seen.push_back({address, nx, ny});
        work.push_back(seen.size() - 1);
        return true;
    };
    while (!work.empty()) {
        const Seen at = seen[work.back()];
        work.pop_back();
        const Step& step = Steps[at.Address];
        if (step.Length == 0 || (step.Unsure && !step.Calls))
            return {Unknown, Unknown};
        if (step.Returns) {
            x = Join(x, at.X), y = Join(y, at.Y);
            continue;
        }
        uint32_t nx = Apply(step.Effects[0], at.X), ny = Apply(step.Effects[1], at.Y);
        if (step.Calls) {
            const auto& called = Summaries[step.Target];
            nx = step.HasTarget ? Returned(called.first, at.X) : Unknown;
            ny = step.HasTarget ? Returned(called.second, at.Y) : Unknown;
        } else if (step.HasTarget && !reach(step.Target, nx, ny)) {
            return {Unknown, Unknown};
        }
        if (step.FallsThrough && !reach(static_cast<uint16_t>(at.Address + step.Length), nx, ny))
            return {Unknown, Unknown};
    }
    return {x == Unseen ? Unknown : x, y == Unseen ? Unknown : y};
}

void IndexRegisters::Track(const TargetMemory& memory, const OpcodeTable& opcodes, const std::bitset<0x10000>& starts,
                           const Job& job)
{
    Tracking tracking(memory, opcodes, starts);
    tracking.Summarize();
    const std::vector<Step>& steps = tracking.Steps;
    X.assign(0x10000, Unseen);
    Y.assign(0x10000, Unseen);
    std::vector<uint16_t> work;
    auto reach = [&](uint16_t address, uint32_t x, uint32_t y) {
        if (steps[address].Length == 0)
            return;
        const uint32_t jx = Join(X[address], x), jy = Join(Y[address], y);
        if (jx != X[address] || jy != Y[address]) {
            X[address] = jx, Y[address] = jy;
            work.push_back(address);
        }
    };
    // Where paths begin with nothing known: those no traced path leads to,
    // and those the job or a table word sends execution to.
    std::bitset<0x10000> led;
    for (uint32_t a = 0; a < 0x10000; ++a) {
        const Step& step = steps[a];
        if (step.Length && step.FallsThrough)
            led.set(static_cast<uint16_t>(a + step.Length));
        if (step.Length && step.HasTarget)
            led.set(step.Target);
    }
    for (uint32_t a = 0; a < 0x10000; ++a) {
        if (steps[a].Length && !led[a])
            reach(static_cast<uint16_t>(a), Unknown, Unknown);
        const auto next = static_cast<uint16_t>(a + 1);
        if (memory.GetAttr(static_cast<uint16_t>(a)) == AttrTableWord && memory.GetAttr(next) == AttrTableWord) {
            reach(static_cast<uint16_t>(memory.GetByte(static_cast<uint16_t>(a)) << 8 | memory.GetByte(next)),
                  Unknown, Unknown);
            ++a;  // the words of a table lie side by side
        }
    }
    for (const uint16_t entry : job.EntryPoints)
        reach(entry, Unknown, Unknown);
    for (const uint16_t start : job.CodeStarts)
        reach(start, Unknown, Unknown);
    while (!work.empty()) {
        const uint16_t address = work.back();
        work.pop_back();
        const Step& step = steps[address];
        const uint32_t x = X[address], y = Y[address];
        if (step.Returns || (step.Unsure && !step.Calls))
            continue;
        if (step.Calls) {
            if (step.HasTarget)
                reach(step.Target, x, y);
            const auto& summary = tracking.Summaries[step.Target];
            if (step.FallsThrough)
                reach(static_cast<uint16_t>(address + step.Length),
                      step.HasTarget ? Returned(summary.first, x) : Unknown,
                      step.HasTarget ? Returned(summary.second, y) : Unknown);
            continue;
        }
        const uint32_t nx = Apply(step.Effects[0], x), ny = Apply(step.Effects[1], y);
        if (step.HasTarget)
            reach(step.Target, nx, ny);
        if (step.FallsThrough)
            reach(static_cast<uint16_t>(address + step.Length), nx, ny);
    }
}

std::optional<uint16_t> IndexRegisters::Before(uint16_t address, bool y) const
{
    if (X.empty())
        return std::nullopt;
    const uint32_t state = (y ? Y : X)[address];
    if (!IsKnown(state))
        return std::nullopt;
    return static_cast<uint16_t>(state);
}

}  // namespace korvaten
