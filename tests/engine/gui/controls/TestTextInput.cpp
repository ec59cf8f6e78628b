/*
 * Checks a text field on its own, without a window or GUI system. Characters go in through AddChar
 * and editing keys through HandleKey; both return whether they had an effect, which is how the
 * tests tell refused input from accepted. The text is read back with the cursor drawn into it, so
 * one string shows content and position together. Besides limits on length and characters, the
 * tests cover moves by words and tags, which the cursor crosses as a whole.
 */
#include "engine/gui/GUITestSupport.h"

#include "engine/gui/controls/TextInput.h"
#include "engine/input/InputStates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Engine;
using GUITest::Parse;
using VK = VirtualKeyCode;

namespace
{
    // Ctrl is down with a down time of 0, as when it went down in the same millisecond.
    class CtrlDown : public NULLKeyState
    {
    public:
        // Answers true only when asked for the control key alone; a list with a second key gets
        // false.
        bool AreKeysDown(const std::vector<VirtualKeyCode::Enumeration>& keys, const bool&) const override
        {
            return keys == std::vector<VirtualKeyCode::Enumeration>{VK::VKC_CONTROL};
        }
    };

    const CtrlDown kCtrl;

    // The flag asks for the cursor character inside the text, so "a|bc" means position 1.
    std::wstring Shown(const TextInput& input)
    {
        std::wstring out;
        return input.GetText(out, true);
    }

    // Types text character by character; false when any was refused.
    bool Type(TextInput& input, const std::wstring& text)
    {
        bool all = true;
        // AddChar stands to the left of &&, so the characters after a refused one are still typed.
        for (const wchar_t ch : text)
            all = input.AddChar(ch) && all;
        return all;
    }

    TextInput Loaded(const std::wstring& element)
    {
        TextInput input;
        input.Load(Parse(element));
        return input;
    }
}

TEST(TextInput, LengthsAndAllowedCharacters)
{
    TextInput open;
    EXPECT_TRUE(Type(open, std::wstring(500, L'a')));

    TextInput three = Loaded(L"<INPUT MAX_LENGTH=\"3\"/>");
    EXPECT_TRUE(Type(three, L"abc"));
    EXPECT_FALSE(three.AddChar(L'd'));
    // Return would add a line feed, which counts as a character, so a full field refuses it.
    EXPECT_FALSE(three.HandleKey(VK::VKC_RETURN, nullptr));
    EXPECT_EQ(Shown(three), L"abc|");

    TextInput digits = Loaded(L"<INPUT><ALLOWED_CHARS>\"|0123456789|\"</ALLOWED_CHARS></INPUT>");
    EXPECT_TRUE(digits.AddChar(L'7'));
    EXPECT_FALSE(digits.AddChar(L'x'));
    // The 7 is in the field's own set but not in the window's, which holds only 1.
    digits.GetWindowAllowedChars() = {L'1'};
    EXPECT_FALSE(digits.AddChar(L'7')) << "both sets must allow it";

    // Characters written straight into INPUT, outside ALLOWED_CHARS, are forbidden ones: here the
    // line feed and x.
    TextInput noLineFeed = Loaded(L"<INPUT>\"|\n|\" \"|x|\"</INPUT>");
    EXPECT_FALSE(noLineFeed.HandleKey(VK::VKC_RETURN, nullptr));
    EXPECT_FALSE(noLineFeed.AddChar(L'x'));
    TextInput lines;
    EXPECT_TRUE(lines.HandleKey(VK::VKC_RETURN, nullptr));
    EXPECT_EQ(Shown(lines), L"\n|");
}

TEST(TextInput, CursorKeysAndClearOnFirstType)
{
    TextInput input;
    input.SetText(L"hello");
    EXPECT_EQ(Shown(input), L"hello|");
    EXPECT_TRUE(input.HandleKey(VK::VKC_LEFT, nullptr));
    EXPECT_TRUE(input.HandleKey(VK::VKC_LEFT, nullptr));
    EXPECT_EQ(input.GetBefore(), L"hel");
    EXPECT_EQ(input.GetAfter(), L"lo");
    EXPECT_TRUE(input.HandleKey(VK::VKC_HOME, nullptr));
    // The cursor is already at the start, so the key has no effect and returns false.
    EXPECT_FALSE(input.HandleKey(VK::VKC_HOME, nullptr));
    EXPECT_TRUE(input.HandleKey(VK::VKC_END, nullptr));
    EXPECT_EQ(Shown(input), L"hello|");

    // The blank before the underscore is skipped when the cursor character is chosen.
    TextInput clearing = Loaded(L"<INPUT CLEAR_ON_FIRST_TYPE=\"1\" CURSOR=\" _\"/>");
    EXPECT_EQ(clearing.GetCursorChar(), L'_');
    clearing.SetText(L"hello");
    EXPECT_TRUE(clearing.AddChar(L'x'));
    EXPECT_EQ(Shown(clearing), L"x_");
    // Setting the text the field already holds does not arm the clearing again, so y is appended
    // instead of replacing x.
    clearing.SetText(L"x");
    EXPECT_TRUE(clearing.AddChar(L'y'));
    EXPECT_EQ(Shown(clearing), L"xy_");

    TextInput blankCursor = Loaded(L"<INPUT CURSOR=\"  \"/>");
    EXPECT_EQ(blankCursor.GetCursorChar(), L'|') << "no visible character keeps the cursor";

    // Only moving the cursor is barred. Backspace still removes the a before it and delete the b
    // after it, leaving c.
    TextInput fixed = Loaded(L"<INPUT MANIPULATE_CURSORPOS=\"0\" TEXT=\"abc\" CURSORPOS=\"1\"/>");
    EXPECT_EQ(Shown(fixed), L"a|bc");
    for (const VK::Enumeration key : {VK::VKC_LEFT, VK::VKC_RIGHT, VK::VKC_HOME, VK::VKC_END})
        EXPECT_FALSE(fixed.HandleKey(key, nullptr)) << VK::ToString(key);
    EXPECT_TRUE(fixed.HandleKey(VK::VKC_BACK, nullptr));
    EXPECT_TRUE(fixed.HandleKey(VK::VKC_DELETE, nullptr));
    EXPECT_EQ(Shown(fixed), L"|c");
}

