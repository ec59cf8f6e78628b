// Documents read from and written to text in memory.
#include "engine/engine/app/Environment.h"
#include "engine/engine/debug/Log.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/engine/xml/XMLReadAble.h"
#include "engine/engine/xml/XMLToken.h"
#include "platform/win32/system/DebugOutput.h"
#include "support/XMLShape.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Engine::XML::Attribute;
using Engine::XML::Node;
using Engine::XML::Property;
using TestSupport::Shape;
using Engine::XML::Token;

namespace
{
    Node ParsedText(const std::wstring& text, bool removeUnreadable = true)
    {
        Node node;
        EXPECT_TRUE(node.Deserialize(text, false, removeUnreadable)) << text;
        return node;
    }

    std::wstring Serialized(const Node& node, bool removeUnreadable = true)
    {
        std::wstring out;
        EXPECT_TRUE(node.Serialize(out, 0, removeUnreadable));
        return out;
    }

    std::vector<std::wstring> TokenTexts(const std::wstring& text)
    {
        std::vector<std::wstring> out;
        for (const Token& token : Engine::XML::Tokenize(text))
            out.push_back(std::to_wstring(token.kind) + L":" + token.text);
        return out;
    }

    void SetVariable(const std::wstring& name, const std::wstring& value)
    {
        Engine::MyEngine::GetInstance()->GetEnvironment()->SetVariable(name, value);
    }

    // Raises the error threshold so that the reader's detailed error lines are built, and
    // collects what reaches the debugger output.
    class ErrorLines
    {
    public:
        ErrorLines() : saved(Engine::Log::ReportingLevel(Engine::LogLevel::ERR))
        {
            Engine::Log::ReportingLevel(Engine::LogLevel::ERR) = Engine::LogThreshold::L4;
            Platform::SetDebugOutputObserver([this](const std::string& line) { text += line; });
        }
        ~ErrorLines()
        {
            Platform::SetDebugOutputObserver({});
            Engine::Log::ReportingLevel(Engine::LogLevel::ERR) = saved;
        }

        std::string text;

    private:
        int saved;
    };
}

TEST(XMLText, WritesTabIndentedElementsWithTheirAttributesAndTexts)
{
    Node root(L"ROOT");
    root.AddAttribute(Attribute(L"A", L"1"));
    Node& item = root.AddChild(Node(L"ITEM"));
    item.AddProperty(Property(L"first"));
    item.AddProperty(Property(L"second"));
    Node& group = root.AddChild(Node(L"GROUP NAME"));
    group.AddProperty(Property(L"text"));
    group.AddChild(Node(L"EMPTY"));
    group.AddChild(Node(L"LEAF")).AddAttribute(Attribute(L"X", L"2"));

    EXPECT_EQ(Serialized(root), L"<ROOT A=\"1\">\n"
                                L"\t<ITEM> \"|first|\" \"|second|\" </ITEM>\n"
                                L"\t<GROUP%&NAME>\n"
                                L"\t\"|text|\"\n"
                                L"\t\t<EMPTY> </EMPTY>\n"
                                L"\t\t<LEAF X=\"2\"/>\n"
                                L"\t</GROUP%&NAME>\n"
                                L"</ROOT>");
    EXPECT_EQ(Shape(ParsedText(Serialized(root))), Shape(root));
    EXPECT_EQ(Shape(root), L"ROOT[A=1;ITEM['first';'second';]GROUP NAME['text';EMPTY[]LEAF[X=2;]]]");
}

TEST(XMLText, ReservedCharactersSurviveWritingAndReading)
{
    Node root(L"PROFILE");
    root.AddAttribute(Attribute(L"NAME", L"a\"b>c"));
    root.AddAttribute(Attribute(L"MORE", L"<&amp;>"));
    root.AddProperty(Property(L"x|\"y|"));

    const std::wstring text = Serialized(root);
    EXPECT_EQ(text, L"<PROFILE NAME=\"a&quot;b&gt;c\" MORE=\"&lt;&amp;amp;&gt;\"> \"|x|&quot;y||\" </PROFILE>");
    EXPECT_EQ(Shape(ParsedText(text)), Shape(root));
}

