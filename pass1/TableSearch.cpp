#include "pass1/TableSearch.h"

#include <algorithm>
#include <array>
#include <bitset>

#include "pass1/SearchSupport.h"

namespace korvaten {

using namespace search;

namespace {

// The most words an index held in B reaches.
constexpr uint32_t ByteIndexWords = 128;
// Words of traced code at a table's address that the index skips.
constexpr int MostSkippedWords = 4;

class TableFinder {
public:
    TableFinder(const TargetMemory& memory, const TracedInstructions& traced, const AddressSet& keptAsData)
        : Memory(memory), Traced(traced), Kept(keptAsData)
    {
    }

    std::vector<TableHint> Find()
    {
        std::vector<std::pair<uint16_t, int>> branches;  // by target: where paths join
        for (int k = 0; k < Traced.Count(); ++k) {
            const DecodedInstruction& i = At(k);
            const DecodedOperand& target = i.Operands[1];
            if ((i.Is(Kind::ConditionalBranch) || i.Is(Kind::Jump)) && target.NamesAddress)
                branches.emplace_back(target.Address, k);
            // Data the code reads by its address begins there too.
            if (target.Form == OperandForm::Extended && target.NamesAddress && target.Refers == Reference::Label)
                Immediates[target.Address] = true;
            if (!i.Is(Kind::LoadX) && !i.Is(Kind::LoadY) && !i.Is(Kind::LoadD))
                continue;
            uint16_t value = 0;
            if (Immediate16(i, value))
                Immediates[value] = true;
            for (Register r : {Register::X, Register::Y})
                FindSite(k, r);
        }
        // Only the branches to the instructions before a dispatch's add
        // are looked up: those are sorted.
        for (const auto& [target, k] : branches) {
            if (JoinPoints[target])
                Sources.emplace_back(target, k);
        }
        std::sort(Sources.begin(), Sources.end());
        for (const Site& site : Sites)
            Dispatch(site);
        // Every dispatch's table address is known before any is counted: an
        // unbounded table ends where another begins.
        for (const Candidate& candidate : Candidates)
            Bases[candidate.Address] = true;
        std::vector<TableHint> tables;
        for (Candidate& candidate : Candidates) {
            if (TableAt(candidate.Address, candidate.Bound, candidate.Table))
                tables.push_back(std::move(candidate.Table));
        }
        std::sort(tables.begin(), tables.end(),
                  [](const TableHint& a, const TableHint& b) { return a.Address < b.Address; });
        return tables;
    }

private:
    // A table found at a dispatch, to be counted once every table's
    // address is known.
    struct Candidate {
        uint16_t Address;
        uint32_t Bound;
        TableHint Table;
    };

    const DecodedInstruction& At(int k) const { return Traced.At(k); }

    // An indexed load of a word through R at k (ldx 0,x, or ldd 0,x then
    // xgdx), and whether the word is jumped through next: then `dispatch`
    // is the jump's place.
    bool ReadsWord(int k, Register r, bool& jumped, int& dispatch) const
    {
        const DecodedInstruction& load = At(k);
        int next = Traced.Following(k);
        if (LoadsWord(load, r)) {
            jumped = next >= 0 && JumpsThrough(At(next), r);
        } else if (LoadsWordIntoD(load, r)) {
            const int after = next >= 0 ? Traced.Following(next) : -1;
            jumped = next >= 0 && ExchangesD(At(next), r) && after >= 0 && JumpsThrough(At(after), r);
            next = after;
        } else {
            return false;
        }
        dispatch = jumped ? next : k;
        return true;
    }

    // Back from k, the nearest instruction the test holds, before R is
    // written otherwise; -1 when none is within the window.
    template <typename Test>
    int Back(int k, Register r, Test test) const
    {
        int m = Traced.Previous(k);
        for (int steps = 0; m >= 0 && steps < PatternWindow; m = Traced.Previous(m), ++steps) {
            if (test(At(m)))
                return m;
            if (WritesRegister(At(m), r))
                return -1;
        }
        return -1;
    }

    // The index: scaled, compared or masked before it is added. Seen from
    // the add backwards, a bound met before the scaling bounds the offset,
    // one met after it the index. 0 when nothing bounds it.
    uint32_t Bound(int add, TableHint& table) const { return BoundFrom(Traced.Previous(add), false, table); }

