/*
 * Loads MusicManager from short XML texts and checks, against a fake sound, which channels play,
 * how their levels fade and which variables they set. A menu change arrives through OnMenuChange
 * or the menu manager's signal and decides at once whether a channel is active; the manager's
 * Update then moves the level towards 100 or 0. Variable changes with a SPEED advance in the
 * sound's Update instead, so a test has to call the one it needs. The engine and its sound manager
 * are shared by the tests, while the fixture installs a new fake sound for each.
 */
#include "game/misc/BaseMenuManager.h"
#include "game/misc/MusicManager.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/sound/FakeSound.h"
#include "engine/sound/SoundManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using Misc::MusicChannel;
using Misc::MusicManager;

namespace
{
    // Stands in for the game's menus: Switch is the one way to announce a change, and the
    // overridden setters do nothing. Writing to active directly changes the menu without a signal.
    class Menus : public Misc::BaseMenuManager
    {
    public:
        std::wstring GetActiveMenuName() const override { return active; }
        bool HasMenu(const std::wstring&) override { return false; }
        void SetActiveMenu(const std::wstring&, const double&) override {}
        void ActivateMenu(const std::wstring&, const double&) override {}
        void DeactivateMenu(const std::wstring&, const double&) override {}
        std::wstring UndoLastActiveMenu(const int&, std::vector<std::wstring>, const double&) override
        {
            return active;
        }

        // The old name is copied before it is overwritten, and active is set before the signal
        // goes out, so a listener that asks for the active menu already gets the new one.
        void Switch(const std::wstring& menu)
        {
            const std::wstring old = active;
            active = menu;
            MenuChanged.emit(active, old);
        }

        std::wstring active;
    };

    // X and LEVEL start at 0 and CHANNEL_LEVEL at 100, so a test that expects another value proves
    // that it was written.
    const wchar_t* const kDefinitions = LR"(<SOUNDS>
        <CUE NAME="SONG" LOOP="-1"><WAVES_TO_PLAY><WAVE WAVE="song"/></WAVES_TO_PLAY></CUE>
        <CUE NAME="OTHER" LOOP="-1"><WAVES_TO_PLAY><WAVE WAVE="other"/></WAVES_TO_PLAY></CUE>
        <GLOBAL_VARIABLE NAME="X" VAR_VALUE="0"/>
        <GLOBAL_VARIABLE NAME="LEVEL" VAR_VALUE="0"/>
        <CUE_VARIABLE NAME="CHANNEL_LEVEL" VAR_VALUE="100"/>
    </SOUNDS>)";
}

// The engine's sound is a fake with two looping cues, SONG and OTHER, the global variables X and
// LEVEL and the cue variable CHANNEL_LEVEL.
class MusicTest : public ::testing::Test
{
protected:
    // The static pointer keeps the last test's sound until the next fixture removes it, because
    // the engine outlives the fixtures. A new sound for each test also means new variables and
    // cues, so no value carries over.
    MusicTest()
    {
        Engine::SoundManager* const manager = Engine::MyEngine::GetInstance()->GetSoundManager();
        static std::shared_ptr<SoundFakes::Sound> previous;
        if (previous)
            manager->UninstallSound(previous);
        sound = std::make_shared<SoundFakes::Sound>(manager->GetParams());
        EXPECT_TRUE(manager->InstallSound(sound));
        previous = sound;
        sound->LoadDefinitions(kDefinitions);
    }

    std::unique_ptr<MusicManager> Load(const std::wstring& channels)
    {
        Engine::XML::Node root;
        EXPECT_TRUE(root.Deserialize(L"<MUSIC>" + channels + L"</MUSIC>", false, true));
        auto music = std::make_unique<MusicManager>();
        music->Load(root);
        return music;
    }

    // The name has to be one of the global variables in kDefinitions, as the locked pointer is
    // used without a check.
    float Variable(const wchar_t* name) const { return sound->GetGlobalVariable(name).lock()->GetValue(); }

    // Returns null if the cue behind the entry no longer exists, and throws if the index is out of
    // range. The caller shares ownership of the cue and can still inspect it after the channel has
    // let go of it.
    std::shared_ptr<SoundFakes::Cue> CueOf(const MusicChannel& channel, size_t index = 0) const
    {
        return std::static_pointer_cast<SoundFakes::Cue>(channel.GetCues().at(index).lock());
    }

