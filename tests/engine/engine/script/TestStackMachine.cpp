/*
 * Pins down the language and runtime rules of a small stack-based script machine. XML nodes or raw
 * command text become a StackProgram, a list of instructions and values; a StackMachine runs it
 * and hands back the value that RETURN takes from the stack. A program can run repeatedly and on
 * several machines: each run starts from the program's own variables, and what the run stored can
 * be read from the machine afterwards. Environment variables belong to the engine singleton and
 * outlast a single run, so the tests use names of their own for them.
 */
#include "engine/engine/script/StackMachine.h"

#include "engine/engine/app/Environment.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/engine/xml/XMLProperty.h"
#include "engine/engine/xml/XMLReadAble.h"

#include "support/GermanLocale.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

using Engine::StackInstruction;
using Engine::StackMachine;
using Engine::StackProgram;
using Engine::StackValue;
using Engine::StackValueKind;
using Engine::XML::Attribute;
using Engine::XML::Node;
using Engine::XML::Property;

namespace
{
    // Each text becomes a property of its own, so a COMMANDS or STACK node can be built from
    // several separate pieces.
    Node TextNode(const std::wstring& name, const std::vector<std::wstring>& texts)
    {
        Node node(name);
        for (const std::wstring& text : texts)
            node.AddProperty(Property(text));
        return node;
    }

    Node ProgramNode(const std::vector<std::wstring>& commands)
    {
        Node program(L"PROGRAM");
        program.AddChild(TextNode(L"COMMANDS", commands));
        return program;
    }

    // Keeps the answer of Run apart from the value, because a run can succeed and still return the
    // empty value of kind ERROR_TYPE.
    struct Outcome
    {
        bool returned = false;
        StackValue result;
    };

    // Takes the machine by reference so that the caller can look at its variables and remaining
    // stack after the run.
    Outcome RunProgram(const StackProgram& program, StackMachine& machine)
    {
        Outcome outcome;
        outcome.returned = machine.Run(program, outcome.result);
        return outcome;
    }

    // Builds a new program and machine for each call, so nothing but the environment carries over
    // between calls. The default of 16 equals the stack size of a program that names none.
    Outcome RunCommands(const std::wstring& commands, unsigned stackSize = 16)
    {
        StackProgram program(ProgramNode({commands}));
        StackMachine machine(stackSize);
        return RunProgram(program, machine);
    }

    Engine::Environment& Environment()
    {
        return *Engine::MyEngine::GetInstance()->GetEnvironment();
    }

    struct Case
    {
        const wchar_t* commands;
        const wchar_t* expected;
    };

    // Each row must end in RETURN with a result of kind VALUE_TYPE. Programs that fail or return
    // the empty value need checks of their own.
    void ExpectResults(const std::vector<Case>& cases)
    {
        for (const Case& c : cases)
        {
            const Outcome outcome = RunCommands(c.commands);
            EXPECT_TRUE(outcome.returned) << c.commands;
            EXPECT_EQ(outcome.result.text, c.expected) << c.commands;
            EXPECT_EQ(outcome.result.kind, StackValueKind::VALUE_TYPE) << c.commands;
        }
    }
}

TEST(StackMachine, ArithmeticTakesTheTopOfTheStackAsFirstOperand)
{
    // The top of the stack is the first operand: 3 10 SUBSTRACT is 10 - 3, and 10 0 DIVIDE is 0 /
    // 10. In the LERP row, 3 and 2 are the ends and 1 is the factor, which gives 2. Computed
    // numbers are written with six significant digits, so a million becomes 1e+06, while a value
    // that is only loaded keeps its own spelling, as the two 0.00001 rows show.
    ExpectResults({
        {L"3 10 SUBSTRACT RETURN", L"7"},
        {L"2 3 ADD RETURN", L"5"},
        {L"4 6 MULTIPLY RETURN", L"24"},
        {L"1 3 DIVIDE RETURN", L"3"},
        {L"3 1 DIVIDE RETURN", L"0.333333"},
        {L"10 0 DIVIDE RETURN", L"0"},
        {L"3 10 MOD RETURN", L"1"},
        {L"1 2 3 LERP RETURN", L"2"},
        {L"1 2 GREATER RETURN", L"1"},
        {L"1 2 SMALLER RETURN", L"0"},
        {L"5 INC RETURN", L"6"},
        {L"5 DEC RETURN", L"4"},
        {L"1000 1000 MULTIPLY RETURN", L"1e+06"},
        {L"0.00001 RETURN", L"0.00001"},
        {L"0.00001 0 ADD RETURN", L"1e-05"},
    });
}

