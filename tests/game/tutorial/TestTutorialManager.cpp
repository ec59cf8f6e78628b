/*
 * Checks how the tutorial manager reads its XML, finds strips by name and remembers for each
 * player which strips were shown. Tests feed XML strings, or files from a mounted folder, into the
 * fixture's manager, and bind it where a menu or a player matters. The results are read from the
 * active strip, from the strips' Shown flags and from the SHOWN_TUTORIALSTRIPS list in the
 * player's variables. That list is the shared state to watch: it is read when a player becomes
 * active and written by UpdateProfil, by a reset and by a switch of players.
 */
#include "game/tutorial/TutorialManager.h"

#include "engine/engine/enums/FoundationEnums.h"
#include "game/tutorial/TutorialFixture.h"
#include "support/BuildPaths.h"
#include "support/MountList.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using namespace TutorialTest;

namespace
{
    // Adds nothing to the fixture and only gives these tests a suite name of their own.
    class TutorialFiles : public TutorialFixture
    {
    };

    TEST(StartTutorialParams, MissingAttributesKeepDefaultsAndEveryFieldCountsForEquality)
    {
        // Every field starts with a value other than its default, which shows that Load puts
        // absent attributes back: the priority ends as 0, not as the old 7.
        Misc::StartTutorialParams request(L"OLD", 7, true, true, true);
        request.Load(Parse(L"<START NAME=\"X\"/>"));
        EXPECT_EQ(request, Misc::StartTutorialParams(L"X", 0, false, false, false));
        Misc::StartTutorialParams other = request;
        other.OverrideShown = true;
        EXPECT_NE(request, other);
        request.Load(Parse(L"<START NAME=\"Y\" PRIORITY=\"4\" PAUSE_ACTUAL_TUTORIAL=\"1\" OVERRIDE_SHOWN=\"1\" "
                           L"OVERRIDE_CAN_SHOW=\"1\"/>"));
        EXPECT_EQ(request, Misc::StartTutorialParams(L"Y", 4, true, true, true));
    }

    TEST_F(TutorialFiles, ALaterFileOverridesOnlyTheOptionsItNames)
    {
        Load(L"");
        manager->Load(Parse(L"<TUTORIAL TUTORIALMENU=\"OTHER\"/>"));
        EXPECT_EQ(manager->GetTutorialMenu(), L"OTHER");
        // Names no TUTORIALMENU, so the value of the file before stays. This is the opposite of
        // StartTutorialParams::Load, where an absent attribute resets its field.
        manager->Load(Parse(L"<TUTORIAL NEXTPAGE_EVENT=\"N\"/>"));
        EXPECT_EQ(manager->GetTutorialMenu(), L"OTHER");
    }

    TEST_F(TutorialFiles, AStripTakesItsTemplatesPagesFirstAndTheFirstDefinitionOfANameStays)
    {
        // S takes T1 and T2 from the strip template TWO and then adds its own page, which is
        // filled from the page template BASE. The second S is dropped whole, so there are three
        // pages, without OTHER.
        Load(L"<PREFAB><PAGES>" + Page(L"T_BASE", L"", L"NAME=\"BASE\"") +
             L"</PAGES><STRIPS><STRIP NAME=\"TWO\" PRIORITY=\"4\">" + Page(L"T1") + Page(L"T2") +
             L"</STRIP></STRIPS></PREFAB>" + Strip(L"S", L"<PAGE PREFAB=\"BASE\"/>", L"PREFAB=\"TWO\"") +
             Strip(L"S", Page(L"OTHER")));
        const std::shared_ptr<Tutorial::TutorialStrip> strip = manager->FindStrip(L"S");
        ASSERT_TRUE(strip);
        ASSERT_EQ(strip->GetPages().size(), 3u);
        EXPECT_EQ(strip->GetPages()[0]->GetTextId(), L"T1");
        EXPECT_EQ(strip->GetPages()[2]->GetTextId(), L"T_BASE");
        // The priority comes from the template, but the start parameters carry the strip's own
        // name and not TWO.
        EXPECT_EQ(strip->Priority, 4);
        EXPECT_EQ(strip->DefaultStartParams.Name, L"S");
    }