TEST(TextInput, CtrlMovesAndDeletesByWords)
{
    struct Case
    {
        const wchar_t* text;
        uint32_t cursor;
        VK::Enumeration key;
        const wchar_t* expected;
    };
    // A word move to the right goes past the blank, from 0 to 3 in "ab cd", and delete takes the
    // blank along. Backspace from the end removes only "cd". A hyphen also ends a word, so in
    // "a-b" the cursor goes from 3 to 2.
    const std::vector<Case> cases = {
        {L"ab cd", 5, VK::VKC_LEFT, L"ab |cd"},  {L"ab cd", 5, VK::VKC_BACK, L"ab |"},
        {L"abcd", 4, VK::VKC_LEFT, L"|abcd"},    {L"ab cd", 0, VK::VKC_RIGHT, L"ab |cd"},
        {L"ab cd", 3, VK::VKC_RIGHT, L"ab cd|"}, {L"ab cd", 0, VK::VKC_DELETE, L"|cd"},
        {L"a-b", 3, VK::VKC_LEFT, L"a-|b"},
    };
    for (const Case& c : cases)
    {
        TextInput input;
        input.SetText(c.text);
        input.SetCursorPos(c.cursor, false);
        EXPECT_TRUE(input.HandleKey(c.key, &kCtrl)) << c.text << " " << VK::ToString(c.key);
        EXPECT_EQ(Shown(input), c.expected) << c.text << " " << VK::ToString(c.key);
    }
}

TEST(TextInput, TheCursorNeverRestsInsideATag)
{
    struct Case
    {
        const wchar_t* text;
        uint32_t cursor;
        std::vector<VK::Enumeration> keys;
        const wchar_t* expected;
    };
    // In "x<b>y" the tag spans positions 1 to 4. From 5 the first step left lands on 4 and the
    // second jumps to 1; backspace at 4 removes all three characters. Adjacent tags are crossed
    // one at a time, 8 to 7 to 4. After a quotation mark "<b>" is ordinary text, so the cursor may
    // stop inside it.
    const std::vector<Case> cases = {
        {L"x<b>y", 5, {VK::VKC_LEFT}, L"x<b>|y"},
        {L"x<b>y", 5, {VK::VKC_LEFT, VK::VKC_LEFT}, L"x|<b>y"},
        {L"x<b>y", 4, {VK::VKC_BACK}, L"x|y"},
        {L"x<b>y", 1, {VK::VKC_DELETE}, L"x|y"},
        {L"x<b>", 1, {VK::VKC_RIGHT}, L"x<b>|"},
        {L"x<a><b>y", 8, {VK::VKC_LEFT, VK::VKC_LEFT}, L"x<a>|<b>y"},
        {L"x<a><b>y", 4, {VK::VKC_LEFT}, L"x|<a><b>y"},
        // A '<' without a later '>' is ordinary text.
        {L"a<b", 3, {VK::VKC_LEFT}, L"a<|b"},
        {L"\"<b>", 4, {VK::VKC_LEFT}, L"\"<b|>"},
    };
    for (const Case& c : cases)
    {
        TextInput input;
        input.SetText(c.text);
        input.SetCursorPos(c.cursor, false);
        for (const VK::Enumeration key : c.keys)
            EXPECT_TRUE(input.HandleKey(key, nullptr)) << c.text;
        EXPECT_EQ(Shown(input), c.expected) << c.text;
    }

    // Typing after a tag that ends the text writes after it, not into it.
    TextInput input;
    input.SetText(L"x<b>");
    // Position 3 lies between b and the closing bracket. The y must land at 4, behind the tag, or
    // it would become part of it.
    input.SetCursorPos(3, true);
    EXPECT_TRUE(input.AddChar(L'y'));
    EXPECT_EQ(Shown(input), L"x<b>y|");
}