TEST(StackMachine, FunctionsConversionsAndTruthValues)
{
    // TO_INT cuts towards zero, so -2.5 gives -2, and it stops at the int range, so 1e20 gives
    // 2147483647. EQUAL compares text, which makes 1 and 1.0 different; subtracting and testing
    // IS_ZERO compares them as numbers. OR takes exactly two values, which leaves the 7 for ADD.
    // As a condition 0.5 counts as false, because only its whole part, 0, is read.
    ExpectResults({
        {L"0 COS RETURN", L"1"},
        {L"0.5 ASIN TO_DEG RETURN", L"30"},
        {L"180 TO_RAD RETURN", L"3.14159"},
        {L"1 ATAN TO_DEG RETURN", L"45"},
        {L"3.7 TO_INT RETURN", L"3"},
        {L"-2.5 TO_INT RETURN", L"-2"},
        // The machine's own scientific form keeps its magnitude.
        {L"1000 1000 MULTIPLY TO_INT RETURN", L"1000000"},
        {L"1e20 TO_INT RETURN", L"2147483647"},
        {L"0 NOT RETURN", L"1"},
        {L"2 NOT RETURN", L"0"},
        {L"7 0 1 OR ADD RETURN", L"8"},
        {L"0 0 OR RETURN", L"0"},
        {L"1 1 AND RETURN", L"1"},
        {L"0 1 AND RETURN", L"0"},
        {L"1 1.0 EQUAL RETURN", L"0"},
        {L"abc abc EQUAL RETURN", L"1"},
        {L"1 1.0 SUBSTRACT IS_ZERO RETURN", L"1"},
        {L"-3 SMALLER_0 RETURN", L"1"},
        {L"-3 GREATER_0 RETURN", L"0"},
        // Truth is read numerically from the start of the text.
        {L"0.5 IF 1 RETURN ENDIF 0 RETURN", L"0"},
        {L"1.0 IF 1 RETURN ENDIF 0 RETURN", L"1"},
    });
}

// In the last row NULL_INST is recognised and does nothing, so the 1 below is returned; taken as a
// value, the word itself would come back.
TEST(StackMachine, WordsBecomeInstructionsOnlyByTheirExactName)
{
    // "3" is a declared instruction number, "add" differs in case: both stay values.
    ExpectResults({
        {L"1 2 add RETURN", L"add"},
        {L"3 RETURN", L"3"},
        {L"1 NULL_INST RETURN", L"1"},
    });
}

TEST(StackMachine, ParsingPutsLoadBeforeValuesButNotBeforeOperands)
{
    StackProgram program;
    // A value on its own gets a LOAD in front, so 7 becomes two items. The word after PUSH_VAR,
    // POP_VAR or a written LOAD is already that instruction's operand and gets none; a second LOAD
    // there would be taken as the operand itself.
    program.ParseCommands(L"  7\tPUSH_VAR X\nPOP_VAR X LOAD 2 \"a b\" ADD  ");
    std::vector<std::pair<int, std::wstring>> items;
    // -1 marks a value, so kind, opcode and text fit into one comparable pair.
    for (const StackValue& item : program.items)
        items.emplace_back(item.IsInstruction() ? item.opcode : -1, item.text);
    const std::vector<std::pair<int, std::wstring>> expected = {
        {StackInstruction::LOAD, L""},    {-1, L"7"},   {StackInstruction::PUSH_VAR, L""}, {-1, L"X"},
        {StackInstruction::POP_VAR, L""}, {-1, L"X"},   {StackInstruction::LOAD, L""},     {-1, L"2"},
        {StackInstruction::LOAD, L""},    {-1, L"a b"}, {StackInstruction::ADD, L""},
    };
    EXPECT_EQ(items, expected);
}

