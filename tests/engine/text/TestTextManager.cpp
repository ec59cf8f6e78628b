/*
 * Drives a text manager through its public calls: small XML bodies are loaded, then read back by
 * name, as variables and through reference markers. Every test gets a fresh manager built on its
 * own language manager and application parameters, and a listener connected to both change signals
 * notes the names in order of arrival. Language switches and emitted application signals are the
 * inputs that change what a loaded text reads as. The last tests go through LoadFile on counting
 * file systems, where the number of opens tells whether a file was read again.
 */
#include "engine/engine/app/ApplicationParams.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/debug/ConsoleWindow.h"
#include "engine/engine/debug/Log.h"
#include "engine/engine/io/FileSystems.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/text/LanguageManager.h"
#include "engine/text/TextManager.h"

#include "platform/win32/system/Console.h"
#include "support/CountingFileSystem.h"
#include "support/DebugLines.h"
#include "support/MountList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Engine;

namespace
{
    // Notes the name of each signalled text in arrival order, repeats included, so a test can
    // check both who was told and in which sequence.
    class TextListener : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        int32_t onText(LanguageText& text)
        {
            texts.push_back(text.GetName());
            return 0;
        }

        int32_t onVariable(LanguageText& text)
        {
            variables.push_back(text.GetName());
            return 0;
        }

        std::vector<std::wstring> texts;
        std::vector<std::wstring> variables;
    };

    // EXPECT is used because the function returns a value, which the ASSERT macros do not allow;
    // on malformed text the test is marked failed but goes on with the root as it is.
    XML::Node parse(const std::wstring& text)
    {
        XML::Node root;
        EXPECT_TRUE(root.Deserialize(text, false, true));
        return root;
    }

    // A manager of its own, on its own language manager and application parameters.
    class Texts : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The manager is already constructed here, so nothing it does in its constructor, such
            // as setting up the built-in variables, shows up in the listener.
            texts.TextChanged.connect(&listener, &TextListener::onText);
            texts.VariableChanged.connect(&listener, &TextListener::onVariable);
        }

        // May be called several times in one test: later bodies add to or replace what earlier
        // ones loaded.
        void load(const std::wstring& body) { texts.Load(parse(L"<TEXTE>" + body + L"</TEXTE>")); }

        LanguageManager languages;
        ApplicationParams application;
        // Built from references to the two members above, so it has to stay declared below them.
        TextManager texts{languages, application};
        // Declared last and therefore destroyed first, while the manager it is connected to still
        // exists.
        TextListener listener;
    };
}

TEST_F(Texts, NodesOfOneNameAreOneTextWhoseVersionFollowsTheLanguage)
{
    // The two quoted pieces of HELLO are joined with the blank inside the first kept, giving
    // "Hallo Welt". The other nodes cover a missing name, a single language and a missing
    // language.
    load(L"<TEXT NAME=\"HELLO\" LANG=\"GER\">\"|Hallo |\"\"|Welt|\"</TEXT>"
         L"<TEXT LANG=\"GER\">\"|ohne Namen|\"</TEXT>"
         L"<TEXT NAME=\"ONLY_GER\" LANG=\"GER\">\"|Nur hier|\"</TEXT>"
         L"<TEXT NAME=\"HELLO\" LANG=\"ENG\">\"|Hello|\"</TEXT>"
         L"<TEXT NAME=\"NO_LANG\">\"|nirgends|\"</TEXT>");
    // No language has been chosen yet, so this relies on GER being the one in effect on a new
    // language manager.
    EXPECT_EQ(texts.GetString(L"HELLO"), L"Hallo Welt");
    EXPECT_EQ(texts.GetText(L"HELLO").GetKey(), L"GER");
    EXPECT_TRUE(texts.GetText(L"HELLO").HasVersion(L"ENG"));
    EXPECT_EQ(texts.GetString(L"NO_LANG"), L"");
    // Nine built-in variables and three texts: the nameless node is skipped.
    EXPECT_EQ(texts.GetAll().size(), 12u);

    ASSERT_TRUE(languages.SetActiveLanguage(L"ENG"));
    EXPECT_EQ(texts.GetCurrentLanguage(), L"ENG");
    EXPECT_EQ(texts.GetString(L"HELLO"), L"Hello");
    // There is no fallback to another language: without an ENG version the text reads empty.
    EXPECT_EQ(texts.GetString(L"ONLY_GER"), L"");
    // Neither the load nor the language switch is reported as a text change.
    EXPECT_TRUE(listener.texts.empty());

    // A later node of the same name and language replaces that version.
    load(L"<TEXT NAME=\"HELLO\" LANG=\"ENG\">\"|Hi|\"</TEXT>");
    EXPECT_EQ(texts.GetString(L"HELLO"), L"Hi");
}

