#include "game/mahjongg/MahjonggEnums.h"
#include "game/menues/MenuEnums.h"
#include "game/minigames/MinigameEnums.h"
#include "game/misc/particles/ParticleEnums.h"
#include "game/misc/profile/ProfileEnums.h"
#include "game/misc/progress/ProgressEnums.h"
#include "game/solitaire/table/SolitaireTableEnums.h"
#include "game/tutorial/TutorialEnums.h"

#include "support/EnumTableCheck.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
    using GameEnumerations =
        std::tuple<Misc::UnlockChangeType, Misc::UnlockCompareType, Misc::StatistikChangeType, Misc::AchiveMedal,
                   Misc::AchivementChangeType, Misc::MapItemState, Mahjongg::SteinKind, Mahjongg::PointsType,
                   Mahjongg::MixMode, Mahjongg::LevelState, Mahjongg::LevelType, Mahjongg::Stars,
                   Mahjongg::GoalTextMode, Mahjongg::TextBoxReason, Misc::PartikelSoundEvent, Misc::PartikelChannel,
                   Menues::DelayType, Menues::SetGoalType, Menues::GUIEventFlags, Solitaire::StapelCheck,
                   Solitaire::ZielStapel, Solitaire::StapelTyp, Solitaire::KartenStatus, Solitaire::KartenWert,
                   Solitaire::KartenFarbe, Solitaire::AcceptFarbe, Solitaire::AcceptWert, Solitaire::WrapWert,
                   Solitaire::ClickFlags, Solitaire::RestHolen, Solitaire::SoundEvent, Solitaire::ScoreEvent,
                   Solitaire::BonusType, Solitaire::ClickMode, Solitaire::AnordnungUse, Solitaire::KartenChange,
                   Solitaire::MarkFlags, Minigames::GameResult, Minigames::ConnectTo, Minigames::MinigameState,
                   Tutorial::ChangeFlags>;
}

TEST(GameEnumDeclarations, EveryDeclarationParsesAndRoundTrips)
{
    static_assert(std::tuple_size_v<GameEnumerations> == 41);
    EnumTableCheck::CheckAll(static_cast<GameEnumerations*>(nullptr));
}

TEST(GameEnumDeclarations, CodeAndTablesAgreeOnChosenValues)
{
    static_assert(Mahjongg::PointsType::AT_START == 3 && Mahjongg::PointsType::END == 10);
    static_assert(Solitaire::AcceptWert::KLEINER_ASS == 23 && Solitaire::AcceptWert::GROESSER_KOENIG == 48);
    static_assert(Solitaire::AcceptWert::AW_NULL == 49 && Solitaire::AcceptWert::VORHERIGE == 19);
    static_assert(Solitaire::SoundEvent::NONE == 37 && Solitaire::ScoreEvent::ENDE == 17);
    static_assert(Minigames::GameResult::END == 4);

    const struct
    {
        int32_t read;
        int32_t expected;
    } cases[] = {
        {Solitaire::AcceptWert::FromString(L"VORHERIGE"), 19},
        {Solitaire::AcceptWert::FromString(L"STAPEL_MINUS"), 16},
        {Solitaire::AcceptFarbe::FromString(L"ALLE_WECHSEL"), 9},
        {Solitaire::StapelTyp::FromString(L"STOCK"), 0},
        {Solitaire::StapelTyp::FromString(L"DISCARD"), 5},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].read, cases[i].expected) << "case " << i;
}

TEST(GameEnumDeclarations, SharedValuesAreWrittenWithTheirLastPlainName)
{
    EXPECT_EQ(Solitaire::KartenStatus::ToString(Solitaire::KartenStatus::VERDECKT), L"VERSTECKT");
    // Aliases never replace the German names.
    EXPECT_EQ(Solitaire::StapelTyp::ToString(Solitaire::StapelTyp::STOCK), L"VORRAT");
    EXPECT_EQ(Solitaire::AcceptFarbe::ToString(Solitaire::AcceptFarbe::FARBE_TOP), L"FARBE_TOP");
    EXPECT_EQ(Solitaire::AcceptWert::ToString(Solitaire::AcceptWert::WERT_TOP), L"WERT_TOP");
}

TEST(GameEnumDeclarations, TextsAreKeptCharacterForCharacter)
{
    EXPECT_STREQ(Minigames::GameResult::DeclarationText, "SUCCESS, FAIL, SKIP, CANCEL ,END");
    EXPECT_STREQ(Solitaire::ZielStapel::DeclarationText, "NEIN=0, ZIEL = 1,END = 2");
}