TEST(StackMachine, QuotedWordsFormOneToken)
{
    ExpectResults({
        {L"\"hello big world\" RETURN", L"hello big world"},
        {L"\"single\" RETURN", L"single"},
        {L"\"\" x EQUAL NOT RETURN", L"1"},
    });
    // A quote never closed takes the rest of the text, RETURN included.
    EXPECT_FALSE(RunCommands(L"\"1 RETURN").returned);
    EXPECT_FALSE(RunCommands(L"\" RETURN").returned);
}

TEST(StackMachine, CommandsJoinAllTextPropertiesOfTheFirstReadableChild)
{
    // The first COMMANDS shows only while an environment variable that is never set is "1".
    Node node(L"PROGRAM");
    // 98 and 99 are marker answers: either one would show that the hidden child, or the second
    // readable one, had been used.
    Node hidden = TextNode(L"COMMANDS", {L"98 RETURN"});
    auto condition = std::make_shared<Engine::XML::ReadAble>();
    condition->key = L"STACK_TEST_NEVER_SET";
    condition->defaultValue = false;
    condition->unconditional = false;
    hidden.SetReadAble(condition);
    node.AddChild(hidden);
    // The pieces must be joined with a separator. Without one, 10 and SUBSTRACT would run together
    // into a single word.
    node.AddChild(TextNode(L"COMMANDS", {L"3 10", L"SUBSTRACT", L"RETURN"}));
    node.AddChild(TextNode(L"COMMANDS", {L"99 RETURN"}));
    StackProgram program(node);
    StackMachine machine(program.stackSize);
    const Outcome outcome = RunProgram(program, machine);
    EXPECT_TRUE(outcome.returned);
    EXPECT_EQ(outcome.result.text, L"7");
}

TEST(StackMachine, ConditionsSkipNestedBranchesWhole)
{
    // A false IF looks for the ELSE or ENDIF of its own level and has to count nested pairs on the
    // way. In the fourth row the first ELSE belongs to the inner IF, so the search goes on to the
    // outer one and returns 12. In the R row the chosen branch takes 10 off the stack into the
    // variable, and the code after the outer ENDIF brings it back.
    ExpectResults({
        {L"0 IF 1 RETURN ELSE 2 RETURN ENDIF", L"2"},
        {L"1 IF 1 RETURN ELSE 2 RETURN ENDIF", L"1"},
        {L"0 IF 5 ENDIF 9 RETURN", L"9"},
        {L"0 IF 1 IF 10 RETURN ELSE 11 RETURN ENDIF ELSE 12 RETURN ENDIF", L"12"},
        {L"1 IF 0 IF 10 RETURN ELSE 20 RETURN ENDIF ELSE 30 RETURN ENDIF", L"20"},
        {L"1 IF 1 IF 10 PUSH_VAR R ELSE 20 PUSH_VAR R ENDIF ELSE 30 PUSH_VAR R ENDIF POP_VAR R RETURN", L"10"},
        // ELSE at the end of a taken branch jumps over a nested pair to its own ENDIF.
        {L"1 IF 5 ELSE 0 IF 6 ELSE 7 ENDIF 8 ENDIF RETURN", L"5"},
        // An operand is never taken for a branch word.
        {L"0 IF LOAD ENDIF ELSE 4 RETURN ENDIF", L"4"},
    });
}

