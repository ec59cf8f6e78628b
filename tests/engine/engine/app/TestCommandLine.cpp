/*
 * Checks how a command line becomes engine settings, in two stages. SplitCommandLine cuts the text
 * at dashes into a table of keys and values, and CommandLineOptions::Apply turns that table into
 * periods, flags, plugin names and mounts. Several tests run both stages through applied(), while
 * the rate test hands Apply a table of its own. Mounting reaches beyond the options object into
 * the list that Engine::FileSystems::Get() returns.
 */
#include "engine/engine/app/CommandLine.h"

#include "support/MountList.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using Engine::CommandLineOptions;
using Engine::CommandLineTable;
using Engine::SplitCommandLine;

namespace
{
    // Runs both stages on one text. The three periods start at 1/120, a rate no test asks for, so
    // a period that still holds it was left alone by Apply.
    CommandLineOptions applied(const std::wstring& text)
    {
        CommandLineOptions options;
        options.renderPeriod = options.updatePeriod = options.inputPeriod = 1.0 / 120.0;
        options.Apply(SplitCommandLine(text));
        return options;
    }
}

TEST(CommandLine, SplitsDashSeparatedOptionsIntoKeysAndValues)
{
    struct Case
    {
        std::wstring text;
        CommandLineTable table;
    };
    const std::vector<Case> cases = {
        {L"", {}},
        {L"-DEBUG", {{L"DEBUG", L"1"}}},
        {L"-DEBUG 0", {{L"DEBUG", L"0"}}},
        {L"-THREADS RENDER UPDATE -MAX_FPS 60", {{L"THREADS", L"RENDER UPDATE"}, {L"MAX_FPS", L"60"}}},
        // Doubled dashes and leading blanks give nothing; a later key replaces an earlier one.
        {L"  --LANGUAGE  de  - -LANGUAGE en", {{L"LANGUAGE", L"en"}, {L"", L"1"}}},
        // One blank after the key leaves no rest: "1". More blanks leave an empty value.
        {L"-A -B  ", {{L"A", L"1"}, {L"B", L""}}},
        // Quotes keep a dash inside the value and stay in it.
        {L"-ADD_FILESYSTEM NATIVE 5 \"/opt/my-game\" -X",
         {{L"ADD_FILESYSTEM", L"NATIVE 5 \"/opt/my-game\""}, {L"X", L"1"}}},
        // An unquoted dash in a path cuts the option there.
        {L"-EFFECT_ROOT_FOLDER /opt/my-game", {{L"EFFECT_ROOT_FOLDER", L"/opt/my"}, {L"game", L"1"}}},
        // Text before the first dash is an option of its own.
        {L"stray -DEBUG", {{L"stray", L"1"}, {L"DEBUG", L"1"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitCommandLine(c.text), c.table) << c.text.size();
}

// MAX_FPS sorts before MAX_FPS_RENDER, so the general rate sets all three periods first and the
// special one then replaces its own. That holds although the special one is written first here:
// render ends at 1/30, the other two at 1/60.
TEST(CommandLine, FrameRatesAreAppliedInKeyOrder)
{
    const CommandLineOptions options = applied(L"-MAX_FPS_RENDER 30 -MAX_FPS 60");
    EXPECT_DOUBLE_EQ(options.renderPeriod, 1.0 / 30.0);
    EXPECT_DOUBLE_EQ(options.updatePeriod, 1.0 / 60.0);
    EXPECT_DOUBLE_EQ(options.inputPeriod, 1.0 / 60.0);

    const CommandLineOptions single = applied(L"-MAX_FPS_UPDATE 50 -MAX_FPS_INPUT 200");
    EXPECT_DOUBLE_EQ(single.renderPeriod, 1.0 / 120.0);
    EXPECT_DOUBLE_EQ(single.updatePeriod, 1.0 / 50.0);
    EXPECT_DOUBLE_EQ(single.inputPeriod, 1.0 / 200.0);
}

// The table is built by hand because SplitCommandLine would cut "-5" at its dash. MAX_FPS_RENDER
// still takes effect, so a bad rate is skipped without ending the work on later keys.
TEST(CommandLine, RatesThatAreNoPositiveNumberKeepThePeriod)
{
    for (const std::wstring rate : {L"0", L"0.0", L"-5", L"fast", L"inf", L"nan"})
    {
        CommandLineOptions options;
        options.renderPeriod = options.updatePeriod = options.inputPeriod = 1.0 / 120.0;
        options.Apply({{L"MAX_FPS", rate}, {L"MAX_FPS_RENDER", L"30"}});
        EXPECT_DOUBLE_EQ(options.updatePeriod, 1.0 / 120.0) << rate.size();
        EXPECT_DOUBLE_EQ(options.renderPeriod, 1.0 / 30.0);
    }
}

TEST(CommandLine, ThreadsAreReadAsStepNames)
{
    // The names are bits that add up: RENDER 1, UPDATE 2, INPUT 4.
    EXPECT_EQ(applied(L"-THREADS RENDER UPDATE").threads, 3);
    EXPECT_EQ(applied(L"-THREADS RENDER UPDATE INPUT").threads, 7);
    // 7 is not a value of the enumeration: the name that sorts last (UPDATE) stands for it.
    EXPECT_EQ(applied(L"-THREADS 7").threads, 2);
    // A leading "!" takes a bit away again: 1 | 4 is 5, and without RENDER 4 remains.
    EXPECT_EQ(applied(L"-THREADS RENDER INPUT !RENDER").threads, 4);
    EXPECT_EQ(applied(L"-DEBUG").threads, 0);
}

TEST(CommandLine, SwitchesPluginsLanguageAndEffectFolder)
{
    // A switch without a value is stored as "1", and "yes" counts as on too.
    const CommandLineOptions on = applied(L"-DEBUG -SHOW_CONSOLE 1 -DISABLE_FOCUS_CHANGE yes -LANGUAGE de");
    EXPECT_TRUE(on.debugMode && on.debugModeGiven);
    EXPECT_TRUE(on.showConsole && on.showConsoleGiven);
    EXPECT_TRUE(on.disableFocusChange);
    EXPECT_EQ(on.language, L"de");
    EXPECT_FALSE(on.effectRootFolder);

    // The Given flags tell "switched off" from "not mentioned": DEBUG 0 leaves debugMode false but
    // debugModeGiven true, while SHOW_CONSOLE is absent and has neither.
    const CommandLineOptions off = applied(L"-DEBUG 0 -EFFECT_ROOT_FOLDER Shaders\\");
    EXPECT_FALSE(off.debugMode);
    EXPECT_TRUE(off.debugModeGiven);
    EXPECT_FALSE(off.showConsoleGiven);
    EXPECT_EQ(off.effectRootFolder, L"Shaders\\");

    EXPECT_EQ(applied(L"-API D3D11").plugins, std::vector<std::wstring>{L"D3D11Renderer"});
    EXPECT_EQ(applied(L"-API GLFW").plugins, std::vector<std::wstring>{L"GLFWPlugin"});
    EXPECT_EQ(applied(L"-API OpenGL").plugins, std::vector<std::wstring>{L"D3D9Renderer"});
    // Empty pieces between the "&" signs are dropped. The renderer comes first although -API is
    // written last, as API sorts before PLUGINS.
    EXPECT_EQ(applied(L"-PLUGINS a&&b& -API D3D9").plugins, (std::vector<std::wstring>{L"D3D9Renderer", L"a", L"b"}));
}

TEST(CommandLine, FileSystemListsComeInTriples)
{
    // Quotes hold a path with blanks together and are removed from the result. The priority "x" is
    // no number and becomes the largest 32-bit value, and the closing "ZIP 3" lacks its path, so
    // it yields no entry.
    const std::vector<Engine::FileSystemParams> list =
        Engine::ReadFileSystemList(L"GOB 10 \"/home/me/My Games/extra.gob\"  NATIVE x data ZIP 3");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].type, Engine::FileSystemType::GOB);
    EXPECT_EQ(list[0].priority, 10);
    EXPECT_EQ(list[0].folderFile, L"/home/me/My Games/extra.gob");
    EXPECT_FALSE(list[0].readOnly);
    EXPECT_EQ(list[1].type, Engine::FileSystemType::NATIVE);
    EXPECT_EQ(list[1].priority, 2147483647);
    EXPECT_EQ(list[1].folderFile, L"data");

    // A word that is no type name reads as the number 0, NATIVE.
    EXPECT_EQ(Engine::ReadFileSystemList(L"FOLDER 1 a")[0].type, Engine::FileSystemType::NATIVE);
    // A type may also be given as a number; 7 reads as ZIP.
    EXPECT_EQ(Engine::ReadFileSystemList(L"7 1 a")[0].type, Engine::FileSystemType::ZIP);
}

TEST(CommandLine, AddFileSystemMountsAQuotedFolderWithItsPriority)
{
    const TestSupport::MountList mounts;
    const TestSupport::TempFolder folder;
    folder.Write("with blank/extra.xml", "<X/>");
    const std::wstring root = folder.Root() + L"with blank";

    // The path needs its quotes for the blank, and for any dash in the temporary folder's name,
    // which would otherwise end the option. Both triples belong to the one ADD_FILESYSTEM value.
    applied(L"-ADD_FILESYSTEM NATIVE 10 \"" + root + L"\" GOB 5 none.gob -DEBUG");
    // GOB has no type registered here: only the folder joins the (emptied) list.
    const Engine::FileSystems::List& list = Engine::FileSystems::Get();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->GetParams().priority, 10);
    EXPECT_EQ(list[0]->GetParams().folderFile, root);
    EXPECT_TRUE(list[0]->Exists(L"extra.xml"));
}