TEST_F(Texts, VersionVariablesFollowTheVersionSignal)
{
    load(L"<TEXT NAME=\"TITLE\" LANG=\"GER\">\"|Spiel $(VERSION_MAJOR).$(VERSION_MINOR)|\"</TEXT>");
    const ApplicationParams::Version& version = application.GetProductVersion();
    EXPECT_EQ(texts.GetString(L"TITLE"), L"Spiel " + std::to_wstring(version[0]) + L"." + std::to_wstring(version[1]));

    // The values are major, minor, build and revision in that order, so the title takes 7 and 31
    // and the revision is the final 1.
    application.versionChangedSignal.emit(7, 31, 2, 1);
    EXPECT_EQ(texts.GetString(L"TITLE"), L"Spiel 7.31");
    EXPECT_EQ(texts.GetString(L"$(VERSION_REVISION)"), L"1");
    // TITLE was never set directly; it is announced because variables it uses changed. The search
    // allows for the other names the signal adds to the list.
    EXPECT_NE(std::find(listener.texts.begin(), listener.texts.end(), L"TITLE"), listener.texts.end());
}

TEST_F(Texts, AnUndefinedVariableReadsEmptyUntilSetThenEveryUserFollows)
{
    load(L"<TEXT NAME=\"A\" LANG=\"GER\">\"|[$(PLAYER)]|\"</TEXT>"
         L"<TEXT NAME=\"B\" LANG=\"GER\">\"|$(PLAYER) spielt|\"</TEXT>");
    // The unknown variable contributes nothing, so only the brackets around its marker remain.
    EXPECT_EQ(texts.GetString(L"A"), L"[]");
    LanguageText& player = texts.GetText(L"$(PLAYER)");
    EXPECT_TRUE(player.IsVariable());
    // A variable carries this fixed key where an ordinary text has its language.
    EXPECT_EQ(player.GetKey(), L"VARIABLE");

    player.SetText(L"Anna");
    EXPECT_EQ(texts.GetString(L"A"), L"[Anna]");
    EXPECT_EQ(texts.GetString(L"B"), L"Anna spielt");
    // Only the variable itself goes through this signal; A and B, which merely use it, appear in
    // the text signal alone.
    EXPECT_EQ(listener.variables, std::vector<std::wstring>{L"$(PLAYER)"});
    // The users pass the text signal before the variable's own.
    EXPECT_EQ(listener.texts, (std::vector<std::wstring>{L"A", L"B", L"$(PLAYER)"}));

    // A variable keeps its value across language changes.
    load(L"<TEXT NAME=\"X\" LANG=\"ENG\">\"|x|\"</TEXT>");
    languages.SetActiveLanguage(L"ENG");
    EXPECT_EQ(texts.GetString(L"$(PLAYER)"), L"Anna");
}

TEST_F(Texts, UnknownIdsGiveTheErrorTextOrANewEmptyVariable)
{
    const size_t before = texts.GetAll().size();
    // Compared by address: an unknown plain name yields the one shared error text and adds nothing
    // to the manager.
    EXPECT_EQ(&texts.GetText(L"MISSING"), &texts.GetErrorText());
    EXPECT_EQ(texts.GetString(L"MISSING"), L"");
    EXPECT_EQ(texts.GetAll().size(), before);

    // A name in the $(...) form is registered by the lookup itself, so even a read can make the
    // collection grow by one.
    EXPECT_NE(&texts.GetText(L"$(NEW)"), &texts.GetErrorText());
    EXPECT_EQ(texts.GetAll().size(), before + 1);
    EXPECT_EQ(texts.GetString(L"$(NEW)"), L"");
}

