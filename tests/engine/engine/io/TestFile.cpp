/*
 * Exercises File from text decoding to opening, writing and XML round trips, mostly against real
 * files in a temporary folder. Tests that touch the disk first declare a Mounted, or mount a
 * folder by hand, so that File finds names through the shared list of mounts. Contents travel as
 * FileBuffer objects, which textOf turns into strings for comparison. The helpers deflated and
 * inflated call zlib directly, so the engine's compression is checked against an independent
 * implementation.
 */
#include "engine/engine/io/File.h"

#include "engine/engine/core/Error.h"
#include "engine/engine/xml/XMLNode.h"
#include "support/MountList.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <zlib.h>

using Engine::File;
using Engine::FileBuffer;
using Engine::FileCompression;

namespace
{
    using FileTestBytes = std::vector<uint8_t>;

    std::shared_ptr<FileBuffer> fileTestBufferOf(const FileTestBytes& bytes)
    {
        return std::make_shared<FileBuffer>(bytes.data(), static_cast<unsigned>(bytes.size()));
    }

    std::string textOf(const FileBuffer& buffer)
    {
        // The size is passed explicitly because the contents may hold zero bytes, as UTF-16 text
        // does, and a C string would end at the first one.
        return std::string(reinterpret_cast<const char*>(buffer.GetData()), buffer.GetSize());
    }

    std::string deflated(const std::string& text)
    {
        // compressBound gives the worst-case size, so compress2 cannot run out of room. The length
        // goes in as the capacity and comes back as the bytes written, to which the string is then
        // cut.
        std::string stream(compressBound(text.size()), '\0');
        uLongf length = stream.size();
        compress2(reinterpret_cast<Bytef*>(stream.data()), &length, reinterpret_cast<const Bytef*>(text.data()),
                  text.size(), Z_DEFAULT_COMPRESSION);
        stream.resize(length);
        return stream;
    }

    std::string inflated(const std::string& stream)
    {
        // 64 KiB is ample for the short texts used here. A longer text would make uncompress fail
        // and the marker text come back instead.
        std::string text(1 << 16, '\0');
        uLongf length = text.size();
        if (uncompress(reinterpret_cast<Bytef*>(text.data()), &length, reinterpret_cast<const Bytef*>(stream.data()),
                       stream.size()) != Z_OK)
            return "<not a stream>";
        text.resize(length);
        return text;
    }

    Engine::XML::Node nodeWith(std::initializer_list<std::pair<std::wstring, std::wstring>> attributes)
    {
        Engine::XML::Node node(L"FILE");
        for (const auto& [name, value] : attributes)
            node.AddAttribute(Engine::XML::Attribute(name, value));
        return node;
    }

    // A writable folder mounted with a non-empty root, as the save folder is.
    struct Mounted
    {
        // Members are initialised in declaration order, so the folder exists by the time its root
        // is mounted. Moving fileSystem above folder would read an object that is not yet
        // constructed.
        TestSupport::MountList mounts;
        TestSupport::TempFolder folder;
        std::shared_ptr<Engine::IFileSystem> fileSystem = TestSupport::MountList::MountFolder(folder.Root(), 0, false);
    };
}

TEST(File, TextIsDecodedByItsByteOrderMarkOrElseItsCodePage)
{
    struct Case
    {
        FileTestBytes bytes;
        unsigned codePage;
        std::wstring expected;
    };
    // A mark decides before the code page does: with EF BB BF in front, C3 A4 is one UTF-8
    // character even though 1252 was asked for. Without a mark the code page counts, so 80 becomes
    // the euro sign under 1252.
    const Case cases[] = {
        {{0xFF, 0xFE}, 0, L""},
        {{0xFF, 0xFE, 'A', 0, 0xE4, 0, 'B'}, 0, L"A\u00e4"}, // a lone last byte is dropped
        {{0xFE, 0xFF, 0, 'A'}, 0, L"A"},
        {{0xEF, 0xBB, 0xBF, 0xC3, 0xA4}, 1252, L"\u00e4"},
        {{0xE4, 'x'}, 0, L"\u00e4x"},
        {{0x80}, 1252, L"\u20ac"},
        {{}, 0, L""},
    };
    for (const Case& c : cases)
    {
        // The old text makes a decoder that succeeds without assigning its output visible, above
        // all for the empty inputs.
        std::wstring text = L"stale";
        EXPECT_TRUE(File::DecodeText(fileTestBufferOf(c.bytes), text, c.codePage));
        EXPECT_EQ(text, c.expected);
    }
    std::wstring untouched = L"stale";
    // A null buffer is a failure, but the output is still emptied, so a caller is not left with
    // the previous text.
    EXPECT_FALSE(File::DecodeText(nullptr, untouched, 0));
    EXPECT_EQ(untouched, L"");
}

