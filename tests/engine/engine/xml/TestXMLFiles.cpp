// Documents read from and saved to files through the mount list.
#include "engine/engine/app/Environment.h"
#include "engine/engine/io/File.h"
#include "engine/engine/io/FileSystems.h"
#include "engine/engine/debug/Log.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/xml/XMLNode.h"
#include "platform/win32/system/DebugOutput.h"
#include "support/DeflatedZeros.h"
#include "support/XMLShape.h"
#include "support/MountList.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>

using Engine::XML::Attribute;
using Engine::XML::Node;
using Engine::XML::Property;
using TestSupport::Shape;

namespace
{
    std::string Utf16(const std::wstring& text, bool littleEndian)
    {
        std::string bytes = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
        for (const wchar_t unit : text)
        {
            const char low = static_cast<char>(unit & 0xFF);
            const char high = static_cast<char>((unit >> 8) & 0xFF);
            bytes += littleEndian ? std::string{low, high} : std::string{high, low};
        }
        return bytes;
    }

    // What reaches the debugger output: every built ERR and WARN line.
    class DebugLines
    {
    public:
        DebugLines()
        {
            Platform::SetDebugOutputObserver([this](const std::string& line) { text += line; });
        }
        ~DebugLines() { Platform::SetDebugOutputObserver({}); }

        bool Has(const std::string& piece) const { return text.find(piece) != std::string::npos; }

        std::string text;
    };

    // Lets the reader's detailed error lines (verbosity L3) be built while it lives, as the
    // game's own log settings do.
    class DetailedErrors
    {
    public:
        DetailedErrors() : saved(Engine::Log::ReportingLevel(Engine::LogLevel::ERR))
        {
            Engine::Log::ReportingLevel(Engine::LogLevel::ERR) = Engine::LogThreshold::L4;
        }
        ~DetailedErrors() { Engine::Log::ReportingLevel(Engine::LogLevel::ERR) = saved; }
        DetailedErrors(const DetailedErrors&) = delete;
        DetailedErrors& operator=(const DetailedErrors&) = delete;

    private:
        int saved;
    };

    std::string Repeated(const std::string& piece, size_t count)
    {
        std::string text;
        text.reserve(piece.size() * count);
        for (size_t i = 0; i < count; ++i)
            text += piece;
        return text;
    }

    // Each element as name@file:line, in document order.
    std::wstring Places(const Node& node)
    {
        std::wstring out = node.GetName() + L"@" + node.GetFileName() + L":" + std::to_wstring(node.GetLine());
        for (const Node* child : node.GetChildren(std::wstring(), true))
            out += L" " + Places(*child);
        return out;
    }

    class XMLFiles : public ::testing::Test
    {
    protected:
        Node Loaded(const std::wstring& path, bool removeUnreadable = true)
        {
            Node node;
            EXPECT_TRUE(node.Load(Engine::FileEntry(path, nullptr), removeUnreadable))
                << std::string(path.begin(), path.end());
            return node;
        }

        TestSupport::MountList mounts;
        TestSupport::TempFolder folder;
        std::shared_ptr<Engine::IFileSystem> fileSystem = TestSupport::MountList::MountFolder(folder.Root(), 0, false);
    };
}

TEST_F(XMLFiles, SavesUtf16WithItsByteOrderMarkAndTabs)
{
    Node root(L"A");
    root.AddAttribute(Attribute(L"B", L"1"));
    root.AddChild(Node(L"C")).AddProperty(Property(L"t\u00FC"));

    ASSERT_TRUE(root.Save(L"doc.xml", 0, true, fileSystem));
    EXPECT_EQ(folder.Read("doc.xml"), Utf16(L"<?xml version=\"1.0\" encoding=\"utf-16\"?>\n"
                                            L"<A B=\"1\">\n"
                                            L"\t<C> \"|t\u00FC|\" </C>\n"
                                            L"</A>",
                                            true));
    EXPECT_EQ(Shape(Loaded(L"doc.xml")), Shape(root));
}

