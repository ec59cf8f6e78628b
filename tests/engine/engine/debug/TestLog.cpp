/*
 * Sends lines through Engine::Log and checks where they arrive: the main file, an optional unit
 * file, the console buffer and the debugger output. The thresholds, switches, category lists and
 * indentation are static state of Log, so the LogTest fixture resets them before and after each
 * test. The main file keeps growing while the process runs, so tests search it for their own text
 * instead of comparing it whole.
 */
#include "engine/engine/debug/ConsoleWindow.h"
#include "engine/engine/debug/Log.h"
#include "engine/engine/xml/XMLNode.h"
#include "platform/win32/system/DebugOutput.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <cwctype>
#include <unistd.h>

namespace
{
    constexpr int kErr = 0, kWarn = 1, kInfo = 2, kDbg = 3;
    // A threshold value is one higher than the number in its name, because 0 is taken by off.
    // Heads print the number from the name, so kL4, value 5, appears as 4.
    constexpr int kOff = 0, kL0 = 1, kL1 = 2, kL2 = 3, kL4 = 5;

    // The log writes "Logs/log.log" in the working folder and never makes the folder itself.
    // Test processes run side by side, so each works in a folder of its own, made before the
    // first line is written, and removed at exit by the process that made it (a death test's
    // child leaves through the same static destructors).
    struct OwnWorkingFolder
    {
        // Remembered at construction, so that a forked child, which inherits this object but has
        // another process id, leaves the folder to its parent.
        const pid_t owner = getpid();
        std::filesystem::path folder;
        bool ready = false;

        OwnWorkingFolder()
        {
            folder = std::filesystem::temp_directory_path() / ("mahjongg-log-" + std::to_string(owner));
            // The overloads taking an error code do not throw. An exception during static
            // initialisation would end the process before any test could report it; SetUp asserts
            // ready instead.
            std::error_code error;
            std::filesystem::create_directories(folder / "Logs", error);
            std::filesystem::current_path(folder, error);
            ready = !error;
        }
        ~OwnWorkingFolder()
        {
            if (getpid() != owner)
                return;
            std::error_code error;
            std::filesystem::remove_all(folder, error);
        }
    };
    // Built during static initialisation, so the working folder is already changed when the first
    // test runs.
    const OwnWorkingFolder kWorkingFolder;

    // Binary mode keeps the \r\n line ends visible to the comparisons. A file that cannot be
    // opened reads as an empty string.
    std::string readFile(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    // A finished line leaves the cursor on the row below it, so the last line is at cursor.Y - 1.
    // With the cursor still on row 0 there is no line yet and the result is empty.
    std::wstring lastConsoleLine()
    {
        const Platform::ConsoleBufferView view =
            Platform::ReadConsoleBuffer(Engine::ConsoleWindow::Get().GetLogBuffer());
        return view.cursor.Y > 0 ? view.RowText(view.cursor.Y - 1) : std::wstring();
    }

    // Takes the colour from column 0 of the row that lastConsoleLine reads, or 0 if nothing has
    // been written.
    uint16_t lastConsoleColour()
    {
        const Platform::ConsoleBufferView view =
            Platform::ReadConsoleBuffer(Engine::ConsoleWindow::Get().GetLogBuffer());
        return view.cursor.Y > 0 ? view.Cell(0, view.cursor.Y - 1).attributes : 0;
    }

    // Every test starts from the initial settings and leaves them so.
    class LogTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE(kWorkingFolder.ready);
            reset();
        }
        void TearDown() override
        {
            reset();
            // An observer may capture locals of the test body, which are gone by now, so it must
            // not stay installed.
            Platform::SetDebugOutputObserver({});
        }
        // Thresholds and switches are set through the references Log returns. Indentation is only
        // stepped up or down here, so the two loops walk it to 1 from either side.
        static void reset()
        {
            for (int level = kErr; level <= kDbg; ++level)
            {
                Engine::Log::ReportingLevel(level) = kL0;
                Engine::Log::ConsoleLevel(level) = kL0;
            }
            Engine::Log::ToConsole() = true;
            Engine::Log::ToOutput() = true;
            Engine::Log::ConsoleCategories().clear();
            Engine::Log::OutputCategories().clear();
            while (Engine::Log::GetIndent() > 1)
                Engine::Log::DecIndent();
            while (Engine::Log::GetIndent() < 1)
                Engine::Log::IncIndent();
        }
    };
}

