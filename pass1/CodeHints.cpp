/*
 * Finds places in a loaded image that read as code although the trace did not mark them, and runs
 * of fill that the trace decoded as code. At the base a run is decoded straight ahead from an
 * address and given a verdict, which is then refined by reading the same bytes as words that may
 * name code. One search applies this to the bytes after instructions that stop, another to
 * addresses named by dispatch code, jump blocks, immediates and data words. All of it reads the
 * memory and changes nothing there, so results hold for the trace as it stood: after more tracing,
 * build a new TracedInstructions and search again.
 */
#include "pass1/CodeHints.h"

#include "core/Decoder.h"
#include "pass1/LineLayout.h"

#include <algorithm>
#include <initializer_list>
#include <map>

namespace korvaten {

namespace {

// Bytes with any other attribute, text as well as plain data, count as free for the searches
// below.
bool IsTaken(uint8_t attr)
{
    return attr == AttrCode || attr == AttrTableWord;
}

// The bytes of erased and of zeroed memory, whatever instruction they decode as.
constexpr uint8_t ErasedByte = 0xFF;
constexpr uint8_t ZeroByte = 0x00;

// Three erased bytes decoded as one instruction (stx 0xFFFF).
bool IsErasedStore(const DecodedInstruction& instruction)
{
    // All three bytes are compared, so a stx to any other extended address stays an ordinary
    // instruction.
    return instruction.Length == 3 && instruction.Bytes[0] == ErasedByte && instruction.Bytes[1] == ErasedByte &&
           instruction.Bytes[2] == ErasedByte;
}

// The rule without the look at the run's bytes as words.
LinearRun DecodeRun(const TargetMemory& memory, const OpcodeTable& opcodes, const AddressSet& keptAsData,
                    uint16_t start)
{
    // Instructions and End are updated after an instruction has passed every check, so they
    // describe the accepted part of the run: End is the address right after it, or the start
    // itself when the first instruction already fails.
    LinearRun run;
    run.Start = start;
    run.End = start;
    uint32_t length = 0;
    bool afterSwi = false;
    uint16_t address = start;
    for (;;) {
        // The address wraps from 0xFFFF to 0, so in a fully loaded image a run could go round for
        // ever. The byte count ends it after 0x10000 bytes, with the same verdict as running off
        // the image.
        if (!memory.IsLoaded(address) || length >= 0x10000) {
            run.Verdict = RunVerdict::LeavesImage;
            return run;
        }
        const uint8_t attr = memory.GetAttr(address);
        // Meeting traced code is a good end when at least one instruction led there. On the first
        // byte it is none: the start itself is taken, and the test below gives Overlaps.
        if (attr == AttrCode && run.Instructions > 0) {
            run.Verdict =
                run.Instructions >= MinimumRunInstructions ? RunVerdict::RunsIntoCode : RunVerdict::TooShort;
            return run;
        }
        // Cleared after the two exits above, which therefore keep the mnemonic of the last
        // accepted instruction. The exits from here on leave it empty, or naming the instruction
        // that was turned down.
        run.LastMnemonic.clear();
        if (IsTaken(attr) || keptAsData.Contains(address)) {
            run.Verdict = RunVerdict::Overlaps;
            return run;
        }
        const DecodedInstruction instruction = DecodeInstruction(memory, opcodes, address);
        if (!instruction.Matched()) {
            run.Verdict = RunVerdict::Unmatched;
            return run;
        }
        run.LastMnemonic = instruction.Record->Mnemonic;
        if (instruction.Bytes[0] == ZeroByte) {
            run.Verdict = RunVerdict::ZeroOpcode;
            return run;
        }
        if (IsErasedStore(instruction)) {
            run.Verdict = RunVerdict::ErasedStore;
            return run;
        }
        // One swi is accepted and a second right after it ends the run. Another instruction
        // between them resets the flag, so swi, nop, swi goes on.
        const bool swi = instruction.Is(Kind::SoftwareInterrupt);
        if (swi && afterSwi) {
            run.Verdict = RunVerdict::SwiTwice;
            return run;
        }
        afterSwi = swi;
        // The opcode byte was checked at the top of the loop; these are the bytes after it. An
        // instruction that reaches into traced code with its operand would share bytes with it, so
        // this is an overlap and not a run into code.
        for (int i = 1; i < instruction.Length; ++i) {
            const uint16_t byte = static_cast<uint16_t>(address + i);
            if (!memory.IsLoaded(byte)) {
                run.Verdict = RunVerdict::LeavesImage;
                return run;
            }
            if (IsTaken(memory.GetAttr(byte)) || keptAsData.Contains(byte)) {
                run.Verdict = RunVerdict::Overlaps;
                return run;
            }
        }
        ++run.Instructions;
        length += instruction.Length;
        address = instruction.Next();
        run.End = address;
        if (instruction.Stops()) {
            run.Verdict =
                run.Instructions >= MinimumRunInstructions ? RunVerdict::EndsPath : RunVerdict::TooShort;
            return run;
        }
    }
}

// A word could be the address of code: a traced instruction begins there,
// or free bytes decode from there to an instruction that ends a path or
// into traced code, however short the run.
bool NamesCode(const TargetMemory& memory, const OpcodeTable& opcodes, const TracedInstructions& traced,
               uint16_t word)
{
    if (!memory.IsLoaded(word))
        return false;
    // A word that points into the middle of a traced instruction fails here, and fails below too,
    // because DecodeRun gives Overlaps when its first byte is taken.
    if (traced.Begins(word))
        return true;
    // DecodeRun is used and not ExamineRun, which would come back here for each word: a word
    // pointing into its own run would recurse without end. TooShort is accepted because a handler
    // named by a pointer may be a single instruction. The addresses kept as data are not
    // considered here; callers that care test them on their own.
    const RunVerdict verdict = DecodeRun(memory, opcodes, NoAddresses(), word).Verdict;
    return verdict == RunVerdict::EndsPath || verdict == RunVerdict::RunsIntoCode || verdict == RunVerdict::TooShort;
}

// Words a run must hold before it can be taken for a jump table.
constexpr int MinimumTableWords = 2;

bool ReadsAsCodeAddresses(const TargetMemory& memory, const OpcodeTable& opcodes, const TracedInstructions& traced,
                          const LinearRun& run)
{
    // The 16-bit difference stays right when the run wraps past 0xFFFF. An odd last byte is left
    // out: a run of 7 bytes is read as 3 words.
    const int words = static_cast<uint16_t>(run.End - run.Start) / 2;
    if (words < MinimumTableWords)
        return false;
    // One word that names no code is enough to let the run stand as instructions.
    for (int i = 0; i < words; ++i) {
        const uint16_t at = static_cast<uint16_t>(run.Start + 2 * i);
        const uint16_t word =
            static_cast<uint16_t>(memory.GetByte(at) << 8 | memory.GetByte(static_cast<uint16_t>(at + 1)));
        if (!NamesCode(memory, opcodes, traced, word))
            return false;
    }
    return true;
}

}  // namespace

TracedInstructions::TracedInstructions(const TargetMemory& memory, const OpcodeTable& opcodes)
{
    // One walk over the image fills both forms of the result: the flags answer whether an
    // instruction begins at an address, the list keeps the order of the walk.
    LineWalk walk(memory, opcodes, nullptr);
    BodyLine line;
    while (walk.Next(line)) {
        // Unmatched lines are kept as well, so whoever goes through the addresses must test
        // Matched() before using the instruction's record.
        if (line.Kind == LineKind::Instruction || line.Kind == LineKind::Unmatched) {
            Starts[line.Start] = true;
            InOrder.push_back(line.Start);
        }
    }
}

LinearRun ExamineRun(const TargetMemory& memory, const OpcodeTable& opcodes, const TracedInstructions& traced,
                     uint16_t start, const AddressSet& keptAsData)
{
    // The look at words can turn down a run that decoded well, but never rescues one that did not:
    // the other verdicts pass through unchanged.
    LinearRun run = DecodeRun(memory, opcodes, keptAsData, start);
    if ((run.Verdict == RunVerdict::EndsPath || run.Verdict == RunVerdict::RunsIntoCode) &&
        ReadsAsCodeAddresses(memory, opcodes, traced, run))
        run.Verdict = RunVerdict::NamesCode;
    return run;
}

std::vector<CodeStart> FindCodeStarts(const TargetMemory& memory, const OpcodeTable& opcodes,
                                      const AddressSet& keptAsData)
{
    // Walks the whole image to learn the traced instructions. A caller that already has them saves
    // that walk with the other overload.
    return FindCodeStarts(memory, opcodes, TracedInstructions(memory, opcodes), keptAsData);
}

std::vector<CodeStart> FindCodeStarts(const TargetMemory& memory, const OpcodeTable& opcodes,
                                      const TracedInstructions& traced, const AddressSet& keptAsData)
{
    std::vector<CodeStart> starts;
    for (uint16_t address : traced.Addresses()) {
        const DecodedInstruction instruction = DecodeInstruction(memory, opcodes, address);
        const uint16_t next = instruction.Next();
        // After an instruction that stops, execution does not run on into the next byte, so an
        // untraced byte there was reached by no fall-through. Bytes that are taken, kept as data
        // or outside the image are no candidates.
        if (!instruction.Matched() || !instruction.Stops() || !memory.IsLoaded(next) ||
            IsTaken(memory.GetAttr(next)) || keptAsData.Contains(next))
            continue;
        const LinearRun run = ExamineRun(memory, opcodes, traced, next, keptAsData);
        if (run.Verdict != RunVerdict::EndsPath && run.Verdict != RunVerdict::RunsIntoCode)
            continue;
        CodeStart start;
        start.Address = next;
        // Running into traced code is weaker evidence than an instruction that ends the path,
        // since data in front of a routine may happen to decode up to its first byte. Into and
        // EndMnemonic are filled one or the other, to match.
        start.Weaker = run.Verdict == RunVerdict::RunsIntoCode;
        start.Instructions = run.Instructions;
        if (start.Weaker)
            start.Into = run.End;
        else
            start.EndMnemonic = run.LastMnemonic;
        start.After = instruction.Address;
        start.AfterMnemonic = instruction.Record->Mnemonic;
        starts.push_back(std::move(start));
    }
    return starts;
}

std::vector<FillRun> FindTracedFill(const TargetMemory& memory, const OpcodeTable& opcodes)
{
    // Goes through the traced instructions in walk order and looks for two kinds of fill: 0xFF
    // decoded as repeated stores, and long runs of zeros. The bytes of a run found are claimed, so
    // that the instructions inside it do not report its tail again.
    std::vector<FillRun> runs;
    // The traced instruction before the one being visited, when it ends
    // right where that one begins.
    bool hasPrevious = false;
    DecodedInstruction previous;
    // The address up to which the bytes belong to a run already found.
    uint32_t claimedEnd = 0;
    // Offsets from the load address keep growing when the image wraps past 0xFFFF, which addresses
    // do not, so they can be compared with claimedEnd. With a load address of 0xF000, an
    // instruction at 0xF010 has position 0x10.
    uint32_t position = 0;  // of the visited instruction, counted from the load address

    // Counts equal bytes from an address as long as they are traced code. The loaded count bounds
    // it, because an image full of one value would otherwise be counted round and round.
    auto runOfValue = [&](uint16_t from, uint8_t value) {
        uint32_t count = 0;
        uint16_t address = from;
        while (count < memory.LoadedCount() && memory.IsLoaded(address) && memory.GetAttr(address) == AttrCode &&
               memory.GetByte(address) == value) {
            ++count;
            address = static_cast<uint16_t>(address + 1);
        }
        return count;
    };
    // Records the instruction that execution ran through into the fill, and does nothing when the
    // last visited one does not end exactly at the first fill byte.
    auto before = [&](FillRun& run, uint16_t first) {
        if (hasPrevious && previous.Next() == first) {
            run.HasBefore = true;
            run.Before = previous.Address;
            run.BeforeMnemonic = previous.Record->Mnemonic;
        }
    };

    const TracedInstructions traced(memory, opcodes);
    for (uint16_t address : traced.Addresses()) {
        const DecodedInstruction instruction = DecodeInstruction(memory, opcodes, address);
        position = static_cast<uint16_t>(instruction.Address - memory.LoadAddress);
        const bool claimed = position < claimedEnd;
        // A single stx 0xFFFF may be meant; two in a row, six bytes of 0xFF, are taken as erased
        // memory. The second must be traced code too.
        if (!claimed && IsErasedStore(instruction)) {
            const DecodedInstruction second = DecodeInstruction(memory, opcodes, instruction.Next());
            if (memory.GetAttr(second.Address) == AttrCode && IsErasedStore(second)) {
                FillRun run;
                run.Address = instruction.Address;
                run.Value = ErasedByte;
                before(run, instruction.Address);
                uint16_t address = instruction.Address;
                DecodedInstruction store = instruction;
                // Steps from store to store; when it ends, store holds the first instruction that
                // is no erased store. The limit on the count ends the loop in an image that holds
                // nothing but 0xFF.
                while (memory.GetAttr(address) == AttrCode && IsErasedStore(store) &&
                       run.ErasedStores < 0x10000 / 3) {
                    ++run.ErasedStores;
                    address = store.Next();
                    store = DecodeInstruction(memory, opcodes, address);
                }
                // Counted in bytes, since the fill need not be a multiple of three. With eight
                // bytes of 0xFF, two stores take six and the next instruction starts at offset 6
                // with the last two. It ends at offset 9, past the count of 8, so it swallows one
                // byte that is not fill.
                run.Count = runOfValue(run.Address, ErasedByte);
                // The instruction after the stores starts inside the fill
                // and may take bytes beyond it.
                if (memory.GetAttr(address) == AttrCode && static_cast<uint16_t>(address - run.Address) < run.Count &&
                    static_cast<uint16_t>(store.Next() - run.Address) > run.Count) {
                    run.Swallows = true;
                    run.SwallowedUpTo = store.Next();
                }
                claimedEnd = position + run.Count;
                runs.push_back(std::move(run));
            }
        }
        if (!claimed) {
            // A run of zeros may begin at any byte of the instruction and go
            // on through the instructions after it.
            for (int i = 0; i < instruction.Length;) {
                // The zeros are counted from this byte onward, across instruction borders. A group
                // that is too short is stepped over whole, because starting inside it would give a
                // still shorter one.
                const uint16_t first = static_cast<uint16_t>(instruction.Address + i);
                const uint32_t count = runOfValue(first, ZeroByte);
                if (count < MinimumZeroRun) {
                    i += count > 0 ? static_cast<int>(count) : 1;
                    continue;
                }
                FillRun run;
                run.Address = first;
                run.Count = count;
                run.Value = ZeroByte;
                // The first zeros may be the operand of a real instruction. That instruction is
                // then named as the one before the run, with a flag saying that it holds the run's
                // first byte.
                if (i > 0) {
                    run.HasBefore = true;
                    run.BeforeHoldsFirst = true;
                    run.Before = instruction.Address;
                    run.BeforeMnemonic = instruction.Record->Mnemonic;
                } else {
                    before(run, first);
                }
                // The run begins i bytes into the instruction: at position 0x20 with i = 1 and 16
                // zeros it covers 0x21 to 0x30, and the claim ends at 0x31. One run is reported
                // for an instruction, then the loop ends.
                claimedEnd = position + static_cast<uint32_t>(i) + count;
                runs.push_back(std::move(run));
                break;
            }
        }
        // An unmatched instruction cannot serve as the one before a run, since its mnemonic would
        // be read from a record.
        hasPrevious = instruction.Matched();
        previous = instruction;
    }
    return runs;
}

}  // namespace korvaten