    std::shared_ptr<SoundFakes::Sound> sound;
};

TEST_F(MusicTest, TheMenuListsDecideWhetherAChannelPlays)
{
    struct Case
    {
        const wchar_t* lists;
        const wchar_t* menu;
        bool active;
    };
    // PLAY_IN_MENU wins where both lists name the menu, and a name with an exclamation mark takes
    // that menu out of ALL. Being taken out of the mute list is enough to play, but a channel with
    // no lists stays off. The last case has no menu and never calls OnMenuChange, so it shows the
    // state that Load leaves behind.
    const Case cases[] = {
        {LR"(<PLAY_IN_MENU A="M"/><MUTE_IN_MENU A="M"/>)", L"M", true},
        {LR"(<PLAY_IN_MENU A="ALL" B="!M"/>)", L"OTHER", true},
        {LR"(<PLAY_IN_MENU A="ALL" B="!M"/>)", L"M", false},
        {LR"(<MUTE_IN_MENU A="ALL"/><PLAY_IN_MENU A="M"/>)", L"M", true},
        {LR"(<MUTE_IN_MENU A="ALL"/><PLAY_IN_MENU A="M"/>)", L"OTHER", false},
        {LR"(<MUTE_IN_MENU A="!M"/>)", L"M", true},
        {L"", L"M", false},
        {LR"(<PLAY_IN_MENU A="NULLMENU"/>)", nullptr, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::wstring(c.lists) + L" in " + (c.menu ? c.menu : L"no menu manager"));
        auto music = Load(std::wstring(LR"(<CHANNEL NAME="C" CUE="SONG" VOLUME_CUE="CHANNEL_LEVEL">)") + c.lists +
                          L"</CHANNEL>");
        const MusicChannel& channel = *music->GetChannels().at(0);
        if (c.menu)
            music->OnMenuChange(c.menu, L"");
        EXPECT_EQ(channel.IsActive(), c.active);
        // One second is a whole fade, so the level has reached its end, 100 or 0, before it is
        // compared.
        music->Update(1.0f);
        const float level = c.active ? 100.0f : 0.0f;
        EXPECT_FLOAT_EQ(channel.GetLevel(), level);
        EXPECT_FLOAT_EQ(CueOf(channel)->variableValuesByName.at(L"CHANNEL_LEVEL"), level);
    }
}

TEST_F(MusicTest, TheMenuManagersSwitchesDriveTheChannelsAtTheirLevel)
{
    auto music = Load(LR"(<CHANNEL CUE="SONG" VOLUME="LEVEL"><PLAY_IN_MENU A="M"/><MUTE_IN_MENU A="ALL"/></CHANNEL>)");
    const MusicChannel& channel = *music->GetChannels().at(0);
    auto menus = std::make_shared<Menus>();
    // Set before the manager is handed over, so the channel has to pick up M without any signal.
    menus->active = L"M";
    music->SetMenuManager(menus);
    EXPECT_TRUE(channel.IsActive());
    music->Update(1.0f);
    EXPECT_FLOAT_EQ(Variable(L"LEVEL"), 100.0f);

    // The same menu again keeps the level where it is.
    menus->Switch(L"M");
    // Together these steps last one second, long enough for a whole fade; looking after each
    // quarter would also catch a dip that recovers.
    for (int i = 0; i < 4; ++i)
    {
        music->Update(0.25f);
        EXPECT_FLOAT_EQ(channel.GetLevel(), 100.0f);
    }

    menus->Switch(L"N");
    // The level falls by 100 a second, so a quarter of a second leaves 100 - 25 = 75.
    music->Update(0.25f);
    EXPECT_FLOAT_EQ(Variable(L"LEVEL"), 75.0f);
}