TEST(File, SetTextStoresUtf16WithItsByteOrderMark)
{
    File file;
    file.SetText(L"");
    EXPECT_EQ(textOf(file.GetBuffer()), std::string("\xFF\xFE", 2));
    file.SetText(L"A\u20ac");
    // U+20AC is stored low byte first, as AC 20. The literal is split because a hex escape would
    // take the following A as another digit, and the explicit length 6 keeps the embedded zero
    // byte.
    EXPECT_EQ(textOf(file.GetBuffer()), std::string("\xFF\xFE"
                                                    "A\0\xAC\x20",
                                                    6));
    EXPECT_TRUE(file.GetFilePtr().IsModified());
    EXPECT_EQ(file.ReadText(), L"A\u20ac");
}

TEST(File, OpensTheFirstAlternativeThatExists)
{
    Mounted mounted;
    mounted.folder.Write("b.xml", "bee");
    File file;
    // a.xml does not exist, so the second alternative is taken, and B.XML matches b.xml regardless
    // of case. The file name stays the text that was asked for, alternatives included.
    ASSERT_TRUE(file.Open(L"a.xml|B.XML"));
    EXPECT_EQ(file.GetFileName(), L"a.xml|B.XML");
    EXPECT_EQ(file.ReadText(), L"bee");

    // A failed Open also lets go of the file held before: b.xml is no longer attached, the name is
    // empty, and asking for the buffer throws.
    EXPECT_FALSE(file.Open(L"missing.xml"));
    EXPECT_FALSE(file.IsAttached());
    EXPECT_EQ(file.GetFileName(), L"");
    EXPECT_THROW(file.GetBuffer(), Engine::error);

    ASSERT_TRUE(file.Open(Engine::FileEntry(L"b.xml", mounted.fileSystem)));
    EXPECT_EQ(file.GetFilePtr().GetFileSystem(), mounted.fileSystem);
}

TEST(File, CompressedFilesArriveInflated)
{
    Mounted mounted;
    mounted.folder.Write("level.xml", deflated("<LEVEL/>"));
    // 78 9C is a valid zlib header, so these bytes are taken for compressed contents, but what
    // follows is not a complete stream.
    mounted.folder.Write("bogus.bin", std::string("\x78\x9C\x01\x02\x03", 5));

    File file;
    ASSERT_TRUE(file.Open(L"level.xml"));
    EXPECT_EQ(textOf(file.GetBuffer()), "<LEVEL/>");

    // Inflating at once may fail; opening still succeeds with the bytes as stored.
    ASSERT_TRUE(file.Open(L"bogus.bin", 1));
    EXPECT_EQ(textOf(file.GetBuffer()), std::string("\x78\x9C\x01\x02\x03", 5));
}

TEST(File, DetachedFilesAreReadAgainBelowTheirRoot)
{
    Mounted mounted;
    mounted.folder.Write("Data/texts.txt", "first");
    File file;
    ASSERT_TRUE(file.Open(L"data\\TEXTS.txt"));

    // Taking the buffer hands the contents to the caller and leaves the FilePtr with neither
    // contents nor an open handle. The path is kept, which makes the later read possible.
    const auto taken = file.TakeBuffer();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(textOf(*taken), "first");
    EXPECT_EQ(file.GetFilePtr().GetBuffer(), nullptr);
    EXPECT_EQ(file.GetFilePtr().GetLockedFile(), nullptr);

    // The contents change on disk so that ReadText can return the new text just by reading the
    // file again, not from anything remembered.
    mounted.folder.Write("Data/texts.txt", "second");
    EXPECT_EQ(file.ReadText(), L"second");
    // A detached read does not keep the file open.
    EXPECT_EQ(file.GetFilePtr().GetLockedFile(), nullptr);

    EXPECT_TRUE(file.Close());
    EXPECT_TRUE(file.Reopen());
    EXPECT_NE(file.GetFilePtr().GetLockedFile(), nullptr);
}

TEST(File, WriteToStoresACopyAndLeavesTheFileBound)
{
    Mounted mounted;
    mounted.folder.Write("settings.xml", "<SETTINGS/>");
    File file;
    ASSERT_TRUE(file.Open(L"settings.xml"));

    // The Backup folder does not exist yet, so the write has to create it. Passing 1 asks for
    // deflated output.
    ASSERT_TRUE(file.WriteTo(L"Backup\\settings.bak", 1, nullptr));
    EXPECT_EQ(inflated(mounted.folder.Read("Backup/settings.bak")), "<SETTINGS/>");
    // The file's own contents were deflated for writing and stay so; it is still the same file.
    EXPECT_EQ(file.GetFilePtr().GetCompression(), FileCompression::COMPRESSED);
    EXPECT_EQ(file.GetFilePtr().GetPath(), L"settings.xml");
    EXPECT_EQ(mounted.folder.Read("settings.xml"), "<SETTINGS/>");

    // Written back under its own name, inflated again.
    ASSERT_TRUE(file.Write(-1));
    EXPECT_EQ(mounted.folder.Read("settings.xml"), "<SETTINGS/>");

    File empty;
    // A writable mount is still there at this point, so the failure comes from the File having no
    // contents.
    EXPECT_FALSE(empty.WriteTo(L"x.xml", 0, nullptr));
}