namespace korvaten {

namespace {

enum class Register : uint8_t { X, Y };

Kind Of(Register r, Kind x, Kind y)
{
    return r == Register::X ? x : y;
}

// The only operand is an offset of zero from the register: 0,x or 0,y.
bool AtZeroOffset(const DecodedInstruction& i, Register r)
{
    // A single operand stands in slot 1, and slot 0 must be empty. The offset has to be zero
    // because Dispatch takes the loaded immediate as the table's address; with an offset the words
    // would lie elsewhere.
    const DecodedOperand& operand = i.Operands[1];
    return i.Matched() && operand.Form == (r == Register::X ? OperandForm::IndexedX : OperandForm::IndexedY) &&
           operand.B1 == 0 && i.Operands[0].Form == OperandForm::None;
}

// jmp 0,x or jsr 0,x (0,y).
bool JumpsThrough(const DecodedInstruction& i, Register r)
{
    return (i.Is(Kind::Jump) || i.Is(Kind::Call)) && AtZeroOffset(i, r);
}

// ldx 0,x (ldy 0,y).
bool LoadsWord(const DecodedInstruction& i, Register r)
{
    return i.Is(Of(r, Kind::LoadX, Kind::LoadY)) && AtZeroOffset(i, r);
}

// ldd 0,x (0,y).
bool LoadsWordIntoD(const DecodedInstruction& i, Register r)
{
    return i.Is(Kind::LoadD) && AtZeroOffset(i, r);
}

bool ExchangesD(const DecodedInstruction& i, Register r)
{
    // Moves the word that ldd fetched into the index register, where a jump can go through it.
    return i.Is(Of(r, Kind::ExchangeDX, Kind::ExchangeDY));
}

bool AddsIndex(const DecodedInstruction& i, Register r)
{
    return i.Is(Of(r, Kind::AddBToX, Kind::AddBToY));
}

// The 16-bit immediate of the instruction, when it has one.
bool Immediate16(const DecodedInstruction& i, uint16_t& value)
{
    // The high byte comes first: B1 = 0xE0 and B2 = 0x12 give 0xE012. On false the value is left
    // as it was, so several tests can be tried in turn on one variable.
    const DecodedOperand& operand = i.Operands[1];
    if (!i.Matched() || operand.Form != OperandForm::Immediate16)
        return false;
    value = static_cast<uint16_t>(operand.B1 << 8 | operand.B2);
    return true;
}

// The 8-bit immediate of the instruction, when it has one.
bool Immediate8(const DecodedInstruction& i, uint8_t& value)
{
    const DecodedOperand& operand = i.Operands[1];
    if (!i.Matched() || operand.Form != OperandForm::Immediate8)
        return false;
    value = operand.B1;
    return true;
}

// ldx #, ldy #: the immediate, when it is one.
bool LoadsImmediate(const DecodedInstruction& i, Register r, uint16_t& value)
{
    return i.Is(Of(r, Kind::LoadX, Kind::LoadY)) && Immediate16(i, value);
}

// ldd #: the immediate, when it is one.
bool LoadsImmediateD(const DecodedInstruction& i, uint16_t& value)
{
    return i.Is(Kind::LoadD) && Immediate16(i, value);
}

bool WritesRegister(const DecodedInstruction& i, Register r)
{
    return i.Is(Of(r, Kind::WritesX, Kind::WritesY));
}

bool StoresRegister(const DecodedInstruction& i, Register r)
{
    return i.Is(Of(r, Kind::StoreX, Kind::StoreY));
}

bool StoresD(const DecodedInstruction& i)
{
    return i.Is(Kind::StoreD);
}

bool LoadsB(const DecodedInstruction& i)
{
    // B is the low half of D, so ldd replaces it as well.
    return i.Is(Kind::LoadB) || i.Is(Kind::LoadD);
}

uint16_t WordAt(const TargetMemory& memory, uint16_t at)
{
    // Big-endian; the second byte of a word at 0xFFFF is read from address 0.
    return static_cast<uint16_t>(memory.GetByte(at) << 8 | memory.GetByte(static_cast<uint16_t>(at + 1)));
}

// The most words an index held in B reaches.
constexpr uint32_t ByteIndexWords = 128;
// How far back from the dispatch the pieces of the pattern are looked for.
constexpr int PatternWindow = 12;
// Words of traced code at a table's address that the index skips.
constexpr int MostSkippedWords = 4;
// The widest distance between the words of a table of code addresses.
constexpr int MostWordDistance = 16;

// One search over one state of the trace. It holds references to the memory, the opcodes, the
// traced instructions and the kept addresses, which must outlive it, and it caches verdicts that
// further tracing would make stale.
class PointerSearch {
public:
    PointerSearch(const TargetMemory& memory, const OpcodeTable& opcodes, const TracedInstructions& traced,
                  const AddressSet& keptAsData)
        : Memory(memory), Opcodes(opcodes), Kept(keptAsData), Traced(traced), Verdicts(0x10000, -1)
    {
        // Records and opcode bytes are both counted from 1 here. Requiring a one-byte opcode makes
        // each slot three bytes long, the step that JumpSlots relies on.
        for (int r = 1; r <= opcodes.OpcodeCount; ++r) {
            const OpcodeRecord& record = opcodes.Records[static_cast<std::size_t>(r)];
            if (record.OpcodeLength == 1 && (record.Is(Kind::Jump) || record.Is(Kind::Call)) &&
                record.Form(1) == OperandForm::Extended && record.Form(0) == OperandForm::None)
                SlotOpcodes[record.OpcodeBytes[1]] = true;
        }
        // Decoded once and kept in walk order, so that the pattern searches can step back and
        // forth by index.
        for (uint16_t address : Traced.Addresses()) {
            Instructions.push_back(DecodeInstruction(memory, opcodes, address));
            const DecodedInstruction& i = Instructions.back();
            uint16_t value = 0;
            if (LoadsImmediate(i, Register::X, value) || LoadsImmediate(i, Register::Y, value) ||
                LoadsImmediateD(i, value))
                Bases[value] = true;
        }
    }

