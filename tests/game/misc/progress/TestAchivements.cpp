/*
 * Drives the achievement manager from score changes through medals to the pop-up queue and the
 * scores stored in a player. The fixture loads texts, windows, unlocks and achievement definitions
 * and then hands them to the manager through Init. Tests change scores through the manager and
 * read the outcome from the achievements, the windows and an event recorder. Pop-ups start only
 * while the helper Run feeds time into Update, so a test decides how far the queue gets. Some
 * tests build managers of their own to check what is left in a player after they let go.
 */
#include "ProgressTestSupport.h"

#include "engine/engine/time/Timer.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/text/LanguageManager.h"
#include "engine/text/TextManager.h"
#include "game/misc/progress/Achivement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace ProgressTests;
using Misc::AchiveChangeType;
using Misc::AchiveMedal;
using Misc::AchivementManager;
using Misc::UnlockManager;
using Request = Engine::GUIWindow::BlendToAnimGoalParams;

namespace
{
    // Uses the default stream format with six significant digits, so 20.0 becomes "20" and 4.5
    // stays "4.5". Expected strings with larger values would be shortened: 1234567.25 would read
    // "1.23457e+06".
    std::wstring Number(double value)
    {
        std::wostringstream text;
        text << value;
        return text.str();
    }

    // What the manager reports, in order: medals as "NAME:MEDAL@value", queue events as words.
    class Events : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        // Records only what happens after construction. A test that builds the recorder late
        // leaves the events of its setup out of the expected lists.
        explicit Events(AchivementManager& manager)
        {
            manager.MedalChanged.connect(this, &Events::onMedal);
            manager.EntryStarted.connect(this, &Events::onStarted);
            manager.EntryEnded.connect(this, &Events::onEnded);
        }

        int32_t onMedal(Misc::Achivement& achivement, const AchiveMedal::Enumeration& medal)
        {
            // The value is read while the signal runs, so an entry such as "SCORE:SILBER@20" also
            // shows that the new value was in place before the medal was reported.
            medals.push_back(achivement.GetName() + L":" + AchiveMedal::ToString(medal) + L"@" +
                             Number(achivement.GetValue()));
            return 0;
        }
        int32_t onStarted(Misc::AchiveQueueEntry& entry)
        {
            queue.push_back(at + L" start " + entry.achivement->GetName());
            return 0;
        }
        int32_t onEnded(Misc::AchiveQueueEntry& entry)
        {
            queue.push_back(at + L" end " + entry.achivement->GetName());
            return 0;
        }

