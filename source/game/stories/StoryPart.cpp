/*
 * Reads a part from its XML node, on top of a template's values when it names one, and later
 * carries a change out on the windows below a given root. BlendTo and SetTo prepare one request,
 * send it through forEachWindow to the windows found, then let ApplyEffects handle sound, sound
 * variables and particles. Window lookups are kept between changes, and started cues until a
 * deactivation or a fast set that stays silent. Mind the indices: goalRequests has activation at
 * 0, soundVariables has it at 1.
 */
#include "game/stories/StoryPart.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/core/Error.h"
#include "engine/engine/debug/UnitLog.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/sound/ISound.h"
#include "engine/sound/SoundPlayAble.h"
#include "engine/sound/SoundVariable.h"
#include "game/misc/particles/PartikelManager.h"
#include "game/stories/StoryLog.h"
#include "game/stories/StoryManager.h"

namespace Stories
{
    namespace
    {
        // Turns the engine's error into null, so the caller tests the pointer and goes on with the
        // rest of the change.
        Engine::ISound* SoundDevice()
        {
            try
            {
                return Engine::MyEngine::GetInstance()->GetSound();
            }
            catch (const Engine::error&)
            {
                // No sound plug-in: the story plays silently.
                return nullptr;
            }
        }

        // Appends to what a template left in the list. ApplyEffects goes through it in order, so
        // for a variable named by both, the node's own value is set last.
        void ReadVariables(const Engine::XML::Node& node, const wchar_t* key,
                           std::vector<std::pair<std::wstring, float>>& into)
        {
            for (const Engine::XML::Node* child : node.GetChildren(key, false))
            {
                std::wstring name;
                float value = 0.0f;
                if (child->GetAttributeValue(name, L"VARIABLE") && child->GetAttributeValue(value, L"VALUE"))
                    into.emplace_back(name, value);
            }
        }