TEST_F(XMLFiles, ReadsByByteOrderMarkOrDeclaredEncoding)
{
    const std::wstring element = L"<A T=\"Br\u00FCcke \u2013 1\"/>";
    const std::string utf8Element = "<A T=\"Br\xC3\xBC"
                                    "cke \xE2\x80\x93 1\"/>";
    folder.Write("le.xml", Utf16(L"<?xml version=\"1.0\" encoding=\"Windows-1252\"?>" + element, true));
    folder.Write("be.xml", Utf16(L"<?xml version=\"1.0\"?>" + element, false));
    folder.Write("utf8.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + utf8Element);
    folder.Write("bom.xml", "\xEF\xBB\xBF" + utf8Element);
    folder.Write("cp1252.xml", "<?xml version=\"1.0\" encoding=\"Windows-1252\"?><A T=\"Br\xFC"
                               "cke \x96 1\"/>");
    folder.Write("comments.xml", Utf16(L"<?xml version=\"1.0\"?><!-- c -->" + element + L"<!-- d -->", true));
    folder.Write("comments8.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?><!-- c -->" + utf8Element + "<!-- d -->");
    const std::wstring expected = L"A[T=Br\u00FCcke \u2013 1;]";
    for (const wchar_t* name :
         {L"le.xml", L"be.xml", L"utf8.xml", L"bom.xml", L"cp1252.xml", L"comments.xml", L"comments8.xml"})
        EXPECT_EQ(Shape(Loaded(name)), expected) << Platform::Utf16UnitsToUtf8(name);

    // Without a declaration the file's own code page holds.
    folder.Write("cp850.xml", "<A T=\"Br\x81"
                              "cke\"/>");
    Engine::File file;
    ASSERT_TRUE(file.Open(L"cp850.xml"));
    file.SetCodePage(850);
    Node node;
    EXPECT_TRUE(node.LoadFromFile(file, true));
    EXPECT_EQ(Shape(node), L"A[T=Br\u00FCcke;]");

    // Names are matched exactly: "UTF-8" leaves the file's own code page, Windows-1252, in force.
    folder.Write("upper.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + utf8Element);
    EXPECT_EQ(Shape(Loaded(L"upper.xml")), L"A[T=Br\u00C3\u00BCcke \u00E2\u20AC\u201C 1;]");
}

TEST_F(XMLFiles, AppendsIncludedDocumentsLast)
{
    folder.Write("main.xml", "<A><XML_INCLUDE FILE=\"parts\\inc.xml\"/><B/><XML_INCLUDE FILE=\"missing.xml\"/></A>");
    folder.Write("parts/inc.xml", "<INC X=\"1\"><C/></INC>");
    EXPECT_EQ(Shape(Loaded(L"main.xml")), L"A[B[]INC[X=1;C[]]]");
}

TEST_F(XMLFiles, EndsIncludeCycles)
{
    folder.Write("a.xml", "<A><XML_INCLUDE FILE=\"b.xml\"/></A>");
    folder.Write("b.xml", "<B><XML_INCLUDE FILE=\"a.xml\"/><XML_INCLUDE FILE=\"b.xml\"/></B>");
    // A document whose root is an include of itself.
    folder.Write("loop.xml", "<XML_INCLUDE FILE=\"loop.xml\"/>");
    folder.Write("c.xml", "<C><XML_INCLUDE FILE=\"loop.xml\"/></C>");

    DebugLines lines;
    EXPECT_EQ(Shape(Loaded(L"a.xml")), L"A[B[]]");
    EXPECT_TRUE(lines.Has("Engine::XML::Node::load Include a.xml skipped: it leads round in a circle!"));
    EXPECT_TRUE(lines.Has("Engine::XML::Node::load Include b.xml skipped: it leads round in a circle!"));
    EXPECT_EQ(Shape(Loaded(L"c.xml")), L"C[]");
}

TEST_F(XMLFiles, DropsElementsWhoseConditionIsFalseWhileReading)
{
    Engine::MyEngine::GetInstance()->GetEnvironment()->SetVariable(std::wstring(L"XML_FILES_OFF"), std::wstring(L"0"));
    folder.Write("cond.xml", "<A><B><XML_READABLE KEY=\"XML_FILES_OFF\"/></B><C/></A>");
    EXPECT_EQ(Shape(Loaded(L"cond.xml")), L"A[C[]]");
    EXPECT_EQ(Shape(Loaded(L"cond.xml", false)), L"A[B[]C[]]");
}

TEST_F(XMLFiles, TypedTextSurvivesASaveAndALoad)
{
    Node profile(L"PROFIL");
    profile.AddAttribute(Attribute(L"NAME", L"a\"b>c"));
    profile.AddProperty(Property(L"<&>|\""));
    ASSERT_TRUE(profile.Save(L"profil.xml", 0, true, fileSystem));
    EXPECT_EQ(Shape(Loaded(L"profil.xml")), L"PROFIL[NAME=a\"b>c;'<&>|\"';]");
}

TEST_F(XMLFiles, CompressedSavesReadBackTheSame)
{
    Node root(L"A");
    for (int i = 0; i < 50; ++i)
        root.AddChild(Node(L"ITEM")).AddAttribute(Attribute(L"N", std::to_wstring(i)));
    ASSERT_TRUE(root.Save(L"packed.xml", 1, true, fileSystem));
    const std::string bytes = folder.Read("packed.xml");
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x78);
    EXPECT_EQ(Shape(Loaded(L"packed.xml")), Shape(root));
}

TEST_F(XMLFiles, LoadsFromAnOpenFile)
{
    folder.Write("open.xml", "<A B=\"1\"/>");
    Engine::File file;
    ASSERT_TRUE(file.Open(L"open.xml"));
    Node node;
    EXPECT_TRUE(node.Load(file));
    EXPECT_EQ(Shape(node), L"A[B=1;]");

    Node kept(L"KEPT");
    EXPECT_FALSE(kept.Load(Engine::File()));
    EXPECT_FALSE(kept.Load(L"nowhere.xml"));
    EXPECT_EQ(Shape(kept), L"KEPT[]");
}

TEST_F(XMLFiles, FailedSavesReportFalseAndKeepWhatWasThere)
{
    Node root(L"A");
    folder.Write("old.xml", "<OLD/>");
    folder.Write("blocked", "a file where a folder would have to be");
    std::filesystem::create_directories(folder.Path() / "taken.xml" / "inside");

    DebugLines lines;
    // The folder can not be made: the file layer throws, the save reports false.
    EXPECT_FALSE(root.Save(L"blocked\\old.xml", 0, true, fileSystem));
    EXPECT_TRUE(lines.Has("Engine::XML::Node::Save blocked\\old.xml not saved!"));
    // A folder stands where the file would go.
    EXPECT_FALSE(root.Save(L"taken.xml", 0, true, fileSystem));
    EXPECT_TRUE(std::filesystem::is_directory(folder.Path() / "taken.xml" / "inside"));
    EXPECT_EQ(folder.Read("old.xml"), "<OLD/>");

    // Nothing writable mounted.
    Engine::FileSystems::Remove(fileSystem);
    TestSupport::MountList::MountFolder(folder.Root(), 0, true);
    EXPECT_FALSE(root.Save(L"old.xml", 0, true, nullptr));
    EXPECT_EQ(folder.Read("old.xml"), "<OLD/>");
}

TEST_F(XMLFiles, ReadErrorsNameTheFileAndTheLine)
{
    // Lines are those of the file, whatever declarations and comments were taken out before.
    folder.Write("unclosed.xml", "<?xml version=\"1.0\"?>\n<!-- two\nlines -->\n<ROOT>\n\t<A>\n\t<B/>\n</ROOT>\n");
    folder.Write("quote.xml", "<ROOT>\n<!-- a > b -->\n\t<A X=\"1/>\n\t<B Y=\"2\"/>\n</ROOT>\n");
    folder.Write("property.xml", "<ROOT>\n\n\t\"|open text\n</ROOT>\n");

    const DetailedErrors detailed;
    DebugLines lines;
    EXPECT_EQ(Shape(Loaded(L"unclosed.xml")), L"ROOT[A[B[]]]");
    EXPECT_TRUE(lines.Has("Engine::XML::Node::load Node: A not closed (unclosed.xml, line 5)")) << lines.text;
    EXPECT_TRUE(lines.Has("Engine::XML::Node::load Node: ROOT not closed (unclosed.xml, line 4)")) << lines.text;
    // The same in UTF-16, whose text the reader changes where it stands.
    folder.Write("unclosed16.xml",
                 Utf16(L"<?xml version=\"1.0\"?>\n<!-- two\nlines -->\n<ROOT>\n\t<A>\n\t<B/>\n</ROOT>\n", true));
    EXPECT_EQ(Shape(Loaded(L"unclosed16.xml")), L"ROOT[A[B[]]]");
    EXPECT_TRUE(lines.Has("Engine::XML::Node::load Node: A not closed (unclosed16.xml, line 5)")) << lines.text;

    // A missing double quote runs the tag on to the end of the text.
    Loaded(L"quote.xml");
    EXPECT_TRUE(
        lines.Has("Engine::XML::Node::Deserialize Tag not ended, a double quote may be missing (quote.xml, line 3)"))
        << lines.text;
    Loaded(L"property.xml");
    EXPECT_TRUE(lines.Has("Engine::XML::Node::Deserialize Text property not ended (property.xml, line 3)"))
        << lines.text;

    // A text read on its own has no file, only lines.
    Node node;
    EXPECT_TRUE(node.Deserialize(L"<A>\n<B>\n</A>", false, true));
    EXPECT_TRUE(lines.Has("Engine::XML::Node::load Node: B not closed (line 2)")) << lines.text;
}

TEST_F(XMLFiles, ElementsKnowTheFileAndTheLineOfTheirStartTag)
{
    // Lines are those of the file: the declaration and the comments taken out before reading
    // take their line breaks with them. An included document's elements name the included file,
    // here one in UTF-16 with line ends of two characters.
    folder.Write("main.xml", "<?xml version=\"1.0\"?>\n<!-- two\nlines -->\n<ROOT>\n\t<A/>\n"
                             "\t<XML_INCLUDE FILE=\"parts\\inc.xml\"/>\n\t<B X=\"1\"\n\t   Y=\"2\"><C/></B>\n"
                             "<!-- a\n-->\t<D>\"|a\nb|\"</D><E/>\n</ROOT>\n");
    folder.Write("parts/inc.xml", Utf16(L"<!-- x -->\r\n\r\n<INC>\r\n\t<F/>\r\n</INC>", true));

    const Node root = Loaded(L"main.xml");
    EXPECT_EQ(Places(root), L"ROOT@main.xml:4 A@main.xml:5 B@main.xml:7 C@main.xml:8 D@main.xml:10 "
                            L"E@main.xml:11 INC@parts\\inc.xml:3 F@parts\\inc.xml:4");
    const Node* b = root.FindChild(L"B");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Engine::XML::Location(*b), L" (main.xml, line 7)");
    EXPECT_EQ(Engine::XML::Location(*root.FindChild(L"INC")->FindChild(L"F")), L" (parts\\inc.xml, line 4)");
    // A declaration inside a comment goes first, the rest of the comment after it.
    folder.Write("nested.xml", "<!-- one\n<?xml version=\"1.0\"\n?>\ntwo -->\n<R>\n<S/></R>");
    EXPECT_EQ(Places(Loaded(L"nested.xml")), L"R@nested.xml:5 S@nested.xml:6");
    // A copy was read where the original was.
    const Node copy(*b);
    EXPECT_EQ(Places(copy), L"B@main.xml:7 C@main.xml:8");

    // A text read on its own has lines but no file; a node made in code has neither.
    Node text;
    ASSERT_TRUE(text.Deserialize(L"<A>\n\t<B/>\n</A>", false, true));
    EXPECT_EQ(Places(text), L"A@:1 B@:2");
    EXPECT_EQ(Engine::XML::Location(*text.FindChild(L"B")), L" (line 2)");
    Node made(L"M");
    made.AddChild(Node(L"N"));
    EXPECT_EQ(Places(made), L"M@:0 N@:0");
    EXPECT_EQ(Engine::XML::Location(made), L"");
    // Reading into a node replaces its place; clearing it forgets it.
    made = root;
    EXPECT_EQ(made.GetLine(), 4u);
    made.Clear();
    EXPECT_EQ(Places(made), L"@:0");
}

