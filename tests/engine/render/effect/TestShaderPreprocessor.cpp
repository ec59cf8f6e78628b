/*
 * Feeds small shader sources to ShaderPreprocessor::Run and compares the returned text and the
 * notes it sends back. Include files come from memory: Run asks an opener callback for a name and
 * gets the text or false, and it reports through a second callback that takes one line. Preprocess
 * ties both callbacks to a Case and gathers what they saw in a Result. Later tests go to the
 * limits on include depth, include count, added characters and scan steps, where a run ends with
 * one note.
 */
#include "engine/render/effect/ShaderPreprocessor.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

using Engine::ShaderPreprocessor;

namespace
{
    // macros are definitions that hold before the source starts, and their order counts, since a
    // later pair with the same name wins. files is searched by the exact name Run asks for.
    struct Case
    {
        const char* what;
        std::wstring source;
        ShaderPreprocessor::Macros macros;
        std::map<std::wstring, std::wstring> files;
        std::wstring expected;
        // Empty: the run notes nothing; otherwise a piece of its only note.
        std::wstring note;

        Case(const char* what, std::wstring source, ShaderPreprocessor::Macros macros,
             std::map<std::wstring, std::wstring> files, std::wstring expected, std::wstring note = {})
            : what(what), source(std::move(source)), macros(std::move(macros)), files(std::move(files)),
              expected(std::move(expected)), note(std::move(note))
        {
        }
    };

    struct Result
    {
        std::wstring text;
        std::vector<std::wstring> notes;
        std::vector<std::wstring> opened;
    };

    Result Preprocess(const Case& c)
    {
        Result result;
        const auto opener = [&](const std::wstring& name, std::wstring& text) {
            // The name is noted before the lookup, so a name that cannot be opened is in the list
            // too; EachNameIsLookedUpOnceARun relies on that.
            result.opened.push_back(name);
            // The match is case-sensitive, so A.FXH is not found when only a.fxh exists. The
            // indirect cycle row still expects "already open" and not "could not be opened", which
            // means Run compares names without case and does so before it calls the opener.
            const auto found = c.files.find(name);
            if (found == c.files.end())
                return false;
            text = found->second;
            return true;
        };
        // Both callbacks write into result by reference while Run is working, so notes and opened
        // are complete once the text is assigned.
        result.text = ShaderPreprocessor::Run(c.source, c.macros, opener,
                                              [&](const std::wstring& line) { result.notes.push_back(line); });
        return result;
    }
}

