/*
 * Checks how a condition is loaded from an XML element, evaluated against environment variables
 * and saved back to an element. Helpers turn attribute lists into nodes and load conditions from
 * them, so the tests go through the same loading path as parsed elements. The variables live in
 * the environment of the engine singleton, which the tests share, so a test sets the values it
 * depends on before evaluating. RA_MISSING has to stay unset, because the default is only used
 * when the variable is absent.
 */
#include "engine/engine/xml/XMLReadAble.h"

#include "engine/engine/app/Environment.h"
#include "engine/engine/core/Error.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/xml/XMLNode.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

using Engine::XML::Attribute;
using Engine::XML::Node;
using Engine::XML::ReadAble;

namespace
{
    // Nothing here takes the value back afterwards, so it outlives the calling test and a later
    // one must set what it needs again, as is done with RA_OFF.
    void SetReadAbleTestVariable(const std::wstring& name, const std::wstring& value)
    {
        Engine::MyEngine::GetInstance()->GetEnvironment()->SetVariable(name, value);
    }

    using Attributes = std::vector<std::pair<std::wstring, std::wstring>>;

    Node ReadAbleElement(const std::wstring& name, const Attributes& attributes)
    {
        Node element(name);
        for (const auto& [key, value] : attributes)
            element.AddAttribute(Attribute(key, value));
        return element;
    }

    ReadAble LoadedReadAble(const Node& element)
    {
        ReadAble condition;
        condition.Load(element);
        return condition;
    }

    // Gives the attributes in stored order, so a single comparison covers names, values, order and
    // count.
    std::vector<std::wstring> AttributeTexts(const Node& element)
    {
        std::vector<std::wstring> texts;
        for (const Attribute& attribute : element.GetAttributes())
            texts.push_back(attribute.GetName() + L"=" + attribute.GetValue());
        return texts;
    }
}

TEST(XMLReadAble, AnElementWithoutAttributesOrChildrenIsUnconditional)
{
    const ReadAble condition = LoadedReadAble(Node(L"XML_READABLE"));
    EXPECT_TRUE(condition.unconditional);
    EXPECT_TRUE(condition.IsReadable());

    Node saved(L"XML_READABLE");
    // False means there was nothing to write, which the still empty target confirms.
    EXPECT_FALSE(condition.Save(saved));
    EXPECT_TRUE(saved.IsEmpty(true));
}

TEST(XMLReadAble, VariableTests)
{
    SetReadAbleTestVariable(L"RA_LANGUAGE", L"Deutsch");
    SetReadAbleTestVariable(L"RA_ZERO", L"0");
    SetReadAbleTestVariable(L"RA_EMPTY", L"");
    SetReadAbleTestVariable(L"RA_NO", L"no");

    struct Case
    {
        Attributes attributes;
        bool readable;
    };
    // The first two rows differ only in the case of one letter, so VALUE is compared
    // case-sensitively.
    const Case cases[] = {
        {{{L"KEY", L"RA_LANGUAGE"}, {L"VALUE", L"Deutsch"}}, true},
        {{{L"KEY", L"RA_LANGUAGE"}, {L"VALUE", L"deutsch"}}, false},
        {{{L"KEY", L"RA_LANGUAGE"}, {L"VALUE", L"Deutsch"}, {L"INVERT", L"1"}}, false},
        // A missing variable gives the default, which INVERT does not touch.
        {{{L"KEY", L"RA_MISSING"}, {L"VALUE", L"x"}, {L"INVERT", L"1"}, {L"DEFAULT", L"1"}}, true},
        {{{L"KEY", L"RA_MISSING"}, {L"VALUE", L"x"}, {L"INVERT", L"1"}, {L"DEFAULT", L"0"}}, false},
        {{{L"KEY", L"RA_MISSING"}}, true},
        // Without VALUE the variable is a boolean: only "0" and the empty text are false.
        {{{L"KEY", L"RA_ZERO"}}, false},
        {{{L"KEY", L"RA_EMPTY"}}, false},
        {{{L"KEY", L"RA_NO"}}, true},
        {{{L"KEY", L"RA_ZERO"}, {L"INVERT", L"1"}}, true},
    };
    for (const Case& c : cases)
    {
        const ReadAble condition = LoadedReadAble(ReadAbleElement(L"XML_READABLE", c.attributes));
        EXPECT_FALSE(condition.unconditional);
        // The index comes from the address of c, so the loop must bind by reference; a copy would
        // not lie inside the array. KEY comes first in each row, which makes front() the
        // variable's name.
        EXPECT_EQ(condition.IsReadable(), c.readable) << c.attributes.front().second << " case " << (&c - cases);
    }

    // The same attributes gave false in the table while the variable was "0"; a newly loaded
    // condition must see the change.
    SetReadAbleTestVariable(L"RA_ZERO", L"1");
    EXPECT_TRUE(LoadedReadAble(ReadAbleElement(L"XML_READABLE", {{L"KEY", L"RA_ZERO"}})).IsReadable())
        << "nothing is cached";
}