TEST_F(XMLFiles, ElementLinesHoldAcrossBlocksOfTheText)
{
    // Elements between runs of blanks, line ends, comments and declarations of every length,
    // so that their tags fall everywhere in and across the blocks the reader counts in; each
    // element's line is counted here in the text as written.
    std::mt19937 random(7);
    const auto filler = [&random]() {
        std::string text;
        switch (random() % 6)
        {
        case 0:
            text.append(random() % 150, ' ');
            break;
        case 1:
            text.append(random() % 4, '\n');
            break;
        case 2:
            text += "\r\n";
            break;
        case 3:
            text += "<!--" + std::string(random() % 80, '\n') + "-->";
            break;
        case 4:
            text += "<!-- a\n<?xml version=\"1.0\"\n?>" + std::string(random() % 3, '\n') + "b -->";
            break;
        default:
            text += "<?xml version=\"1.0\"" + std::string(random() % 3, '\n') + "?>";
            break;
        }
        return text;
    };
    for (int round = 0; round < 40; ++round)
    {
        std::string text = filler();
        std::wstring expected = L"R@:" + std::to_wstring(1 + std::count(text.begin(), text.end(), '\n'));
        text += "<R>";
        const int count = static_cast<int>(random() % 20);
        for (int i = 0; i < count; ++i)
        {
            text += filler();
            expected +=
                L" E" + std::to_wstring(i) + L"@:" + std::to_wstring(1 + std::count(text.begin(), text.end(), '\n'));
            text += "<E" + std::to_string(i) + "/>";
        }
        text += filler() + "</R>";

        Node fromText;
        ASSERT_TRUE(fromText.Deserialize(std::wstring(text.begin(), text.end()), false, true)) << text;
        ASSERT_EQ(Places(fromText), expected) << text;
        const std::string name = "lines" + std::to_string(round);
        folder.Write(name + "-8.xml", text);
        folder.Write(name + "-16.xml", Utf16(std::wstring(text.begin(), text.end()), true));
        for (const std::string& file : {name + "-8.xml", name + "-16.xml"})
        {
            std::wstring inFile = expected;
            const std::wstring wide(file.begin(), file.end());
            for (size_t at = inFile.find(L"@:"); at != std::wstring::npos;
                 at = inFile.find(L"@:", at + wide.size() + 2))
                inFile.insert(at + 1, wide);
            ASSERT_EQ(Places(Loaded(wide)), inFile) << text;
        }
    }
}