TEST(StackMachine, MalformedProgramsAnswerFalse)
{
    // A run answers true only when it reaches RETURN. The rows cover running off the end, a false
    // IF with nowhere to jump, an ELSE that finds no ENDIF, and LOAD, PUSH_VAR or POP_VAR without
    // an operand.
    const wchar_t* const programs[] = {
        L"",       L"1 2 ADD",  L"0 IF 2 RETURN", L"1 IF 2 ELSE 3 RETURN", L"0 IF 1 IF 2 ENDIF ELSE",
        L"5 LOAD", L"PUSH_VAR", L"POP_VAR",       L"ELSE 1 RETURN",
    };
    for (const wchar_t* commands : programs)
        EXPECT_FALSE(RunCommands(commands).returned) << commands;

    StackMachine machine(16);
    // A node without COMMANDS gives a program with no items, which fails just like empty command
    // text. This form of Run leaves out the result.
    EXPECT_FALSE(machine.Run(StackProgram(Node(L"PROGRAM"))));

    // Items set by code: a value where an instruction belongs ends the run; an unknown
    // instruction does nothing.
    StackProgram stray;
    // Parsed text would have a LOAD before the 5; without it the run stops there and never reaches
    // RETURN.
    stray.items = {StackValue(L"5"), StackValue::Instruction(StackInstruction::RETURN)};
    EXPECT_FALSE(machine.Run(stray));
    StackProgram unknown;
    unknown.items = {StackValue::Instruction(StackInstruction::Enumeration(999)),
                     StackValue::Instruction(StackInstruction::RETURN)};
    EXPECT_TRUE(machine.Run(unknown));
}

TEST(StackMachine, AnEmptyStackPopsTheEmptyValue)
{
    // The empty value counts as 0 in arithmetic and as false for NOT, and two of them are equal.
    // Instructions push ordinary values as their results, so only a bare RETURN lets the
    // ERROR_TYPE kind through to the caller.
    ExpectResults({
        {L"ADD RETURN", L"0"},
        {L"SUBSTRACT SIN LERP TO_INT RETURN", L"0"},
        {L"NOT RETURN", L"1"},
        {L"EQUAL RETURN", L"1"},
    });
    const Outcome empty = RunCommands(L"RETURN");
    EXPECT_TRUE(empty.returned);
    EXPECT_EQ(empty.result.kind, StackValueKind::ERROR_TYPE);
    EXPECT_EQ(empty.result.text, L"");
}

TEST(StackMachine, DivisionByZeroGivesInfinityWhichReadsBackAsZero)
{
    StackProgram program;
    // Both divisions are 10 / 0. The first result is kept in Q to show its text; the second is
    // read back as 0 by ADD, so the program returns 0 + 1 = 1.
    program.ParseCommands(L"0 10 DIVIDE PUSH_VAR Q 0 10 DIVIDE 1 ADD RETURN");
    StackMachine machine(program.stackSize);
    const Outcome outcome = RunProgram(program, machine);
    EXPECT_TRUE(outcome.returned);
    EXPECT_EQ(outcome.result.text, L"1");
    EXPECT_EQ(machine.GetVariables().at(L"Q").text, L"inf");
    EXPECT_EQ(machine.GetVariable(L"Q"), 0.0f);

    EXPECT_EQ(RunCommands(L"0 -10 DIVIDE RETURN").result.text, L"-inf");
    // The result of 0 / 0 must read back as zero too; a NaN kept as a number would compare unequal
    // to 0.
    EXPECT_EQ(RunCommands(L"0 0 DIVIDE IS_ZERO RETURN").result.text, L"1");
}

