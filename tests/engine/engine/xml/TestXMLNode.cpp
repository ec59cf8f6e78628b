/*
 * Checks nodes, attributes, properties and property lists built in memory, with no file read or
 * written. A few helpers build small trees and conditions; the conditions hang on environment
 * variables of the engine singleton, so a test sets its variable before it looks anything up.
 * Reading of numbers is compared with the classic wide stream, over a fixed list of texts and a
 * repeatable random one. The property list tests depend on scope: a bound list rewrites its
 * property at the latest when it is destroyed, so the property is checked after the inner block
 * closes.
 */
#include "engine/engine/xml/XMLNode.h"

#include "engine/engine/app/Environment.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/xml/XMLNumberText.h"
#include "engine/engine/xml/XMLReadAble.h"

#include "support/GermanLocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <locale>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

using Engine::XML::Attribute;
using Engine::XML::Node;
using Engine::XML::Property;
using Engine::XML::PropertyList;
using Engine::XML::ReadAble;

namespace
{
    // A condition that holds exactly while the environment variable key is "1".
    std::shared_ptr<ReadAble> WhenSet(const std::wstring& key)
    {
        // Each call makes a new object, so two nodes hidden by the same key share the variable but
        // not the condition.
        auto condition = std::make_shared<ReadAble>();
        condition->key = key;
        condition->defaultValue = false;
        condition->unconditional = false;
        return condition;
    }

    // The variable outlives the test that set it, since it belongs to the singleton's environment.
    // A test must therefore set the value it needs rather than count on a variable being unset.
    void SetNodeTestVariable(const std::wstring& name, const std::wstring& value)
    {
        Engine::MyEngine::GetInstance()->GetEnvironment()->SetVariable(name, value);
    }

    // Children keep the order of names and duplicates stay, so a position in names is also the
    // index among all children.
    Node WithChildren(const std::vector<std::wstring>& names)
    {
        Node parent(L"PARENT");
        for (const std::wstring& name : names)
            parent.AddChild(Node(name));
        return parent;
    }

    // A vector of Node* does not convert to this parameter, so callers holding a non-const node go
    // through std::as_const to reach the const GetChildren.
    std::vector<std::wstring> ChildNames(const std::vector<const Node*>& children)
    {
        std::vector<std::wstring> names;
        for (const Node* child : children)
            names.push_back(child->GetName());
        return names;
    }
}

// The last argument of the lookups says whether conditions are ignored. With false, a hidden child
// takes up no index: of A, B, C, D with B hidden, index 1 is C and the count is 3; with true,
// index 1 is B and the count is 4.
TEST(XMLNode, HiddenChildrenVanishFromLookupsUnlessIgnored)
{
    SetNodeTestVariable(L"SHOW_B", L"0");
    Node parent = WithChildren({L"A", L"B", L"C", L"D"});
    parent.GetChild(L"B", 0, true)->SetReadAble(WhenSet(L"SHOW_B"));
    // A reference, not a copy: the lookups below run on parent itself, through its const
    // overloads.
    const Node& view = parent;

    EXPECT_EQ(view.GetChild(L"", 1, false)->GetName(), L"C");
    EXPECT_EQ(view.GetChild(L"", 1, true)->GetName(), L"B");
    EXPECT_EQ(view.GetChild(L"B", 0, false), nullptr);
    EXPECT_EQ(view.FindChild(L"B"), nullptr);
    EXPECT_EQ(view.GetChildCount(L"", false), 3u);
    EXPECT_EQ(view.GetChildCount(L"", true), 4u);
    EXPECT_EQ(ChildNames(view.GetChildren(L"", false)), (std::vector<std::wstring>{L"A", L"C", L"D"}));

    // Visibility is asked anew on every lookup.
    SetNodeTestVariable(L"SHOW_B", L"1");
    EXPECT_EQ(view.GetChild(L"", 1, false)->GetName(), L"B");
    // Comparing addresses shows that both lookups give the same child, not merely one of the same
    // name.
    EXPECT_EQ(view.FindChild(L"B"), view.GetChild(L"B", 0, true));
    EXPECT_EQ(view.GetChildCount(L"", false), 4u);
}