TEST_F(XMLFiles, DeepNestingIsRefusedWithTheFileNamed)
{
    // As deep as the limit reads; one more level is refused. 100,000 levels overflowed the
    // stack: they are refused the same way, without going deeper than the limit.
    folder.Write("limit.xml", Repeated("<A>", 1000) + Repeated("</A>", 1000));
    folder.Write("beyond.xml", "<A>\n" + Repeated("<A>", 1000) + Repeated("</A>", 1001));
    folder.Write("deep.xml", Repeated("<A>", 100000) + Repeated("</A>", 100000));
    // An include counts on from its own level.
    folder.Write("outer.xml", "<O><XML_INCLUDE FILE=\"limit.xml\"/><P/></O>");

    const DetailedErrors detailed;
    DebugLines lines;
    Node limit = Loaded(L"limit.xml");
    unsigned depth = 0;
    for (const Node* level = &limit; level; level = level->GetChild(L"A", 0, true))
        ++depth;
    EXPECT_EQ(depth, 1000u);

    for (const wchar_t* refused : {L"beyond.xml", L"deep.xml"})
    {
        Node node(L"KEPT");
        EXPECT_FALSE(node.Load(Engine::FileEntry(refused, nullptr), true));
        EXPECT_TRUE(node.IsEmpty(false)) << "nothing of a refused document is left";
    }
    EXPECT_TRUE(lines.Has("Engine::XML::Node::Deserialize Document refused: its elements nest deeper than 1000 levels "
                          "(beyond.xml, line 2)!"))
        << lines.text;
    EXPECT_TRUE(lines.Has("Engine::XML::Node::Load deep.xml not loaded!")) << lines.text;

    // The included document would stand one level too deep: it is left out, the rest is read.
    EXPECT_EQ(Shape(Loaded(L"outer.xml")), L"O[P[]]");
}