TEST(XMLReadAble, SubConditionsAloneDecide)
{
    SetReadAbleTestVariable(L"RA_ON", L"1");
    SetReadAbleTestVariable(L"RA_OFF", L"0");
    // Each key becomes a READABLE child without VALUE, so it is judged as a boolean, while the
    // outer attributes go on the parent.
    const auto combined = [](const Attributes& outer, const std::vector<std::wstring>& keys) {
        Node element = ReadAbleElement(L"XML_READABLE", outer);
        for (const std::wstring& key : keys)
            element.AddChild(ReadAbleElement(L"READABLE", {{L"KEY", key}}));
        return LoadedReadAble(element).IsReadable();
    };

    EXPECT_TRUE(combined({{L"KEY", L"RA_OFF"}}, {L"RA_ON"})) << "the outer KEY plays no part";
    // Sub-conditions are joined by AND unless AND_SUBS is "0", so one false among three is enough.
    EXPECT_FALSE(combined({}, {L"RA_ON", L"RA_OFF", L"RA_ON"}));
    EXPECT_TRUE(combined({}, {L"RA_ON", L"RA_ON"}));
    EXPECT_FALSE(combined({{L"AND_SUBS", L"0"}}, {L"RA_OFF", L"RA_OFF"}));
    // OR over two false results is false, as in the line before, and INVERT_SUBS turns the outcome
    // to true.
    EXPECT_TRUE(combined({{L"AND_SUBS", L"0"}, {L"INVERT_SUBS", L"1"}}, {L"RA_OFF", L"RA_OFF"}));
    EXPECT_TRUE(combined({{L"AND_SUBS", L"0"}}, {L"RA_OFF", L"RA_ON"}));

    Node nested(L"XML_READABLE");
    // AddChild returns the added child, so the second call nests one level deeper. The false
    // result has to climb through a middle element that has no attributes of its own.
    nested.AddChild(Node(L"READABLE")).AddChild(ReadAbleElement(L"READABLE", {{L"KEY", L"RA_OFF"}}));
    const ReadAble deep = LoadedReadAble(nested);
    ASSERT_EQ(deep.subConditions.size(), 1u);
    ASSERT_EQ(deep.subConditions[0].subConditions.size(), 1u);
    EXPECT_FALSE(deep.IsReadable());
}

TEST(XMLReadAble, SaveSpellsOutAllSixAttributes)
{
    // Only KEY is given; the other five attributes are written with their defaults, and an empty
    // VALUE is written too.
    const ReadAble condition = LoadedReadAble(ReadAbleElement(L"XML_READABLE", {{L"KEY", L"RA_FLAG"}}));
    Node saved(L"XML_READABLE");
    EXPECT_TRUE(condition.Save(saved));
    EXPECT_EQ(AttributeTexts(saved), (std::vector<std::wstring>{L"DEFAULT=1", L"INVERT=0", L"INVERT_SUBS=0",
                                                                L"AND_SUBS=1", L"KEY=RA_FLAG", L"VALUE="}));
}

TEST(XMLReadAble, SaveAndLoadKeepAlwaysTrueSubConditions)
{
    // OR over (always true, false) is true; dropping the first on save would turn it false.
    SetReadAbleTestVariable(L"RA_OFF", L"0");
    Node element = ReadAbleElement(L"XML_READABLE", {{L"AND_SUBS", L"0"}});
    element.AddChild(Node(L"READABLE"));
    element.AddChild(ReadAbleElement(L"READABLE", {{L"KEY", L"RA_OFF"}}));
    const ReadAble original = LoadedReadAble(element);
    ASSERT_TRUE(original.IsReadable());

    Node saved(L"XML_READABLE");
    ASSERT_TRUE(original.Save(saved));
    // An unconditional condition saves as nothing on its own, but as a sub-condition it must still
    // leave an element behind, since it counts in the OR.
    EXPECT_EQ(saved.GetChildCount(L"READABLE", true), 2u);
    const ReadAble reloaded = LoadedReadAble(saved);
    EXPECT_EQ(reloaded.subConditions.size(), 2u);
    EXPECT_TRUE(reloaded.IsReadable());
}

TEST(XMLReadAble, NestingBeyondTheLimitIsIgnoredRatherThanExhaustingTheStack)
{
    Node root(L"XML_READABLE");
    Node* level = &root;
    // Each new node goes inside the previous one, giving a single chain of 200 levels below the
    // root.
    for (int i = 0; i < 200; ++i)
        level = &level->AddChild(Node(L"READABLE"));
    const ReadAble condition = LoadedReadAble(root);
    size_t depth = 0;
    // With one child per level, following the first sub-condition measures the whole chain: 64
    // levels are kept below the root and the other 136 are dropped.
    for (const ReadAble* at = &condition; !at->subConditions.empty(); at = &at->subConditions[0])
        ++depth;
    EXPECT_EQ(depth, 64u);
}

TEST(XMLReadAbleDeathTest, WithoutAnEnvironmentAConditionThrowsButAnUnconditionalOneHolds)
{
    // The block runs in a process of its own, so releasing the engine does not affect other tests.
    // Exit code 1 means the unconditional condition failed, 2 a different message, 3 that nothing
    // was thrown.
    EXPECT_EXIT(
        {
            Engine::MyEngine::GetInstance()->Release();
            if (!ReadAble().IsReadable())
                std::exit(1);
            try
            {
                LoadedReadAble(ReadAbleElement(L"XML_READABLE", {{L"KEY", L"ANY"}})).IsReadable();
            }
            catch (const Engine::error& caught)
            {
                std::exit(caught.message == L"No Environment created!" ? 0 : 2);
            }
            std::exit(3);
        },
        testing::ExitedWithCode(0), "");
}