TEST(ShaderPreprocessor, SourceBecomesTheExpectedText)
{
    // A handled directive is cut out while the line break behind it stays. In the first row
    // #define A and #ifdef A leave one \n each, yes\n is kept and #endif leaves the last \n. A
    // removed block takes its inner line breaks with it, so the second row keeps just two. In a
    // #define one blank separates name and value, and a second one belongs to the value. The
    // angle-bracket row loses everything from #include to the end of "lib", so only the included L
    // and the closing bracket remain.
    const std::vector<Case> cases = {
        {"a bare define is 1", L"#define A\n#ifdef A\nyes\n#endif\n", {}, {}, L"\n\nyes\n\n"},
        {"a definition 0 counts as undefined", L"#define Z 0\n#ifdef Z\nyes\n#endif\n", {}, {}, L"\n\n"},
        {"#ifndef keeps the block of a 0", L"#define Z 0\n#ifndef Z\nyes\n#endif\n", {}, {}, L"\n\nyes\n\n"},
        {"#ifdef naming two macros", L"#ifdef A B\nyes\n#endif\n", {{L"B", L"1"}}, {}, L"\nyes\n\n"},
        {"two blanks before the value", L"#define A  x\nA;", {}, {}, L"\n x;"},
        {"a macro naming a macro is not expanded again", L"#define A B\n#define B 2\nA B", {}, {}, L"\n\nB 2"},
        {"#undef followed by a comment undefines nothing", L"#undef A // gone\nA", {{L"A", L"1"}}, {}, L"\n1"},
        {"#undef of the whole name", L"#undef A\nA", {{L"A", L"1"}}, {}, L"\nA"},
        {"CR LF block, macro defined",
         L"#ifdef M\r\nx\r\n#else\r\ny\r\n#endif\r\nz",
         {{L"M", L"1"}},
         {},
         L"\r\nx\r\n\r\nz"},
        {"CR LF block, macro undefined", L"#ifdef M\r\nx\r\n#else\r\ny\r\n#endif\r\nz", {}, {}, L"\r\ny\r\n\r\nz"},
        {"nested block in removed text vanishes",
         L"#ifdef A\n#ifdef B\nb\n#endif\na\n#else\nc\n#endif\n",
         {},
         {},
         L"\nc\n\n"},
        {"directives in any case, mid-line", L"x #IFNDEF A\ny\n#ENDIF z", {}, {}, L"x \ny\n z"},
        {"include name with a slash and a minus",
         L"#include \"sub/my-file.fxh\"\nmain",
         {},
         {{L"sub/my-file.fxh", L"INC"}},
         L"INC\nmain"},
        {"included text is scanned", L"#include \"d.fxh\"\nV", {}, {{L"d.fxh", L"#define V 7\n"}}, L"\n\n7"},
        {"the same file twice side by side", L"#include \"c.fxh\" #include \"c.fxh\"", {}, {{L"c.fxh", L"C"}}, L"C C"},
        {"a parenthesised sum becomes five tokens", L"S a", {{L"S", L"(a+b)"}, {L"a", L"q"}}, {}, L"(a+b) q"},
        {"a later macro pair replaces an earlier one", L"A", {{L"A", L"1"}, {L"A", L"2"}}, {}, L"2"},
        {"an empty definition removes the token", L"xAy A;", {{L"A", L""}}, {}, L"xAy ;"},
        {"angle-bracket include takes the next string literal",
         L"#include <x.h>\nprint(\"lib\")",
         {},
         {{L"lib", L"L"}},
         L"L)"},
        {"directives at the end of the text stay", L"#define A", {}, {}, L"#define A"},
        {"a stray #endif stays", L"#endif x", {}, {}, L"#endif x"},
        {"an include cycle stays in the text",
         L"#include \"a.fxh\"",
         {},
         {{L"a.fxh", L"A #include \"a.fxh\"\n"}},
         L"A #include \"a.fxh\"\n",
         L"already open"},
        {"an indirect include cycle stays in the text",
         L"#include \"a.fxh\"",
         {},
         {{L"a.fxh", L"A #include \"b.fxh\""}, {L"b.fxh", L"B #include \"A.FXH\""}},
         L"A B #include \"A.FXH\"",
         L"already open"},
        {"a failed include stays and the scan goes on",
         L"#include \"missing.fxh\"\nM",
         {{L"M", L"m"}},
         {},
         L"#include \"missing.fxh\"\nm",
         L"could not be opened"},
        {"the end of the text closes a kept block", L"#ifdef A\nx", {{L"A", L"1"}}, {}, L"\nx", L"without #endif"},
        {"the end of the text closes a removed block", L"#ifdef A\nx", {}, {}, L"", L"without #endif"},
        {"the end of the text closes an else branch", L"#ifdef A\nx\n#else\ny", {}, {}, L"\ny", L"without #endif"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Result result = Preprocess(c);
        EXPECT_EQ(result.text, c.expected);
        if (c.note.empty())
            EXPECT_TRUE(result.notes.empty());
        else
        {
            // notes[0] is read next, so a wrong count has to end the test here; the rows after it
            // are then not run.
            ASSERT_EQ(result.notes.size(), 1u);
            EXPECT_NE(result.notes[0].find(c.note), std::wstring::npos) << result.notes[0];
        }
    }
}

TEST(ShaderPreprocessor, IncludesNestingTooDeepStopWithANote)
{
    Result result;
    int opened = 0;
    // Every file includes a new one: no cycle, but no end either.
    const auto opener = [&](const std::wstring&, std::wstring& text) {
        // The name asked for is ignored: the answer to f0 includes f1, the answer to f1 includes
        // f2, and so on, with opened as the number.
        text = L"#include \"f" + std::to_wstring(++opened) + L"\"";
        return true;
    };
    const std::wstring text = ShaderPreprocessor::Run(L"#include \"f0\"", {}, opener,
                                                      [&](const std::wstring& line) { result.notes.push_back(line); });
    // Each opened file is one level deeper, so the number of calls equals the depth reached. With
    // a limit of 3, f0, f1 and f2 would be opened and the refused #include "f3" would be the whole
    // text.
    EXPECT_EQ(opened, static_cast<int>(ShaderPreprocessor::MaxIncludeDepth));
    EXPECT_EQ(text, L"#include \"f" + std::to_wstring(opened) + L"\"");
    ASSERT_EQ(result.notes.size(), 1u);
    EXPECT_NE(result.notes[0].find(L"nests deeper"), std::wstring::npos);
}

TEST(ShaderPreprocessor, EachNameIsLookedUpOnceARun)
{
    // A lookup is a search of the file systems: a file included again, or one that failed, is
    // not searched for again.
    const Case c{
        "",
        L"#include \"gone.fxh\" #include \"a.fxh\"\n#include \"gone.fxh\" #include \"a.fxh\" #include \"a.fxh\"",
        {},
        {{L"a.fxh", L"A"}},
        L""};
    const Result result = Preprocess(c);
    // Five includes name two files, and the list holds each once, in order of first use.
    EXPECT_EQ(result.opened, (std::vector<std::wstring>{L"gone.fxh", L"a.fxh"}));
    EXPECT_EQ(result.text, L"#include \"gone.fxh\" A\n#include \"gone.fxh\" A A");
}

TEST(ShaderPreprocessor, IncludesThatMultiplyStopAtTheTextBudget)
{
    // Every file up to the ninth includes the next one eight times: 8^9 copies of the last one.
    int opened = 0;
    const auto opener = [&](const std::wstring& name, std::wstring& text) {
        ++opened;
        // The digits after the f are the level: f3 gives 3, and its text includes f4.
        const int level = std::stoi(name.substr(1));
        text.clear();
        // The level test is part of the loop condition, so f9 includes nothing and the nesting
        // ends after ten levels.
        for (int i = 0; i < 8 && level < 9; ++i)
            text += L"#include \"f" + std::to_wstring(level + 1) + L"\"\n";
        // 2000 lines of 9 characters make about 18,000 a file, so 1048576 is passed near the 59th
        // include, before the limit of 64 includes can end the run.
        for (int i = 0; i < 2000; ++i)
            text += L"float x;\n";
        return true;
    };
    std::vector<std::wstring> notes;
    const std::wstring text = ShaderPreprocessor::Run(L"#include \"f0\"\nmain", {}, opener,
                                                      [&](const std::wstring& line) { notes.push_back(line); });
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find(L"more than 1048576 characters"), std::wstring::npos) << notes[0];
    EXPECT_LE(opened, static_cast<int>(ShaderPreprocessor::MaxIncludes));
    // The source is 18 characters long, so 20 above the budget leaves room for the part of it that
    // stays in the text.
    EXPECT_LE(text.size(), ShaderPreprocessor::MaxAddedText + 20);
    // What was not scanned when the budget ran out stays as written.
    EXPECT_EQ(text.substr(text.size() - 5), L"\nmain");
}

