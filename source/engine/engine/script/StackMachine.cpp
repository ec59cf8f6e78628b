/*
 * Builds postfix programs from XML nodes and interprets them on a bounded stack whose values are
 * kept as text, parsed at each numeric read and written back as text for each result. A
 * StackProgram cuts its commands into tokens, turns these into instructions and values, and puts a
 * LOAD before each bare value. StackMachine::Run first copies the program's variables and starting
 * stack into the machine, then steps through the items until a RETURN, so one const program can
 * serve repeated runs. The random generator and the engine's environment are shared between
 * machines, while the stack and variables belong to one machine and are replaced at its next run.
 */
#include "engine/engine/script/StackMachine.h"

#include "engine/engine/app/Environment.h"
#include "engine/engine/core/Error.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/math/Randomizer.h"
#include "engine/engine/core/StringHelpers.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/engine/xml/XMLNumberText.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>

namespace Engine
{
    namespace
    {
        using Instruction = StackInstruction;

        // Data files are written in the "C" locale, so they are read in it too, whatever the
        // user's locale is. A text without a number reads as 0 (false for a bool).
        template <typename T>
        T readText(const std::wstring& text)
        {
            return XML::ReadNumberText<T>(text);
        }

        // The degrees-to-radians factor the data was authored against; keep it, not std::numbers::pi.
        constexpr double kRadiansPerDegree = 3.14159265359 / 180.0;

        // One generator for every program: STATIC_RAND at load time and RAND at run time. Machines
        // run on the threads of their owners, so draws are serialised.
        std::mutex randomLock;

        // Built at the first draw. The reference leads to shared state, so call this and use the
        // result only while randomLock is held.
        MyMath::RandomizerKISS& randomSource()
        {
            static MyMath::RandomizerKISS source(0xFFFFFFFFu);
            return source;
        }

        // Takes randomLock itself. Code that already holds it has to call randomSource().Next()
        // directly, as drawBetween does, because std::mutex is not recursive.
        uint32_t drawRaw()
        {
            const std::lock_guard<std::mutex> lock(randomLock);
            return randomSource().Next();
        }

        // Between a and b in either order; equal bounds give a without drawing.
        double drawBetween(const double a, const double b)
        {
            if (a == b)
                return a;
            const double low = std::min(a, b);
            const double high = std::max(a, b);
            const std::lock_guard<std::mutex> lock(randomLock);
            MyMath::RandomizerKISS& source = randomSource();
            const double raw = source.Next();
            // The inner division gives the raw steps per unit of range. With bounds 10 and 4 the
            // range is 6: a raw value of 0 gives 4, half the maximum gives 7 and the maximum gives
            // 10, up to rounding.
            return low + raw / (static_cast<double>(source.GetMaxRaw()) / (high - low));
        }

        // These instructions own the item right after them. ParseCommands, skipBranch and Run all
        // depend on this one test, so another instruction with an operand has to be added here as
        // well as in ExecuteWithOperand.
        bool takesOperand(const int opcode)
        {
            return opcode == Instruction::LOAD || opcode == Instruction::PUSH_VAR || opcode == Instruction::POP_VAR;
        }

        // The words of a command text; text properties may span several lines.
        std::vector<std::wstring> splitWords(const std::wstring& text)
        {
            return SplitAtAnyOf(text, L" \t\r\n");
        }

        // Words in double quotes become one token, their words joined by single blanks; a quote
        // that is never closed takes the rest of the text.
        std::vector<std::wstring> joinQuotedWords(const std::vector<std::wstring>& words)
        {
            // The three words "a and b" and c become the two tokens a b and c. Runs of blanks
            // inside quotes shrink to one, because the words were already split. Words must not be
            // empty, since front() and back() are read without a test.
            std::vector<std::wstring> tokens;
            bool quoted = false;
            for (const std::wstring& word : words)
            {
                if (quoted)
                {
                    tokens.back() += L' ';
                    tokens.back() += word;
                    quoted = word.back() != L'"';
                    if (!quoted)
                        tokens.back().pop_back();
                    continue;
                }
                if (word.front() != L'"')
                {
                    tokens.push_back(word);
                    continue;
                }
                // A lone quote character has size 1 and both opens and ends with the quote; the
                // size test makes it open a quotation instead of closing itself.
                const bool closed = word.size() >= 2 && word.back() == L'"';
                tokens.push_back(word.substr(1, closed ? word.size() - 2 : std::wstring::npos));
                quoted = !closed;
            }
            return tokens;
        }

        const std::wstring kStaticRandom = L"STATIC_RAND";