TEST(StackMachine, VariablesComeFromTheProgramAndStayInTheMachineAfterTheRun)
{
    // PUSH_VAR moves the top of the stack into a variable, and POP_VAR puts a variable's value on
    // the stack. With SPEED at 2.5 the product 5 goes into OUT and is fetched again for RETURN.
    Node node = ProgramNode({L"POP_VAR SPEED 2 MULTIPLY PUSH_VAR OUT POP_VAR OUT RETURN"});
    Node speed(L"VARIABLE");
    speed.AddAttribute(Attribute(L"VAR", L"SPEED"));
    speed.AddAttribute(Attribute(L"VALUE", L"1"));
    node.AddChild(speed);
    speed.GetAttribute(L"VALUE")->SetValue(2.5);
    node.AddChild(speed); // a later VARIABLE of the same name wins
    Node noName(L"VARIABLE");
    noName.AddAttribute(Attribute(L"VALUE", L"7"));
    node.AddChild(noName);
    Node noValue(L"VARIABLE");
    noValue.AddAttribute(Attribute(L"VAR", L"EMPTY"));
    node.AddChild(noValue);

    StackProgram program(node);
    // Only SPEED and EMPTY remain: the repeated SPEED overwrites the first, the VARIABLE without a
    // name is skipped, and the one without a VALUE is kept with empty text.
    ASSERT_EQ(program.variables.size(), 2u);
    EXPECT_EQ(program.variables.at(L"EMPTY").text, L"");
    EXPECT_EQ(program.variables.at(L"EMPTY").kind, StackValueKind::VALUE_TYPE);

    StackMachine machine(program.stackSize);
    EXPECT_EQ(RunProgram(program, machine).result.text, L"5");
    EXPECT_FLOAT_EQ(machine.GetVariable(L"OUT"), 5.0f);
    EXPECT_FLOAT_EQ(machine.GetVariable(L"SPEED"), 2.5f);
    // Asking the machine for an unknown name gives 0 and adds no entry, whereas the POP_VAR
    // instruction creates one.
    EXPECT_EQ(machine.GetVariable(L"MISSING"), 0.0f);
    EXPECT_EQ(machine.GetVariables().count(L"MISSING"), 0u);

    // The user sets inputs between runs; running never changes the program itself.
    program.variables[L"SPEED"] = StackValue(4.0);
    EXPECT_EQ(RunProgram(program, machine).result.text, L"8");
    EXPECT_EQ(program.variables.count(L"OUT"), 0u);

    // A new run starts again from the program's variables.
    program.variables.erase(L"SPEED");
    // The 4 from the previous run must not linger in the machine. POP_VAR finds no SPEED and
    // creates the empty value, so the result is 0 * 2 = 0.
    EXPECT_EQ(RunProgram(program, machine).result.text, L"0");
    EXPECT_EQ(machine.GetVariables().at(L"SPEED").kind, StackValueKind::ERROR_TYPE);
}

TEST(StackMachine, PushVarAndPopVarRoundTrip)
{
    StackProgram program;
    program.ParseCommands(L"5 PUSH_VAR X POP_VAR X RETURN");
    StackMachine machine(16);
    const Outcome outcome = RunProgram(program, machine);
    EXPECT_EQ(outcome.result.text, L"5");
    EXPECT_FLOAT_EQ(machine.GetVariable(L"X"), 5.0f);
    // RETURN takes its value off the stack, so nothing is left behind.
    EXPECT_EQ(machine.GetTop(), 0);

    // A missing variable is created as the empty value and pushed.
    program.items.clear();
    program.ParseCommands(L"POP_VAR Y RETURN");
    const Outcome missing = RunProgram(program, machine);
    EXPECT_TRUE(missing.returned);
    EXPECT_EQ(missing.result.kind, StackValueKind::ERROR_TYPE);
    EXPECT_EQ(machine.GetVariables().count(L"Y"), 1u);
}

TEST(StackMachine, TheStackHoldsItsCapacityAndDropsFurtherPushes)
{
    Node node = ProgramNode({L"1 2 3 ADD RETURN"});
    node.AddAttribute(Attribute(L"STACK_SIZE", L"2"));
    StackProgram program(node);
    ASSERT_EQ(program.stackSize, 2u);
    StackMachine machine(program.stackSize);
    // With room for two values the 3 is dropped, so ADD works on 1 and 2. Dropping the oldest
    // value instead would give 5.
    EXPECT_EQ(RunProgram(program, machine).result.text, L"3");

    // Initial values beyond the capacity are dropped too; the rest is there, bottom first.
    Node withStack = ProgramNode({L"SUBSTRACT RETURN"});
    withStack.AddChild(TextNode(L"STACK", {L"4", L"10", L"99"}));
    StackProgram fromStack(withStack);
    EXPECT_EQ(fromStack.stackSize, 16u);
    // The capacity is the machine's 2, not the 16 the program asks for. 4 and 10 stay and 99 is
    // dropped, which gives 10 - 4 = 6.
    EXPECT_EQ(RunProgram(fromStack, machine).result.text, L"6");

    // With no room at all, Push has no effect and Pop answers as on an empty stack.
    StackMachine none(0);
    none.Push(StackValue(1));
    EXPECT_EQ(none.GetTop(), 0);
    EXPECT_EQ(none.Pop().kind, StackValueKind::ERROR_TYPE);
}