        void LogChange(const wchar_t* operation, const StoryPart& part)
        {
            StoryPartLog().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L3, operation, L" ", part.GetName(), L" ",
                                 part.windows.size(), L" Windows");
        }
    }

    // owner has to be set before Load runs, which looks up the template through it.
    StoryPart::StoryPart(const Engine::XML::Node& node, StoryManager* owner) : owner(owner)
    {
        Load(node);
    }

    // The kept window lookups and missingPrefab stay behind too, so the copy searches for its
    // windows afresh.
    StoryPart::StoryPart(const StoryPart& other) : Engine::NamedObject(other), owner(other.owner)
    {
        CopyValues(other);
    }

    // Replaces the lists instead of adding to them; name, owner, started cues and kept lookups
    // stay as they are.
    void StoryPart::CopyValues(const StoryPart& other)
    {
        windows = other.windows;
        goalRequests = other.goalRequests;
        soundVariables = other.soundVariables;
        playSoundOnFastSet = other.playSoundOnFastSet;
        stopSoundOnDeactivate = other.stopSoundOnDeactivate;
        sound = other.sound;
        particleSpawns = other.particleSpawns;
    }

    // The template is copied first and the node's own keys are read over it: a goal request
    // replaces the template's whole, while windows, particle recipes and sound variables are added
    // behind the template's.
    void StoryPart::Load(const Engine::XML::Node& node)
    {
        std::wstring prefab;
        if (node.GetAttributeValue(prefab, L"PREFAB"))
        {
            SetName(prefab);
            if (const std::shared_ptr<StoryPart> found = owner ? owner->GetPartPrefab(prefab) : nullptr)
                CopyValues(*found);
            else
                missingPrefab = prefab;
        }
        // Asks for the attribute itself, since a template has already given the part a name.
        // PREFAB A with the windows W1 and W2 and no NAME ends up named W1, not A.
        const bool named = node.GetAttribute(L"NAME") != nullptr;
        Engine::NamedObject::Load(node);
        bool clear = false;
        // Has to come before WINDOW and WINDOWS are read, so that it drops the template's windows
        // and not the node's own.
        if (node.GetAttributeValue(clear, L"CLEAR_WINDOWS") && clear)
            windows.clear();
        if (const Engine::XML::Node* request = node.FindChild(L"ACTIVATE"))
            goalRequests[0] = Engine::GUIWindow::BlendToAnimGoalParams(*request);
        if (const Engine::XML::Node* request = node.FindChild(L"DEACTIVATE"))
            goalRequests[1] = Engine::GUIWindow::BlendToAnimGoalParams(*request);
        node.GetAttributeValue(sound, L"SOUND");
        node.GetAttributeValue(playSoundOnFastSet, L"PLAY_SOUND_ON_FAST_SET");
        node.GetAttributeValue(stopSoundOnDeactivate, L"STOP_SOUND_ON_DEACTIVATE");
        std::wstring window;
        if (node.GetAttributeValue(window, L"WINDOW"))
            windows.push_back(window);
        if (const Engine::XML::Node* list = node.FindChild(L"WINDOWS"))
            list->GetPropertyValues(windows);
        for (const Engine::XML::Node* recipe : node.GetChildren(L"PARTIKEL_TO_SPAWN", false))
            particleSpawns.emplace_back(*recipe);
        ReadVariables(node, L"SOUND_VARIABLE_ACTIVATE", soundVariables[1]);
        ReadVariables(node, L"SOUND_VARIABLE_DEACTIVATE", soundVariables[0]);
        if (!named && !windows.empty())
            SetName(windows.front());
    }

    std::shared_ptr<Engine::GUIWindow> StoryPart::FindWindow(const std::shared_ptr<Engine::GUIWindow>& root,
                                                             const std::wstring& name)
    {
        if (!root)
            return nullptr;
        if (root->GetName() == name)
            return root;
        std::shared_ptr<Engine::GUIWindow> found;
        return root->GetSubWindow(found, name);
    }

    // found runs parallel to windows, index by index; a name without a window keeps an empty slot
    // and is searched again at the next change.
    template <typename Act>
    void StoryPart::forEachWindow(const std::shared_ptr<Engine::GUIWindow>& root, Act act)
    {
        if (!root)
            return;
        // An expired foundBelow locks to null, which cannot equal the root here, so a destroyed
        // root also discards the old lookups.
        if (found.size() != windows.size() || foundBelow.lock() != root)
        {
            found.assign(windows.size(), {});
            foundBelow = root;
        }
        for (size_t index = 0; index < windows.size(); ++index)
        {
            std::shared_ptr<Engine::GUIWindow> window = found[index].lock();
            // A window taken out of the tree (or moved out from under the root) is searched again.
            const Engine::GUIWindow* ancestor = window.get();
            // Climbs from the window towards the root. It ends at null both for an empty slot and
            // for a window that has left this tree, and both lead to the search below.
            while (ancestor && ancestor != root.get())
                ancestor = ancestor->GetParent();
            if (!ancestor)
            {
                window = FindWindow(root, windows[index]);
                found[index] = window;
            }
            if (window)
                act(*window);
        }
    }

    void StoryPart::BlendTo(const bool& activate, Misc::PartikelManager* particles, const float& speed,
                            const float& delay, std::shared_ptr<Engine::GUIWindow> root)
    {
        LogChange(L"Stories::StoryPart::BlendTo", *this);
        // One copy for all the windows; a window clears the dropping mode of what it is sent.
        const Engine::GUIWindow::BlendToAnimGoalParams& stored = goalRequests[activate ? 0 : 1];
        Engine::GUIWindow::BlendToAnimGoalParams request = stored;
        request.speedMultiplier *= speed;
        // A stored delay of 2 with speed 2 and delay 0.5 gives 2 / 2 + 0.5 = 1.5; at speed 0 only
        // the 0.5 is left.
        request.delay = (speed != 0.0f ? stored.delay / speed : 0.0f) + delay;
        forEachWindow(root, [&](Engine::GUIWindow& window) {
            // Put back before each send, or only the first window would get the stored mode.
            request.delayDelType = stored.delayDelType;
            window.BlendToAnimGoal(request);
        });
        // Runs even when no window was found, so a part without windows can still make a sound.
        ApplyEffects(particles, activate, speed, delay, false, root);
    }

    void StoryPart::SetTo(const bool& activate, Misc::PartikelManager* particles, const float& delay,
                          const bool& fastSet, std::shared_ptr<Engine::GUIWindow> root)
    {
        LogChange(L"Stories::StoryPart::SetTo", *this);
        // Takes only the goal's name from the stored request; its own speed and delay play no part
        // here.
        Engine::GUIWindow::BlendToAnimGoalParams request(goalRequests[activate ? 0 : 1].goalName, 0.0f, delay,
                                                         Engine::GUIDelayDelType::DEL_ALL, true);
        forEachWindow(root, [&](Engine::GUIWindow& window) {
            request.delayDelType = Engine::GUIDelayDelType::DEL_ALL;
            window.BlendToAnimGoal(request);
        });
        ApplyEffects(particles, activate, 0.0f, delay, fastSet, root);
    }

    void StoryPart::ApplyEffects(Misc::PartikelManager* particles, const bool& activate, const float& speed,
                                 const float& delay, const bool& fastSet, std::shared_ptr<Engine::GUIWindow> root)
    {
        const auto stopCues = [this]() {
            // Cues are held weakly, so one that no longer exists is passed over.
            for (const std::weak_ptr<Engine::ISoundPlayAble>& cue : cues)
                if (const std::shared_ptr<Engine::ISoundPlayAble> playing = cue.lock())
                    playing->Stop();
            cues.clear();
        };
        const std::vector<std::pair<std::wstring, float>>& variables = soundVariables[activate ? 1 : 0];
        const bool startsSound = activate && !sound.empty() && (!fastSet || playSoundOnFastSet);
        // A fast set that may not play the sound also silences what an earlier activation started.
        if (activate && !sound.empty() && !startsSound)
            stopCues();
        // The sound plug-in is asked for only when there is something to play or set.
        Engine::ISound* const device = startsSound || !variables.empty() ? SoundDevice() : nullptr;
        if (startsSound && device)
        {
            static const float kNowhere[3] = {0.0f, 0.0f, 0.0f};
            // Activations without a deactivation between them add up here, so that one
            // deactivation can stop them all.
            cues.push_back(device->CreatePlayAble(sound, delay, nullptr, kNowhere));
        }
        if (device)
            for (const auto& [name, value] : variables)
                if (const std::shared_ptr<Engine::IGlobalSoundVariable> variable =
                        device->GetGlobalVariable(name).lock())
                    variable->SetValue(value, speed, delay);
        // The cues are forgotten even when they may play on; a later deactivation no longer
        // reaches them.
        if (!activate && !cues.empty())
        {
            if (stopSoundOnDeactivate)
                stopCues();
            cues.clear();
        }
        // particles may be null: the sound and the variables are done by then, and only the
        // spawning is left out.
        if (!particles || particleSpawns.empty())
            return;
        const std::vector<Misc::PartikelManager*> managers{particles};
        for (Misc::PartikelToSpawn& recipe : particleSpawns)
            recipe.SpawnInWindow(managers, activate, root);
    }
}