        // "STATIC_RAND" alone: a raw 32-bit value; "STATIC_RAND h": between 0 and h;
        // "STATIC_RAND a b ...": between a and b.
        std::wstring drawStaticRandom(const std::wstring& token)
        {
            // More than one word can only arrive here from a quoted token: "STATIC_RAND 2 5" in
            // quotes draws between 2 and 5, while the same text without quotes is a raw draw
            // followed by the separate values 2 and 5.
            const std::vector<std::wstring> bounds = splitWords(token.substr(kStaticRandom.size()));
            StackValue drawn;
            // Written to text straight from the unsigned value; passing through int would turn the
            // upper half of the range negative.
            if (bounds.empty())
                return ToEnvironmentText(drawRaw());
            const double first = readText<double>(bounds[0]);
            if (bounds.size() == 1)
                drawn.SetDouble(drawBetween(0.0, first));
            else
                drawn.SetDouble(drawBetween(first, readText<double>(bounds[1])));
            return drawn.text;
        }

        // The quotes are already gone at this point, so a quoted token that spells an instruction
        // name still becomes that instruction.
        StackValue itemFromToken(const std::wstring& token)
        {
            const EnumNameValues& names = Instruction::Tables().NameValues();
            const auto name = names.find(token);
            if (name != names.end())
                return StackValue::Instruction(Instruction::Enumeration(name->second));
            // The draw happens while the program is being built and its text is stored, so every
            // run of that program sees the same number, whereas RAND draws anew each time it
            // executes.
            if (token.starts_with(kStaticRandom))
                return StackValue(drawStaticRandom(token));
            return StackValue(token);
        }

        // Sets position to the ELSE (when stopAtElse) or ENDIF that closes the branch starting at
        // position; nested IF ... ENDIF pairs and the operands of LOAD, PUSH_VAR and POP_VAR are
        // stepped over. False when the program ends first.
        bool skipBranch(const std::vector<StackValue>& code, std::size_t& position, const bool stopAtElse)
        {
            // Counts the IFs opened since the start. In IF A IF B ENDIF ELSE C ENDIF, skipping
            // from the first IF raises depth to 1 at the inner IF, brings it back to 0 at the
            // inner ENDIF and stops at the ELSE. Because an ENDIF at depth 0 returns before the
            // decrement, depth never goes below 0.
            int depth = 0;
            for (std::size_t i = position + 1; i < code.size(); i += takesOperand(code[i].opcode) ? 2 : 1)
            {
                const StackValue& item = code[i];
                if (!item.IsInstruction())
                    continue;
                const bool closes =
                    item.opcode == Instruction::ENDIF || (stopAtElse && item.opcode == Instruction::ELSE);
                if (closes && depth == 0)
                {
                    position = i;
                    return true;
                }
                if (item.opcode == Instruction::IF)
                    ++depth;
                else if (item.opcode == Instruction::ENDIF)
                    --depth;
            }
            return false;
        }

        // The value operations: a is the value popped first (the top), then b, then c.
        using In = const StackValue&;
        using Operation = StackValue (*)(In a, In b, In c);

        // A null operation marks an opcode that is not a value operation. The function always
        // receives three arguments; those beyond pops are default values and must not be used.
        struct OperationEntry
        {
            int pops = 0;
            Operation operation = nullptr;
        };

        OperationEntry unaryOperation(const int opcode)
        {
            switch (opcode)
            {
            case Instruction::SIN:
                return {1, [](In a, In, In) { return StackValue(std::sin(a.ToDouble())); }};
            case Instruction::COS:
                return {1, [](In a, In, In) { return StackValue(std::cos(a.ToDouble())); }};
            case Instruction::TAN:
                return {1, [](In a, In, In) { return StackValue(std::tan(a.ToDouble())); }};
            case Instruction::ASIN:
                return {1, [](In a, In, In) { return StackValue(std::asin(a.ToDouble())); }};
            case Instruction::ACOS:
                return {1, [](In a, In, In) { return StackValue(std::acos(a.ToDouble())); }};
            case Instruction::ATAN:
                return {1, [](In a, In, In) { return StackValue(std::atan(a.ToDouble())); }};
            case Instruction::TO_RAD:
                return {1, [](In a, In, In) { return StackValue(a.ToDouble() * kRadiansPerDegree); }};
            case Instruction::TO_DEG:
                return {1, [](In a, In, In) { return StackValue(a.ToDouble() / kRadiansPerDegree); }};
            case Instruction::NOT:
                return {1, [](In a, In, In) { return StackValue(!a.ToBool()); }};
            case Instruction::TO_INT:
                return {1, [](In a, In, In) { return StackValue(a.ToInt()); }};
            case Instruction::INC:
                return {1, [](In a, In, In) { return StackValue(a.ToDouble() + 1.0); }};
            case Instruction::DEC:
                return {1, [](In a, In, In) { return StackValue(a.ToDouble() - 1.0); }};
            case Instruction::GREATER_0:
                return {1, [](In a, In, In) { return StackValue(a.ToDouble() > 0.0); }};
            case Instruction::SMALLER_0:
                return {1, [](In a, In, In) { return StackValue(a.ToDouble() < 0.0); }};
            case Instruction::IS_ZERO:
                return {1, [](In a, In, In) { return StackValue(a.ToDouble() == 0.0); }};
            default:
                return {};
            }
        }

