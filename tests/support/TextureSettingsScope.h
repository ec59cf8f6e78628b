/*
 * Keeps a copy of eight process-wide engine values for as long as the object lives. The
 * constructor reads them and the destructor writes them back, so a test declares the scope before
 * it changes any of them. A change made earlier counts as the state to return to.
 */
#pragma once

#include "engine/render/texture/BaseTexture.h"
#include "engine/render/texture/TextureManager.h"
#include "engine/render/texture/TextureSettings.h"

// Puts the process-wide texture settings, the base load parameters and the texture clock back
// as they were when the test ends.
class TextureSettingsScope
{
public:
    TextureSettingsScope()
        : suspendOnCreate(Engine::TextureSettings::SUSPEND_ON_TEX_CREATE),
          suspendOnLoad(Engine::TextureSettings::SUSPEND_ON_TEX_LOAD),
          defaultAutoSuspend(Engine::TextureSettings::DEFAULT_AUTO_SUSPEND),
          defaultTime(Engine::TextureSettings::DEFAULT_AUTO_SUSPEND_TIME),
          modifyTimer(Engine::TextureSettings::MODIFY_INTERNAL_TIMER_ON_RESUME),
          slots(Engine::TextureSettings::ACTIVE_AUTO_SUSPEND_SLOTS), base(Engine::TextureManager::GetBaseLoadParams()),
          clock(Engine::BaseTexture::Clock)
    {
    }

    // Runs as well when a failed ASSERT returns from the test early.
    ~TextureSettingsScope()
    {
        Engine::TextureSettings::SUSPEND_ON_TEX_CREATE = suspendOnCreate;
        Engine::TextureSettings::SUSPEND_ON_TEX_LOAD = suspendOnLoad;
        Engine::TextureSettings::DEFAULT_AUTO_SUSPEND = defaultAutoSuspend;
        Engine::TextureSettings::DEFAULT_AUTO_SUSPEND_TIME = defaultTime;
        Engine::TextureSettings::MODIFY_INTERNAL_TIMER_ON_RESUME = modifyTimer;
        Engine::TextureSettings::ACTIVE_AUTO_SUSPEND_SLOTS = slots;
        // Relies on GetBaseLoadParams returning a reference; an assignment to a returned copy
        // would be lost.
        Engine::TextureManager::GetBaseLoadParams() = base;
        Engine::BaseTexture::Clock = clock;
    }

    // A copy would write the same values back a second time, when its own life ends.
    TextureSettingsScope(const TextureSettingsScope&) = delete;
    TextureSettingsScope& operator=(const TextureSettingsScope&) = delete;

private:
    bool suspendOnCreate;
    bool suspendOnLoad;
    bool defaultAutoSuspend;
    uint32_t defaultTime;
    bool modifyTimer;
    uint32_t slots;
    Engine::TextureLoadParams base;
    uint32_t clock;
};