        // Written by Run before each update and left alone afterwards. An event that fires outside
        // Run therefore carries the time of the last step, or 0 if there was none.
        std::wstring at = L"0";
        std::vector<std::wstring> medals;
        std::vector<std::wstring> queue;
    };

    class Achivements : public ProgressFiles
    {
    protected:
        // Init comes last because it receives the profiles, GUI and unlocks that the lines before
        // it fill and connect.
        Achivements()
        {
            Engine::TextManager& texts = *Engine::MyEngine::GetInstance()->GetTextManager();
            // ACH_TEXT takes the medal's text, the score and a limit in this order, which gives
            // "Silber: 20 of 30" for a SCORE of 20.
            texts.Load(Parse(L"<TEXTE><TEXT NAME=\"SILBER\" LANG=\"GER\">\"|Silber|\"</TEXT>"
                             L"<TEXT NAME=\"GOLD\" LANG=\"GER\">\"|Gold|\"</TEXT>"
                             L"<TEXT NAME=\"ACH_TEXT\" LANG=\"GER\">\"|{}: {} of {}|\"</TEXT></TEXTE>"));
            texts.GetLanguageManager().SetActiveLanguage(L"GER");
            gui->Load(File(L"achivement.gui"));
            unlocks->Load(Parse(L"<U><UNLOCK NAME=\"KEY\"/></U>"));
            unlocks->SetProfilManager(profils);
            manager->LoadFromFiles(L"achivement*.acv", Engine::FileSearchFlags::DEFAULT);
            manager->Init(profils, gui, nullptr, unlocks);
        }

        // The check has to be an EXPECT, as the fatal ASSERT macros work only in functions
        // returning void. A failed lookup is reported and the empty pointer is still returned. The
        // name is narrowed character by character for the message, which suits plain ASCII names.
        std::shared_ptr<Engine::GUIWindow> Window(const std::wstring& name)
        {
            std::shared_ptr<Engine::GUIWindow> found;
            gui->GetWindow(found, name);
            EXPECT_TRUE(found) << std::string(name.begin(), name.end());
            return found;
        }

        // A request that waits on the window until a request that deletes waiting ones comes.
        void Wait(Engine::GUIWindow& window, const std::wstring& goal)
        {
            Request waiting(goal, 1.0f, 100.0f, Engine::GUIDelayDelType::NONE, false);
            window.BlendToAnimGoal(waiting);
            // Proves that the request really waits. Without this, a later check for an empty list
            // would pass even if nothing had been deleted. A failure here leaves only this helper,
            // and the calling test runs on.
            ASSERT_EQ(1u, window.GetDelayedRequests().size());
        }

        std::shared_ptr<Misc::Achivement> Get(const std::wstring& name) { return manager->Get(name); }

        // Advances by step seconds until seconds have passed, the events marked with the time.
        void Run(Events& events, double seconds, double step = 0.5)
        {
            // The first update comes at step, not at zero, and each call starts counting anew. The
            // small tolerance keeps the last step when the summed times drift slightly above the
            // end: 11 seconds in steps of 0.5 make 22 updates.
            for (double time = step; time <= seconds + 1e-9; time += step)
            {
                // Set before Update, because the signals that read it fire inside that call.
                events.at = Number(time);
                Engine::TimeMeasure measure(step, time);
                manager->Update(measure);
            }
        }

        std::shared_ptr<Engine::GUISystem> gui = std::make_shared<Engine::GUISystem>();
        std::shared_ptr<Profils> profils = MakeProfils();
        std::shared_ptr<UnlockManager> unlocks = std::make_shared<UnlockManager>(true);
        // Declared last, so the fixture lets go of the manager first, and of the unlocks, profiles
        // and GUI after it.
        std::shared_ptr<AchivementManager> manager = std::make_shared<AchivementManager>(true);
    };
}

