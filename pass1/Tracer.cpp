#include "pass1/Tracer.h"

#include "core/Decoder.h"
#include "core/Messages.h"
#include "pass1/InlineArguments.h"
#include "pass1/InstructionEffects.h"

namespace korvaten {

namespace {

// Ends a table's entries before the first one where `isCode` holds: code
// the program reaches by another way (a branch of the caller's goes there),
// which the routine's own end of the table would run over.
template <typename IsCode>
void EndTableAtCode(InlineArguments& arguments, InlineKind kind, IsCode isCode)
{
    const uint32_t stride = kind == InlineKind::NumberedTable ? 2 : 1;
    for (uint32_t entry = 1; entry < arguments.Targets.size(); ++entry) {
        if (isCode(static_cast<uint16_t>(arguments.First + entry * stride))) {
            arguments.Targets.resize(entry);
            arguments.Count = entry * stride;
            arguments.After = static_cast<uint16_t>(arguments.First + arguments.Count);
            arguments.EndsAtCode = true;
            return;
        }
    }
}

}  // namespace

CodeTargetQueue::CodeTargetQueue(const TargetMemory& memory, ConsoleLog& log)
    : Memory(memory), Log(log), Queued(0x10000, false)
{
    InOrder.reserve(4096);
    Lines.reserve(4096);
}

void CodeTargetQueue::Queue(uint16_t address, TargetSource from)
{
    if (!Memory.IsLoaded(address)) {
        Log.Stream() << '\n';
        AddressWarning(Log.Stream(), "Branch Ref", address, OutsideImage);
        if (from.Instruction)
            InstructionLocation(Log.Stream(), *from.Instruction);
        else if (from.Line)
            ControlLineLocation(Log.Stream(), from.Line->File, from.Line->Number, from.Line->Text);
        Log.LabelLineEnded();
        return;
    }
    InOrder.push_back(address);
    Lines.push_back(from.Line);
    Queued[address] = true;
}

bool FlowTracer::EntersData(const DecodedInstruction& instruction) const
{
    for (int i = 0; i < instruction.Length; ++i) {
        if (KeptAsData.Contains(static_cast<uint16_t>(instruction.Address + i)))
            return true;
    }
    return false;
}

uint16_t FlowTracer::TraceFrom(uint16_t address)
{
    if (EndsAt(address))
        return address;  // traced before
    const bool keepsData = !KeptAsData.IsEmpty();
    // The instruction before on the path, for a warning's location line.
    std::optional<uint16_t> before;
    for (;;) {
        const DecodedInstruction instruction = DecodeInstruction(Memory, Opcodes, address);
        // An instruction that would take a byte kept as data ends the path
        // before it, as a byte that matches no opcode would.
        if (keepsData && EntersData(instruction))
            return address;
        // Such a byte inside a traced instruction stays code.
        if (!instruction.Matched() && Memory.GetAttr(address) == AttrCode)
            return address;
        if (RunsIntoErased(instruction, before)) [[unlikely]]
            return address;
        MarkInstruction(Memory, instruction);
        if (KeepsOrder) [[unlikely]]
            Order.push_back({address, static_cast<uint8_t>(instruction.Length)});
        if (instruction.Matched())
            Begins.set(address);
        for (int i = 1; i < instruction.Length; ++i)
            Inside.set(static_cast<uint16_t>(address + i));
        AnalyseOperands(instruction, Symbols, Log, Queue);
        if (Immediates) [[unlikely]]
            LabelImmediate(instruction, *Immediates, Memory, Symbols, Log);
        address = instruction.Next();
        before = instruction.Address;
        if (instruction.Is(Kind::Call) && !instruction.Stops() && !AfterCall(instruction, address))
            return address;
        if (instruction.Stops() || EndsAt(address) || !Memory.IsLoaded(address))
            return address;
    }
}

bool FlowTracer::RunsIntoErased(const DecodedInstruction& instruction, std::optional<uint16_t> before)
{
    // Two stx 0xFFFF in a row are no program's code: the path has run
    // past its end (after a call that never returns, or a swi that leaves
    // the program) into erased memory.
    constexpr uint8_t erased = 0xFF;
    constexpr int erasedRun = 6;
    if (instruction.Bytes[0] != erased) [[likely]]
        return false;
    for (int i = 1; i < erasedRun; ++i) {
        const auto at = static_cast<uint16_t>(instruction.Address + i);
        if (!Memory.IsLoaded(at) || Memory.GetByte(at) != erased)
            return false;
    }
    if (ErasedWarned.insert(instruction.Address).second) {
        Log.Stream() << '\n';
        AddressWarning(Log.Stream(), "Erased Memory", instruction.Address,
                       "ends a path: six FF bytes or more, read as stx 0xFFFF.");
        if (before)
            InstructionLocation(Log.Stream(), DecodeInstruction(Memory, Opcodes, *before));
        Log.LabelLineEnded();
    }
    return true;
}

bool FlowTracer::AfterCall(const DecodedInstruction& call, uint16_t& next)
{
    const DecodedOperand& operand = call.Operands[1];
    if (!operand.NamesAddress || operand.Refers != Reference::CodeTarget || !Memory.IsLoaded(operand.Address))
        return true;
    // Most routines take no arguments after their call: only those that do
    // are kept, once read.
    if (!RoutineRead[operand.Address]) {
        RoutineRead.set(operand.Address);
        const InlineRoutine read = ReadInlineRoutine(Memory, Opcodes, operand.Address);
        if (read.Kind != InlineKind::None)
            Routines.emplace(operand.Address, read);
    }
    const auto known = Routines.find(operand.Address);
    if (known == Routines.end())
        return true;
    InlineArguments arguments;
    if (!ReadInlineArguments(Memory, known->second, next, arguments))
        return true;
    if (!arguments.GoesOn)
        EndTableAtCode(arguments, known->second.Kind,
                       [&](uint16_t entry) { return Queue.Contains(entry) || Memory.GetAttr(entry) == AttrCode; });
    // The bytes after the call are the routine's: its table's targets are
    // traced, and the path goes on only after a string.
    for (uint16_t target : arguments.Targets) {
        if (Memory.IsLoaded(target) && !KeptAsData.Contains(target))
            MakeCodeLabel(target, Symbols, Log, Queue);
    }
    next = arguments.After;
    const bool goesOn = arguments.GoesOn;
    Calls.push_back({call.Address, call.Record->Mnemonic, operand.Address, known->second, std::move(arguments)});
    return goesOn;
}

void FlowTracer::ReportTargetsKeptAsData(const std::vector<StartRecord>& entryPoints) const
{
    constexpr std::string_view notTraced = "is in a Data Range, not traced.";
    for (const StartRecord& entry : entryPoints) {
        if (KeptAsData.Contains(entry.Address)) {
            AddressWarning(Log.Stream(), "Entry Point", entry.Address, notTraced);
            ControlLineLocation(Log.Stream(), entry.Place);
        }
    }
    const std::vector<uint16_t>& targets = Queue.Targets();
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (KeptAsData.Contains(targets[i])) {
            AddressWarning(Log.Stream(), "Indirect Target", targets[i], notTraced);
            if (const ControlLinePlace* line = Queue.LineOf(i))
                ControlLineLocation(Log.Stream(), line->File, line->Number, line->Text);
        }
    }
}

