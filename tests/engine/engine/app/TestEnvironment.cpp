/*
 * Checks the two kinds of names an Environment answers: variables stored by SetVariable or Load,
 * and built-ins such as $(SCREEN_SIZE) computed from a source. GetString asks the stored variables
 * first and then the built-ins, GetBool asks only the stored ones, and GetBuiltIn and Resolve only
 * the built-ins. The source is set for the class as a whole, so the fixture installs a fake one
 * before each test and takes it out afterwards. Many tests start from the text "untouched" to show
 * that a failed lookup writes nothing.
 */
#include "engine/engine/app/Environment.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/engine/xml/XMLProperty.h"
#include "engine/engine/xml/XMLReadAble.h"

#include "support/FakeEnvironmentSource.h"
#include "support/GermanLocale.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
    using FakeSource = TestSupport::FakeEnvironmentSource;

    // Gives each test a fresh environment and fake source. TearDown must reset the source, because
    // the pointer is static and would otherwise outlive the fixture's member it points to.
    class EnvironmentTest : public ::testing::Test
    {
    protected:
        void SetUp() override { Engine::Environment::SetSource(&source); }
        void TearDown() override { Engine::Environment::SetSource(nullptr); }

        // Fetches a built-in that has to exist. If the lookup fails, "untouched" comes back and
        // the caller's comparison fails as well.
        std::wstring builtIn(const std::wstring& name) const
        {
            std::wstring value = L"untouched";
            EXPECT_TRUE(environment.GetBuiltIn(value, name)) << "name: " << name;
            return value;
        }

        FakeSource source;
        Engine::Environment environment;
    };

    // Builds one element for Load. A null key or value leaves the attribute out, which is not the
    // same as an empty one: Load skips the first and stores the second.
    Engine::XML::Node variableElement(const wchar_t* key, const wchar_t* value, const wchar_t* name = L"VARIABLE")
    {
        Engine::XML::Node element(name);
        if (key)
            element.AddAttribute(Engine::XML::Attribute(L"KEY", key));
        if (value)
            element.AddAttribute(Engine::XML::Attribute(L"VALUE", value));
        return element;
    }
}

TEST_F(EnvironmentTest, StoredVariablesReadBackAndReplace)
{
    // Setting a name again replaces its value, whether the text comes as a std::wstring or as a
    // literal.
    environment.SetVariable(L"LANGUAGE", std::wstring(L"Deutsch"));
    environment.SetVariable(L"LANGUAGE", L"English");

    std::wstring value;
    EXPECT_TRUE(environment.GetString(L"LANGUAGE", value));
    EXPECT_EQ(value, L"English");

    // Names compare exactly: no case folding, no trimming.
    value = L"untouched";
    EXPECT_FALSE(environment.GetString(L"language", value));
    EXPECT_FALSE(environment.GetString(L"LANGUAGE ", value));
    EXPECT_EQ(value, L"untouched");
}

TEST_F(EnvironmentTest, SetVariableWritesNumbersInTheClassicLocale)
{
    {
        // Under German rules a stream could write 1.234.567 and 1234,5. The locale lasts only for
        // this block, so the values are stored under it and read back after it.
        const TestSupport::GermanLocale german;
        environment.SetVariable(L"INT", 1234567);
        environment.SetVariable(L"DOUBLE", 1234.5);
        environment.SetVariable(L"SMALL", 1.0 / 3.0);
        environment.SetVariable(L"BOOL", true);
        environment.SetVariable(L"UNSIGNED", 4294967295u);
    }

    // Numbers are written with six significant digits, so 1.0 / 3.0 becomes 0.333333. The largest
    // unsigned value must not turn into -1.
    const std::pair<const wchar_t*, const wchar_t*> expected[] = {
        {L"INT", L"1234567"}, {L"DOUBLE", L"1234.5"},       {L"SMALL", L"0.333333"},
        {L"BOOL", L"1"},      {L"UNSIGNED", L"4294967295"},
    };
    for (const auto& [name, text] : expected)
    {
        std::wstring value;
        EXPECT_TRUE(environment.GetString(name, value)) << name;
        EXPECT_EQ(value, text) << name;
    }
}

// The text is compared, not parsed: "00", " 0" and even "false" are true because they are not
// exactly "0".
TEST_F(EnvironmentTest, GetBoolIsFalseOnlyForEmptyOrExactlyZero)
{
    const std::pair<const wchar_t*, bool> cases[] = {
        {L"0", false}, {L"", false},     {L"1", true},  {L"00", true},
        {L" 0", true}, {L"false", true}, {L"0 ", true}, {L"yes", true},
    };
    for (const auto& [text, expected] : cases)
    {
        environment.SetVariable(L"FLAG", std::wstring(text));
        // Starts at the opposite of the expected result, so a call that returns true without
        // writing the value fails.
        bool value = !expected;
        EXPECT_TRUE(environment.GetBool(L"FLAG", value)) << '"' << text << '"';
        EXPECT_EQ(value, expected) << '"' << text << '"';
    }
}