TEST(LogHead, FieldsStandInTheirColumns)
{
    struct Case
    {
        std::wstring category;
        uint32_t thread;
        int level;
        int verbosity;
        int indent;
        std::wstring head;
    };
    // Columns: category padded to 10, T: with the thread in hexadecimal padded to 6, a time, level
    // name, verbosity, then 1 + indent blanks. ACHIVEMENT fills its 10 characters and touches the
    // T; indent 3 gives four blanks and indent 0 gives one. The unknown level 9 is written as ERR.
    const Case cases[] = {
        {L"GUI", 0x1a2c, kInfo, kL1, 1, L"GUI       T:1a2c  07:42.015 INF 1  "},
        {L"ACHIVEMENT", 0x1a2c, kWarn, kL0, 1, L"ACHIVEMENTT:1a2c  07:42.015 WAR 0  "},
        {L"", 0x1a2c, kDbg, kL4, 3, L"          T:1a2c  07:42.015 DBG 4    "},
        {L"XML", 0x7, 9, kL2, 0, L"XML       T:7     07:42.015 ERR 2 "},
        // six hexadecimal digits would touch the time: one blank stays between them
        {L"XML", 0x3fffff, kErr, kL0, 1, L"XML       T:3fffff 07:42.015 ERR 0  "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Engine::Log::StandardHead(c.category, c.thread, L"07:42.015", c.level, c.verbosity, c.indent),
                  c.head);
    // The short head writes the thread in decimal: 0x1a2c is 4096 + 2560 + 32 + 12 = 6700.
    EXPECT_EQ(Engine::Log::ShortHead(L"GUI", 0x1a2c), L"T:6700 GUI ");
}

// The text has the form MM:SS.mmm without hours. The tens digits of minutes and seconds must stay
// below 6.
TEST(LogHead, TimeIsMinutesSecondsAndMilliseconds)
{
    const std::wstring time = Engine::Log::NowTime();
    ASSERT_EQ(time.size(), 9u) << time;
    for (const size_t digit : {0, 1, 3, 4, 6, 7, 8})
        EXPECT_TRUE(std::iswdigit(time[digit])) << time;
    EXPECT_EQ(time[2], L':');
    EXPECT_EQ(time[5], L'.');
    EXPECT_LT(time[0], L'6');
    EXPECT_LT(time[3], L'6');
}

TEST(LogHead, LevelNamesFallBackToError)
{
    EXPECT_EQ(Engine::Log::LevelName(kErr), L"ERR");
    EXPECT_EQ(Engine::Log::LevelName(kWarn), L"WAR");
    EXPECT_EQ(Engine::Log::LevelName(kInfo), L"INF");
    EXPECT_EQ(Engine::Log::LevelName(kDbg), L"DBG");
    // Values on both sides of the range 0 to 3 are tried, since either could index past a table of
    // names.
    EXPECT_EQ(Engine::Log::LevelName(-1), L"ERR");
    EXPECT_EQ(Engine::Log::LevelName(4), L"ERR");
}

TEST_F(LogTest, LineReachesMainAndUnitFileWholeAsUtf8)
{
    // The stream is opened with a backslash path and read back below with a slash; both must reach
    // the same file.
    Engine::Output2FILEStream unit(L"Logs\\Umlaute.log");
    ASSERT_TRUE(unit.IsOpen());
    {
        // The two escapes at the end are a UTF-16 surrogate pair for one character, U+1F600, which
        // must come out as the four bytes f0 9f 98 80 and not as two separate sequences. Narrow
        // text and numbers go into the same line.
        Engine::Log(kInfo, kL0, L"TEXTE").Begin(&unit)
            << L"Engine::TextManager::Load Gr\u00fc\u00dfe \u00c4rger \xD83D\xDE00" << " narrow" << 42;
    }
    // The literal is split because a hexadecimal escape takes every hex digit that follows:
    // without the break, the e would become part of \x9f.
    const std::string expected = "Gr\xc3\xbc\xc3\x9f"
                                 "e \xc3\x84rger \xf0\x9f\x98\x80 narrow42\r\n";
    const std::string unitText = readFile("Logs/Umlaute.log");
    EXPECT_TRUE(unitText.starts_with("TEXTE     T:")) << unitText;
    EXPECT_TRUE(unitText.ends_with(" INF 0  Engine::TextManager::Load " + expected)) << unitText;
    // The main file must hold the same bytes as the unit file, head and line end included.
    EXPECT_NE(readFile("Logs/log.log").find(unitText), std::string::npos);
}

// A category with its own entry follows that entry, and a line without category follows the global
// switch, which the empty name sets. Only the unit file is held back: the main file receives the
// lines that were switched off too.
TEST_F(LogTest, UnitFileFollowsTheOutputSwitchOfItsCategory)
{
    Engine::Output2FILEStream unit(L"Logs/Switched.log");
    Engine::Log::SetToOutput(L"SWITCHED", false);
    Engine::Log(kInfo, kL0, L"SWITCHED").Begin(&unit) << L"category off";
    Engine::Log::SetToOutput(L"", false);
    Engine::Log(kInfo, kL0).Begin(&unit) << L"no category, global off";
    Engine::Log::SetToOutput(L"", true);
    Engine::Log(kInfo, kL0).Begin(&unit) << L"no category, global on";

    const std::string unitText = readFile("Logs/Switched.log");
    EXPECT_EQ(unitText.find("off"), std::string::npos);
    EXPECT_NE(unitText.find("global on"), std::string::npos);
    const std::string mainText = readFile("Logs/log.log");
    EXPECT_NE(mainText.find("category off"), std::string::npos);
    EXPECT_NE(mainText.find("no category, global off"), std::string::npos);
}

TEST_F(LogTest, ConsoleGetsTheLineInTheColourOfItsLevel)
{
    const std::pair<int, uint16_t> colours[] = {{kErr, 4}, {kWarn, 6}, {kInfo, 2}, {kDbg, 5}};
    for (const auto& [level, colour] : colours)
    {
        // The level number ends the text, so each round looks for a different line and cannot pass
        // on the one before.
        Engine::Log(level, kL0, L"GUI").Begin(nullptr) << L"colour " << level;
        EXPECT_TRUE(lastConsoleLine().ends_with(L"colour " + std::to_wstring(level))) << lastConsoleLine();
        EXPECT_EQ(lastConsoleColour(), colour);
    }
}

TEST_F(LogTest, ConsoleFollowsItsThresholdAndCategorySwitch)
{
    Engine::Log(kInfo, kL0, L"GUI").Begin(nullptr) << L"before";
    Engine::Log::ConsoleLevel(kInfo) = kOff;
    Engine::Log(kInfo, kL0, L"GUI").Begin(nullptr) << L"threshold off";
    Engine::Log::ConsoleLevel(kInfo) = kL0;
    Engine::Log::SetToConsole(L"GUI", false);
    Engine::Log(kInfo, kL0, L"GUI").Begin(nullptr) << L"category off";
    // The last console row is still the first message, so neither the threshold nor the category
    // switch let a later line through. The main file does not depend on the console threshold.
    EXPECT_TRUE(lastConsoleLine().ends_with(L"before"));
    EXPECT_NE(readFile("Logs/log.log").find("threshold off"), std::string::npos);

    Engine::Log::SetToConsole(L"", false);
    Engine::Log(kInfo, kL0).Begin(nullptr) << L"global off";
    Engine::Log(kInfo, kL0, L"FONT").Begin(nullptr) << L"no entry, global off";
    // A category's own entry outranks the global switch, so this line appears although the console
    // is off globally.
    Engine::Log::SetToConsole(L"GUI", true);
    Engine::Log(kInfo, kL0, L"GUI").Begin(nullptr) << L"entry on";
    EXPECT_TRUE(lastConsoleLine().ends_with(L"entry on"));
}

// Errors and warnings reach the debugger with both global switches off, while an info line is
// dropped. The text seen there ends in a plain \n, unlike the \r\n of the files.
TEST_F(LogTest, ErrorsAndWarningsAlwaysReachTheDebuggerOutput)
{
    std::string debugger;
    Platform::SetDebugOutputObserver([&](const std::string& text) { debugger += text; });
    Engine::Log::SetToConsole(L"", false);
    Engine::Log::SetToOutput(L"", false);
    Engine::Log(kErr, kL0).Begin(nullptr) << L"broken";
    Engine::Log(kWarn, kL0, L"GUI").Begin(nullptr) << L"odd";
    Engine::Log(kInfo, kL0, L"GUI").Begin(nullptr) << L"fine";
    EXPECT_NE(debugger.find("ERR 0  broken\n"), std::string::npos);
    EXPECT_NE(debugger.find("WAR 0  odd\n"), std::string::npos);
    EXPECT_EQ(debugger.find("fine"), std::string::npos);
}

// A line is wanted when its verbosity does not exceed the reporting threshold of its level: kL2
// (3) fails against kL1 (2) and passes once the threshold is kL2. Off is 0, below the lowest
// verbosity kL0 (1), so it stops even errors.
TEST_F(LogTest, GuardFollowsThresholdsAndSwitches)
{
    Engine::Log::ReportingLevel(kInfo) = kL1;
    EXPECT_TRUE(Engine::Log::IsWanted(kInfo, kL1, L"GUI"));
    EXPECT_FALSE(Engine::Log::IsWanted(kInfo, kL2, L"GUI"));
    Engine::Log::ReportingLevel(kInfo) = kL2;
    EXPECT_TRUE(Engine::Log::IsWanted(kInfo, kL2, L"GUI"));
    Engine::Log::ReportingLevel(kErr) = kOff;
    EXPECT_FALSE(Engine::Log::IsWanted(kErr, kL0, L"GUI"));

    Engine::Log::SetToConsole(L"GUI", false);
    // One open destination is enough: GUI stays wanted with the console off and is refused only
    // after the output is off as well. FONT has no entry and follows the global switches.
    EXPECT_TRUE(Engine::Log::IsWanted(kInfo, kL0, L"GUI"));
    Engine::Log::SetToOutput(L"GUI", false);
    EXPECT_FALSE(Engine::Log::IsWanted(kInfo, kL0, L"GUI"));
    EXPECT_TRUE(Engine::Log::IsWanted(kInfo, kL0, L"FONT"));
}

// The empty name changes the global flag and must not leave an entry in the category list. GUI
// first follows that flag, then its own entry. Category names are case-sensitive, so gui has no
// entry and still follows the flag.
TEST_F(LogTest, EmptyCategorySetsTheGlobalSwitch)
{
    Engine::Log::SetToConsole(L"", false);
    EXPECT_FALSE(Engine::Log::ToConsole());
    EXPECT_TRUE(Engine::Log::ConsoleCategories().empty());
    EXPECT_FALSE(Engine::Log::IsToConsole(L"GUI"));
    Engine::Log::SetToConsole(L"GUI", true);
    EXPECT_TRUE(Engine::Log::IsToConsole(L"GUI"));
    EXPECT_TRUE(Engine::Log::IsToOutput(L"GUI"));
    EXPECT_FALSE(Engine::Log::IsToConsole(L"gui"));
}

TEST_F(LogTest, IndentationStaysRightWhenAnOperationThrows)
{
    try
    {
        // The scope raises the indentation from 1 to 2, giving three blanks after the verbosity.
        // Its destructor runs while the exception unwinds, so the outer line is back to two
        // blanks.
        Engine::LogIndentScope nested;
        Engine::Log(kInfo, kL0, L"XML").Begin(nullptr) << L"inner";
        EXPECT_TRUE(lastConsoleLine().ends_with(L"INF 0   inner"));
        throw 1;
    }
    catch (int)
    {
    }
    Engine::Log(kInfo, kL0, L"XML").Begin(nullptr) << L"outer";
    EXPECT_TRUE(lastConsoleLine().ends_with(L"INF 0  outer"));
    // The indentation is fixed when Begin is called, so PopIndent may follow directly: this line
    // keeps the deeper indent and the count is already back at 1.
    Engine::Log(kInfo, kL0, L"XML").PushIndent().Begin(nullptr).PopIndent() << L"pushed";
    EXPECT_TRUE(lastConsoleLine().ends_with(L"INF 0   pushed"));
    EXPECT_EQ(Engine::Log::GetIndent(), 1);
}

// Opening a file in a folder that does not exist fails and does not throw. Passing the closed
// stream to Begin is allowed, and the main file still gets the line.
TEST_F(LogTest, MissingFolderLeavesTheFileSilent)
{
    Engine::Output2FILEStream unit(L"NoSuchFolder\\Unit.log");
    EXPECT_FALSE(unit.IsOpen());
    Engine::Log(kInfo, kL0, L"GUI").Begin(&unit) << L"still logged";
    EXPECT_NE(readFile("Logs/log.log").find("still logged"), std::string::npos);
}

TEST_F(LogTest, LinesFromSeveralThreadsStayWhole)
{
    Engine::Output2FILEStream unit(L"Logs\\Threads.log");
    Engine::Log::SetToConsole(L"", false);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&unit, t] {
            for (int i = 0; i < 200; ++i)
                Engine::Log(kInfo, kL0).Begin(&unit) << L"thread " << t << L" line " << i << L" end";
        });
    for (std::thread& thread : threads)
        thread.join();

    std::ifstream file("Logs/Threads.log", std::ios::binary);
    int lines = 0;
    for (std::string line; std::getline(file, line); ++lines)
    {
        // Lines without a category start with ten blanks, so anything else at the front means that
        // two lines were mixed.
        EXPECT_TRUE(line.starts_with("          T:")) << line;
        const size_t text = line.find(" INF 0  thread ");
        ASSERT_NE(text, std::string::npos) << line;
        // The match starts at the blank after the time. The time takes 9 characters, so the blank
        // between thread number and time is 10 back.
        EXPECT_EQ(line[text - 10], ' ') << line;
        // getline removes the \n only, so the \r is still there.
        EXPECT_TRUE(line.ends_with(" end\r")) << line;
        // The word thread starts 8 characters into the match, so a search from 10 skips it and
        // finds only a second message in the same line.
        EXPECT_EQ(line.find("thread", text + 10), std::string::npos) << line;
    }
    // Four threads write 200 lines each; a smaller count means lost lines.
    EXPECT_EQ(lines, 800);
}