    // The same from the place m back, the index scaled already or not.
    // An index counted down or up between its bound and its scaling moves
    // the words it reaches by as much: the change is applied to the count.
    uint32_t BoundFrom(int m, bool scaled, TableHint& table) const
    {
        int change = 0;
        for (int steps = 0; m >= 0 && steps < PatternWindow; m = Traced.Previous(m), ++steps) {
            const DecodedInstruction& i = At(m);
            uint8_t operand = 0;
            uint32_t bound = 0;
            if (i.Is(Kind::ShiftLeftB) || i.Is(Kind::ShiftLeftD)) {
                scaled = true;
            } else if ((i.Is(Kind::DecrementB) || i.Is(Kind::IncrementB)) && scaled) {
                change += i.Is(Kind::IncrementB) ? 1 : -1;
                continue;
            } else if (i.Is(Kind::CompareB) && Immediate8(i, operand)) {
                const int after = Traced.Following(m);
                const bool higher = after >= 0 && At(after).Is(Kind::BranchHigher);
                if (higher || (after >= 0 && At(after).Is(Kind::BranchHigherOrSame))) {
                    const uint32_t n = operand + (higher ? 1u : 0u);
                    bound = scaled ? n : (n + 1) / 2;
                    table.Bound = TableBound::Compare;
                }
            } else if (i.Is(Kind::AndB) && Immediate8(i, operand)) {
                bound = scaled ? operand + 1u : operand / 2u + 1;
                table.Bound = TableBound::Mask;
            } else if (const int compare = ClampedBy(m, bound); compare >= 0) {
                if (!scaled)
                    bound = (bound + 1) / 2;
                table.Bound = TableBound::Compare;
                m = compare;
            }
            if (bound != 0) {
                table.BoundAt = At(m).Address;
                table.BoundMnemonic = At(m).Record->Mnemonic;
                return static_cast<uint32_t>(std::max(1, static_cast<int>(bound) + change));
            }
            if (LoadsB(i))
                break;
        }
        return 0;
    }

    // An index set to a value within its bound where a compare finds it out
    // of bounds: `cmpb #N; blo ON; clrb` (or `ldab #K`, K below N; `bls`
    // lets in N as well), the branch going on right after the setting at
    // m. The place of the compare, its bound in `bound`; -1 when it is none.
    int ClampedBy(int m, uint32_t& bound) const
    {
        const DecodedInstruction& set = At(m);
        uint8_t value = 0;
        if (!set.Is(Kind::ClearB) && !(set.Is(Kind::LoadB) && Immediate8(set, value)))
            return -1;
        const int branch = Traced.Previous(m);
        const int compare = branch >= 0 ? Traced.Previous(branch) : -1;
        uint8_t operand = 0;
        if (compare < 0 || !At(compare).Is(Kind::CompareB) || !Immediate8(At(compare), operand))
            return -1;
        const DecodedInstruction& skip = At(branch);
        const bool orSame = skip.Is(Kind::BranchLowerOrSame);
        if ((!skip.Is(Kind::BranchLower) && !orSame) || !skip.Operands[1].NamesAddress ||
            skip.Operands[1].Address != set.Next())
            return -1;
        const uint32_t n = operand + (orSame ? 1u : 0u);
        if (value >= n)
            return -1;
        bound = n;
        return compare;
    }

    // The words from the address that name code, up to the bound or, with
    // none, up to what ends an unbounded table.
    bool CountWords(uint16_t address, uint32_t bound, TableHint& table) const
    {
        const uint32_t most = bound != 0 ? bound : ByteIndexWords;
        uint32_t count = 0;
        TableBound end = TableBound::Word;
        for (; count < most; ++count) {
            const uint16_t at = static_cast<uint16_t>(address + 2 * count);
            const uint16_t second = static_cast<uint16_t>(at + 1);
            if (!Memory.IsLoaded(at) || !Memory.IsLoaded(second)) {
                // The image ends the words as firmly as traced code does.
                end = count > 0 ? TableBound::ImageEnd : TableBound::Word;
                break;
            }
            if (IsTaken(Memory.GetAttr(at)) || IsTaken(Memory.GetAttr(second)) ||
                (bound == 0 && ((count > 0 && Bases[at]) || Immediates[second]))) {
                end = TableBound::Code;
                break;
            }
            // Another address the code loads or reads (a data table's, a
            // number) ends the words only where they stop naming code: one
            // that points at a word that names code points into this table.
            if (Kept.Contains(at) || Kept.Contains(second) || !NamesCode(Memory, Traced, WordAt(Memory, at))) {
                if (count > 0 && Immediates[at])
                    end = TableBound::Code;
                break;
            }
        }
        if (count == 0)
            return false;
        if (bound == 0)
            table.Bound = count == ByteIndexWords ? TableBound::ByteIndex : end;
        else if (end == TableBound::Code && 2 * count >= bound)
            // The index reaches the words that fit before the code (its
            // values above them being ruled out otherwise); fewer than half
            // of the bound's would say the bound is not this table's.
            table.CutAt = static_cast<uint16_t>(address + 2 * count);
        else if (count < bound)
            table.Bound = TableBound::Word;  // a bounded table whose words do not all name code
        table.Address = address;
        table.Count = count;
        return true;
    }

    // The table at the address loaded, its count from the bound: the index
    // may start past words that are traced code.
    bool TableAt(uint16_t address, uint32_t bound, TableHint& table) const
    {
        int skipped = 0;
        while (skipped < MostSkippedWords && Memory.IsLoaded(address) && Memory.GetAttr(address) == AttrCode) {
            address = static_cast<uint16_t>(address + 2);
            ++skipped;
        }
        if (!Memory.IsLoaded(address) || Memory.GetAttr(address) == AttrTableWord)
            return false;
        if (bound != 0)
            bound = bound > static_cast<uint32_t>(skipped) ? bound - static_cast<uint32_t>(skipped) : 0;
        return CountWords(address, bound, table);
    }