TEST(StackMachine, AHugeStackSizeFromAFileIsHarmless)
{
    Node node = ProgramNode({L"1 2 ADD RETURN"});
    node.AddAttribute(Attribute(L"STACK_SIZE", L"4000000000"));
    StackProgram program(node);
    // The program keeps the number as written, and the machine cuts it to INT_MAX, 2147483647. The
    // capacity has to remain a limit checked on push, since reserving that many values in advance
    // would take gigabytes.
    EXPECT_EQ(program.stackSize, 4000000000u);
    StackMachine machine(program.stackSize);
    EXPECT_EQ(machine.GetCapacity(), INT_MAX);
    EXPECT_EQ(RunProgram(program, machine).result.text, L"3");
}

TEST(StackMachine, CopiesOwnTheirStackAndVariables)
{
    StackMachine machine(4);
    StackProgram program;
    program.ParseCommands(L"1 2 7 PUSH_VAR V");
    // Without a RETURN the run answers false, but its work stays in the machine: PUSH_VAR took the
    // 7 into V, and 1 and 2 are still on the stack.
    EXPECT_FALSE(machine.Run(program));
    ASSERT_EQ(machine.GetTop(), 2);

    StackMachine copy(machine);
    EXPECT_EQ(copy.GetCapacity(), 4);
    // Popping from the copy must leave the original at two values; with shared storage the checks
    // below would fail.
    EXPECT_EQ(copy.Pop().text, L"2");
    EXPECT_FLOAT_EQ(copy.GetVariable(L"V"), 7.0f);
    EXPECT_EQ(machine.GetTop(), 2);
    EXPECT_EQ(machine.Pop().text, L"2");
}

TEST(StackMachine, EnvironmentVariablesAreReadAndWritten)
{
    StackProgram program;
    // SET_ENV_VARIABLE takes the name from the top and the value from beneath it, so the value is
    // written first. The quotes keep the two words of the value together.
    program.ParseCommands(
        L"\"warm day\" STACK_TEST_WEATHER SET_ENV_VARIABLE STACK_TEST_WEATHER READ_ENV_VARIABLE RETURN");
    StackMachine machine(program.stackSize);
    EXPECT_EQ(RunProgram(program, machine).result.text, L"warm day");
    std::wstring stored;
    EXPECT_TRUE(Environment().GetString(L"STACK_TEST_WEATHER", stored));
    EXPECT_EQ(stored, L"warm day");

    Environment().SetVariable(L"STACK_TEST_LEVEL", 3);
    // The integer set from code arrives on the stack as an ordinary number, so 3 + 1 gives 4.
    EXPECT_EQ(RunCommands(L"STACK_TEST_LEVEL READ_ENV_VARIABLE 1 ADD RETURN").result.text, L"4");

    // An unknown environment variable gives empty text of kind VALUE_TYPE, unlike a missing
    // machine variable, which gives ERROR_TYPE.
    const Outcome unknown = RunCommands(L"STACK_TEST_NOT_THERE READ_ENV_VARIABLE RETURN");
    EXPECT_EQ(unknown.result.text, L"");
    EXPECT_EQ(unknown.result.kind, StackValueKind::VALUE_TYPE);
}