TEST_F(MusicTest, FadingOutPausesAtZeroAndFadingInResumesTheSameCues)
{
    auto music = Load(LR"(<CHANNEL CUE="SONG"><PLAY_IN_MENU A="M"/><MUTE_IN_MENU A="ALL"/></CHANNEL>)");
    const MusicChannel& channel = *music->GetChannels().at(0);
    const auto cue = CueOf(channel);
    ASSERT_NE(cue, nullptr);
    EXPECT_TRUE(cue->IsPlaying()) << "a new channel's cues play, silenced by its level";

    music->OnMenuChange(L"M", L"");
    music->Update(1.0f);
    music->OnMenuChange(L"N", L"M");
    // Half a second brings the level from 100 to 50, where the cue must still play; the next half
    // reaches 0 and pauses it.
    music->Update(0.5f);
    EXPECT_TRUE(cue->IsPlaying());
    music->Update(0.5f);
    EXPECT_FLOAT_EQ(channel.GetLevel(), 0.0f);
    EXPECT_FALSE(cue->IsPlaying());
    EXPECT_EQ(cue->CurrentWave().pauseCalls, std::vector<bool>{true});

    music->OnMenuChange(L"M", L"N");
    music->Update(0.1f);
    EXPECT_TRUE(cue->IsPlaying());
    EXPECT_EQ(CueOf(channel), cue);
    EXPECT_EQ(cue->CurrentWave().pauseCalls, (std::vector<bool>{true, false}));
    // A single wave shows that the cue was resumed where it paused and not played anew.
    EXPECT_EQ(cue->waves.size(), 1u);
}

TEST_F(MusicTest, ListedTransitionsRestartTheCuesOfAnActiveChannel)
{
    struct Case
    {
        const wchar_t* transition;
        const wchar_t* lists;
        const wchar_t* from;
        const wchar_t* to;
        bool restarted;
    };
    // A menu left out of RESTART_ON_CHANGE matches any menu, so the empty element matches each
    // transition. The match alone is not enough: in the third case the channel is off in B, and in
    // the sixth it is muted everywhere, so their cues stay.
    const Case cases[] = {
        {LR"(<RESTART_ON_CHANGE NEW_MENU="B"/>)", LR"(<PLAY_IN_MENU A="ALL"/>)", L"A", L"B", true},
        {LR"(<RESTART_ON_CHANGE NEW_MENU="B"/>)", LR"(<PLAY_IN_MENU A="ALL"/>)", L"B", L"A", false},
        {LR"(<RESTART_ON_CHANGE NEW_MENU="B"/>)", LR"(<PLAY_IN_MENU A="ALL" B="!B"/>)", L"A", L"B", false},
        {LR"(<RESTART_ON_CHANGE OLD_MENU="A" NEW_MENU="B"/>)", LR"(<PLAY_IN_MENU A="ALL"/>)", L"C", L"B", false},
        {LR"(<RESTART_ON_CHANGE/>)", LR"(<PLAY_IN_MENU A="ALL"/>)", L"C", L"D", true},
        {LR"(<RESTART_ON_CHANGE/>)", LR"(<MUTE_IN_MENU A="ALL"/>)", L"C", L"D", false},
        {L"", LR"(<PLAY_IN_MENU A="ALL"/>)", L"C", L"D", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::wstring(c.transition) + c.lists + c.from + L" -> " + c.to);
        auto music =
            Load(std::wstring(LR"(<CHANNEL CUE="SONG"><CUES A="OTHER"/>)") + c.transition + c.lists + L"</CHANNEL>");
        const MusicChannel& channel = *music->GetChannels().at(0);
        music->OnMenuChange(c.from, L"");
        // Taken after the first menu change, which may itself restart the cues. Holding the old
        // cues also keeps their addresses from being reused, so the pointer comparisons below are
        // reliable.
        const auto song = CueOf(channel, 0);
        const auto other = CueOf(channel, 1);
        ASSERT_NE(other, nullptr);
        music->OnMenuChange(c.to, c.from);
        EXPECT_EQ(CueOf(channel, 0) != song, c.restarted);
        EXPECT_EQ(CueOf(channel, 1) != other, c.restarted);
        if (!c.restarted)
            continue;
        EXPECT_TRUE(song->stopped);
        EXPECT_TRUE(CueOf(channel, 0)->IsPlaying());
        EXPECT_EQ(CueOf(channel, 1)->GetName(), L"OTHER");
    }
}