    // From k (itself first) back, the load of the table's address into R.
    int LoadBefore(int k, Register r, uint16_t& address) const
    {
        if (LoadsImmediate(At(k), r, address))
            return k;
        if (WritesRegister(At(k), r))
            return -1;
        return Back(k, r, [r, &address](const DecodedInstruction& i) { return LoadsImmediate(i, r, address); });
    }

    // The bound a path that joins the dispatch by a branch at s gives: a
    // compare right before a branch taken when lower lets in its value, as
    // an index when the index is scaled after the join.
    uint32_t JoinBound(int s, bool scaledAfter, TableHint& table) const
    {
        const int m = Traced.Previous(s);
        uint8_t operand = 0;
        if (m < 0 || !At(s).Is(Kind::BranchLower) || !At(m).Is(Kind::CompareB) || !Immediate8(At(m), operand))
            return 0;
        table.Bound = TableBound::Compare;
        table.BoundAt = At(m).Address;
        table.BoundMnemonic = At(m).Record->Mnemonic;
        return scaledAfter ? operand : (operand + 1u) / 2;
    }

    // Loads of a table's address on the paths that join the straight line
    // before the add at `add` by a branch: each is a table of the same
    // dispatch.
    void Joined(int add, Register r, int straight, const TableHint& model)
    {
        bool scaled = false;
        std::vector<int> joined;  // the loads found
        int m = add;
        for (int steps = 0; m >= 0 && steps < PatternWindow && m != straight; m = Traced.Previous(m), ++steps) {
            if (m != add && (At(m).Is(Kind::ShiftLeftB) || At(m).Is(Kind::ShiftLeftD)))
                scaled = true;
            const auto sources = std::equal_range(Sources.begin(), Sources.end(), std::pair{At(m).Address, -1},
                                                  [](const auto& a, const auto& b) { return a.first < b.first; });
            for (auto it = sources.first; it != sources.second; ++it) {
                uint16_t address = 0;
                const int base = LoadBefore(it->second, r, address);
                if (base < 0)
                    continue;
                TableHint table = model;
                table.Bound = TableBound::Word;
                if (base == straight || std::find(joined.begin(), joined.end(), base) != joined.end())
                    continue;
                joined.push_back(base);
                uint32_t bound = JoinBound(it->second, scaled, table);
                if (bound == 0)
                    bound = BoundFrom(it->second, scaled, table);
                table.Base = At(base).Address;
                table.JoinsAt = At(it->second).Address;
                table.JoinMnemonic = At(it->second).Record->Mnemonic;
                Candidates.push_back({address, bound, std::move(table)});
            }
            if (m != add && WritesRegister(At(m), r))
                break;
        }
    }

    // A load of a word through R at k, with the add of the index before
    // it: the instructions before the add are where other paths may join.
    struct Site {
        int Add;
        Register R;
        bool Jumped;
        int Dispatch;
    };

    void FindSite(int k, Register r)
    {
        bool jumped = false;
        int dispatch = k;
        if (!ReadsWord(k, r, jumped, dispatch))
            return;
        const int add = Back(k, r, [r](const DecodedInstruction& i) { return AddsIndex(i, r); });
        if (add < 0)
            return;
        Sites.push_back({add, r, jumped, dispatch});
        int m = add;
        for (int steps = 0; m >= 0 && steps < PatternWindow; m = Traced.Previous(m), ++steps)
            JoinPoints[At(m).Address] = true;
    }

    // The table address loaded and the index added before the site's word
    // load: the tables it reads, their counts and whether the word is
    // jumped through.
    void Dispatch(const Site& site)
    {
        const Register r = site.R;
        TableHint model;
        model.Jumped = site.Jumped;
        model.Dispatch = At(site.Dispatch).Address;
        model.DispatchMnemonic = At(site.Dispatch).Record->Mnemonic;
        uint16_t address = 0;
        const int base =
            Back(site.Add, r, [r, &address](const DecodedInstruction& i) { return LoadsImmediate(i, r, address); });
        Joined(site.Add, r, base, model);
        if (base < 0)
            return;
        TableHint table = model;
        const uint32_t bound = Bound(site.Add, table);
        table.Base = At(base).Address;
        Candidates.push_back({address, bound, std::move(table)});
    }

    const TargetMemory& Memory;
    const TracedInstructions& Traced;
    const AddressSet& Kept;
    std::vector<Site> Sites;
    std::vector<Candidate> Candidates;
    std::bitset<0x10000> JoinPoints;  // the instructions before an add of a site
    std::bitset<0x10000> Bases;  // the addresses the dispatches load: where tables begin
    // The immediates of ldx, ldy and ldd, and the data read by address:
    // where data may begin.
    std::bitset<0x10000> Immediates;
    // The branches and jumps of the traced code, by their targets: where
    // paths join.
    std::vector<std::pair<uint16_t, int>> Sources;
};

}  // namespace

std::vector<TableHint> FindTableHints(const TargetMemory& memory,
                                      const TracedInstructions& traced, const AddressSet& keptAsData)
{
    return TableFinder(memory, traced, keptAsData).Find();
}

}  // namespace korvaten