TEST_F(Achivements, MedalsFollowTheThresholds)
{
    const auto score = Get(L"SCORE");
    const auto any = Get(L"ANY");
    struct Case
    {
        // A plain pointer is enough, as the shared pointers score and any outlive the table.
        const Misc::Achivement* achivement;
        double value;
        AchiveMedal::Enumeration medal;
    };
    // A threshold belongs to its medal: 10 is already bronze, 9.5 is nothing, 20 is silver and 30
    // gold. Not-a-number fails any comparison with a threshold and so earns no medal. ANY gives
    // gold at 0 and nothing at -0.5, which lets other tests switch its medal by going from -1 to
    // 1.
    const Case cases[] = {
        {score.get(), 20.0, AchiveMedal::SILBER},
        {score.get(), 30.0, AchiveMedal::GOLD},
        {score.get(), 9.5, AchiveMedal::NONE},
        {score.get(), 10.0, AchiveMedal::BRONZE},
        {score.get(), std::numeric_limits<double>::quiet_NaN(), AchiveMedal::NONE},
        {any.get(), 0.0, AchiveMedal::GOLD},
        {any.get(), 1e9, AchiveMedal::GOLD},
        {any.get(), -0.5, AchiveMedal::NONE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.medal, c.achivement->MedalOf(c.value)) << c.value;
    // The file's second SCORE is dropped.
    EXPECT_EQ(AchiveMedal::GOLD, score->MedalOf(999.0));
}

TEST_F(Achivements, ChangeTypesActOnThePendingValue)
{
    struct Case
    {
        AchiveChangeType::Enumeration type;
        double result;
    };
    const Case cases[] = {{AchiveChangeType::MAXIMIZE, 7.0},
                          {AchiveChangeType::MINIMIZE, 5.0},
                          {AchiveChangeType::SET, 5.0},
                          {AchiveChangeType::INC, 12.0}};
    for (const Case& c : cases)
    {
        // Puts ANY back to 7 so that the cases don't build on each other. Applying 5 then gives
        // max 7, min 5, set 5 and sum 12.
        ASSERT_TRUE(manager->ChangeAchivement(L"ANY", 7.0, AchiveChangeType::SET));
        manager->ChangeAchivement(L"ANY", 5.0, c.type);
        EXPECT_EQ(c.result, Get(L"ANY")->GetValue()) << c.type;
        EXPECT_EQ(c.result, Get(L"ANY")->GetPendingValue()) << c.type;
    }
    EXPECT_FALSE(manager->ChangeAchivement(L"NOBODY", 1.0, AchiveChangeType::INC));
    // Names alone: INC by 1.
    Misc::ChangeAchivement action;
    action.Load(
        Parse(L"<C>\"|ANY|\"<CHANGE_ACHIVEMENT TYPE=\"SET\" COUNTER=\"3\">\"|NOBODY|\"</CHANGE_ACHIVEMENT></C>"));
    // The call reports success although the nested SET names an achievement the manager doesn't
    // know.
    EXPECT_TRUE(manager->ChangeAchivements(action));
    // The INC case stands last in the table and left 12, so one more makes 13. Reordering the
    // cases would change this number.
    EXPECT_EQ(13.0, Get(L"ANY")->GetValue());
}

TEST_F(Achivements, AMedalChangeBlendsRetitlesAndQueuesAKeptMedalOnlyRetitles)
{
    Events events(*manager);
    // One change gives two medal events and two queue entries, as ALIASED takes over the value of
    // SCORE and is judged by its own thresholds: 20 is silver for one and bronze for the other.
    manager->ChangeAchivement(L"SCORE", 20.0, AchiveChangeType::SET);
    // The alias of ALIASED follows the achievement of that name.
    EXPECT_EQ(events.medals, (std::vector<std::wstring>{L"SCORE:SILBER@20", L"ALIASED:BRONZE@20"}));
    EXPECT_EQ(L"G_SILBER", Window(L"MEDAL")->GetRunningRequest().goalName);
    EXPECT_EQ(L"G_SILBER", Window(L"MEDAL_COPY")->GetRunningRequest().goalName);
    std::wstring text;
    EXPECT_EQ(L"Silber: 20 of 30", Window(L"SCORE_TEXT")->GetText(text));
    EXPECT_EQ(2u, manager->GetQueue().size());

    // 20 + 5 = 25 stays below the 30 needed for gold. The medal is kept, so the event and queue
    // counts stay at 2 and only the text moves on.
    manager->ChangeAchivement(L"SCORE", 5.0, AchiveChangeType::INC);
    EXPECT_EQ(2u, events.medals.size());
    EXPECT_EQ(2u, manager->GetQueue().size());
    EXPECT_EQ(L"Silber: 25 of 30", Window(L"SCORE_TEXT")->GetText(text));
    manager->ChangeAchivement(L"SCORE", 35.0, AchiveChangeType::SET);
    // The score isn't capped at the limit shown, so the text may read 35 of 30.
    EXPECT_EQ(L"Gold: 35 of 30", Window(L"SCORE_TEXT")->GetText(text));
}

TEST_F(Achivements, ALockedAchievementKeepsChangesBackUntilItsConditionHolds)
{
    Events events(*manager);
    EXPECT_FALSE(Get(L"LOCKED")->IsUnlocked());
    manager->ChangeAchivement(L"LOCKED", 5.0, AchiveChangeType::INC);
    manager->ChangeAchivement(L"LOCKED", 7.0, AchiveChangeType::INC);
    // STRICT differs from LOCKED in dropping a change made while locked, where LOCKED collects it
    // in its pending value.
    manager->ChangeAchivement(L"STRICT", 12.0, AchiveChangeType::INC);
    EXPECT_EQ(0.0, Get(L"LOCKED")->GetValue());
    // 5 + 7 = 12 gathers in the pending value while the committed value stays 0, so no medal is
    // judged yet.
    EXPECT_EQ(12.0, Get(L"LOCKED")->GetPendingValue());
    EXPECT_EQ(0.0, Get(L"STRICT")->GetPendingValue());
    EXPECT_TRUE(events.medals.empty());

    unlocks->SetUnlocked(L"KEY", true, false, false);
    EXPECT_EQ(12.0, Get(L"LOCKED")->GetValue());
    // The kept back sum is committed in one step. A single event with 12 appears, and none for the
    // 5 on the way.
    EXPECT_EQ(events.medals, (std::vector<std::wstring>{L"LOCKED:BRONZE@12"}));
    EXPECT_EQ(0.0, Get(L"STRICT")->GetValue());
}

TEST_F(Achivements, PopUpsFollowOneAnotherWithTheirFullTimes)
{
    Events events(*manager);
    // Going to -1 loses the gold medal and going to 1 regains it. Both are medal changes, so the
    // same achievement waits in the queue twice.
    manager->ChangeAchivement(L"ANY", -1.0, AchiveChangeType::SET);
    manager->ChangeAchivement(L"ANY", 1.0, AchiveChangeType::SET);
    ASSERT_EQ(2u, manager->GetQueue().size());
    // Each entry takes 5 seconds and the next one starts an update later: 0.5 to 5.5, then 6 to
    // 11. A shorter run would miss the last event. An entry reports its end twice, one second
    // apart.
    Run(events, 11.0);
    EXPECT_EQ(events.queue, (std::vector<std::wstring>{L"0.5 start ANY", L"4.5 end ANY", L"5.5 end ANY", L"6 start ANY",
                                                       L"10 end ANY", L"11 end ANY"}));
    EXPECT_FALSE(manager->GetCurrentEntry());
    // Shown by the blend-on request, hidden by the blend-off request.
    EXPECT_EQ(L"ANI_OFF", Window(L"POPUP")->GetRunningRequest().goalName);
}

TEST_F(Achivements, ThePopUpRequestAndTheMedalRequestsDeleteWaitingRequestsEveryTime)
{
    Events events(*manager);
    const auto popup = Window(L"POPUP");
    const auto medal = Window(L"MEDAL");
    const auto copy = Window(L"MEDAL_COPY");
    // The second round uses the manager's stored requests again. A request altered by its first
    // use would pass round one and fail in round two.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        Wait(*popup, L"ANI_OFF");
        Wait(*medal, L"G_NONE");
        Wait(*copy, L"G_NONE");
        // The scores have to reach a new medal in each round, bronze at 10 and silver at 20, since
        // a kept medal sends no request.
        manager->ChangeAchivement(L"SCORE", round == 0 ? 10.0 : 20.0, AchiveChangeType::SET);
        EXPECT_TRUE(medal->GetDelayedRequests().empty());
        EXPECT_TRUE(copy->GetDelayedRequests().empty());
        Run(events, 0.5);
        EXPECT_TRUE(popup->GetDelayedRequests().empty());
        EXPECT_EQ(L"ANI_ON", popup->GetRunningRequest().goalName);
        // Makes room for the next round, whose single update must start a pop-up at once. The one
        // just started would otherwise still be showing.
        manager->ClearQueue();
    }
    EXPECT_EQ(Engine::GUIDelayDelType::DEL_ALL, manager->GetBlendOn().delayDelType);
}