TEST_F(XMLFiles, IncludesNestAtMost64DocumentsDeep)
{
    // 1,000 documents, each including the next: every one goes deeper on the stack, which
    // overflowed some 500 documents down in the sanitizer build. The 65th is left out.
    for (int i = 0; i < 1000; ++i)
        folder.Write("chain" + std::to_string(i) + ".xml",
                     "<C><XML_INCLUDE FILE=\"chain" + std::to_string(i + 1) + ".xml\"/></C>");

    DebugLines lines;
    const Node root = Loaded(L"chain0.xml");
    unsigned documents = 1;
    for (const Node* level = &root; level->GetChildCount(std::wstring(), true) == 1;
         level = level->GetChild(std::wstring(), 0, true))
        ++documents;
    EXPECT_EQ(documents, 64u);
    EXPECT_TRUE(
        lines.Has("Engine::XML::Node::load Include chain64.xml skipped: documents nest deeper than 64 (chain63.xml)!"))
        << lines.text;
}

TEST_F(XMLFiles, AFileIncludingItselfUnderAnySpellingIsSkippedAtOnce)
{
    // Ten spellings of one file; each multiplied the work by ten while they were told apart.
    folder.Write("a.xml", "<A><XML_INCLUDE FILE=\"a.xml\"/><XML_INCLUDE FILE=\".\\a.xml\"/>"
                          "<XML_INCLUDE FILE=\".\\.\\a.xml\"/><XML_INCLUDE FILE=\"./a.xml\"/>"
                          "<XML_INCLUDE FILE=\".//a.xml\"/><XML_INCLUDE FILE=\"\\a.xml\"/>"
                          "<XML_INCLUDE FILE=\"A.XML\"/><XML_INCLUDE FILE=\".\\.\\.\\A.Xml\"/>"
                          "<XML_INCLUDE FILE=\"a.x*\"/><XML_INCLUDE FILE=\".\\*.xml\"/><B/></A>");
    DebugLines lines;
    EXPECT_EQ(Shape(Loaded(L"a.xml")), L"A[B[]]");
    EXPECT_TRUE(lines.Has("Include .\\.\\.\\A.Xml skipped: it leads round in a circle!")) << lines.text;
    EXPECT_TRUE(lines.Has("Include .\\*.xml skipped: it leads round in a circle!")) << lines.text;
}