TEST(XMLText, ReadsEntitiesAndQuotedClosingBracketsOfHandWrittenFiles)
{
    EXPECT_EQ(Shape(ParsedText(L"<A V=\"x>y\" W=\"&lt;&unknown;&amp;lt;&\"> \"|&quot;1 &gt; 0&quot;|\" </A>")),
              L"A[V=x>y;W=<&unknown;&lt;&;'\"1 > 0\"';]");
}

TEST(XMLText, CutsTextIntoTokens)
{
    const struct
    {
        std::wstring text;
        std::vector<std::wstring> tokens;
    } cases[] = {
        {L"<A B=\"1\" C=\"2\"></A>", {L"0:A", L"2:B=\"1\"", L"2:C=\"2\"", L"0:/A"}},
        // Self-closing after the name, after a blank (with a tab after it) or after attributes.
        {L"<A/><B /\t><C D=\"1\"/>", {L"5:A", L"5:B", L"5:C", L"2:D=\"1\""}},
        // Blanks around "=": the value keeps the blank and the opening quote.
        {L"<A B = \"1\">", {L"0:A", L"2:B = \"1\""}},
        // An attribute before any blank leaves the name empty.
        {L"<X=\"1\" Y=\"2\">", {L"0:", L"2:X=\"1\"", L"2:Y=\"2\""}},
        // Tabs and line breaks are no separators.
        {L"<A\tB>", {L"0:A\tB"}},
        {L"<A%&B></A%&B>", {L"0:A B", L"0:/A B"}},
        // A bar in a text stays; a bar before a double quote ends it.
        {L"\"|a|b||\"", {L"1:a|b|"}},
        {L"\"|a|\"b|\"", {L"1:a"}},
        // A double quote between tags swallows the next character.
        {L"\"<A><B>", {L"0:B"}},
        // Open at the end: nothing.
        {L"<A", {}},
        {L"\"|open", {}},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(TokenTexts(entry.text), entry.tokens) << entry.text;
}

TEST(XMLText, DropsDeclarationsAndComments)
{
    EXPECT_EQ(Shape(ParsedText(L"<?xml version=\"1.0\"?><A<!-- inside --> B=\"1\"><?xml?><!--x--><C/></A>")),
              L"A[B=1;C[]]");
    // A removal that brings an opening together is found as well; so is "<!-->".
    EXPECT_EQ(Shape(ParsedText(L"<A><!<!-- x -->-- y --><!-->z</A>")), L"A[]");
    // Without its end a comment takes the rest of the text with it.
    EXPECT_EQ(Shape(ParsedText(L"<A><B/><!-- open <C/></A>")), L"A[B[]]");

    std::wstring out;
    EXPECT_FALSE(Engine::XML::RemoveSpans(L"<A/>", L"<!--", L"-->", out, nullptr));
    EXPECT_TRUE(Engine::XML::RemoveSpans(L"a<?<?xml 1?>xml 2?>b<?xml", L"<?xml", L"?>", out, nullptr));
    EXPECT_EQ(out, L"ab");
}

TEST(XMLText, ALeadingDeclarationGoesWithoutMovingTheRest)
{
    // The declaration alone at the start, comments after it; then a second declaration, which
    // makes the start no special case.
    EXPECT_EQ(Shape(ParsedText(L"<?xml version=\"1.0\"?><!-- c --><A B=\"1\"><!--x--><C/></A>")), L"A[B=1;C[]]");
    EXPECT_EQ(Shape(ParsedText(L"<?xml?><!<?xml x?>-- y --><A/>")), L"A[]");
    // The text may be the node's own: what is left of it must outlive the clearing of the node.
    Node node(L"HOLDER");
    node.AddProperty(Property(L"<?xml version=\"1.0\"?><A B=\"1\"/>"));
    EXPECT_TRUE(node.Deserialize(node.GetProperty(0)->GetValue(), false, true));
    EXPECT_EQ(Shape(node), L"A[B=1;]");
}

TEST(XMLText, ReadsTheDeclarationAlone)
{
    Node header;
    ASSERT_TRUE(header.Deserialize(L"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<A/>", true, true));
    EXPECT_EQ(Shape(header), L"Txml[version=1.0;encoding=utf-8;]");

    Node single;
    ASSERT_TRUE(single.Deserialize(L"<?xml version='1.0' encoding='utf-8'?><A/>", true, true));
    EXPECT_EQ(single.GetAttribute(L"encoding"), nullptr);

    Node none(L"KEPT");
    EXPECT_FALSE(none.Deserialize(L"<A/>", true, true));
    EXPECT_EQ(none.GetName(), L"KEPT");
}

TEST(XMLText, BuildsWhatItCanFromFaultyTexts)
{
    // Stray closing tags are passed over, anything after the root ignored, a self-closing element
    // leaves the text after it to its parent.
    EXPECT_EQ(Shape(ParsedText(L"<A></B><C/> \"|t|\" </A><D/>")), L"A['t';C[]]");

    ErrorLines errors;
    Node open;
    EXPECT_TRUE(open.Deserialize(L"<A><B> \"|t|\"", false, true));
    EXPECT_EQ(Shape(open), L"A[B['t';]]");
    EXPECT_NE(errors.text.find("Engine::XML::Node::load Node: B not closed"), std::string::npos);
    EXPECT_NE(errors.text.find("Engine::XML::Node::load Node: A not closed"), std::string::npos);

    // No element at all: the node stays as it was.
    Node kept(L"KEPT");
    EXPECT_FALSE(kept.Deserialize(L"just text <!-- <A/> -->", false, true));
    EXPECT_EQ(kept.GetName(), L"KEPT");
    EXPECT_NE(errors.text.find("Engine::XML::Node::Deserialize no Tokens found!"), std::string::npos);

    // Text before the first tag: the node is rebuilt from nothing and the read fails.
    Node cleared(L"KEPT");
    EXPECT_FALSE(cleared.Deserialize(L"\"|t|\"<A/>", false, true));
    EXPECT_EQ(Shape(cleared), L"[]");
}

// A damaged tag whose attribute name holds a quote: taken, it was written back as it stood, and
// the written file no longer read past it (a saved player after it was lost).
TEST(XMLText, AnAttributeNameWithAQuoteIsRefusedSoThatWhatIsWrittenReadsBack)
{
    ErrorLines errors;
    const Node damaged = ParsedText(L"<ROOT>\n<A N\"=EHARD\" B=\"0\"/>\n<C/></ROOT>");
    EXPECT_NE(errors.text.find("refused: no name"), std::string::npos) << errors.text;
    for (const Attribute& attribute : damaged.GetChild(L"A", 0, true)->GetAttributes())
        EXPECT_EQ(attribute.GetName().find_first_of(L"\"'<>"), std::wstring::npos) << attribute.GetName();
    const Node again = ParsedText(Serialized(damaged));
    EXPECT_EQ(Shape(again), Shape(damaged));
    EXPECT_NE(again.GetChild(L"C", 0, true), nullptr);
}

// Names that a damaged file gives elements and attributes between quotes, as a file in another
// encoding read as UTF-8 does: each is refused, and what is written of the rest reads back as it
// was, with the elements that follow.
TEST(XMLText, ANameWithAQuoteBracketOrControlCharacterIsRefusedSoThatWhatIsWrittenReadsBack)
{
    const std::wstring nul(1, L'\0');
    const std::wstring cases[] = {
        L"<ROOT>\n<A\"x>y\" C=\"1\"/>\n<D/></ROOT>",
        L"<ROOT>\n<A" + nul + L"\"" + nul + L"/" + nul + L">" + nul + L"\" C=\"1\"/>\n<D/></ROOT>",
        L"<ROOT>\n<A\"\n\t<B\" C=\"1\"/>\n<D/></ROOT>",
        L"<ROOT>\n<A " + nul + L"N" + nul + L"=\"1\"/>\n<D/></ROOT>",
    };
    for (const std::wstring& text : cases)
    {
        SCOPED_TRACE(testing::PrintToString(text));
        ErrorLines errors;
        const Node damaged = ParsedText(text);
        EXPECT_NE(errors.text.find("refused: no name"), std::string::npos) << errors.text;
        EXPECT_NE(damaged.GetChild(L"D", 0, true), nullptr);
        const Node again = ParsedText(Serialized(damaged));
        EXPECT_EQ(Shape(again), Shape(damaged));
    }
}

TEST(XMLText, BuildsFromTokensHandedIn)
{
    const std::vector<Token> tokens = {{L"A", Token::TAG},       {L"B=\"1\"", Token::ATTRIBUTE},
                                       {L"C", Token::EMPTY_TAG}, {L"t", Token::PROPERTY},
                                       {L"/A", Token::TAG},      {L"D", Token::TAG}};
    Node node;
    unsigned index = 0;
    bool ok = true;
    node.load(tokens, index, ok, true);
    EXPECT_TRUE(ok);
    EXPECT_EQ(index, 4u);
    EXPECT_EQ(Shape(node), L"A[B=1;'t';C[]]");

    unsigned last = static_cast<unsigned>(tokens.size());
    Node beyond;
    beyond.load(tokens, last, ok, true);
    EXPECT_FALSE(ok);
}

TEST(XMLText, ConditionsComeFromTheirElementsAndCanDropElementsWhileReading)
{
    SetVariable(L"XML_TEXT_ON", L"1");
    SetVariable(L"XML_TEXT_OFF", L"0");
    const std::wstring text = L"<A>"
                              L"<YES><XML_READABLE KEY=\"XML_TEXT_ON\"/></YES>"
                              L"<NO><XML_READABLE KEY=\"XML_TEXT_OFF\"/></NO>"
                              L"<KEEP XML_REMOVE_READABLE=\"0\"><NO><XML_READABLE KEY=\"XML_TEXT_OFF\"/></NO></KEEP>"
                              L"</A>";

    const Node dropped = ParsedText(text, true);
    EXPECT_EQ(Shape(dropped), L"A[YES[]KEEP[NO[]]]");
    ASSERT_NE(dropped.GetChild(L"YES", 0, true), nullptr);
    EXPECT_TRUE(dropped.GetChild(L"YES", 0, true)->GetReadAble());

    const Node kept = ParsedText(text, false);
    EXPECT_EQ(Shape(kept), L"A[YES[]NO[]KEEP[NO[]]]");
    EXPECT_EQ(kept.GetChildCount(std::wstring(), false), 2u);

    // The attribute wins over the read's own setting, for the children after it.
    EXPECT_EQ(
        Shape(ParsedText(L"<A XML_REMOVE_READABLE=\"1\"><NO><XML_READABLE KEY=\"XML_TEXT_OFF\"/></NO></A>", false)),
        L"A[]");
    // The root's own condition never decides whether it is read.
    const Node root = ParsedText(L"<A><XML_READABLE KEY=\"XML_TEXT_OFF\"/><B/></A>", true);
    EXPECT_EQ(Shape(root), L"A[B[]]");
    EXPECT_FALSE(root.IsReadable());
}

TEST(XMLText, WritesConditionsAsALastChildWithoutChangingTheTree)
{
    SetVariable(L"XML_TEXT_OFF", L"0");
    Node root(L"A");
    Node& child = root.AddChild(Node(L"B"));
    child.AddChild(Node(L"C"));
    auto condition = std::make_shared<Engine::XML::ReadAble>();
    condition->Load(ParsedText(L"<XML_READABLE KEY=\"XML_TEXT_OFF\"/>"));
    child.SetReadAble(condition);

    EXPECT_EQ(Serialized(root, true), L"<A>\n</A>");
    EXPECT_EQ(Serialized(root, false), L"<A>\n"
                                       L"\t<B>\n"
                                       L"\t\t<C> </C>\n"
                                       L"\t\t<XML_READABLE DEFAULT=\"1\" INVERT=\"0\" INVERT_SUBS=\"0\" AND_SUBS=\"1\" "
                                       L"KEY=\"XML_TEXT_OFF\" VALUE=\"\"/>\n"
                                       L"\t</B>\n"
                                       L"</A>");
    EXPECT_EQ(child.GetChildCount(std::wstring(), true), 1u);

    const Node back = ParsedText(Serialized(root, false), false);
    EXPECT_EQ(Shape(back), L"A[B[C[]]]");
    EXPECT_FALSE(back.GetChild(L"B", 0, true)->IsReadable());
}

TEST(XMLText, ReadsATextHeldByTheNodeItself)
{
    Node node(L"HOLDER");
    node.AddProperty(Property(L"<A B=\"1\"/>"));
    EXPECT_TRUE(node.Deserialize(node.GetProperty(0)->GetValue(), false, true));
    EXPECT_EQ(Shape(node), L"A[B=1;]");
}
