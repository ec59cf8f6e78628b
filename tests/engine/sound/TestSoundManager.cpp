#include "engine/engine/core/Error.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/sound/SoundManager.h"

#include "FakeSound.h"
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

    first->initResult = false;
    EXPECT_FALSE(manager.Init());

    EXPECT_FALSE(manager.UninstallSound(second));
    EXPECT_TRUE(manager.UninstallSound(first));
    EXPECT_EQ(ErrorMessageOf([&] { manager.GetSound(); }), L"No Sound assigned");
    EXPECT_EQ(ErrorMessageOf([&] { manager.Init(); }), L"No Sound Plugin attached!");
}

TEST(SoundManager, MasterVolumeMovesBothVolumes)
{
    SoundManager manager;
    ISound* const sound = manager.GetSound();
    sound->SetSoundVolume(30.0f);
    sound->SetMusicVolume(50.0f);
    EXPECT_FLOAT_EQ(sound->GetMasterVolume(1), 30.0f);
    EXPECT_FLOAT_EQ(sound->GetMasterVolume(2), 50.0f);
    EXPECT_FLOAT_EQ(sound->GetMasterVolume(0), 40.0f);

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

    SoundManager restored;
    restored.Load(saved);
    EXPECT_FLOAT_EQ(restored.GetParams()->musicVolume, 20.0f);
    std::wstring file;
    EXPECT_TRUE(restored.GetParams()->soundFileDescription.GetAttributeValue(file, L"FILE_NAME"));
    EXPECT_EQ(file, L"sounds.xml");
}