    TEST_F(TutorialFiles, ANameFindsTheFirstStripInNameOrderThatIsCalledOrAliasedSo)
    {
        // Searched in the order A, B, C, whatever the order in the file. "B" therefore finds A,
        // whose alias matches before the strip really named B is reached. One strip may have
        // several aliases, as C does.
        Load(Strip(L"B", Page(L"B")) + Strip(L"C", Page(L"C"), L"", L"<NAME_ALIASES>\"|B|\"\"|X|\"</NAME_ALIASES>") +
             Strip(L"A", Page(L"A"), L"", L"<NAME_ALIASES>\"|B|\"</NAME_ALIASES>"));
        EXPECT_EQ(manager->FindStrip(L"B")->GetName(), L"A");
        EXPECT_EQ(manager->FindStrip(L"X")->GetName(), L"C");
        EXPECT_EQ(manager->FindStrip(L"C")->GetName(), L"C");
        EXPECT_FALSE(manager->FindStrip(L"Y"));
    }

    TEST_F(TutorialFiles, AStripStartsByItselfInItsOwnMenuUnlessItsMenuListIsEmpty)
    {
        // HAUPTMENU lists no menus, so its own name serves as its menu. FREIESSPIEL has an empty
        // list and never starts by itself, which leaves its menu to B. B starts as itself there,
        // although its default start parameters name ELSEWHERE.
        Load(L"<STRIP NAME=\"HAUPTMENU\">" + Page(L"W") + L"</STRIP><STRIP NAME=\"FREIESSPIEL\">" + Page(L"F") +
             L"<SHOW_IN_MENUES/></STRIP><STRIP NAME=\"B\"><DEFAULT_START_PARAMS NAME=\"ELSEWHERE\"/>" + Page(L"B") +
             L"<SHOW_IN_MENUES>\"|FREIESSPIEL|\"</SHOW_IN_MENUES></STRIP>");
        Bind();
        EXPECT_EQ(Active(), L"HAUPTMENU");
        // The running strip has to end first, so that the change of menu below meets no active
        // strip.
        menus->MenuEvent.emit(L"TUT_SKIP");
        EXPECT_EQ(Active(), L"");
        menus->SetActiveMenu(L"FREIESSPIEL", -1.0);
        EXPECT_EQ(Active(), L"B");
    }

    TEST_F(TutorialFiles, APlayerWithoutTheSwitchGetsItOnTheFirstAsk)
    {
        Bind();
        EXPECT_FALSE(player->HasValue(L"SHOW_TUTORIALS"));
        // The question also writes: a player without the value is given "1". A stored "0" is
        // respected and not overwritten.
        EXPECT_TRUE(manager->CanShowTutorials());
        EXPECT_EQ(player->GetValue(L"SHOW_TUTORIALS"), L"1");
        player->SetValue(L"SHOW_TUTORIALS", L"0");
        EXPECT_FALSE(manager->CanShowTutorials());
    }

    TEST_F(TutorialFiles, ShownNamesOfUnknownStripsSurviveSavesAndCountOnceTheirStripLoads)
    {
        player->SetVariable(Parse(L"<SHOWN_TUTORIALSTRIPS>\"|LATER|\"\"|KNOWN|\"</SHOWN_TUTORIALSTRIPS>"));
        Load(Strip(L"KNOWN", Page(L"K")));
        Bind();
        // Saved twice on purpose: a name without a strip must neither get lost in a save nor be
        // added a second time by the next one.
        manager->UpdateProfil();
        manager->UpdateProfil();
        std::vector<std::wstring> saved;
        player->GetVariables().GetChild(L"SHOWN_TUTORIALSTRIPS", -1, false)->GetPropertyValues(saved);
        EXPECT_EQ(saved, (std::vector<std::wstring>{L"KNOWN", L"LATER"}));
        // The strip arrives after the player's list was read, yet the remembered name marks it as
        // shown at once, so the request is refused.
        Load(Strip(L"LATER", Page(L"L")));
        EXPECT_EQ(manager->StartTutorial(Request(L"LATER")), Misc::BaseTutorialManager::MAY_NOT_SHOW);
    }

    TEST_F(TutorialFiles, ResetAppliesEveryResetChangeAndWritesAnEmptyList)
    {
        // Both strips count up the same key, so 1 + 2 = 3 proves that each change was applied,
        // also that of R2, which is not in the player's shown list.
        Load(Strip(L"R1", Page(L"A"), L"", L"<UNLOCK_ON_RESET TYPE=\"INC\" COUNTER=\"1\">\"|KEY|\"</UNLOCK_ON_RESET>") +
             Strip(L"R2", Page(L"B"), L"", L"<UNLOCK_ON_RESET TYPE=\"INC\" COUNTER=\"2\">\"|KEY|\"</UNLOCK_ON_RESET>"));
        player->SetVariable(Parse(L"<SHOWN_TUTORIALSTRIPS>\"|R1|\"\"|GONE|\"</SHOWN_TUTORIALSTRIPS>"));
        Bind();
        manager->ResetShownTutorials();
        EXPECT_EQ(UnlockValue(L"KEY"), 3);
        // The list element must still exist, only without entries. GONE, which has no strip, is
        // forgotten as well.
        EXPECT_EQ(player->GetVariables().GetChild(L"SHOWN_TUTORIALSTRIPS", -1, false)->GetPropertyCount(), 0u);
        EXPECT_TRUE(manager->CanShowTutorial(L"GONE"));
    }