    PointerHints Find()
    {
        // The finders run in a fixed order, and Suggest keeps the first reason for an address
        // unless a stronger one follows, so the order decides which reason is reported. The starts
        // are moved out of the map at the end: a search object serves for one call.
        PointerHints hints;
        for (std::size_t k = 0; k < Instructions.size(); ++k) {
            for (Register r : {Register::X, Register::Y}) {
                TableHint table;
                if (Dispatch(static_cast<int>(k), r, table))
                    hints.Tables.push_back(std::move(table));
            }
        }
        std::sort(hints.Tables.begin(), hints.Tables.end(),
                  [](const TableHint& a, const TableHint& b) { return a.Address < b.Address; });
        JumpSlots();
        Immediates();
        DataWords();
        AfterData();
        for (auto& [address, start] : Candidates)
            hints.Starts.push_back(std::move(start));
        return hints;
    }

private:
    bool Free(uint16_t address) const
    {
        return Memory.IsLoaded(address) && !IsTaken(Memory.GetAttr(address)) && !Kept.Contains(address);
    }

    // A run from the address is taken by the hints rule.
    bool Accepted(uint16_t address)
    {
        // The verdict is cached, -1 standing for not yet examined, because DataWords asks about a
        // target at nearly each offset of the image and many words share one. A run has to end its
        // path; one that runs into traced code is not accepted here.
        if (!Free(address))
            return false;
        int8_t& verdict = Verdicts[address];
        if (verdict < 0)
            verdict = ExamineRun(Memory, Opcodes, Traced, address, Kept).Verdict == RunVerdict::EndsPath ? 1 : 0;
        return verdict == 1;
    }