TEST_F(XMLFiles, IncludesThatMultiplyRunOutOfTheReadsBudget)
{
    // No circle, but every level multiplies: 65 x 65 includes pass the 4,096 one read follows.
    folder.Write("top.xml", "<TOP>" + Repeated("<XML_INCLUDE FILE=\"mid.xml\"/>", 65) + "</TOP>");
    folder.Write("mid.xml", "<MID>" + Repeated("<XML_INCLUDE FILE=\"leaf.xml\"/>", 65) + "</MID>");
    folder.Write("leaf.xml", "<LEAF/>");
    folder.Write("fine.xml", "<FINE><XML_INCLUDE FILE=\"mid.xml\"/></FINE>");

    const DetailedErrors detailed;
    DebugLines lines;
    Node node;
    EXPECT_FALSE(node.Load(Engine::FileEntry(L"top.xml", nullptr), true));
    EXPECT_TRUE(lines.Has("Engine::XML::Node::load Read refused (mid.xml): more than 4096 includes in one read!"))
        << lines.text.substr(0, 2000);
    EXPECT_TRUE(lines.Has("Engine::XML::Node::Load top.xml not loaded!"));

    // The next read starts afresh.
    EXPECT_EQ(Loaded(L"fine.xml").GetChild(L"MID", 0, true)->GetChildCount(L"LEAF", true), 65u);
}

