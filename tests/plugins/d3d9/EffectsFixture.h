/*
 * Extends the renderer fixture with mounted project data and a temporary folder, then makes the
 * device, so tests start with the display running.
 */
#pragma once

#include "engine/render/effect/EffectManager.h"
#include "RendererFixture.h"
#include "support/MountList.h"
#include "support/TempFolder.h"
#include "support/TextureSettingsScope.h"

#include <string>

// The renderer started on the project's own effects, with a writable save folder for the
// compiled-effect cache.
class EffectsFixture : public RendererFixture
{
protected:
    void SetUp() override
    {
        RendererFixture::SetUp();
        // The accessor returns a reference to a setting that outlives the test, so the old value
        // is kept for TearDown.
        savedRoot = Engine::EffectManager::GetEffectRootFolder();
        Engine::EffectManager::GetEffectRootFolder() = L"Effects\\";
        const std::string data = MAHJONGG_DATA_DIR;
        TestSupport::MountList::MountFolder(std::wstring(data.begin(), data.end()), 0, true);
        TestSupport::MountList::MountFolder(save.Root(), 10, false);
        // Comes last, so that the root folder and both mounts are in place when the device is
        // made.
        InitDisplay();
    }

    void TearDown() override
    {
        Engine::EffectManager::GetEffectRootFolder() = savedRoot;
        RendererFixture::TearDown();
    }

    std::wstring savedRoot;
    TestSupport::MountList mounts;
    TestSupport::TempFolder save;
    TextureSettingsScope restore;
};