    void Suggest(CodeStart start)
    {
        // Holds one start for each address. A weaker one gives way to one that is not weaker;
        // between equals the first stays.
        auto found = Candidates.find(start.Address);
        if (found == Candidates.end())
            Candidates.emplace(start.Address, std::move(start));
        else if (found->second.Weaker && !start.Weaker)
            found->second = std::move(start);
    }

    CodeStart Start(uint16_t address, StartReason reason, bool weaker)
    {
        // Examines the run again for its details and does not judge it: whether the address
        // deserves to be suggested is for the caller to settle beforehand.
        const LinearRun run = ExamineRun(Memory, Opcodes, Traced, address, Kept);
        CodeStart start;
        start.Address = address;
        start.Reason = reason;
        start.Weaker = weaker;
        start.Instructions = run.Instructions;
        start.EndMnemonic = run.LastMnemonic;
        if (run.Verdict == RunVerdict::RunsIntoCode)
            start.Into = run.End;
        return start;
    }

    // The instruction before, when execution runs from it into this one.
    int Previous(int k) const
    {
        if (k <= 0)
            return -1;
        // Neighbours in the list may lie apart in memory or be cut off by an instruction that
        // stops. Either gives -1, which ends the backward walks in Dispatch.
        const DecodedInstruction& p = Instructions[static_cast<std::size_t>(k - 1)];
        return p.Next() == Instructions[static_cast<std::size_t>(k)].Address && !p.Stops() ? k - 1 : -1;
    }
    int Following(int k) const
    {
        const std::size_t n = static_cast<std::size_t>(k) + 1;
        if (n >= Instructions.size())
            return -1;
        const DecodedInstruction& i = Instructions[static_cast<std::size_t>(k)];
        return !i.Stops() && i.Next() == Instructions[n].Address ? static_cast<int>(n) : -1;
    }
    const DecodedInstruction& At(int k) const { return Instructions[static_cast<std::size_t>(k)]; }