TEST_F(Achivements, APlayerChangeEndsThePopUpAndDropsTheWaitingOnes)
{
    Events events(*manager);
    AddPlayer(*profils, L"first", true);
    manager->ChangeAchivement(L"ANY", -1.0, AchiveChangeType::SET);
    manager->ChangeAchivement(L"ANY", 1.0, AchiveChangeType::SET);
    // Two updates: the first entry starts at 0.5 and is still showing at 1, while the second one
    // waits.
    Run(events, 1.0);
    AddPlayer(*profils, L"second", true);
    // The end is reported once here, stamped with the time of the last update. The waiting entry
    // vanishes without an event.
    EXPECT_EQ(events.queue, (std::vector<std::wstring>{L"0.5 start ANY", L"1 end ANY"}));
    EXPECT_FALSE(manager->GetCurrentEntry());
    EXPECT_TRUE(manager->GetQueue().empty());
    EXPECT_EQ(L"ANI_OFF", Window(L"POPUP")->GetRunningRequest().goalName);
}

TEST_F(Achivements, StoredScoresReadBackExactly)
{
    // Added without being made active, so the stored scores are in place before SetActiveProfil
    // makes the manager read them.
    const auto player = AddPlayer(*profils, L"player", false);
    player->SetVariable(
        Parse(L"<ACHIVEMENTS SCORE=\"15\" GONE=\"3 4\"><ANY VALUE=\"2\" VALUE_TMP=\"6\"/></ACHIVEMENTS>"));
    profils->SetActiveProfil(player);
    // A single number in an attribute fills both value and pending value. The child element of ANY
    // gives them separately as 2 and 6.
    EXPECT_EQ(15.0, Get(L"SCORE")->GetValue());
    EXPECT_EQ(15.0, Get(L"SCORE")->GetPendingValue());
    EXPECT_EQ(2.0, Get(L"ANY")->GetValue());
    EXPECT_EQ(6.0, Get(L"ANY")->GetPendingValue());

    manager->ChangeAchivement(L"ANY", 1234567.25, AchiveChangeType::SET);
    manager->updateProfil();
    const Engine::XML::Node* stored = player->GetVariables().GetChild(L"ACHIVEMENTS", -1, false);
    ASSERT_TRUE(stored);
    // GONE belongs to no loaded achievement, so writing the scores drops it.
    EXPECT_FALSE(stored->GetAttribute(L"GONE"));
    // Value first, pending value second. All nine digits must survive, which six-digit stream
    // output would not achieve.
    EXPECT_EQ(L"1234567.25 1234567.25", stored->GetAttribute(L"ANY")->GetValue());

    // Both written forms come back exactly.
    for (bool byName : {true, false})
    {
        SCOPED_TRACE(byName);
        // The flag selects the written form. The reader below is built with true in both rounds,
        // so reading must cope with either form whatever its own flag says.
        AchivementManager writer(byName);
        writer.Load(File(L"achivement_main.acv"));
        writer.setProfil(player);
        writer.ChangeAchivement(L"SCORE", 0.1, AchiveChangeType::SET);
        // Taking the writer off the player has to store the score, as the reader loads from the
        // same player right after.
        writer.setProfil(nullptr);
        AchivementManager reader(true);
        reader.Load(File(L"achivement_main.acv"));
        reader.setProfil(player);
        EXPECT_EQ(0.1, reader.Get(L"SCORE")->GetValue());
    }
}