TEST_F(XMLFiles, ManyIncludesAreReadInOnePass)
{
    // 4,000 elements, every other one an include: they used to leave the children one at a
    // time from the front. The included documents come last, in the order of their includes;
    // an included root that is an include itself is read in turn, after them.
    folder.Write("part.xml", "<PART/>");
    folder.Write("forward.xml", "<XML_INCLUDE FILE=\"last.xml\"/>");
    folder.Write("last.xml", "<LAST/>");
    std::string text = "<A><XML_INCLUDE FILE=\"forward.xml\"/>";
    for (int i = 0; i < 2000; ++i)
        text += "<XML_INCLUDE FILE=\"part.xml\" N=\"" + std::to_string(i) + "\"/><B N=\"" + std::to_string(i) + "\"/>";
    folder.Write("many.xml", text + "</A>");

    const Node node = Loaded(L"many.xml");
    ASSERT_EQ(node.GetChildCount(std::wstring(), true), 4001u);
    EXPECT_EQ(node.GetChildCount(L"XML_INCLUDE", true), 0u);
    for (const int i : {0, 1234, 1999})
    {
        EXPECT_EQ(node.GetChild(std::wstring(), i, true)->GetAttribute(L"N")->GetValue(), std::to_wstring(i));
        EXPECT_EQ(node.GetChild(std::wstring(), 2000 + i, true)->GetName(), L"PART");
    }
    EXPECT_EQ(node.GetChild(std::wstring(), 4000, true)->GetName(), L"LAST");
}

TEST_F(XMLFiles, ALongIncludePathIsNormalisedInOnePass)
{
    // 800,000 separators before the name: erased one at a time, they took seconds.
    folder.Write("part.xml", "<PART/>");
    folder.Write("long.xml", "<A><XML_INCLUDE FILE=\"" + std::string(800000, '\\') + "part.xml\"/></A>");
    EXPECT_EQ(Shape(Loaded(L"long.xml")), L"A[PART[]]");
}

TEST_F(XMLFiles, ADecompressionBombIsRefusedWithALogLine)
{
    // Some 100 KB that inflate to 96 MiB of zeros, beyond what any file may inflate to. They
    // are refused before any room is made for them.
    const std::string stream = TestSupport::DeflatedZeros(96);
    ASSERT_LT(stream.size(), 200000u);
    folder.Write("bomb.xml", stream);

    const DetailedErrors detailed;
    DebugLines lines;
    Node node(L"KEPT");
    EXPECT_FALSE(node.Load(Engine::FileEntry(L"bomb.xml", nullptr), true));
    EXPECT_EQ(Shape(node), L"KEPT[]");
    EXPECT_TRUE(lines.Has("Engine::FilePtr::Decompress bomb.xml refused: it inflates to more than 67108864 bytes!"))
        << lines.text;
    EXPECT_TRUE(lines.Has("Engine::XML::Node::Load bomb.xml not loaded!")) << lines.text;
}