    bool NamesCodeAt(uint16_t word) const { return NamesCode(Memory, Opcodes, Traced, word); }

    // An indexed load of a word through R at k: the table it reads, its
    // count and whether the word is jumped through.
    bool Dispatch(int k, Register r, TableHint& table)
    {
        // The pattern sought, for X: ldx #table, abx, ldx 0,x, jmp 0,x, with the index put in B
        // beforehand. From the load it first looks ahead for the jump, then back for the add, the
        // table's address and a bound on the index. The table is filled in step by step and counts
        // when true is returned.
        const DecodedInstruction& load = At(k);
        int next = Following(k);
        bool jumped = false;
        int dispatch = k;
        if (LoadsWord(load, r)) {
            // A word that is loaded but not jumped through does not end the search; the table is
            // then reported with Jumped unset.
            jumped = next >= 0 && JumpsThrough(At(next), r);
        } else if (LoadsWordIntoD(load, r)) {
            // With ldd the word reaches the index register through an exchange, so the jump stands
            // two instructions after the load and not one.
            const int after = next >= 0 ? Following(next) : -1;
            jumped = next >= 0 && ExchangesD(At(next), r) && after >= 0 && JumpsThrough(At(after), r);
            next = after;
        } else {
            return false;
        }
        if (jumped)
            dispatch = next;
        // The index added, then the table's address loaded.
        int add = -1;
        int m = Previous(k);
        for (int steps = 0; m >= 0 && steps < PatternWindow; m = Previous(m), ++steps) {
            // The add is tested before the test for writes, since it changes the register itself.
            // Any other write between it and the load means that the word is not read from base
            // plus index.
            if (AddsIndex(At(m), r)) {
                add = m;
                break;
            }
            if (WritesRegister(At(m), r))
                return false;
        }
        if (add < 0)
            return false;
        int base = -1;
        uint16_t address = 0;
        m = Previous(add);
        for (int steps = 0; m >= 0 && steps < PatternWindow; m = Previous(m), ++steps) {
            if (LoadsImmediate(At(m), r, address)) {
                base = m;
                break;
            }
            if (WritesRegister(At(m), r))
                return false;
        }
        if (base < 0)
            return false;
        // The index: scaled, compared or masked before it is added. Seen from
        // the add backwards, a bound met before the scaling bounds the offset,
        // one met after it the index.
        bool scaled = false;
        uint32_t bound = 0;
        // Starts again at the add, since scaling and bound may stand on either side of the load of
        // the table's address.
        m = Previous(add);
        for (int steps = 0; m >= 0 && steps < PatternWindow && bound == 0; m = Previous(m), ++steps) {
            const DecodedInstruction& i = At(m);
            uint8_t operand = 0;
            if (i.Is(Kind::ShiftLeftB) || i.Is(Kind::ShiftLeftD)) {
                scaled = true;
            } else if (i.Is(Kind::CompareB) && Immediate8(i, operand)) {
                const int after = Following(m);
                const bool higher = after >= 0 && At(after).Is(Kind::BranchHigher);
                if (higher || (after >= 0 && At(after).Is(Kind::BranchHigherOrSame))) {
                    // n is the number of values that pass the branch. cmpb #5 with bhi lets 0 to 5
                    // through: n = 6, and if the scaling comes later, 6 words. cmpb #10 with bhi
                    // on an offset already doubled gives n = 11 and (11 + 1) / 2 = 6 words, at
                    // offsets 0 to 10.
                    const uint32_t n = operand + (higher ? 1u : 0u);
                    bound = scaled ? n : (n + 1) / 2;
                    table.Bound = TableBound::Compare;
                }
            } else if (i.Is(Kind::AndB) && Immediate8(i, operand)) {
                // A mask of 7 before the scaling allows indexes 0 to 7, so 8 words; a mask of 14
                // after it allows offsets up to 14, and 14 / 2 + 1 is 8 again.
                bound = scaled ? operand + 1u : operand / 2u + 1;
                table.Bound = TableBound::Mask;
            }
            if (bound != 0) {
                table.BoundAt = i.Address;
                table.BoundMnemonic = i.Record->Mnemonic;
                break;
            }
            // Whatever stands before a load of B tested an older value, which says nothing about
            // this index.
            if (LoadsB(i))
                break;
        }
        // The index may start past words that are traced code.
        int skipped = 0;
        // Each word stepped over is taken off the bound below: with two code words at 0xE100 and a
        // bound of 6, the table starts at 0xE104 and has at most 4 words.
        while (skipped < MostSkippedWords && Memory.IsLoaded(address) && Memory.GetAttr(address) == AttrCode) {
            address = static_cast<uint16_t>(address + 2);
            ++skipped;
        }
        // Words already marked as a table were taken earlier and are not suggested again.
        if (!Memory.IsLoaded(address) || Memory.GetAttr(address) == AttrTableWord)
            return false;
        if (bound != 0)
            bound = bound > static_cast<uint32_t>(skipped) ? bound - static_cast<uint32_t>(skipped) : 0;
        const uint32_t most = bound != 0 ? bound : ByteIndexWords;
        uint32_t count = 0;
        TableBound end = TableBound::Word;
        // Counts words until the bound is reached or one does not fit. Without a bound, the start
        // of another table, seen as an immediate that some instruction loads, ends this one too;
        // the first word is exempt because it is normally such an address itself.
        for (; count < most; ++count) {
            const uint16_t at = static_cast<uint16_t>(address + 2 * count);
            const uint16_t second = static_cast<uint16_t>(at + 1);
            if (!Memory.IsLoaded(at) || !Memory.IsLoaded(second))
                break;
            if (IsTaken(Memory.GetAttr(at)) || IsTaken(Memory.GetAttr(second)) ||
                (bound == 0 && ((count > 0 && Bases[at]) || Bases[second]))) {
                end = TableBound::Code;
                break;
            }
            if (Kept.Contains(at) || Kept.Contains(second) || !NamesCodeAt(WordAt(Memory, at)))
                break;
        }
        if (count == 0)
            return false;
        // Without a bound, the reason is what stopped the count, or the reach of B when all 128
        // words fitted. With one, Compare or Mask stands when the table is as long as the bound
        // says.
        if (bound == 0)
            table.Bound = count == ByteIndexWords ? TableBound::ByteIndex : end;
        else if (count < bound)
            table.Bound = TableBound::Word;  // a bounded table whose words do not all name code
        // This is where the words begin, after any skipped ones, while Base below is the address
        // of the instruction that loads the table's address.
        table.Address = address;
        table.Count = count;
        table.Jumped = jumped;
        table.Dispatch = At(dispatch).Address;
        table.DispatchMnemonic = At(dispatch).Record->Mnemonic;
        table.Base = At(base).Address;
        return true;
    }