TEST_F(Texts, ABuiltInVariableIsDefinedForEveryName)
{
    // Get is used here because GetText would create a missing variable and so hide its absence.
    for (const wchar_t* name :
         {L"$(VERSION_MAJOR)", L"$(VERSION_MINOR)", L"$(VERSION_BUILD)", L"$(VERSION_REVISION)", L"$(PRODUCT_NAME)",
          L"$(PRODUCT_NAME_UPPER)", L"$(APPSAVE_PATH)", L"$(WORKING_DIRECTORY)", L"$(APP_DIRECTORY)"})
        EXPECT_TRUE(texts.Get(name)) << name;
    EXPECT_EQ(texts.GetString(L"$(WORKING_DIRECTORY)"), application.GetWorkingDirectory());
    EXPECT_EQ(texts.GetString(L"$(APP_DIRECTORY)"), application.GetApplicationDirectory());

    // One signal feeds both name variables; the upper-case one must convert the umlauts as well as
    // the ASCII letters.
    application.productNameChangedSignal.emit(L"Drachenspiel \u00e4\u00f6\u00fc");
    EXPECT_EQ(texts.GetString(L"$(PRODUCT_NAME)"), L"Drachenspiel \u00e4\u00f6\u00fc");
    EXPECT_EQ(texts.GetString(L"$(PRODUCT_NAME_UPPER)"), L"DRACHENSPIEL \u00c4\u00d6\u00dc");
    application.savePathChangedSignal.emit(APP_SAVE_PATH::APPDATA, L"C:\\Spiel\\");
    EXPECT_EQ(texts.GetString(L"$(APPSAVE_PATH)"), L"C:\\Spiel\\");
}

