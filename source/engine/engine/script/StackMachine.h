#pragma once

#include "engine/engine/enums/FoundationEnums.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The expression machine: small postfix programs that data files carry for values computed at
// run time (animator curves, effect parameters). Every value travels as text; arithmetic reads
// the text as a number and writes the result back as text, always in the classic "C" locale.
namespace Engine
{
    namespace XML
    {
        class Node;
    }

    // One item of a program or of the stack: an instruction (kind INST_TYPE, opcode set), a value
    // (kind VALUE_TYPE, text set) or the empty value (kind ERROR_TYPE), which is what an empty
    // stack pops.
    struct StackValue
    {
        std::wstring text;
        int opcode = StackInstruction::NULL_INST;
        int kind = StackValueKind::ERROR_TYPE;

        StackValue() = default;
        explicit StackValue(const std::wstring& value);
        // Without it a literal would pick the bool constructor.
        explicit StackValue(const wchar_t* value) : StackValue(std::wstring(value)) {}
        explicit StackValue(const bool& value);
        explicit StackValue(const int& value);
        explicit StackValue(const double& value);

        static StackValue Instruction(const StackInstruction::Enumeration& instruction);

        bool IsInstruction() const { return kind == StackValueKind::INST_TYPE; }

        // A text that holds no number (the empty value's, for one) reads as 0 and false.
        float ToFloat() const;
        double ToDouble() const;
        // Numeric truth: the number at the start of the text, 0 false, anything else true.
        bool ToBool() const;
        // The number truncated toward zero, held to the range of int.
        int ToInt() const;

        void SetText(const std::wstring& value);
        void SetBool(const bool& value);
        void SetInt(const int& value);
        // Six significant digits, scientific notation for very small and large magnitudes.
        void SetDouble(const double& value);
    };

    // A parsed program. It does not change when run, so one program may run any number of times
    // and on several machines; users set its input variables between runs.
    class StackProgram
    {
    public:
        StackProgram() = default;
        // COMMANDS (the postfix text), STACK (initial values), VARIABLE children (VAR, VALUE)
        // and the attribute STACK_SIZE. Only readable children count.
        explicit StackProgram(const XML::Node& node);

        // Appends the items of a postfix text: instruction words, values (each pushed by a LOAD
        // put before it unless it is the operand of LOAD, PUSH_VAR or POP_VAR), words in double
        // quotes joined into one value, and "STATIC_RAND [a [b]]" drawn once here.
        void ParseCommands(const std::wstring& commands);

        // Instructions and the operands that follow LOAD, PUSH_VAR and POP_VAR.
        std::vector<StackValue> items;
        // Copied into the machine at the start of every run.
        std::map<std::wstring, StackValue> variables;
        // Pushed at the start of every run, bottom first.
        std::vector<StackValue> initialStack;
        // The capacity of the machine that runs the program.
        uint32_t stackSize = 16;
    };

    // A stack of fixed capacity plus a variable table. The stack and the variables stay as a run
    // left them until the next run. A machine has no lock: its owner runs it on one thread.
    class StackMachine
    {
    public:
        explicit StackMachine(const unsigned& capacity);
        StackMachine(const StackMachine& other) = default;
        // The capacity is fixed for life.
        StackMachine& operator=(const StackMachine&) = delete;

        // True only when a RETURN ran; result is then the value it popped, else untouched.
        // Malformed programs (an unclosed IF, a missing operand, a stray value) answer false.
        bool Run(const StackProgram& program, StackValue& result);
        bool Run(const StackProgram& program);

        // The empty value when the stack is empty.
        StackValue Pop();
        // Ignored when the stack is full.
        void Push(const StackValue& value);

        // A variable that does not exist reads as the empty value does.
        float GetVariable(const std::wstring& name) const;
        const std::map<std::wstring, StackValue>& GetVariables() const { return variables; }

        int GetTop() const { return static_cast<int>(items.size()); }
        int GetCapacity() const { return capacity; }

    private:
        void Reset(const StackProgram& program);
        // LOAD, PUSH_VAR and POP_VAR.
        void ExecuteWithOperand(const int& opcode, const StackValue& operand);
        // Every instruction apart from those with an operand and the control flow.
        void Execute(const int& opcode);
        void ExecuteEnvironment(const int& opcode);

        // Values on the stack, bottom first; grows up to the capacity only as far as a program
        // pushes, so a huge STACK_SIZE from a data file costs nothing.
        std::vector<StackValue> items;
        std::map<std::wstring, StackValue> variables;
        int capacity;
    };
}