    // Three or more jmp or jsr instructions with extended operands in a row,
    // no path reaching them: a block that other programs call.
    void JumpSlots()
    {
        // Offsets from the load address are used so that the end test also works for an image that
        // wraps. The search moves byte by byte, since a block may begin at any address.
        uint32_t offset = 0;
        const uint32_t loaded = Memory.LoadedCount();
        while (offset + 3 <= loaded) {
            const uint16_t first = static_cast<uint16_t>(Memory.LoadAddress + offset);
            int slots = 0;
            while (offset + 3 * (slots + 1) <= loaded) {
                const uint16_t at = static_cast<uint16_t>(first + 3 * slots);
                if (!SlotOpcodes[Memory.GetByte(at)])
                    break;
                // All three bytes must be free and the operand must lie in the image, otherwise
                // the block ends before this slot.
                if (!Free(at) || !Free(static_cast<uint16_t>(at + 1)) ||
                    !Free(static_cast<uint16_t>(at + 2)) || !Memory.IsLoaded(WordAt(Memory, static_cast<uint16_t>(at + 1))))
                    break;
                ++slots;
            }
            if (slots >= 3) {
                for (int s = 0; s < slots; ++s) {
                    CodeStart start = Start(static_cast<uint16_t>(first + 3 * s), StartReason::JumpSlot, false);
                    start.SlotsFrom = first;
                    start.Slots = slots;
                    start.Slot = s + 1;
                    Suggest(std::move(start));
                }
                // Goes on behind the block, so that its later slots are not looked at again as
                // shorter blocks.
                offset += 3 * static_cast<uint32_t>(slots);
            } else {
                ++offset;
            }
        }
    }