        // Division and remainder by zero are not tested: they give the texts inf, -inf or nan,
        // which any later read takes as 0.
        OperationEntry binaryOperation(const int opcode)
        {
            // The top of the stack is the left operand where order matters: 4 20 DIVIDE pops a =
            // 20 and b = 4 and gives 5, and 5 3 SUBSTRACT gives -2.
            switch (opcode)
            {
            case Instruction::ADD:
                return {2, [](In a, In b, In) { return StackValue(b.ToDouble() + a.ToDouble()); }};
            case Instruction::SUBSTRACT:
                return {2, [](In a, In b, In) { return StackValue(a.ToDouble() - b.ToDouble()); }};
            case Instruction::MULTIPLY:
                return {2, [](In a, In b, In) { return StackValue(b.ToDouble() * a.ToDouble()); }};
            case Instruction::DIVIDE:
                return {2, [](In a, In b, In) { return StackValue(a.ToDouble() / b.ToDouble()); }};
            case Instruction::MOD:
                // The result takes the sign of a, the top value: a = -7 and b = 3 give -1.
                return {2, [](In a, In b, In) { return StackValue(std::fmod(a.ToDouble(), b.ToDouble())); }};
            case Instruction::OR:
                return {2, [](In a, In b, In) { return StackValue(a.ToBool() || b.ToBool()); }};
            case Instruction::AND:
                return {2, [](In a, In b, In) { return StackValue(a.ToBool() && b.ToBool()); }};
            case Instruction::RAND:
                return {2, [](In a, In b, In) { return StackValue(drawBetween(a.ToDouble(), b.ToDouble())); }};
            case Instruction::GREATER:
                return {2, [](In a, In b, In) { return StackValue(a.ToDouble() > b.ToDouble()); }};
            case Instruction::SMALLER:
                return {2, [](In a, In b, In) { return StackValue(a.ToDouble() < b.ToDouble()); }};
            case Instruction::EQUAL:
                // Compares the texts, not the numbers, so 1.0 and 1 are not equal. This also lets
                // programs compare words.
                return {2, [](In a, In b, In) { return StackValue(a.text == b.text); }};
            case Instruction::LERP:
                // The weight lies deepest and is not clamped: 0.25 20 10 LERP pops a = 10, b = 20,
                // c = 0.25 and gives 12.5.
                return {3, [](In a, In b, In c) {
                            return StackValue(a.ToDouble() + (b.ToDouble() - a.ToDouble()) * c.ToDouble());
                        }};
            default:
                return {};
            }
        }

        OperationEntry findOperation(const int opcode)
        {
            const OperationEntry unary = unaryOperation(opcode);
            return unary.operation ? unary : binaryOperation(opcode);
        }

        // A run never throws: without the engine's environment, reads give the empty text and
        // writes are dropped.
        Environment* engineEnvironment()
        {
            try
            {
                return MyEngine::GetInstance()->GetEnvironment();
            }
            catch (const error&)
            {
                // Callers have to test for null. Only the engine's own error type is turned into
                // null here.
                return nullptr;
            }
        }
    }

    // ---------------------------------------------------------------------------------------
    // StackValue

    StackValue::StackValue(const std::wstring& value)
    {
        SetText(value);
    }

    // Beware of passing a wide string literal: among the constructors here it would select this
    // one, since pointer to bool is a standard conversion and ranks above building a std::wstring.
    // Make the std::wstring first.
    StackValue::StackValue(const bool& value)
    {
        SetBool(value);
    }

    StackValue::StackValue(const int& value)
    {
        SetInt(value);
    }

    StackValue::StackValue(const double& value)
    {
        SetDouble(value);
    }