// A name gives its declared value, so L3 is 4, while a number is the value itself, so 3 stays 3. A
// leading blank is accepted. Undeclared numbers, unknown words and names in the wrong case all
// give 0, which is off.
TEST(LogThreshold, TextIsANameOrADeclaredNumber)
{
    EXPECT_EQ(Engine::LogThreshold::FromString(L"L3"), 4);
    EXPECT_EQ(Engine::LogThreshold::FromString(L"3"), 3);
    EXPECT_EQ(Engine::LogThreshold::FromString(L" 5"), 5);
    EXPECT_EQ(Engine::LogThreshold::FromString(L"7"), 0);
    EXPECT_EQ(Engine::LogThreshold::FromString(L"abc"), 0);
    EXPECT_EQ(Engine::LogThreshold::FromString(L"l3"), 0);
}

TEST_F(LogTest, CommandLineSetsThresholdsSwitchesAndCategories)
{
    // Both start switched off, so the expected on state below can only come from the parameters.
    Engine::Log::SetToOutput(L"SOUND", false);
    Engine::Log::ToOutput() = false;
    // Category lists are split at &, the surrounding quotes are dropped, and the empty piece
    // between two & signs makes no entry. Keys are case-sensitive, so log_info does not replace
    // the L2 set by LOG_INFO.
    Engine::Log::ApplyParams({
        {L"LOG_INFO", L"L2"},
        {L"LOG_CON_DEBUG", L"OFF"},
        {L"LOG_ERROR", L"4"},
        {L"LOG_TO_OUTPUT", L"false"},
        {L"LOG_TO_CONSOLE", L"0"},
        {L"LOG_TO_CONSOLE_CAT_ENABLE", L"\"GUI&&FONT\""},
        {L"LOG_TO_CONSOLE_CAT_DISABLE", L"GUI&MENU"},
        {L"LOG_TO_OUTPUT_CAT_ENABLE", L"SOUND"},
        {L"log_info", L"L4"},
        {L"THREADS", L"3"},
    });
    EXPECT_EQ(Engine::Log::ReportingLevel(kInfo), kL2);
    EXPECT_EQ(Engine::Log::ReportingLevel(kErr), 4);
    EXPECT_EQ(Engine::Log::ReportingLevel(kWarn), kL0);
    EXPECT_EQ(Engine::Log::ConsoleLevel(kDbg), kOff);
    // The value false switches the output on here; the console is switched off by 0.
    EXPECT_TRUE(Engine::Log::ToOutput());
    EXPECT_FALSE(Engine::Log::ToConsole());
    // the DISABLE key sorts first, so a category named in both lists ends on
    EXPECT_TRUE(Engine::Log::IsToConsole(L"GUI"));
    EXPECT_TRUE(Engine::Log::IsToConsole(L"FONT"));
    EXPECT_FALSE(Engine::Log::IsToConsole(L"MENU"));
    // TEXTE is in neither list and follows the global console switch, now off.
    EXPECT_FALSE(Engine::Log::IsToConsole(L"TEXTE"));
    EXPECT_TRUE(Engine::Log::IsToOutput(L"SOUND"));
    EXPECT_EQ(Engine::Log::ConsoleCategories().count(L""), 0u);
}