    // ldx, ldy or ldd of an immediate that is a code start, stored or
    // jumped through by the instructions after it.
    void Immediates()
    {
        for (int k = 0; k < static_cast<int>(Instructions.size()); ++k) {
            const DecodedInstruction& load = At(k);
            uint16_t value = 0;
            int reg = -1;  // 0 X, 1 Y, 2 D
            if (LoadsImmediate(load, Register::X, value))
                reg = 0;
            else if (LoadsImmediate(load, Register::Y, value))
                reg = 1;
            else if (LoadsImmediateD(load, value))
                reg = 2;
            // The run at the immediate must be free and end its path; most loaded numbers drop out
            // here.
            if (reg < 0 || !Accepted(value))
                continue;
            int use = -1;
            int m = Following(k);
            // Looks a few instructions ahead for a store or a jump through the loaded register.
            // Once the register is overwritten, a later store would concern another value. When no
            // use is found the start is still suggested, but as weaker.
            for (int steps = 0; m >= 0 && steps < PatternWindow / 2; m = Following(m), ++steps) {
                const DecodedInstruction& i = At(m);
                const Register r = reg == 1 ? Register::Y : Register::X;
                if (reg == 2 ? StoresD(i) : StoresRegister(i, r) || JumpsThrough(i, r)) {
                    use = m;
                    break;
                }
                if (reg == 2 ? LoadsB(i) || ExchangesD(i, Register::X) : WritesRegister(i, r))
                    break;
            }
            CodeStart start = Start(value, StartReason::Immediate, use < 0);
            start.LoadAt = load.Address;
            start.LoadMnemonic = load.Record->Mnemonic;
            if (use >= 0) {
                start.Used = true;
                start.UseAt = At(use).Address;
                start.UseMnemonic = At(use).Record->Mnemonic;
                // For D the use is a store, so testing X here gives false, as it should.
                start.UseJumps = JumpsThrough(At(use), reg == 1 ? Register::Y : Register::X);
            }
            Suggest(std::move(start));
        }
    }