    StackValue StackValue::Instruction(const StackInstruction::Enumeration& instruction)
    {
        StackValue item;
        item.opcode = instruction;
        item.kind = StackValueKind::INST_TYPE;
        return item;
    }

    float StackValue::ToFloat() const
    {
        return readText<float>(text);
    }

    double StackValue::ToDouble() const
    {
        return readText<double>(text);
    }

    bool StackValue::ToBool() const
    {
        return readText<bool>(text);
    }

    // Read as a number first, so that the machine's own scientific forms ("1e+06") keep their
    // magnitude; the casts are held in range because converting an out-of-range double is undefined.
    int StackValue::ToInt() const
    {
        const double value = std::trunc(ToDouble());
        // Must come before the clamp: both comparisons in std::clamp are false for a NaN, so it
        // would come back unchanged and the cast would be undefined.
        if (std::isnan(value))
            return 0;
        return static_cast<int>(std::clamp(value, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
    }

    // The other setters and the value constructors end here, so assigning any value also clears an
    // earlier instruction opcode and kind.
    void StackValue::SetText(const std::wstring& value)
    {
        text = value;
        opcode = StackInstruction::NULL_INST;
        kind = StackValueKind::VALUE_TYPE;
    }

    void StackValue::SetBool(const bool& value)
    {
        SetText(ToEnvironmentText(value));
    }

    void StackValue::SetInt(const int& value)
    {
        SetText(ToEnvironmentText(value));
    }

    void StackValue::SetDouble(const double& value)
    {
        SetText(ToEnvironmentText(value));
    }

    // ---------------------------------------------------------------------------------------
    // StackProgram

    StackProgram::StackProgram(const XML::Node& node)
    {
        if (const XML::Node* commands = node.FindChild(L"COMMANDS"))
        {
            std::wstring text;
            // The blank keeps the last word of one property apart from the first word of the next.
            // As the texts are joined before parsing, a quotation or an IF may run across
            // properties.
            for (const XML::Property& property : commands->GetProperties())
                text += property.GetValue() + L" ";
            ParseCommands(text);
        }
        if (const XML::Node* stack = node.FindChild(L"STACK"))
        {
            // These texts are taken as they are, without itemFromToken, so an instruction name or
            // STATIC_RAND stays plain text. The last property ends up on top of the stack.
            for (const XML::Property& property : stack->GetProperties())
                initialStack.emplace_back(property.GetValue());
        }
        for (const XML::Node* variable : node.GetChildren(L"VARIABLE", false))
        {
            std::wstring name;
            // A variable without a name is left out. If a name occurs twice, the one visited later
            // replaces the earlier.
            if (!variable->GetAttributeValue(name, L"VAR"))
                continue;
            std::wstring value;
            variable->GetAttributeValue(value, L"VALUE");
            variables[name] = StackValue(value);
        }
        // The machine is bounded by the capacity given to its own constructor, not by this value.
        node.GetAttributeValue(stackSize, L"STACK_SIZE");
    }

    void StackProgram::ParseCommands(const std::wstring& commands)
    {
        for (const std::wstring& token : joinQuotedWords(splitWords(commands)))
        {
            const StackValue item = itemFromToken(token);
            // Looks at the item before this one: 2 PUSH_VAR x becomes LOAD 2 PUSH_VAR x. The 2
            // gets a LOAD because nothing before it wants an operand, and x gets none because
            // PUSH_VAR does. A LOAD written out in the commands is therefore not doubled.
            const bool isOperand = !items.empty() && items.back().IsInstruction() && takesOperand(items.back().opcode);
            if (!item.IsInstruction() && !isOperand)
                items.push_back(StackValue::Instruction(StackInstruction::LOAD));
            items.push_back(item);
        }
    }

    // ---------------------------------------------------------------------------------------
    // StackMachine

    StackMachine::StackMachine(const unsigned& capacity)
        : capacity(static_cast<int>(std::min<unsigned>(capacity, INT_MAX)))
    {
        // Only starting room, so a huge capacity costs no memory up front. The parameter hides the
        // member of the same name, hence this->.
        items.reserve(std::min(this->capacity, 16));
    }

    bool StackMachine::Run(const StackProgram& program)
    {
        StackValue ignored;
        return Run(program, ignored);
    }

    // True only when a RETURN is reached; on every other way out result keeps what the caller put
    // in it. The program is read by reference and must stay alive and unchanged during the run.
    bool StackMachine::Run(const StackProgram& program, StackValue& result)
    {
        Reset(program);
        const std::vector<StackValue>& code = program.items;
        for (std::size_t position = 0; position < code.size(); ++position)
        {
            const StackValue& item = code[position];
            // Operands are consumed together with their instruction, so a plain value met here
            // means the items are out of step, and the run ends.
            if (!item.IsInstruction())
                return false;
            if (takesOperand(item.opcode))
            {
                if (position + 1 >= code.size())
                    return false;
                // Moves onto the operand; the loop's own increment then moves past it.
                ExecuteWithOperand(item.opcode, code[++position]);
                continue;
            }
            switch (item.opcode)
            {
            case StackInstruction::RETURN:
                // With an empty stack this yields a default value and the run still counts as
                // successful.
                result = Pop();
                return true;
            case StackInstruction::IF:
                // The condition is popped either way. When it is false, position lands on the
                // matching ELSE or ENDIF and the loop's increment steps past it; executing that
                // ELSE would skip the very branch that has to run.
                if (!Pop().ToBool() && !skipBranch(code, position, true))
                    return false;
                break;
            case StackInstruction::ELSE:
                // Reached by running off the end of a true branch, so everything up to the
                // matching ENDIF is passed over.
                if (!skipBranch(code, position, false))
                    return false;
                break;
            default:
                Execute(item.opcode);
                break;
            }
        }
        return false;
    }

    StackValue StackMachine::Pop()
    {
        // Underflow is not an error: an operation that lacks operands works on default values.
        if (items.empty())
            return StackValue();
        StackValue value = std::move(items.back());
        items.pop_back();
        return value;
    }

    void StackMachine::Push(const StackValue& value)
    {
        // A value that does not fit is dropped without notice and the run goes on, so later
        // instructions pop older values in its place.
        if (GetTop() >= capacity)
            return;
        items.push_back(value);
    }

    float StackMachine::GetVariable(const std::wstring& name) const
    {
        // Uses find so that asking for an unknown name adds nothing. It reads the machine's copy,
        // which keeps its values after a run until the next one starts.
        const auto variable = variables.find(name);
        return variable != variables.end() ? variable->second.ToFloat() : StackValue().ToFloat();
    }

    void StackMachine::Reset(const StackProgram& program)
    {
        // The stack has to be emptied before the starting values go in, because Push counts what
        // is there against the capacity. Starting values beyond the capacity are dropped too.
        items.clear();
        variables = program.variables;
        for (const StackValue& value : program.initialStack)
            Push(value);
    }

    // PUSH_VAR moves the top of the stack into the variable; POP_VAR copies the variable onto the
    // stack and leaves it set. So 5 PUSH_VAR x POP_VAR x POP_VAR x ADD gives 10.
    void StackMachine::ExecuteWithOperand(const int& opcode, const StackValue& operand)
    {
        switch (opcode)
        {
        case StackInstruction::LOAD:
            Push(operand);
            break;
        case StackInstruction::PUSH_VAR:
            variables[operand.text] = Pop();
            break;
        case StackInstruction::POP_VAR:
            // An unknown name is created here with a default value, which is then pushed.
            Push(variables[operand.text]);
            break;
        default:
            break;
        }
    }

    void StackMachine::Execute(const int& opcode)
    {
        if (opcode == StackInstruction::READ_ENV_VARIABLE || opcode == StackInstruction::SET_ENV_VARIABLE)
        {
            ExecuteEnvironment(opcode);
            return;
        }
        // NULL_INST, ENDIF and anything unknown do nothing.
        const OperationEntry entry = findOperation(opcode);
        if (!entry.operation)
            return;
        // Has to hold the largest pops of any entry, which is the 3 of LERP.
        StackValue operands[3];
        for (int i = 0; i < entry.pops; ++i)
            operands[i] = Pop();
        // Every operation has popped at least one slot before this push, so its result fits even
        // if a stack of one or more values was full.
        Push(entry.operation(operands[0], operands[1], operands[2]));
    }

    void StackMachine::ExecuteEnvironment(const int& opcode)
    {
        // The name lies on top and, for a write, the value beneath it: 3 speed SET_ENV_VARIABLE
        // stores 3 under speed.
        const StackValue name = Pop();
        Environment* const environment = engineEnvironment();
        if (opcode == StackInstruction::SET_ENV_VARIABLE)
        {
            // Popped before the environment is tested, so the stack ends at the same height
            // whether or not the write can happen.
            const StackValue value = Pop();
            if (environment)
                environment->SetVariable(name.text, value.text);
            return;
        }
        // A read always pushes exactly one value, so the instructions after it find the stack they
        // expect even without an environment.
        std::wstring value;
        if (environment)
            environment->GetString(name.text, value);
        Push(StackValue(value));
    }
}