TEST_F(Texts, ResolveReferencesReplacesMarkersAlsoInsideReplacedTexts)
{
    load(L"<TEXT NAME=\"WORD\" LANG=\"GER\">\"|Drache|\"</TEXT>"
         L"<TEXT NAME=\"NESTED\" LANG=\"GER\">\"|[#(WORD)]|\"</TEXT>"
         L"<TEXT NAME=\"SELF\" LANG=\"GER\">\"|a#(SELF)b|\"</TEXT>"
         L"<TEXT NAME=\"PING\" LANG=\"GER\">\"|p#(PONG)|\"</TEXT>"
         L"<TEXT NAME=\"PONG\" LANG=\"GER\">\"|q#(PING)|\"</TEXT>");
    // Unlike the texts above, this variable comes from no file: GetVariable supplies it and
    // SetText fills it.
    texts.GetVariable(L"$(HERO)").SetText(L"Siegfried");
    // Each row pairs an input with its whole result. An unclosed marker drops everything from its
    // start, so "Ein #(WORD fliegt" leaves "Ein ", and an unknown name vanishes. Both marker forms
    // reach a plain text. For PING the steps are p, then q from PONG, then PING again, which is
    // already being replaced and stays: "pq#(PING)".
    const struct
    {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {L"Ein #(WORD) fliegt", L"Ein Drache fliegt"},
        {L"Ein #(WORD fliegt", L"Ein "},
        {L"x#(NESTED)y", L"x[Drache]y"},
        {L"$(WORD) und #(WORD)", L"Drache und Drache"},
        {L"[$(HERO)]", L"[Siegfried]"},
        {L"#(UNKNOWN)!", L"!"},
        {L"kein Marker", L"kein Marker"},
        // A text that refers to itself, directly or through another, ends with the marker kept.
        {L"#(SELF)", L"a#(SELF)b"},
        {L"#(PING)", L"pq#(PING)"},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(texts.ResolveReferences(entry.in), entry.out) << entry.in;
}

TEST_F(Texts, AVariableThatUsesItselfKeepsItsMarkerAsWritten)
{
    LanguageText& loop = texts.GetText(L"$(LOOP)");
    // The marker names the very variable being set, so replacing it would never end; it is left
    // standing as plain characters.
    loop.SetText(L"x$(LOOP)");
    EXPECT_EQ(texts.GetString(L"$(LOOP)"), L"x$(LOOP)");
    EXPECT_EQ(listener.variables.back(), L"$(LOOP)");

    // Defined in a file, the definition is kept (it used to give way to the empty holder its own
    // marker registered while it was read), and a text using it shows it once.
    load(L"<TEXT NAME=\"$(SELF)\">\"|a $(SELF) b|\"</TEXT>"
         L"<TEXT NAME=\"USER\" LANG=\"GER\">\"|[$(SELF)]|\"</TEXT>");
    EXPECT_EQ(texts.GetString(L"$(SELF)"), L"a $(SELF) b");
    // The brackets come from USER and the rest from one replacement of $(SELF); the marker inside
    // that value is not replaced again.
    EXPECT_EQ(texts.GetString(L"USER"), L"[a $(SELF) b]");
}

TEST_F(Texts, VariablesThatDoubleEachOtherAreCutAtTheLongestText)
{
    // V0 uses V1 twice, V1 uses V2 twice ... 40 levels, each read after the one it uses: 2^41
    // characters unbounded.
    std::wstring body = L"<TEXT NAME=\"$(V40)\">\"|xy|\"</TEXT>";
    // Counts down so that V39 follows V40, V38 follows V39 and so on. Level i then holds 2^(41-i)
    // characters.
    for (int i = 39; i >= 0; --i)
        body += L"<TEXT NAME=\"$(V" + std::to_wstring(i) + L")\">\"|$(V" + std::to_wstring(i + 1) + L")$(V" +
                std::to_wstring(i + 1) + L")|\"</TEXT>";
    body += L"<TEXT NAME=\"SHOWN\" LANG=\"GER\">\"|[$(V0)]|\"</TEXT>";
    // Two variables that use each other twice grow on every refresh pass.
    body += L"<TEXT NAME=\"$(PING)\">\"|p$(PONG)$(PONG)|\"</TEXT><TEXT NAME=\"$(PONG)\">\"|q$(PING)$(PING)|\"</TEXT>";
    // Has to exist before the load, because the lines about cut texts are written while the body
    // is read.
    const TestSupport::DebugLines lines;
    load(body);
    // One line for each text that had to be cut, the first time.
    EXPECT_EQ(lines.Count("Engine::LanguageText $(V0) cut to 65536 characters"), 1u) << lines.text;
    // V24 would need 2^17 characters and is cut, while V25 needs 2^16 = 65536, exactly the limit,
    // and passes uncut.
    EXPECT_EQ(lines.Count("Engine::LanguageText $(V24) cut to 65536 characters"), 1u);
    EXPECT_FALSE(lines.Has("Engine::LanguageText $(V25) cut"));

    // V40 has 2 characters and V35 lies five doublings away: 2 * 2^5 = 64 characters, or 32 times
    // "xy".
    std::wstring expected;
    for (int i = 0; i < 32; ++i)
        expected += L"xy";
    EXPECT_EQ(texts.GetString(L"$(V35)"), expected);
    EXPECT_EQ(texts.GetString(L"$(V0)").size(), LanguageText::kMaxLength);
    const std::wstring& shown = texts.GetString(L"SHOWN");
    // The bracket and V0 together exceed the limit by themselves, so the text keeps its beginning
    // and loses its end.
    ASSERT_EQ(shown.size(), LanguageText::kMaxLength);
    EXPECT_EQ(shown.substr(0, 5), L"[xyxy");

    // Changing a variable refreshes every text within the bounds.
    texts.GetVariable(L"$(PING)").SetText(L"p$(PONG)$(PONG)");
    // Shrinking the innermost variable has to reach its users again: V39 goes from "xyxy" to "zz",
    // even though levels further up had been cut.
    texts.GetVariable(L"$(V40)").SetText(L"z");
    for (const wchar_t* id : {L"$(V0)", L"SHOWN", L"$(PING)", L"$(PONG)"})
        EXPECT_LE(texts.GetString(id).size(), LanguageText::kMaxLength) << id;
    EXPECT_EQ(texts.GetString(L"$(V39)"), L"zz");
}

TEST_F(Texts, ReferencesThatDoubleEachOtherAreCutToo)
{
    // Here each text refers to one that is read after it; that works because the markers are
    // resolved later, when ResolveReferences is called.
    std::wstring body;
    for (int i = 0; i < 40; ++i)
        body += L"<TEXT NAME=\"T" + std::to_wstring(i) + L"\" LANG=\"GER\">\"|#(T" + std::to_wstring(i + 1) + L")#(T" +
                std::to_wstring(i + 1) + L")|\"</TEXT>";
    body += L"<TEXT NAME=\"T40\" LANG=\"GER\">\"|ab|\"</TEXT>";
    load(body);
    // 2^21 characters: cut.
    const std::wstring resolved = texts.ResolveReferences(L"#(T20)");
    EXPECT_LE(resolved.size(), LanguageText::kMaxLength);
    EXPECT_EQ(resolved.substr(0, 4), L"abab") << std::string(resolved.begin(), resolved.begin() + 60);
    // Four doublings separate T36 from the two characters of T40: 2 * 2^4 = 32.
    EXPECT_EQ(texts.ResolveReferences(L"#(T36)"), L"abababababababababababababababab");
    // Nested deeper than the references may go, the innermost markers stay as written.
    EXPECT_EQ(texts.ResolveReferences(L"#(T0)").substr(0, 6), L"#(T32)");
}

TEST_F(Texts, LoadingLogsTheNewTextAndTheFurtherVersion)
{
    // The log settings outlive this test, so their present values are copied before they are
    // changed.
    const int reporting = Log::ReportingLevel(LogLevel::DBG);
    const int console = Log::ConsoleLevel(LogLevel::DBG);
    const bool categoryOn = Log::IsToConsole(L"TEXTE");
    Log::ReportingLevel(LogLevel::DBG) = LogThreshold::L4;
    Log::ConsoleLevel(LogLevel::DBG) = LogThreshold::L4;
    Log::SetToConsole(L"TEXTE", true);
    load(L"<TEXT NAME=\"LOGGED\" LANG=\"GER\">\"|a|\"</TEXT><TEXT NAME=\"LOGGED\" LANG=\"ENG\">\"|b|\"</TEXT>");
    // Put back before the first assertion, since a failing ASSERT leaves the test at once and
    // would skip a later restore.
    Log::ReportingLevel(LogLevel::DBG) = reporting;
    Log::ConsoleLevel(LogLevel::DBG) = console;
    Log::SetToConsole(L"TEXTE", categoryOn);

    // The last lines of the console's log view, rows joined as they wrap.
    const Platform::ConsoleBufferView view = Platform::ReadConsoleBuffer(ConsoleWindow::Get().GetLogBuffer());
    std::wstring shown;
    // Looks at no more than the six rows above the cursor, starting at row 0 when the buffer holds
    // fewer.
    for (int row = std::max(0, view.cursor.Y - 6); row < view.cursor.Y; ++row)
    {
        std::wstring text = view.RowText(row);
        // Brings each row to the full width, so that a message wrapped onto the next row joins up
        // with its blanks in place.
        text.resize(static_cast<size_t>(view.width), L' ');
        shown += text;
    }
    const size_t added = shown.find(L"Engine::TextManager::Load LOGGED added to LanguageTexte \"");
    const size_t modified = shown.find(L"Engine::TextManager::Load LOGGED modified existing LanguageText \"");
    ASSERT_NE(added, std::wstring::npos) << std::string(shown.begin(), shown.end());
    ASSERT_NE(modified, std::wstring::npos);
    // The GER node creates the text and the ENG node then extends it, so the two lines must come
    // in this order.
    EXPECT_LT(added, modified);
}

namespace
{
    // The path goes into the attribute unescaped, so it must not contain quotes or other XML
    // special characters.
    XML::Node describeFile(const std::wstring& path)
    {
        return parse(L"<TEXT_FILE FILE_NAME=\"" + path + L"\"/>");
    }

    std::string textFile(const std::string& name, const std::string& german)
    {
        return "<TEXTE><TEXT NAME=\"" + name + "\" LANG=\"GER\">\"|" + german + "|\"</TEXT></TEXTE>";
    }
}

TEST_F(Texts, ATextFileNamedAgainIsOpenedOnceUntilTheMountsOrTheTextsChange)
{
    TestSupport::MountList mounts;
    const auto files = TestSupport::MountCounting(1, {{L"level\\names.lng", textFile("NAME", "eins")}});
    // The spellings differ in case and in the slash, yet all must count as the same file.
    for (const std::wstring spelling : {L"level\\names.lng", L"LEVEL/Names.lng", L"level\\NAMES.LNG"})
        EXPECT_TRUE(texts.LoadFile(describeFile(spelling))) << spelling;
    EXPECT_EQ(files->Opens(L"level\\names.lng"), 1);
    EXPECT_EQ(texts.GetString(L"NAME"), L"eins");

    // A file that could not be read is not remembered.
    EXPECT_FALSE(texts.LoadFile(describeFile(L"later.lng")));
    files->Write(L"later.lng", textFile("LATER", "da"));
    EXPECT_TRUE(texts.LoadFile(describeFile(L"later.lng")));
    EXPECT_EQ(texts.GetString(L"LATER"), L"da");

    // Another mount list may put another file under the name.
    files->Write(L"level\\names.lng", textFile("NAME", "zwei"));
    // The added file system is empty, so the name still leads to the same file, which is opened a
    // second time and now gives "zwei".
    TestSupport::MountCounting(2, {});
    EXPECT_TRUE(texts.LoadFile(describeFile(L"level\\names.lng")));
    EXPECT_EQ(files->Opens(L"level\\names.lng"), 2);
    EXPECT_EQ(texts.GetString(L"NAME"), L"zwei");

    // A removed text comes back with its file.
    ASSERT_TRUE(texts.Remove(L"NAME"));
    EXPECT_TRUE(texts.LoadFile(describeFile(L"level\\names.lng")));
    // The mounts did not change this time; removing the text was enough to have its file opened
    // again.
    EXPECT_EQ(files->Opens(L"level\\names.lng"), 3);
    EXPECT_EQ(texts.GetString(L"NAME"), L"zwei");
}

TEST_F(Texts, AFileFoundInEachOfTwoFoldersIsReadFromEachAndThenCountsAsReadByName)
{
    TestSupport::MountList mounts;
    const auto low = TestSupport::MountCounting(1, {{L"texte_a.lng", textFile("A", "unten")}});
    const auto high = TestSupport::MountCounting(2, {{L"texte_a.lng", textFile("A", "oben")}});
    // Both files carry the same name, and the search returns one entry per folder instead of only
    // the one that hides the other.
    const std::vector<FileEntry> found = FileSystems::FindFiles(L"texte*.lng", 0);
    ASSERT_EQ(found.size(), 2u);
    // The first round opens each file once; the second round, and the request by plain name after
    // it, must open neither again.
    for (int round = 0; round < 2; ++round)
        for (const FileEntry& entry : found)
            EXPECT_TRUE(texts.LoadFile(entry));
    EXPECT_TRUE(texts.LoadFile(describeFile(L"texte_a.lng")));
    EXPECT_EQ(low->Opens(L"texte_a.lng"), 1);
    EXPECT_EQ(high->Opens(L"texte_a.lng"), 1);
    // Both files define A, so the entry read last decides its text, whichever folder the search
    // lists last.
    EXPECT_EQ(texts.GetString(L"A"), found.back().fileSystem == high ? L"oben" : L"unten");
}