    // Words of untraced data that point at code starts: weaker each alone,
    // taken when they come at a regular distance or in records of a count,
    // that many bytes and a word.
    void DataWords()
    {
        struct Pointer {
            uint16_t Word;
            uint16_t Target;
            uint32_t Offset;
        };
        std::vector<Pointer> pointers;
        std::bitset<0x10000> pointing;
        const uint32_t loaded = Memory.LoadedCount();
        // Each offset is tried, odd ones too, because nothing tells how a table is aligned.
        // Pointers are therefore gathered in offset order and may overlap, which the distance test
        // below takes into account.
        for (uint32_t offset = 0; offset + 2 <= loaded; ++offset) {
            const uint16_t at = static_cast<uint16_t>(Memory.LoadAddress + offset);
            if (!Free(at) || !Free(static_cast<uint16_t>(at + 1)))
                continue;
            const uint16_t target = WordAt(Memory, at);
            if (target == at || !Accepted(target))
                continue;
            pointers.push_back({at, target, offset});
            pointing[at] = true;
        }
        std::vector<int> confirmed(pointers.size(), 0);
        // Covers the first byte of a to the last byte of b: for offsets 0x10 and 0x14 it tests
        // 0x10 to 0x15. Traced code or kept data in between separates the two.
        auto freeBetween = [&](const Pointer& a, const Pointer& b) {
            for (uint32_t o = a.Offset; o < b.Offset + 2; ++o) {
                if (!Free(static_cast<uint16_t>(Memory.LoadAddress + o)))
                    return false;
            }
            return true;
        };
        // A chain of records: count, that many bytes, the word.
        for (std::size_t i = 0; i < pointers.size(); ++i) {
            // The record's count follows the word directly. A word at 0xE200 with a count of 4 at
            // 0xE202 has its bytes at 0xE203 to 0xE206, so the next word must stand at 0xE207;
            // both words are then confirmed.
            const uint16_t count = Memory.GetByte(static_cast<uint16_t>(pointers[i].Word + 2));
            const uint16_t next = static_cast<uint16_t>(pointers[i].Word + 3 + count);
            if (count == 0 || count > MostWordDistance || !pointing[next])
                continue;
            for (std::size_t j = i + 1; j < pointers.size() && pointers[j].Word <= next; ++j) {
                if (pointers[j].Word == next && freeBetween(pointers[i], pointers[j])) {
                    confirmed[i] = confirmed[j] = 1;
                    break;
                }
            }
        }
        // Words at one distance: two side by side, or three and more.
        for (std::size_t i = 0; i + 1 < pointers.size(); ++i) {
            // A distance of 1 means overlapping words. Offsets 0 and 2 confirm each other at once;
            // offsets 0 and 6 need a third word at 12, since two words at a wider distance may be
            // chance.
            const uint32_t distance = pointers[i + 1].Offset - pointers[i].Offset;
            if (distance < 2 || distance > MostWordDistance || !freeBetween(pointers[i], pointers[i + 1]))
                continue;
            std::size_t j = i + 1;
            while (j + 1 < pointers.size() && pointers[j + 1].Offset - pointers[j].Offset == distance &&
                   freeBetween(pointers[j], pointers[j + 1]))
                ++j;
            if (distance == 2 || j - i >= 2) {
                for (std::size_t n = i; n <= j; ++n)
                    confirmed[n] = 1;
            }
            // A word inside the run begins a shorter run of the same words,
            // which confirms no more: go on from the run's last word.
            i = j - 1;
        }
        // Each group of confirmed words, counted for the reason: words side
        // by side, each confirmed, with only free bytes between them.
        std::vector<int> groupWords(pointers.size(), 0);
        // Groups are made after both tests, so one group may join words confirmed as records and
        // words confirmed by distance. Words not confirmed keep a group size of 0.
        for (std::size_t first = 0; first < pointers.size();) {
            if (!confirmed[first]) {
                ++first;
                continue;
            }
            std::size_t last = first;
            while (last + 1 < pointers.size() && confirmed[last + 1] && freeBetween(pointers[last], pointers[last + 1]))
                ++last;
            for (std::size_t n = first; n <= last; ++n)
                groupWords[n] = static_cast<int>(last - first + 1);
            first = last + 1;
        }
        for (std::size_t i = 0; i < pointers.size(); ++i) {
            const int words = groupWords[i];
            // Words that were not confirmed are suggested too, as weaker. When several words point
            // at one target, Suggest keeps the first, or the first confirmed one.
            CodeStart start = Start(pointers[i].Target, StartReason::DataWord, !confirmed[i]);
            start.Word = pointers[i].Word;
            start.TableWords = words;
            Suggest(std::move(start));
        }
    }

    // Right after a range kept as data: code that fill or a table hid.
    void AfterData()
    {
        if (Kept.IsEmpty())
            return;
        // Stops at 0xFFFE, so that the address after does not wrap to 0. It acts where a kept
        // range ends, that is, where this address is kept and the next is not.
        for (uint32_t a = 0; a < 0xFFFF; ++a) {
            const uint16_t after = static_cast<uint16_t>(a + 1);
            if (!Kept.Contains(static_cast<uint16_t>(a)) || Kept.Contains(after) || !Free(after))
                continue;
            const RunVerdict verdict = ExamineRun(Memory, Opcodes, Traced, after, Kept).Verdict;
            // Unlike Accepted, this lets a run into traced code through, but marks it as weaker.
            // Word records the last kept address before the start.
            if (verdict != RunVerdict::EndsPath && verdict != RunVerdict::RunsIntoCode)
                continue;
            CodeStart start = Start(after, StartReason::AfterData, verdict == RunVerdict::RunsIntoCode);
            start.Word = static_cast<uint16_t>(a);
            Suggest(std::move(start));
        }
    }

    const TargetMemory& Memory;
    const OpcodeTable& Opcodes;
    const AddressSet& Kept;
    const TracedInstructions& Traced;
    std::vector<DecodedInstruction> Instructions;
    std::bitset<256> SlotOpcodes;  // the one-byte opcodes of jmp and jsr with an extended operand
    std::bitset<0x10000> Bases;  // the immediates of ldx, ldy and ldd: addresses tables begin at
    std::vector<int8_t> Verdicts;
    // Ordered by address, which gives the suggested starts their order without a sort.
    std::map<uint16_t, CodeStart> Candidates;
};

}  // namespace

PointerHints FindPointerHints(const TargetMemory& memory, const OpcodeTable& opcodes,
                              const TracedInstructions& traced, const AddressSet& keptAsData)
{
    // A new search object for each call keeps verdicts from one state of the trace out of the
    // next.
    return PointerSearch(memory, opcodes, traced, keptAsData).Find();
}

}  // namespace korvaten