TEST(ShaderPreprocessor, BoundsStopTheRunWithOneNote)
{
    struct Bound
    {
        const char* what;
        std::wstring source;
        std::map<std::wstring, std::wstring> files;
        std::wstring note;
    };
    // 100 directives against a limit of 64. The included file is empty and adds no characters, so
    // the character budget cannot be what stops the run.
    std::wstring manyIncludes;
    for (int i = 0; i < 100; ++i)
        manyIncludes += L"#include \"e.fxh\"\n";
    // Each block is inside the one before: the blocks are walked 5,000 deep.
    std::wstring nested;
    // The row puts #define A in front of this, so the blocks are kept and entered instead of being
    // removed with the outermost one.
    for (int i = 0; i < 5000; ++i)
        nested += L"#ifdef A\n";
    for (int i = 0; i < 5000; ++i)
        nested += L"#endif\n";
    // 1100 uses of a 1000-character value come to 1,100,000 characters, over 1048576, without a
    // single include: macro text counts against the same budget.
    std::wstring bigMacro = L"#define M " + std::wstring(1000, L'x') + L"\n";
    for (int i = 0; i < 1100; ++i)
        bigMacro += L"M ";
    const std::vector<Bound> bounds = {
        {"includes of an empty file", manyIncludes, {{L"e.fxh", L""}}, L"more than 64 includes"},
        {"blocks nested thousands deep", L"#define A\n" + nested, {}, L"steps to scan"},
        {"a long macro used often", bigMacro, {}, L"more than 1048576 characters"},
    };
    for (const Bound& bound : bounds)
    {
        SCOPED_TRACE(bound.what);
        const Case c{bound.what, bound.source, {}, bound.files, L""};
        const Result result = Preprocess(c);
        // The first excess ends the run: 36 of the 100 includes are over the limit, yet one note
        // is expected.
        ASSERT_EQ(result.notes.size(), 1u);
        EXPECT_NE(result.notes[0].find(bound.note), std::wstring::npos) << result.notes[0];
    }
}

TEST(ShaderPreprocessor, ManyMacroUsesAndIncludesGiveTheWholeText)
{
    // Splicing in hundreds of thousands of tokens moves none of the others.
    std::wstring source = L"#include \"a.fxh\"\n";
    std::wstring expected = L"A\n";
    // Each use adds three characters, 600,000 in all, which stays under the budget of 1048576.
    // With more than about 349,000 uses the run would stop with a note.
    for (int i = 0; i < 200000; ++i)
    {
        source += L"M ";
        expected += L"(1) ";
    }
    const Case c{"", source, {{L"M", L"(1)"}}, {{L"a.fxh", L"A"}}, expected};
    const Result result = Preprocess(c);
    EXPECT_EQ(result.text, expected);
    EXPECT_TRUE(result.notes.empty());
}
