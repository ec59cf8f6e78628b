/*
 * Runs a shared table check over a tuple of game enumerations, then pins a few numeric values and
 * one declaration text. The numeric checks are static assertions and fail while compiling; the
 * table check and the text comparison run as tests.
 */
#include "game/mahjongg/MahjonggEnums.h"
#include "game/menues/MenuEnums.h"
#include "game/minigames/MinigameEnums.h"
#include "game/misc/particles/ParticleEnums.h"
#include "game/misc/profile/ProfileEnums.h"
#include "game/misc/progress/ProgressEnums.h"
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
                   Menues::DelayType, Menues::SetGoalType, Menues::GUIEventFlags, Minigames::GameResult,
                   Minigames::ConnectTo, Minigames::MinigameState, Tutorial::ChangeFlags>;
}

TEST(GameEnumDeclarations, EveryDeclarationParsesAndRoundTrips)
{
    // Guards the list against an entry lost or added unnoticed: the number has to change together
    // with the tuple.
    static_assert(std::tuple_size_v<GameEnumerations> == 23);
    EnumTableCheck::CheckAll(static_cast<GameEnumerations*>(nullptr));
}

TEST(GameEnumDeclarations, CodeAndTablesAgreeOnChosenValues)
{
    static_assert(Mahjongg::PointsType::AT_START == 3 && Mahjongg::PointsType::END == 10);
    static_assert(Minigames::GameResult::END == 4);
}

TEST(GameEnumDeclarations, TextsAreKeptCharacterForCharacter)
{
    // The blank before the last comma and the missing one after it belong to the expected text.
    EXPECT_STREQ(Minigames::GameResult::DeclarationText, "SUCCESS, FAIL, SKIP, CANCEL ,END");
}