TEST(XMLNode, RemoveChildrenLeavesHiddenNamedChildrenButAnEmptyNameTakesAll)
{
    SetNodeTestVariable(L"SHOW_B", L"0");
    Node parent = WithChildren({L"A", L"B", L"C"});
    parent.GetChild(L"B", 0, true)->SetReadAble(WhenSet(L"SHOW_B"));

    // B is hidden and hidden children are not to be ignored here, so nothing matches; the result
    // tells whether a child was removed.
    EXPECT_FALSE(parent.RemoveChildren(L"B", false));
    EXPECT_EQ(parent.GetChildCount(L"", true), 3u);
    EXPECT_TRUE(parent.RemoveChildren(L"B", true));
    EXPECT_EQ(parent.GetChildCount(L"", true), 2u);

    // Now A is hidden and C is visible. An empty name does not filter by visibility, so the count
    // falls from 2 to 0 even with false; the call after that finds nothing left and reports false.
    parent.GetChild(L"A", 0, true)->SetReadAble(WhenSet(L"SHOW_B"));
    EXPECT_TRUE(parent.RemoveChildren(L"", false));
    EXPECT_EQ(parent.GetChildCount(L"", true), 0u);
    EXPECT_FALSE(parent.RemoveChildren(L"", false));
}

// The index counts among children of the given name, not among all of them. X stands at positions
// 0, 2 and 3, so index 1 is all[2], index 2 is all[3] and index 3 is past the last match. An index
// of -1 means the first match, as 0 does.
TEST(XMLNode, GetChildByNameCountsMatchesFromTheIndex)
{
    Node parent = WithChildren({L"X", L"Y", L"X", L"X"});
    // These pointers serve as the expected addresses below, which holds because parent gains and
    // loses no child after this.
    const std::vector<Node*> all = parent.GetChildren(L"", true);
    struct Case
    {
        int index;
        const Node* expected;
    };
    const Case cases[] = {{-1, all[0]}, {0, all[0]}, {1, all[2]}, {2, all[3]}, {3, nullptr}};
    for (const Case& c : cases)
        EXPECT_EQ(parent.GetChild(L"X", c.index, false), c.expected) << "index " << c.index;
    EXPECT_EQ(parent.GetChildCount(L"X", false), 3u);
    EXPECT_EQ(parent.GetChild(L"x", 0, false), nullptr) << "names compare case-sensitively";
    // FindChild is the first of the name, as index -1 or 0 gives.
    EXPECT_EQ(parent.FindChild(L"X"), all[0]);
    EXPECT_EQ(std::as_const(parent).FindChild(L"Y"), all[1]);
    EXPECT_EQ(parent.FindChild(L"Z"), nullptr);
}

TEST(XMLNode, RemoveChildErasesOnlyItsOwnChildren)
{
    // The stranger bears the name of a real child, so a removal that went by name instead of
    // address would wrongly succeed.
    Node parent = WithChildren({L"A", L"B"});
    Node stranger(L"B");
    EXPECT_FALSE(parent.RemoveChild(&stranger));
    EXPECT_TRUE(parent.RemoveChild(parent.GetChild(L"A", 0, true)));
    EXPECT_EQ(ChildNames(std::as_const(parent).GetChildren(L"", true)), (std::vector<std::wstring>{L"B"}));
}

// Adding an attribute does not replace an earlier one of the same name; the lookups by name stop
// at the first, so the second SIZE is stored but not found that way.
TEST(XMLNode, AttributesKeepDuplicatesAndLookupsTakeTheFirst)
{
    Node node(L"N");
    node.AddAttribute(Attribute(L"SIZE", L"1"));
    node.AddAttribute(Attribute(L"SIZE", L"2"));
    EXPECT_EQ(node.GetAttributes().size(), 2u);
    EXPECT_EQ(node.GetAttribute(L"SIZE")->GetValue(), L"1");

    float size = 0;
    EXPECT_TRUE(node.GetAttributeValue(size, L"SIZE"));
    EXPECT_EQ(size, 1.0f);

    // A failed read must leave its output alone, so that callers can put a default there first.
    // The preset 42 and "keep" would show any write.
    float untouched = 42.0f;
    EXPECT_FALSE(node.GetAttributeValue(untouched, L"MISSING"));
    EXPECT_EQ(untouched, 42.0f);
    std::wstring text = L"keep";
    EXPECT_FALSE(node.GetAttributeValue(text, L"MISSING"));
    EXPECT_EQ(text, L"keep");

    // Write appends to the string and does not clear it, so one string collects both forms:
    // NAME="value" for the attribute, then the property between "| and |", with no separator
    // added.
    std::wstring written;
    node.GetAttribute(L"SIZE")->Write(written);
    node.AddProperty(Property(L"text"));
    node.GetProperty(0)->Write(written);
    EXPECT_EQ(written, L"SIZE=\"1\"\"|text|\"");
}