void FlowTracer::AddCodeStarts(const std::vector<StartRecord>& starts)
{
    // The warnings first, so that they stand on lines of their own.
    for (const StartRecord& start : starts) {
        if (!Memory.IsLoaded(start.Address)) {
            AddressWarning(Log.Stream(), "Code Start", start.Address, OutsideImage);
            ControlLineLocation(Log.Stream(), start.Place);
        } else if (KeptAsData.Contains(start.Address)) {
            AddressWarning(Log.Stream(), "Code Start", start.Address, "is in a Data Range, not traced.");
            ControlLineLocation(Log.Stream(), start.Place);
        }
    }
    for (const StartRecord& start : starts) {
        if (Memory.IsLoaded(start.Address) && !KeptAsData.Contains(start.Address))
            MakeCodeLabel(start.Address, Symbols, Log, Queue);
    }
}

void FlowTracer::TraceEntryPoints(const std::vector<StartRecord>& entryPoints)
{
    for (const StartRecord& entry : entryPoints)
        TraceFrom(entry.Address);
}

void FlowTracer::TraceQueuedTargets()
{
    // The list grows while it is walked; its length is read before each
    // step. A target traced once needs no second look: the path from it
    // would end where it begins.
    for (; NextTarget < Queue.Targets().size(); ++NextTarget)
        TraceFrom(Queue.Targets()[NextTarget]);
}

}  // namespace korvaten