    TEST_F(TutorialFiles, SwitchingPlayersSavesTheOldListAndReadsTheNewOnes)
    {
        Load(Strip(L"S1", Page(L"A")) + Strip(L"S2", Page(L"B"), L"ALLWAYS_SHOW=\"1\""));
        auto other = std::make_shared<Misc::BaseProfil>(L"B");
        other->SetVariable(Parse(L"<SHOWN_TUTORIALSTRIPS>\"|S2|\"</SHOWN_TUTORIALSTRIPS>"));
        profils->AddProfil(false, other);
        Bind();
        // Marks S1 as shown for the first player only. The switch has to save this to the old
        // player before the new list is read, otherwise S1 would be lost or end up with the wrong
        // player.
        manager->SetTutorialCanShow(L"S1", false);
        profils->SetActiveProfil(other);
        std::vector<std::wstring> saved;
        player->GetVariables().GetChild(L"SHOWN_TUTORIALSTRIPS", -1, false)->GetPropertyValues(saved);
        EXPECT_EQ(saved, std::vector<std::wstring>{L"S1"});
        EXPECT_FALSE(manager->FindStrip(L"S1")->Shown);
        // A strip that always shows never counts as shown.
        EXPECT_FALSE(manager->FindStrip(L"S2")->Shown);
    }

    TEST_F(TutorialFiles, ADamagedFileIsSkippedAndTheOthersLoad)
    {
        TestSupport::TempFolder folder;
        // The damaged text still contains a well-formed STRIP element. That BROKEN is not found
        // shows that nothing of such a file is taken over.
        folder.Write("tutorial_a.tut", "TUTORIAL STRIP NAME=\"BROKEN\" <STRIP NAME=\"BROKEN\"/>");
        folder.Write("tutorial_b.tut", "<TUTORIAL TUTORIALMENU=\"TUT\"><STRIP NAME=\"GOOD\"/></TUTORIAL>");
        // Declared after the folder, so it is destroyed before it.
        TestSupport::MountList mounts;
        TestSupport::MountList::MountFolder(folder.Root(), 100, true);
        manager->LoadFromFiles(L"tutorial*.tut", Engine::FileSearchFlags::DEFAULT);
        EXPECT_FALSE(manager->FindStrip(L"BROKEN"));
        EXPECT_TRUE(manager->FindStrip(L"GOOD"));
        EXPECT_EQ(manager->GetTutorialMenu(), L"TUT");
    }

    TEST_F(TutorialFiles, TheShippedStripsReadWithTheirPagesAndAliases)
    {
        TestSupport::MountList mounts;
        const std::string data = TestSupport::BesideTestExecutable(MAHJONGG_DATA_DIR);
        TestSupport::MountList::MountFolder(std::wstring(data.begin(), data.end()), 100, true);
        manager->LoadFromFiles(L"tutorial*.tut", Engine::FileSearchFlags::DEFAULT);
        EXPECT_EQ(manager->GetTutorialMenu(), L"TUTORIAL");
        // Fatal, because the strip is used in the next line.
        ASSERT_TRUE(manager->FindStrip(L"HAUPTMENU"));
        EXPECT_EQ(manager->FindStrip(L"HAUPTMENU")->GetPages().size(), 2u);
        for (const wchar_t* type : {L"NORMAL", L"DRAGON", L"PHARAO"})
            for (const wchar_t* goals : {L"_GOALS", L"_NO_GOALS"})
            {
                // Builds six names, such as TUT_NORMAL_GOALS. Each is looked up with _WBONUS added
                // and must lead to the strip with the shorter name, so the longer one has to be an
                // alias in the shipped data.
                const std::wstring name = std::wstring(L"TUT_") + type + goals;
                const auto strip = manager->FindStrip(name + L"_WBONUS");
                ASSERT_TRUE(strip) << std::string(name.begin(), name.end());
                EXPECT_EQ(strip->GetName(), name);
                EXPECT_TRUE(strip->GetPages().front()->GetTutorialWindow());
                EXPECT_TRUE(manager->FindStrip(std::wstring(L"AUSWERTUNG_") + type));
            }
    }
}