// Missing names are tried with the value at true and then at false, since a write of either would
// go unnoticed with only one of them.
TEST_F(EnvironmentTest, GetBoolAnswersNoBuiltInsAndLeavesMissingUntouched)
{
    bool value = true;
    EXPECT_FALSE(environment.GetBool(L"$(VERSION_MAJOR)", value));
    EXPECT_FALSE(environment.GetBool(L"MISSING", value));
    EXPECT_TRUE(value);

    value = false;
    EXPECT_FALSE(environment.GetBool(L"$(SCREEN_SIZE)", value));
    EXPECT_FALSE(value);
}

TEST_F(EnvironmentTest, BuiltInsGiveTheEngineValues)
{
    const std::pair<const wchar_t*, const wchar_t*> expected[] = {
        {L"$(VERSION_MAJOR)", L"2"},
        {L"$(VERSION_MINOR)", L"5"},
        {L"$(VERSION_BUILD)", L"17"},
        {L"$(VERSION_REVISION)", L"301"},
        {L"$(PRODUCT_NAME)", L"Tile Quest \u00e4\u00f6\u00fc\u00df"},
        {L"$(PRODUCT_NAME_UPPER)", L"TILE QUEST \u00c4\u00d6\u00dc\u00df"},
        {L"$(APPSAVE_PATH)", L"/home/player/.local/share/TileQuest\\"},
        {L"$(WORKING_DIRECTORY)", L"/opt/tilequest/run"},
        {L"$(APP_DIRECTORY)", L"/opt/tilequest"},
        {L"$(CURSOR_POS)", L"400 300"},
        {L"$(CURSOR_POS_X)", L"400"},
        {L"$(CURSOR_POS_Y)", L"300"},
        {L"$(CURSOR_POS_REL)", L"0.5 0.5"},
        {L"$(CURSOR_POS_REL_X)", L"0.5"},
        {L"$(CURSOR_POS_REL_Y)", L"0.5"},
        {L"$(ELAPSED_TIME)", L"12.5"},
        {L"$(DELTA_TIME)", L"0.0166667"},
        {L"$(DELTA_TIME_RENDER)", L"0.00833333"},
        {L"$(SCREEN_SIZE)", L"800 600"},
    };
    for (const auto& [name, text] : expected)
        EXPECT_EQ(builtIn(name), text) << name;
}

TEST_F(EnvironmentTest, BuiltInsAreComputedOnEveryCall)
{
    EXPECT_EQ(builtIn(L"$(CURSOR_POS)"), L"400 300");
    source.cursor = {123.456789f, 0.25f};
    source.screen = {1920, 1080};
    EXPECT_EQ(builtIn(L"$(CURSOR_POS)"), L"123.457 0.25");
    EXPECT_EQ(builtIn(L"$(SCREEN_SIZE)"), L"1920 1080");
    // 123.456789 / 1920 gives 0.0643004. Dividing the already rounded 123.457 would give
    // 0.0643005, so the quotient has to come from the full value.
    EXPECT_EQ(builtIn(L"$(CURSOR_POS_REL_X)"), L"0.0643004");
}

TEST_F(EnvironmentTest, RelativeCursorOnADisplayWithoutSizeIsZero)
{
    // A width of 0 must not be divided by: x becomes 0 instead of infinity, while y is still 300 /
    // 600.
    source.screen = {0, 600};
    EXPECT_EQ(builtIn(L"$(CURSOR_POS_REL)"), L"0 0.5");
}

// A name must match as a whole, with its brackets, case and no blanks around it. GetString is
// asked too, because it falls back to the built-ins.
TEST_F(EnvironmentTest, OnlyWholeBuiltInNamesAreKnown)
{
    for (const wchar_t* name : {L"$(PRODUCT_NAME", L"PRODUCT_NAME", L"$(product_name)", L" $(PRODUCT_NAME)",
                                L"$(PRODUCT_NAME) ", L"Title $(PRODUCT_NAME)", L"$(UNKNOWN)", L""})
    {
        std::wstring value = L"untouched";
        EXPECT_FALSE(environment.GetBuiltIn(value, name)) << name;
        EXPECT_FALSE(environment.GetString(name, value)) << name;
        EXPECT_EQ(value, L"untouched") << name;
    }
}