TEST(File, WritingNeedsAWritableFileSystem)
{
    TestSupport::MountList mounts;
    TestSupport::TempFolder folder;
    TestSupport::MountList::MountFolder(folder.Root(), 0, true);
    File file;
    file.SetText(L"text");
    // The sole mount is read-only. Neither a given path nor the file's own name can then be
    // written, and nothing appears on disk.
    EXPECT_FALSE(file.WriteTo(L"out.xml", 0, nullptr));
    EXPECT_FALSE(file.Write(0));
    EXPECT_FALSE(folder.Exists("out.xml"));
}

TEST(File, LoadsAndSavesItselfAsXml)
{
    Mounted mounted;
    mounted.folder.Write("Fonts/font.xml", deflated("<FONT/>"));

    // The COMPRESS attribute does not keep the contents deflated: loading inflates them, and Save
    // records the state they are in now. The name is read here from FILENAME but saved under
    // FILE_NAME.
    File file(nodeWith({{L"FILENAME", L"Fonts\\font.xml"}, {L"COMPRESS", L"COMPRESSED"}}));
    EXPECT_EQ(file.GetName(), L"Fonts\\font.xml");
    EXPECT_EQ(file.GetFileName(), L"Fonts\\font.xml");
    EXPECT_EQ(file.GetFilePtr().GetCompression(), FileCompression::UNCOMPRESSED);
    EXPECT_EQ(textOf(file.GetBuffer()), "<FONT/>");

    Engine::XML::Node saved(L"FILE");
    file.Save(saved);
    std::wstring value;
    EXPECT_TRUE(saved.GetAttributeValue(value, L"FILE_NAME"));
    EXPECT_EQ(value, L"Fonts\\font.xml");
    EXPECT_TRUE(saved.GetAttributeValue(value, L"COMPRESS"));
    EXPECT_EQ(value, L"UNCOMPRESSED");

    // FILE_NAME wins over the other keys; a file that is not found is still named after it.
    File missing(nodeWith({{L"FILE", L"other.xml"}, {L"FILE_NAME", L"missing.xml"}}));
    EXPECT_EQ(missing.GetName(), L"missing.xml");
    EXPECT_FALSE(missing.IsAttached());
    Engine::XML::Node unsaved(L"FILE");
    missing.Save(unsaved);
    // With no contents there is no compression state to record, so the attribute is left out.
    EXPECT_EQ(unsaved.GetAttribute(L"COMPRESS"), nullptr);
}

TEST(File, LoadFallsBackToTheDefaultFolder)
{
    Mounted mounted;
    mounted.folder.Write("Default/Sounds/click.wav", "wave");
    File file;
    // Nothing lies at Sounds\click.wav itself, so the default folder is put in front and tried.
    // GetName keeps the name from the node, while GetFileName gives the path that was opened.
    file.Load(nodeWith({{L"NAME", L"Sounds\\click.wav"}}), L"Default");
    EXPECT_EQ(file.GetName(), L"Sounds\\click.wav");
    EXPECT_EQ(file.GetFileName(), L"Default\\Sounds\\click.wav");
    EXPECT_EQ(textOf(file.GetBuffer()), "wave");
}

TEST(File, BuffersAreCopiedOrShared)
{
    File file;
    FileBuffer buffer(reinterpret_cast<const uint8_t*>("abc"), 3);
    // Passing a FileBuffer by reference copies it, so the addresses differ; passing a shared
    // pointer makes the File use that very object.
    file.SetBuffer(buffer);
    EXPECT_NE(&file.GetBuffer(), &buffer);
    auto shared = std::make_shared<FileBuffer>(buffer);
    file.SetBuffer(shared);
    EXPECT_EQ(&file.GetBuffer(), shared.get());
    std::shared_ptr<FileBuffer> out;
    // GetFileBuffer gives the buffer away and detaches the File, which is why the second call
    // fails.
    EXPECT_TRUE(file.GetFileBuffer(out));
    EXPECT_EQ(out, shared);
    EXPECT_FALSE(file.IsAttached());
    EXPECT_FALSE(file.GetFileBuffer(out));
}
