// Follows execution from the entry points and from every code target found.
#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/AddressSet.h"
#include "core/Console.h"
#include "core/Decoder.h"
#include "core/InstructionSet.h"
#include "core/Job.h"
#include "core/Memory.h"
#include "pass1/ImmediateAddresses.h"
#include "pass1/InlineArguments.h"
#include "symbols/LabelTable.h"

namespace korvaten {

// What names a code target, for the warnings about it: the instruction whose
// operand it is, or the control-file line of its table word; neither for a
// code start, whose warnings the tracer gives itself.
struct TargetSource {
    const DecodedInstruction* Instruction = nullptr;
    const ControlLinePlace* Line = nullptr;
};

// The code targets found so far, in the order found; the tracer walks them
// while the list grows.
class CodeTargetQueue {
public:
    CodeTargetQueue(const TargetMemory& memory, ConsoleLog& log);

    // Queues the address once: the queue holds at most every address. One
    // outside the image is announced on the console each time, with where
    // its source stands, and never kept.
    void Add(uint16_t address, TargetSource from = {})
    {
        if (!Contains(address)) [[unlikely]]
            Queue(address, from);
    }
    bool Contains(uint16_t address) const { return Queued[address]; }
    const std::vector<uint16_t>& Targets() const { return InOrder; }
    // The control-file line of the table word that queued the target at
    // the index, if a table word did.
    const ControlLinePlace* LineOf(std::size_t index) const { return Lines[index]; }

private:
    void Queue(uint16_t address, TargetSource from);

    const TargetMemory& Memory;
    ConsoleLog& Log;
    std::vector<uint16_t> InOrder;
    std::vector<const ControlLinePlace*> Lines;  // one for each of InOrder
    std::vector<bool> Queued;
};

class FlowTracer {
public:
    // No path enters the addresses of `keptAsData`. The 16-bit immediates
    // that `immediates`, when given, takes for addresses are labelled.
    FlowTracer(TargetMemory& memory, const OpcodeTable& opcodes, LabelTable& symbols, ConsoleLog& log,
               const AddressSet& keptAsData = NoAddresses(), const ImmediateAddresses* immediates = nullptr)
        : Memory(memory), Opcodes(opcodes), Symbols(symbols), Log(log), KeptAsData(keptAsData),
          Immediates(immediates), Queue(memory, log)
    {
    }

    CodeTargetQueue& Targets() { return Queue; }

    // Decodes one path from the address until an instruction stops it, it
    // meets the first byte of an instruction traced before or an address
    // kept as data, or it leaves the loaded image. Returns the address after
    // the path's last instruction (the address itself when nothing was
    // decoded).
    uint16_t TraceFrom(uint16_t address);
    // Warns of the entry points and table-word targets that lie in data
    // ranges and so are not traced. Called before any tracing, when the
    // code targets are the table words' alone.
    // Each warning stands over the place of its ENTRY line.
    void ReportTargetsKeptAsData(const std::vector<StartRecord>& entryPoints) const;
    // Makes each address a code target, as if an instruction named it, and
    // warns of those outside the image or kept as data, which are not,
    // under the place of the CODE line.
    void AddCodeStarts(const std::vector<StartRecord>& starts);
    void TraceEntryPoints(const std::vector<StartRecord>& entryPoints);
    // Traces every queued target not traced yet, and those that tracing
    // them queues.
    void TraceQueuedTargets();
    // Where each instruction this tracer decoded begins and how long it is,
    // in the order it decoded them, from the call of KeepTraceOrder on (the
    // hints search's rounds ask; a plain run keeps no list): what a trace
    // added is what came after.
    struct TracedSpan {
        uint16_t Address;
        uint8_t Length;
    };
    void KeepTraceOrder() { KeepsOrder = true; }
    const std::vector<TracedSpan>& TraceOrder() const { return Order; }
    // The first bytes of the instructions this tracer decoded.
    const std::bitset<0x10000>& InstructionStarts() const { return Begins; }
    // The calls whose following bytes this tracer left as the called
    // routine's arguments, in the order traced.
    const std::vector<InlineCall>& InlineCalls() const { return Calls; }
    // Takes over what a tracer of the memory this one works on a copy of
    // knows of the instructions it traced.
    void Continue(const FlowTracer& earlier)
    {
        Begins = earlier.Begins;
        Inside = earlier.Inside;
    }

private:
    bool EntersData(const DecodedInstruction& instruction) const;
    // The instruction begins erased memory, which ends the path before it;
    // warned of once per address, under the instruction `before` it on the
    // path, if any.
    bool RunsIntoErased(const DecodedInstruction& instruction, std::optional<uint16_t> before);
    // After a call to a routine that takes the bytes after the call as its
    // arguments (pass1/InlineArguments): false when the path ends at the
    // call, else `next` is where it goes on.
    bool AfterCall(const DecodedInstruction& call, uint16_t& next);
    // A path ends at code that begins a traced instruction, and at code of
    // which this tracer knows no more (traced before it or by another);
    // inside an instruction it traced, a new instruction stream begins.
    bool EndsAt(uint16_t address) const
    {
        return Memory.GetAttr(address) == AttrCode && (Begins[address] || !Inside[address]);
    }

    TargetMemory& Memory;
    const OpcodeTable& Opcodes;
    LabelTable& Symbols;
    ConsoleLog& Log;
    const AddressSet& KeptAsData;
    const ImmediateAddresses* Immediates;
    CodeTargetQueue Queue;
    std::bitset<0x10000> Begins;  // the first bytes of the instructions traced
    std::bitset<0x10000> Inside;  // their other bytes
    std::vector<TracedSpan> Order;
    bool KeepsOrder = false;
    std::unordered_set<uint16_t> ErasedWarned;
    // The routines called whose arguments follow their calls, and every
    // routine read so far.
    std::unordered_map<uint16_t, InlineRoutine> Routines;
    std::bitset<0x10000> RoutineRead;
    std::vector<InlineCall> Calls;
    // The queued targets before this one have been traced.
    std::size_t NextTarget = 0;
};

}  // namespace korvaten
