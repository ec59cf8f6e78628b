// Documents read from and saved to files through the mount list.
#include "engine/engine/app/Environment.h"
#include "engine/engine/io/File.h"
#include "engine/engine/io/FileSystems.h"
#include "engine/engine/debug/Log.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/xml/XMLNode.h"
#include "platform/win32/DebugOutput.h"
#include "support/XMLShape.h"
#include "support/MountList.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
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

    class XMLFiles : public ::testing::Test
    {
    protected:
        Node Loaded(const std::wstring& path, bool removeUnreadable = true)
        {
            Node node;
            EXPECT_TRUE(node.Load(Engine::FileEntry(path, nullptr), removeUnreadable)) << std::string(path.begin(), path.end());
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
    const std::string utf8Element = "<A T=\"Br\xC3\xBC" "cke \xE2\x80\x93 1\"/>";
    folder.Write("le.xml", Utf16(L"<?xml version=\"1.0\" encoding=\"Windows-1252\"?>" + element, true));
    folder.Write("be.xml", Utf16(L"<?xml version=\"1.0\"?>" + element, false));
    folder.Write("utf8.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + utf8Element);
    folder.Write("bom.xml", "\xEF\xBB\xBF" + utf8Element);
    folder.Write("cp1252.xml", "<?xml version=\"1.0\" encoding=\"Windows-1252\"?><A T=\"Br\xFC" "cke \x96 1\"/>");
    folder.Write("comments.xml", Utf16(L"<?xml version=\"1.0\"?><!-- c -->" + element + L"<!-- d -->", true));
    folder.Write("comments8.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?><!-- c -->" + utf8Element + "<!-- d -->");
    const std::wstring expected = L"A[T=Br\u00FCcke \u2013 1;]";
    for (const wchar_t* name :
         {L"le.xml", L"be.xml", L"utf8.xml", L"bom.xml", L"cp1252.xml", L"comments.xml", L"comments8.xml"})
        EXPECT_EQ(Shape(Loaded(name)), expected) << Platform::Utf16UnitsToUtf8(name);

    // Without a declaration the file's own code page holds.
    folder.Write("cp850.xml", "<A T=\"Br\x81" "cke\"/>");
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