// Storing a variable under a built-in's name changes what GetString finds, but GetBuiltIn and
// Resolve never look at stored variables.
TEST_F(EnvironmentTest, StoredVariableHidesTheBuiltInForGetStringOnly)
{
    environment.SetVariable(L"$(PRODUCT_NAME)", L"Stored");

    std::wstring value;
    EXPECT_TRUE(environment.GetString(L"$(PRODUCT_NAME)", value));
    EXPECT_EQ(value, L"Stored");
    EXPECT_EQ(builtIn(L"$(PRODUCT_NAME)"), L"Tile Quest \u00e4\u00f6\u00fc\u00df");
    EXPECT_EQ(environment.Resolve(L"$(PRODUCT_NAME)"), L"Tile Quest \u00e4\u00f6\u00fc\u00df");
}

// Resolve is no template expansion: a built-in name inside a longer text stays as written, and any
// text that is not exactly such a name comes back unchanged.
TEST_F(EnvironmentTest, ResolveReplacesOnlyAWholeBuiltInName)
{
    EXPECT_EQ(environment.Resolve(L"$(PRODUCT_NAME)"), L"Tile Quest \u00e4\u00f6\u00fc\u00df");
    EXPECT_EQ(environment.Resolve(L"Welcome to $(PRODUCT_NAME)"), L"Welcome to $(PRODUCT_NAME)");
    EXPECT_EQ(environment.Resolve(L"$(PRODUCT_NAME)!"), L"$(PRODUCT_NAME)!");
    EXPECT_EQ(environment.Resolve(L"plain title"), L"plain title");

    // Stored variables are not built-ins: Resolve leaves them alone.
    environment.SetVariable(L"TITLE", L"Stored");
    EXPECT_EQ(environment.Resolve(L"TITLE"), L"TITLE");
}

// Uses no fixture, so no fake source is installed. Only the return values are checked, as the
// texts then depend on the engine itself.
TEST(EnvironmentEngineSource, BuiltInNamesAreKnownWithoutAnInstalledSource)
{
    Engine::Environment environment;
    std::wstring value;
    EXPECT_TRUE(environment.GetString(L"$(VERSION_MAJOR)", value));
    EXPECT_TRUE(environment.GetBuiltIn(value, L"$(PRODUCT_NAME_UPPER)"));
}

TEST_F(EnvironmentTest, LoadTakesCompleteReadableVariablesInDocumentOrder)
{
    // The condition reads the engine's own environment; the variables load into another one.
    Engine::MyEngine::GetInstance()->GetEnvironment()->SetVariable(L"LOAD_TEST_SWITCH", L"0");
    auto switchedOff = std::make_shared<Engine::XML::ReadAble>();
    switchedOff->key = L"LOAD_TEST_SWITCH";
    // With unconditional at false the element counts only while the variable named by key is true,
    // and "0" is false.
    switchedOff->unconditional = false;

    // Each child shows one rule: a later SKIN replaces the earlier one, an empty VALUE is still a
    // value, and a missing VALUE, a missing KEY, another element name or a condition that is off
    // makes Load pass over the element.
    Engine::XML::Node root(L"ENVIRONMENT");
    root.AddChild(variableElement(L"SKIN", L"classic"));
    root.AddChild(variableElement(L"SKIN", L"night"));
    root.AddChild(variableElement(L"EMPTY", L""));
    root.AddChild(variableElement(L"NO_VALUE", nullptr));
    root.AddChild(variableElement(nullptr, L"no key"));
    root.AddChild(variableElement(L"OTHER", L"x", L"VARIABLES"));
    // AddChild returns the node inside the tree, so the condition is attached to the element that
    // Load will visit.
    root.AddChild(variableElement(L"HIDDEN", L"1")).SetReadAble(switchedOff);
    root.AddChild(variableElement(L"$(PRODUCT_NAME)", L"Stored"));

    environment.Load(root);

    std::wstring value;
    EXPECT_TRUE(environment.GetString(L"SKIN", value));
    EXPECT_EQ(value, L"night");
    EXPECT_TRUE(environment.GetString(L"EMPTY", value));
    EXPECT_EQ(value, L"");
    EXPECT_TRUE(environment.GetString(L"$(PRODUCT_NAME)", value));
    EXPECT_EQ(value, L"Stored");

    // The empty name is looked up to show that the element without a KEY was not stored under it.
    for (const wchar_t* name : {L"NO_VALUE", L"", L"OTHER", L"HIDDEN"})
    {
        value = L"untouched";
        EXPECT_FALSE(environment.GetString(name, value)) << name;
    }

    // The condition is asked at load time: switching it on afterwards adds nothing, loading
    // again does.
    Engine::MyEngine::GetInstance()->GetEnvironment()->SetVariable(L"LOAD_TEST_SWITCH", L"1");
    EXPECT_FALSE(environment.GetString(L"HIDDEN", value));
    // The tree is unchanged; only the answer to the condition differs from the first load.
    environment.Load(root);
    EXPECT_TRUE(environment.GetString(L"HIDDEN", value));
    EXPECT_EQ(value, L"1");
}
