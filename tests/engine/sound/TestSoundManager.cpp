/*
 * Drives a SoundManager through its whole life: the silent plug-in it starts with, installing and
 * removing a real one, falling back when a device fails, and loading and saving settings. A
 * FakeSound built on the manager's own parameters stands in for a device, and its initResult
 * decides whether Init succeeds. The plug-in slot is the shared state: a second real plug-in is
 * refused while one is installed, and uninstalling takes the same plug-in that was installed.
 */
#include "engine/engine/core/Error.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/sound/SoundManager.h"

#include "FakeSound.h"
#include "support/DebugLines.h"
#include "support/ErrorMessage.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Engine;
using TestSupport::ErrorMessageOf;

using FakeSound = SoundFakes::Sound;

TEST(SoundManager, TheSilentPluginIsInstalledFromTheStart)
{
    SoundManager manager;
    EXPECT_EQ(manager.GetSound()->GetName(), L"NULLSOUND");
    EXPECT_TRUE(manager.Init());
}

TEST(SoundManager, OneRealPluginReplacesTheSilentOneAndLeavesNoneWhenUninstalled)
{
    SoundManager manager;
    EXPECT_FALSE(manager.InstallSound(nullptr));
    auto first = std::make_shared<FakeSound>(manager.GetParams());
    auto second = std::make_shared<FakeSound>(manager.GetParams());
    EXPECT_TRUE(manager.InstallSound(first));
    EXPECT_FALSE(manager.InstallSound(second));
    EXPECT_EQ(manager.GetSound(), first.get());

    EXPECT_FALSE(manager.UninstallSound(second));
    // Removal leaves the slot empty instead of bringing the silent plug-in back, so both GetSound
    // and Init raise an error from here on.
    EXPECT_TRUE(manager.UninstallSound(first));
    EXPECT_EQ(ErrorMessageOf([&] { manager.GetSound(); }), L"No Sound assigned");
    EXPECT_EQ(ErrorMessageOf([&] { manager.Init(); }), L"No Sound Plugin attached!");
}

TEST(SoundManager, APluginThatDoesNotStartGivesWayToTheSilentOneWithALine)
{
    // No sound device (or a broken sound server) is no reason for the game not to start.
    SoundManager manager;
    auto failing = std::make_shared<FakeSound>(manager.GetParams());
    failing->initResult = false;
    ASSERT_TRUE(manager.InstallSound(failing));
    // Opened after the install and just before Init, so the count below concerns the start
    // attempt.
    const TestSupport::DebugLines lines;
    EXPECT_TRUE(manager.Init());
    EXPECT_TRUE(manager.IsInitialised());
    EXPECT_EQ(manager.GetSound()->GetName(), L"NULLSOUND");
    EXPECT_EQ(lines.Count("Engine::SoundManager::Init"), 1u) << lines.text;
    EXPECT_TRUE(lines.Has("did not start -> running without sound (NULLSOUND)!")) << lines.text;
    EXPECT_TRUE(manager.GetSound()->CreateCue(L"MATCH", 0.0f, nullptr, nullptr).expired());

    // The failed plug-in is no longer installed, and a working one may still take the place.
    EXPECT_FALSE(manager.UninstallSound(failing));
    auto working = std::make_shared<FakeSound>(manager.GetParams());
    EXPECT_TRUE(manager.InstallSound(working));
    EXPECT_TRUE(manager.Init());
    EXPECT_EQ(manager.GetSound(), working.get());
}

TEST(SoundManager, MasterVolumeMovesBothVolumes)
{
    SoundManager manager;
    ISound* const sound = manager.GetSound();
    sound->SetSoundVolume(30.0f);
    sound->SetMusicVolume(50.0f);
    EXPECT_FLOAT_EQ(sound->GetMasterVolume(1), 30.0f);
    EXPECT_FLOAT_EQ(sound->GetMasterVolume(2), 50.0f);
    // Index 0 gives the mean of both volumes: (30 + 50) / 2 = 40.
    EXPECT_FLOAT_EQ(sound->GetMasterVolume(0), 40.0f);

    // With false the distance between the two volumes is kept: the mean goes from 40 to 60, so
    // both move up by 20, to 70 and 50. With true both are set to 60 outright.
    sound->SetMasterVolume(60.0f, false);
    EXPECT_FLOAT_EQ(sound->GetMusicVolume(), 70.0f);
    EXPECT_FLOAT_EQ(sound->GetSoundVolume(), 50.0f);
    sound->SetMasterVolume(60.0f, true);
    EXPECT_FLOAT_EQ(sound->GetMusicVolume(), 60.0f);
    EXPECT_FLOAT_EQ(sound->GetSoundVolume(), 60.0f);
}

TEST(SoundManager, SettingsKeepDefaultsForMissingKeysAndSurviveSaving)
{
    SoundManager manager;
    manager.Load(XML::Node(L"SOUND"));
    EXPECT_FLOAT_EQ(manager.GetParams()->soundVolume, 50.0f);
    EXPECT_FALSE(manager.GetParams()->use3D);

    XML::Node description(L"ANY");
    description.AddAttribute(XML::Attribute(L"FILE_NAME", L"sounds.xml"));
    manager.GetParams()->soundFileDescription = description;
    manager.GetParams()->musicVolume = 20.0f;
    XML::Node saved(L"SOUND");
    manager.Save(saved);

    // A second manager does the reading, so the values can have come from nowhere but the saved
    // node.
    SoundManager restored;
    restored.Load(saved);
    EXPECT_FLOAT_EQ(restored.GetParams()->musicVolume, 20.0f);
    std::wstring file;
    EXPECT_TRUE(restored.GetParams()->soundFileDescription.GetAttributeValue(file, L"FILE_NAME"));
    EXPECT_EQ(file, L"sounds.xml");
}