TEST_F(MusicTest, VariableChangesFireByMenuAndByTheStateJustDecided)
{
    // The first change needs the channel on, the second needs it off and A ending, and the third
    // names no variable and must do no harm. Entering A from B sets X to 5, which works only if
    // the channel's new state is decided before the changes fire.
    auto music = Load(LR"(
        <CHANNEL CUE="SONG"><PLAY_IN_MENU A="A"/><MUTE_IN_MENU A="ALL"/>
          <CHANGE_VARIABLE_ON VARIABLE="X" VALUE="5" ACTIVE_STATE="T_TRUE"><ON_START_MENU A="ALL"/></CHANGE_VARIABLE_ON>
          <CHANGE_VARIABLE_ON VARIABLE="LEVEL" VALUE="7" ACTIVE_STATE="T_FALSE"><ON_END_MENU A="A"/></CHANGE_VARIABLE_ON>
          <CHANGE_VARIABLE_ON VALUE="9"><ON_START_MENU A="ALL"/></CHANGE_VARIABLE_ON>
        </CHANNEL>)");
    music->OnMenuChange(L"B", L"");
    EXPECT_FLOAT_EQ(Variable(L"X"), 0.0f) << "the channel is off after the decision";
    EXPECT_FLOAT_EQ(Variable(L"LEVEL"), 0.0f) << "B does not end A";
    music->OnMenuChange(L"A", L"B");
    EXPECT_FLOAT_EQ(Variable(L"X"), 5.0f);
    music->OnMenuChange(L"B", L"A");
    EXPECT_FLOAT_EQ(Variable(L"LEVEL"), 7.0f);
}

TEST_F(MusicTest, OfTwoChannelsSettingOneVariableTheLowerPrioritySetsItLast)
{
    // Channels are sorted by falling priority, and equal ones keep their file order, as LOW and
    // LOW_TOO show. HIGH therefore writes 2 to X first and LOW overwrites it with 1.
    auto music = Load(LR"(
        <CHANNEL NAME="LOW" PRIORITY="1"><CHANGE_VARIABLE_ON VARIABLE="X" VALUE="1"><ON_START_MENU A="M"/></CHANGE_VARIABLE_ON></CHANNEL>
        <CHANNEL NAME="HIGH" PRIORITY="2"><CHANGE_VARIABLE_ON VARIABLE="X" VALUE="2"><ON_START_MENU A="M"/></CHANGE_VARIABLE_ON></CHANNEL>
        <CHANNEL NAME="LOW_TOO" PRIORITY="1"/>)");
    ASSERT_EQ(music->GetChannels().size(), 3u);
    EXPECT_EQ(music->GetChannels()[0]->GetName(), L"HIGH");
    EXPECT_EQ(music->GetChannels()[1]->GetName(), L"LOW");
    EXPECT_EQ(music->GetChannels()[2]->GetName(), L"LOW_TOO");
    music->OnMenuChange(L"M", L"");
    EXPECT_FLOAT_EQ(Variable(L"X"), 1.0f);
}

TEST_F(MusicTest, SpeedIsTheFadesLengthInSeconds)
{
    auto music = Load(LR"(<CHANNEL>
        <CHANGE_VARIABLE_ON VARIABLE="X" VALUE="10" SPEED="2"><ON_START_MENU A="SLOW"/></CHANGE_VARIABLE_ON>
        <CHANGE_VARIABLE_ON VARIABLE="X" VALUE="3"><ON_START_MENU A="NOW"/></CHANGE_VARIABLE_ON></CHANNEL>)");
    music->OnMenuChange(L"SLOW", L"");
    // Half of the two seconds takes X from 0 to 5, halfway to 10. The change without SPEED further
    // down needs no Update at all.
    sound->Update(1.0f);
    EXPECT_NEAR(Variable(L"X"), 5.0f, 1e-4);
    sound->Update(1.0f);
    EXPECT_NEAR(Variable(L"X"), 10.0f, 1e-4);
    music->OnMenuChange(L"NOW", L"SLOW");
    EXPECT_FLOAT_EQ(Variable(L"X"), 3.0f);
}

TEST_F(MusicTest, AChannelGoingAwaySilencesItsCuesButLeavesThemToTheirBanks)
{
    auto music = Load(LR"(<CHANNEL CUE="SONG"><CUES A="NOWHERE"/><PLAY_IN_MENU A="NULLMENU"/></CHANNEL>)");
    const MusicChannel& channel = *music->GetChannels().at(0);
    // A cue name that is not defined still takes its place in the list, as an expired entry, so
    // the indexes match the XML.
    EXPECT_TRUE(channel.GetCues().at(1).expired());
    music->Update(1.0f);
    const auto cue = CueOf(channel);
    ASSERT_TRUE(cue->IsPlaying());
    // The test's own pointer keeps the cue alive here, so its state can be read once the manager
    // is gone: silent, but not stopped.
    music.reset();
    EXPECT_FALSE(cue->IsPlaying());
    EXPECT_FALSE(cue->stopped);
}