TEST(StackMachine, StaticRandomIsDrawnOnceAtLoad)
{
    // The quotes make STATIC_RAND and its numbers a single word. Two numbers are the bounds, here
    // 5 to 6; one number is the upper bound above 0.
    Node node = ProgramNode({L"\"STATIC_RAND 5 6\" PUSH_VAR R \"STATIC_RAND 3\" PUSH_VAR H STATIC_RAND RETURN"});
    StackProgram program(node);
    StackMachine first(program.stackSize);
    StackMachine second(program.stackSize);
    const Outcome a = RunProgram(program, first);
    const Outcome b = RunProgram(program, second);
    EXPECT_TRUE(a.returned);
    // Equal results from two machines show that the draw belongs to the program: drawing during
    // the run would almost surely give different numbers.
    EXPECT_EQ(a.result.text, b.result.text);
    EXPECT_EQ(first.GetVariables().at(L"R").text, second.GetVariables().at(L"R").text);

    const float r = first.GetVariable(L"R");
    EXPECT_GE(r, 5.0f);
    EXPECT_LE(r, 6.0f);
    const float h = first.GetVariable(L"H");
    EXPECT_GE(h, 0.0f);
    EXPECT_LE(h, 3.0f);

    // The bare word is a raw 32-bit value written as an unsigned integer.
    const std::wstring& raw = a.result.text;
    // Has to stop the test here, because std::stoull throws on empty text.
    ASSERT_FALSE(raw.empty());
    EXPECT_EQ(raw.find_first_not_of(L"0123456789"), std::wstring::npos) << raw;
    EXPECT_LE(std::stoull(raw), 0xFFFFFFFFull);
}

TEST(StackMachine, RandDrawsAnewEveryRun)
{
    StackProgram program;
    // The larger bound comes first in the text, so the smaller one is on top of the stack; the
    // draw must lie between them.
    program.ParseCommands(L"8 2 RAND RETURN");
    StackMachine machine(program.stackSize);
    std::set<std::wstring> drawn;
    for (int i = 0; i < 20; ++i)
    {
        const Outcome outcome = RunProgram(program, machine);
        const double value = outcome.result.ToDouble();
        EXPECT_GE(value, 2.0);
        EXPECT_LE(value, 8.0);
        drawn.insert(outcome.result.text);
    }
    // More than ten different texts in twenty runs rule out a value fixed at load, while leaving
    // room for chance repeats.
    EXPECT_GT(drawn.size(), 10u);
    // Equal bounds leave a single possible result.
    EXPECT_EQ(RunCommands(L"5 5 RAND RETURN").result.text, L"5");
}

TEST(StackMachine, NumbersIgnoreTheUserLocale)
{
    // German writes a decimal comma and groups digits with dots, so locale-aware code could read
    // 0.5 as 0 or write 2234 as 2.234. The named object lives until the end of the test and so
    // covers every check below.
    const TestSupport::GermanLocale german;

    ExpectResults({
        {L"0.5 0.25 ADD RETURN", L"0.75"},
        {L"1000 1234 ADD RETURN", L"2234"},
    });
    EXPECT_FLOAT_EQ(StackValue(L"1.5").ToFloat(), 1.5f);
}

TEST(StackValue, ConstructorsAndConversions)
{
    EXPECT_EQ(StackValue().kind, StackValueKind::ERROR_TYPE);
    EXPECT_EQ(StackValue(true).text, L"1");
    EXPECT_EQ(StackValue(false).text, L"0");
    EXPECT_EQ(StackValue(L"5").text, L"5"); // a literal is text, not a truth value
    // Six significant digits hide the rounding of the float, which is really about 0.100000001.
    EXPECT_EQ(StackValue(0.1f).text, L"0.1");
    EXPECT_EQ(StackValue(-12).text, L"-12");

    StackValue value(L"x");
    value.SetBool(true);
    EXPECT_EQ(value.text, L"1");
    EXPECT_EQ(value.kind, StackValueKind::VALUE_TYPE);

    EXPECT_FLOAT_EQ(StackValue(L"2.5").ToFloat(), 2.5f);
    // Leading blanks are skipped and reading stops at the first character that does not fit; text
    // without a number at its start gives 0.
    EXPECT_FLOAT_EQ(StackValue(L" 2.5abc").ToFloat(), 2.5f);
    EXPECT_EQ(StackValue(L"abc").ToFloat(), 0.0f);
    EXPECT_EQ(StackValue().ToFloat(), 0.0f);
    EXPECT_FALSE(StackValue().ToBool());
    EXPECT_TRUE(StackValue(L"2").ToBool());
    EXPECT_EQ(StackValue(L"-2.9").ToInt(), -2);
    // Converting a double outside the int range is undefined in C++, so the value has to be
    // limited before the cast.
    EXPECT_EQ(StackValue(L"-1e300").ToInt(), INT_MIN);
}