TEST(XMLNode, TypedValuesUseTheClassicLocale)
{
    // A user locale with a decimal comma and digit grouping must not change what files say.
    const TestSupport::GermanLocale german;

    struct Case
    {
        Attribute attribute;
        std::wstring text;
    };
    // Numbers are written with six significant digits, as a stream does by default, so precision
    // is lost: 1234567 becomes 1.23457e+06, which reads back as 1234570. The last row guards the
    // choice of constructor: a string literal is a pointer, which also converts to bool and would
    // then be stored as "1".
    const Case cases[] = {
        {Attribute(L"B", true), L"1"},
        {Attribute(L"B", false), L"0"},
        {Attribute(L"F", 0.5f), L"0.5"},
        {Attribute(L"F", 1234567.0f), L"1.23457e+06"},
        {Attribute(L"D", 3.14159265), L"3.14159"},
        {Attribute(L"L", int32_t{-12}), L"-12"},
        {Attribute(L"U", uint32_t{4000000000u}), L"4000000000"},
        {Attribute(L"S", L"text"), L"text"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.attribute.GetValue(), c.text);

    EXPECT_TRUE(Property(L"1").GetValue<bool>());
    EXPECT_FALSE(Property(L"0").GetValue<bool>());
    // Reading skips leading blanks and stops at the first character that can not continue the
    // number. For "1,5" that is the comma, so the result is 1, where a German locale would read
    // one and a half.
    EXPECT_EQ(Property(L"  2.5 px").GetValue<float>(), 2.5f);
    EXPECT_EQ(Property(L"1,5").GetValue<float>(), 1.0f);
    EXPECT_EQ(Property(L"-1").GetValue<uint32_t>(), 0xFFFFFFFFu) << "\"-1 means all\" wraps as in 32 bits";

    Property property;
    property.SetValue(L"plain");
    EXPECT_EQ(property.GetValue(), L"plain");
}

namespace
{
    // What the classic wide stream reads, the way the reader used to read every number.
    template <typename T>
    T XMLNodeNumberFromStream(const std::wstring& text)
    {
        std::wistringstream stream(text);
        // A new stream takes the global locale, so without this the reference values would follow
        // whatever locale the test has set.
        stream.imbue(std::locale::classic());
        // On an empty or blank text the stream gives up before it stores anything, so the result
        // must start at zero.
        T result{};
        // The stream's failure state is left unasked: what counts is the value it stores. For
        // "32768" read as short that is the limit, 32767.
        stream >> result;
        return result;
    }

    template <typename T>
    void ExpectXMLNodeNumbersAsTheStream(const std::vector<std::wstring>& texts)
    {
        // Both readers get the same text, and any difference is reported with the type and the
        // text, without stopping the loop.
        for (const std::wstring& text : texts)
        {
            const T read = Engine::XML::ReadNumberText<T>(text);
            const T streamed = XMLNodeNumberFromStream<T>(text);
            // With the sign, so that a negative zero read as a positive one counts too.
            bool same = read == streamed;
            // The comparison with == holds for 0.0 and -0.0, hence the sign bits. Two NaNs would
            // count as different.
            if constexpr (std::is_floating_point_v<T>)
                same = same && std::signbit(read) == std::signbit(streamed);
            // The narrowing serves the message alone; characters beyond one byte come out mangled
            // there, while the comparison used the wide text.
            EXPECT_TRUE(same) << typeid(T).name() << " \"" << std::string(text.begin(), text.end()) << "\": " << read
                              << " against " << streamed;
        }
    }
}

TEST(XMLNode, NumbersReadExactlyAsTheClassicStreamReadsThem)
{
    // In force for the whole comparison, so a reader that followed the global locale would be
    // caught by texts such as "1,5".
    const TestSupport::GermanLocale german;
    // The list covers blanks beyond ASCII, doubled signs, radix prefixes, unfinished exponents,
    // and integer limits with the values one past them. The text with \x1c is split in two
    // literals because a hexadecimal escape would otherwise take in the 5 as a further digit.
    std::vector<std::wstring> texts = {L"",
                                       L" ",
                                       L"0",
                                       L"-0",
                                       L"+0",
                                       L"7",
                                       L"+7",
                                       L"-7",
                                       L"  \t\n\v\f\r42",
                                       L"\u00a042",
                                       L"\u300042",
                                       L"\u200342",
                                       L"\u0085 3",
                                       L"\x1c"
                                       L"5",
                                       L"12abc",
                                       L"1,5",
                                       L"1.5",
                                       L"-1.5e3",
                                       L"1.5E-3",
                                       L".5",
                                       L"5.",
                                       L".",
                                       L"-",
                                       L"+",
                                       L"+-1",
                                       L"--1",
                                       L"-+1",
                                       L"- 1",
                                       L"0x1A",
                                       L"0X10",
                                       L"010",
                                       L"0b1",
                                       L"1e",
                                       L"5e+",
                                       L"5e-",
                                       L"5ex",
                                       L"5e+-3",
                                       L"e5",
                                       L".e5",
                                       L"1e5.5",
                                       L"1.2.3",
                                       L"1e5e3",
                                       L"inf",
                                       L"-infinity",
                                       L"nan",
                                       L"NAN(0)",
                                       L"\uff11\uff12",
                                       L"127",
                                       L"128",
                                       L"-128",
                                       L"-129",
                                       L"255",
                                       L"256",
                                       L"32767",
                                       L"32768",
                                       L"-32768",
                                       L"-32769",
                                       L"65535",
                                       L"65536",
                                       L"-65535",
                                       L"-65536",
                                       L"2147483647",
                                       L"2147483648",
                                       L"-2147483648",
                                       L"-2147483649",
                                       L"4294967295",
                                       L"4294967296",
                                       L"-4294967295",
                                       L"-4294967296",
                                       L"9223372036854775807",
                                       L"9223372036854775808",
                                       L"-9223372036854775808",
                                       L"-9223372036854775809",
                                       L"18446744073709551615",
                                       L"18446744073709551616",
                                       L"-18446744073709551615",
                                       L"-18446744073709551616",
                                       L"000000000000000000000000000000000000012",
                                       L"99999999999999999999999999999999999999999",
                                       L"3.4028235e38",
                                       L"3.4028236e38",
                                       L"-3.5e38",
                                       L"1e39",
                                       L"1.7976931348623157e308",
                                       L"1.8e308",
                                       L"-1e309",
                                       L"1e4933",
                                       L"1e-39",
                                       L"1e-46",
                                       L"-1e-46",
                                       L"1e-330",
                                       L"4.9e-324",
                                       L"1e-5000",
                                       L"0.1",
                                       L"0.30000000000000004",
                                       L"123456789012345678901234567890.5e-20",
                                       L"2",
                                       L"-1",
                                       L"1.0",
                                       L"true",
                                       L"9 9",
                                       L"7\u00a0"};
    // Pieces of numbers and of what is near them, joined at random, for what no list foresees.
    const std::wstring pieces[] = {L" ", L"\t", L"\u00a0", L"+", L"-", L"0",     L"1",  L"5",  L"9",  L".",
                                   L"e", L"E",  L"x",      L",", L"a", L"99999", L"e+", L"e-", L"00", L"i"};
    // The seed is fixed and the raw output is reduced by remainder, so every run tests the same
    // 4,000 texts and a failure can be repeated.
    std::mt19937 random(20260512u);
    for (int i = 0; i < 4000; ++i)
    {
        // Up to eight pieces are joined; the pieces "-", "5", "e+" and "9" give "-5e+9". Zero
        // pieces give an empty text, which is a case too.
        std::wstring text;
        for (unsigned n = random() % 9; n > 0; --n)
            text += pieces[random() % std::size(pieces)];
        texts.push_back(text);
    }

    // Every type reads the whole list, since a text that is ordinary for one type overflows
    // another: "65536" fits an int but not an unsigned short.
    ExpectXMLNodeNumbersAsTheStream<bool>(texts);
    ExpectXMLNodeNumbersAsTheStream<short>(texts);
    ExpectXMLNodeNumbersAsTheStream<unsigned short>(texts);
    ExpectXMLNodeNumbersAsTheStream<int>(texts);
    ExpectXMLNodeNumbersAsTheStream<unsigned>(texts);
    ExpectXMLNodeNumbersAsTheStream<long>(texts);
    ExpectXMLNodeNumbersAsTheStream<unsigned long>(texts);
    ExpectXMLNodeNumbersAsTheStream<long long>(texts);
    ExpectXMLNodeNumbersAsTheStream<unsigned long long>(texts);
    ExpectXMLNodeNumbersAsTheStream<float>(texts);
    ExpectXMLNodeNumbersAsTheStream<double>(texts);
    ExpectXMLNodeNumbersAsTheStream<long double>(texts);
}

// The second argument of the constructor is the radix: 255 is 15 * 16 + 15, hence "ff", and 5 is 4
// + 1, hence "101". Zero must still give one digit. Reading back skips leading blanks, stops at
// the first character that is no digit, gives 0 where there is none, and holds a value beyond 32
// bits at the largest one.
TEST(XMLNode, NumbersInARadix)
{
    const Property hex(255u, 16);
    EXPECT_EQ(hex.GetValue(), L"ff");
    EXPECT_EQ(hex.GetULong(16), 255u);
    EXPECT_EQ(Property(5u, 2).GetValue(), L"101");
    EXPECT_EQ(Property(0u, 10).GetValue(), L"0");
    EXPECT_EQ(Property(L"  12abc").GetULong(10), 12u);
    EXPECT_EQ(Property(L"none").GetULong(10), 0u);
    EXPECT_EQ(Property(L"99999999999").GetULong(10), 0xFFFFFFFFu);
}

TEST(XMLNode, PropertyValuesAndProperties)
{
    Node node(L"N");
    node.AddProperty(Property(L"b"));
    node.AddProperty(Property(L"a"));
    node.AddProperty(Property(L"b"));
    std::vector<std::wstring> list;
    std::set<std::wstring> set;
    EXPECT_EQ(node.GetPropertyValues(list), 3);
    EXPECT_EQ(node.GetPropertyValues(set), 3) << "counts properties, not new set entries";
    EXPECT_EQ(set.size(), 2u);
    EXPECT_EQ(node.GetPropertyCount(), 3u);
    // The index equals the count, the first one out of range: the answer is null, not an error.
    EXPECT_EQ(node.GetProperty(3), nullptr);
}

// The argument says whether the name is ignored: with false, a name alone makes a node count as
// not empty.
TEST(XMLNode, IsEmptyLooksAtContentAndOptionallyTheName)
{
    EXPECT_FALSE(Node(L"NAMED").IsEmpty(false));
    EXPECT_TRUE(Node(L"NAMED").IsEmpty(true));
    EXPECT_TRUE(Node().IsEmpty(false));
    EXPECT_TRUE(Node().IsEmpty(true));
    Node withProperty;
    // A property with empty text is still content; what matters is that it exists.
    withProperty.AddProperty(Property(L""));
    EXPECT_FALSE(withProperty.IsEmpty(true));
}

TEST(XMLNode, CopiesAreDeepAndOwnTheirCondition)
{
    Node source(L"ROOT");
    source.AddAttribute(Attribute(L"K", L"V"));
    // AddChild returns the child stored in the tree, so the property goes to that child and not to
    // the temporary passed in.
    source.AddChild(Node(L"CHILD")).AddProperty(Property(L"text"));
    source.SetReadAble(WhenSet(L"FLAG"));

    Node copy(source);
    // The copy is changed at two depths, its condition and a property of its child. If either were
    // shared, the checks on source would see the change.
    copy.GetReadAble()->key = L"OTHER";
    copy.GetChild(L"CHILD", 0, true)->GetProperty(0)->SetValue(L"changed");

    EXPECT_EQ(source.GetReadAble()->key, L"FLAG");
    EXPECT_EQ(source.GetChild(L"CHILD", 0, true)->GetProperty(0)->GetValue(), L"text");
    EXPECT_EQ(copy.GetName(), L"ROOT");

    Node assigned(L"OLD");
    assigned.AddChild(Node(L"GONE"));
    // Assignment replaces and does not merge: the child GONE disappears, leaving the one child of
    // source.
    assigned = source;
    EXPECT_EQ(assigned.GetName(), L"ROOT");
    EXPECT_EQ(assigned.GetChildCount(L"", true), 1u);
    // The addresses must differ, so that a later change to one node's condition can not hide or
    // show the other.
    EXPECT_NE(assigned.GetReadAble(), source.GetReadAble());

    Node plain(source);
    plain.SetReadAble(nullptr);
    EXPECT_EQ(Node(plain).GetReadAble(), nullptr) << "no condition stays no condition";
}

TEST(XMLNode, AssigningADescendantIntoItsAncestorIsSafe)
{
    Node root(L"ROOT");
    Node& child = root.AddChild(Node(L"CHILD"));
    child.AddChild(Node(L"GRANDCHILD"));
    // The right side is owned by the left side. An assignment that dropped the old children first
    // would then read a destroyed node, so the content must be taken over before they go. The
    // reference child must not be used after this line.
    root = *root.GetChild(L"CHILD", 0, true);
    EXPECT_EQ(root.GetName(), L"CHILD");
    EXPECT_EQ(root.GetChild(L"", 0, true)->GetName(), L"GRANDCHILD");

    Node other(L"ROOT");
    other.AddChild(Node(L"CHILD")).AddChild(Node(L"GRANDCHILD"));
    // The same trap by way of move assignment, where the source also lies among the children being
    // replaced.
    other = std::move(*other.GetChild(L"CHILD", 0, true));
    EXPECT_EQ(other.GetName(), L"CHILD");
    EXPECT_EQ(other.GetChild(L"", 0, true)->GetName(), L"GRANDCHILD");
}

TEST(XMLNode, AMovedFromNodeIsAnEmptyNodeThatCanBeUsedAgain)
{
    Node source(L"SOURCE");
    source.AddChild(Node(L"CHILD"));
    Node target;
    target = std::move(source);
    EXPECT_EQ(target.GetName(), L"SOURCE");
    EXPECT_EQ(target.GetChildCount(L"", true), 1u);

    // With false the name counts as well, so this shows that the move took the name along with the
    // children.
    EXPECT_TRUE(source.IsEmpty(false));
    source = target;
    EXPECT_EQ(source.GetName(), L"SOURCE");
    // Clear forgets the name too; otherwise the node would not count as empty with false.
    source.Clear();
    EXPECT_TRUE(source.IsEmpty(false));
}

TEST(XMLNode, ChildrenCanBeErasedFromTheMiddle)
{
    // Erasing shifts the later children down by move assignment; names must survive that.
    Node parent = WithChildren({L"A", L"B", L"C", L"D"});
    EXPECT_TRUE(parent.RemoveChildren(L"B", false));
    EXPECT_EQ(ChildNames(std::as_const(parent).GetChildren(L"", true)), (std::vector<std::wstring>{L"A", L"C", L"D"}));
    // The argument lies among the parent's own children, so it must be copied before their storage
    // changes. The children are then A, C, D, A.
    parent.AddChild(*parent.GetChild(L"A", 0, true));
    EXPECT_EQ(parent.GetChildCount(L"A", false), 2u);
}

TEST(PropertyList, SplittingDropsEmptyPiecesAndABoundListRewritesInNormalForm)
{
    Property property(L" first  second ");
    // Split at each blank, the text gives "", "first", "", "second" and ""; the empty pieces are
    // left out.
    EXPECT_EQ(property.GetValueList(L' ').GetValues(), (std::vector<std::wstring>{L"first", L"second"}));
    EXPECT_EQ(property.GetValue(), L" first  second ") << "a list over a copy never writes back";

    {
        // Nothing is changed through this list, yet its end rewrites the property: joining the two
        // items with single blanks drops the outer and doubled ones.
        PropertyList bound = property.EditValueList(L' ');
        EXPECT_EQ(bound.GetItemCount(), 2u);
    }
    EXPECT_EQ(property.GetValue(), L"first second");

    {
        // Splits the text as the block before left it, so item 1 is "second"; the changed item
        // reaches the property when the block ends.
        PropertyList bound = property.EditValueList(L' ');
        bound.GetItem(1)->SetValue(L"third");
        EXPECT_EQ(bound.GetItem(2), nullptr);
    }
    EXPECT_EQ(property.GetValue(), L"first third");

    // An empty text gives no items at all, not one empty item.
    EXPECT_TRUE(Property(L"").GetValueList(L' ').GetValues().empty());
    EXPECT_EQ(Property(L"b a b").GetValueList(L' ').GetValueSet(), (std::set<std::wstring>{L"a", L"b"}));
}

TEST(PropertyList, SetValuesKeepsEmptyItemsWhenJoining)
{
    Property property(L"x");
    // Built directly on the property, the list is bound to it. The property is checked while the
    // list still lives, so this write does not wait for its destruction.
    PropertyList list(property, L',');
    // Empty items are dropped when a text is split but kept when values are set. Splitting "a,,c"
    // again would therefore give two items, not three.
    list.SetValues({L"a", L"", L"c"});
    EXPECT_EQ(list.Join(), L"a,,c");
    EXPECT_EQ(property.GetValue(), L"a,,c");
}

TEST(PropertyList, AMovedListWritesBackOnce)
{
    Property property(L"1 2");
    {
        PropertyList first = property.EditValueList(L' ');
        // Locals are destroyed in reverse order, so second writes "9 2" and first ends after it.
        // The move must release first from the property, or its leftover content would overwrite
        // that result.
        PropertyList second(std::move(first));
        second.GetItem(0)->SetValue(L"9");
    }
    EXPECT_EQ(property.GetValue(), L"9 2");

    const Property source(L"4 5");
    // A list over a constant property is a copy bound to nothing; moving it must still carry the
    // items along.
    PropertyList copied = source.GetValueList(L' ');
    PropertyList moved(std::move(copied));
    EXPECT_EQ(moved.Join(), L"4 5");
}

// The flag says how missing items are filled: true gives zeros, false repeats the last item. "1 2"
// read into three floats gives 1, 2, 0 or 1, 2, 2.
TEST(PropertyList, FixedCountReadsRepeatOrZeroMissingItems)
{
    float pair[2] = {-1, -1};
    Property(L"5").GetValueList(L' ').GetFloat2(pair, false);
    EXPECT_EQ(pair[0], 5.0f);
    EXPECT_EQ(pair[1], 5.0f);
    Property(L"5").GetValueList(L' ').GetFloat2(pair, true);
    EXPECT_EQ(pair[1], 0.0f);
    // With no items there is none to repeat, so the output is zero even with false. Both elements
    // held other values before, which shows that they were written.
    Property(L"").GetValueList(L' ').GetFloat2(pair, false);
    EXPECT_EQ(pair[0], 0.0f);
    EXPECT_EQ(pair[1], 0.0f);

    float triple[3];
    Property(L"1 2").GetValueList(L' ').GetFloat3(triple, false);
    EXPECT_EQ(triple[2], 2.0f);
    Property(L"1 2").GetValueList(L' ').GetFloat3(triple, true);
    EXPECT_EQ(triple[2], 0.0f);

    float quad[4];
    Property(L"1 2 3 4 5").GetValueList(L' ').GetFloat4(quad, true);
    EXPECT_EQ(quad[3], 4.0f) << "items beyond the output are ignored";

    int32_t ints[2];
    Property(L"-3").GetValueList(L' ').GetInt2(ints, false);
    EXPECT_EQ(ints[1], -3);

    // This read takes no flag and fills with zeros; the preset 9 shows that the missing second
    // element is written and not skipped.
    uint32_t ulongs[2] = {9, 9};
    Property(L"7").GetValueList(L' ').GetULong2(ulongs);
    EXPECT_EQ(ulongs[0], 7u);
    EXPECT_EQ(ulongs[1], 0u);
}