TEST_F(LogTest, SettingsDocumentSetsThresholdsSwitchesAndCategories)
{
    // Here the category lists are split at blanks, and the doubled and outer blanks around GUI and
    // FONT make no entries.
    Engine::XML::Node params(L"LOG_PARAMS");
    for (const auto& [key, value] : std::initializer_list<std::pair<const wchar_t*, const wchar_t*>>{
             {L"LOG_TO_OUTPUT", L"0"},
             {L"LOG_INFO", L"L3"},
             {L"LOG_WARNING", L"abc"},
             {L"LOG_CON_DEBUG", L"5"},
             {L"LOG_TO_CONSOLE_CAT_ENABLE", L" GUI  FONT "},
             {L"LOG_TO_CONSOLE_CAT_DISABLE", L"GUI MENU"},
             {L"LOG_TO_OUTPUT_CAT_ENABLE", L"SOUND"},
         })
        params.AddAttribute(Engine::XML::Attribute(key, value));
    Engine::Log::LoadParams(params);

    EXPECT_FALSE(Engine::Log::ToOutput());
    EXPECT_TRUE(Engine::Log::ToConsole());
    EXPECT_EQ(Engine::Log::ReportingLevel(kInfo), 4);
    // An unreadable threshold is not skipped: abc gives 0 and turns warnings off, whereas errors,
    // which have no attribute, keep their initial value.
    EXPECT_EQ(Engine::Log::ReportingLevel(kWarn), kOff);
    EXPECT_EQ(Engine::Log::ReportingLevel(kErr), kL0);
    EXPECT_EQ(Engine::Log::ConsoleLevel(kDbg), kL4);
    // the DISABLE lists come last, so a category named in both ends off
    EXPECT_FALSE(Engine::Log::IsToConsole(L"GUI"));
    EXPECT_TRUE(Engine::Log::IsToConsole(L"FONT"));
    EXPECT_FALSE(Engine::Log::IsToConsole(L"MENU"));
    EXPECT_TRUE(Engine::Log::IsToOutput(L"SOUND"));
    EXPECT_FALSE(Engine::Log::IsToOutput(L"TEXTE"));
    // GUI, FONT and MENU; GUI is named in both lists but has a single entry.
    EXPECT_EQ(Engine::Log::ConsoleCategories().size(), 3u);
}