// The game's profiles are written when their last holder lets go, after the manager went.
TEST_F(Achivements, AManagerThatGoesBeforeTheProfilesAreWrittenLeavesItsScoresInThePlayer)
{
    const auto player = AddPlayer(*profils, L"player", false);
    {
        // The inner scope ends this manager's life without a call to updateProfil, so its
        // destruction alone has to write the score.
        AchivementManager going(true);
        going.Load(File(L"achivement_main.acv"));
        going.setProfil(player);
        going.ChangeAchivement(L"SCORE", 7.5, AchiveChangeType::SET);
    }
    const Engine::XML::Node* stored = player->GetVariables().GetChild(L"ACHIVEMENTS", -1, false);
    ASSERT_TRUE(stored);
    ASSERT_TRUE(stored->GetAttribute(L"SCORE"));
    EXPECT_EQ(L"7.5 7.5", stored->GetAttribute(L"SCORE")->GetValue());
}

TEST_F(Achivements, AChangeOfPlayerNeitherCommitsNorStoresTheOldPlayersKeptBackScore)
{
    const auto first = AddPlayer(*profils, L"first", false);
    const auto second = AddPlayer(*profils, L"second", false);
    // The first player has 5 committed and 12 kept back, and lacks KEY. The second one has KEY, so
    // a switch that unlocked LOCKED too early would commit the first player's 12.
    first->SetVariable(Parse(L"<ACHIVEMENTS LOCKED=\"5 12\"/>"));
    second->SetVariable(Parse(L"<ACHIVEMENTS LOCKED=\"0 15\"/>"));
    second->SetVariable(Parse(L"<UNLOCKS KEY=\"1\"/>"));
    profils->SetActiveProfil(first);
    ASSERT_EQ(5.0, Get(L"LOCKED")->GetValue());
    ASSERT_FALSE(Get(L"LOCKED")->IsUnlocked());

    // Created after the first player is active, so the list holds only what the switch causes.
    Events events(*manager);
    profils->SetActiveProfil(second);
    EXPECT_EQ(L"5 12", first->GetVariables().GetChild(L"ACHIVEMENTS", -1, false)->GetAttribute(L"LOCKED")->GetValue());
    // Only the second player's own score, checked once.
    EXPECT_EQ(events.medals, (std::vector<std::wstring>{L"LOCKED:BRONZE@15"}));
    EXPECT_EQ(1u, manager->GetQueue().size());
    EXPECT_EQ(15.0, Get(L"LOCKED")->GetValue());
}

TEST_F(Achivements, StatesWithoutTimeEndAtOnceAndTheQueueMovesOn)
{
    // A second load changes the options only. The achievements loaded by the fixture remain, as
    // ANY is still used below.
    manager->Load(Parse(L"<A><ACHIVE_OPTIONS AUTO_SHOW_STATE_LENGTH=\"0\"/></A>"));
    EXPECT_EQ(manager->GetStateLengths(), (std::vector<float>{0.0f, 0.0f, 0.0f}));
    Events events(*manager);
    manager->ChangeAchivement(L"ANY", -1.0, AchiveChangeType::SET);
    manager->ChangeAchivement(L"ANY", 1.0, AchiveChangeType::SET);
    // Even with zero lengths an entry needs two updates, one to start and one to end, where both
    // end reports fall together. Two entries thus fill the four updates up to 2 seconds.
    Run(events, 2.0);
    EXPECT_EQ(events.queue, (std::vector<std::wstring>{L"0.5 start ANY", L"1 end ANY", L"1 end ANY", L"1.5 start ANY",
                                                       L"2 end ANY", L"2 end ANY"}));
    EXPECT_FALSE(manager->GetCurrentEntry());

    // A trailing length missing repeats the last one given.
    manager->Load(Parse(L"<A><ACHIVE_OPTIONS AUTO_SHOW_STATE_LENGTH=\"2 0.5\"/></A>"));
    EXPECT_EQ(manager->GetStateLengths(), (std::vector<float>{2.0f, 0.5f, 0.5f}));
}

TEST(AchivementOptions, WithoutOptionsNothingIsQueued)
{
    // Works without Init, so medals are judged with no GUI, profiles or unlocks attached.
    AchivementManager manager(true);
    manager.Load(Parse(L"<A><ACHIVEMENT NAME=\"X\" BRONZE=\"1\" SILBER=\"10\" GOLD=\"20\"/></A>"));
    manager.ChangeAchivement(L"X", 5.0, AchiveChangeType::INC);
    EXPECT_EQ(AchiveMedal::BRONZE, manager.Get(L"X")->GetMedal());
    EXPECT_TRUE(manager.GetQueue().empty());
    // No options were loaded, so these are the built-in goal names.
    EXPECT_EQ(L"ANI_ON", manager.GetBlendOn().goalName);
    EXPECT_EQ(L"ANI_OFF", manager.GetBlendOff().goalName);
}
