/*
 * Plays music by menu: a channel keeps its cues started and drives one level, and a menu switch
 * decides which way that level fades. MusicManager receives the switch from the menu manager's
 * signal and hands it to the channels in priority order; each picks on or off for itself, may
 * restart its cues and may set global sound variables. SetActive with a positive speed only sets a
 * target, so Update has to be called regularly for the level to move and reach ApplyVolume. Cues
 * are held by weak references, which are locked before use and skipped once expired.
 */
#include "game/misc/MusicManager.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/enums/FoundationEnums.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/sound/ISound.h"
#include "engine/sound/SoundCue.h"
#include "engine/sound/SoundVariable.h"
#include "game/misc/BaseMenuManager.h"

#include <algorithm>

namespace Misc
{
    namespace
    {
        // Matches every menu in the play and mute lists, the restart transitions and the variable
        // changes.
        const std::wstring kAll = L"ALL";
        const std::wstring kNullMenu = L"NULLMENU";

        Engine::ISound* Sound()
        {
            return Engine::MyEngine::GetInstance()->GetSound();
        }

        // The values of the element's attributes; their names mean nothing.
        void CollectValues(const Engine::XML::Node* node, std::set<std::wstring>& into)
        {
            if (!node)
                return;
            for (const Engine::XML::Attribute& attribute : node->GetAttributes())
                into.insert(attribute.GetValue());
        }

        // Returns an empty reference when the cue can't be created; callers store it like a good
        // one.
        std::weak_ptr<Engine::ISoundPlayAble> CreateAndStart(const std::wstring& name)
        {
            const std::shared_ptr<Engine::ISoundCue> cue = Sound()->CreateCue(name, -1.0f).lock();
            if (!cue)
                return {};
            cue->Play(0.0f);
            return cue;
        }
    }

    MusicChannel::MusicChannel(const Engine::XML::Node& node) : NamedObject(node), fade(0.0f, 0.0f)
    {
        fade.running = true;
        fade.speed = 1.0f;
        // No cues exist yet, so this only puts the fade and the flags into the inactive state.
        SetActive(false, 0.0f);

        std::wstring cueName;
        if (node.GetAttributeValue(cueName, L"CUE"))
            cueNames.push_back(cueName);
        if (const Engine::XML::Node* more = node.FindChild(L"CUES"))
        {
            for (const Engine::XML::Attribute& attribute : more->GetAttributes())
                cueNames.push_back(attribute.GetValue());
        }

        Engine::ISound* const sound = Sound();
        std::wstring variableName;
        if (node.GetAttributeValue(variableName, L"VOLUME_CUE"))
            volumeCueVariable = sound->GetCueVariable(variableName);
        if (node.GetAttributeValue(variableName, L"VOLUME"))
            volumeVariable = sound->GetGlobalVariable(variableName);

        // A failed cue still takes its place in the list, so cues[i] stays the cue of cueNames[i];
        // RestartCues relies on the matching indices.
        for (const std::wstring& name : cueNames)
            cues.push_back(CreateAndStart(name));

        node.GetAttributeValue(playMP3, L"PLAY_MP3");
        node.GetAttributeValue(priority, L"PRIORITY");
        CollectValues(node.FindChild(L"PLAY_IN_MENU"), playMenus);
        CollectValues(node.FindChild(L"MUTE_IN_MENU"), muteMenus);

        for (const Engine::XML::Node* child : node.GetChildren(L"RESTART_ON_CHANGE", false))
        {
            // Both sides start as ALL, so an element that names only NEW_MENU restarts the cues on
            // arrival from any menu.
            std::pair<std::wstring, std::wstring> transition(kAll, kAll);
            child->GetAttributeValue(transition.first, L"OLD_MENU");
            child->GetAttributeValue(transition.second, L"NEW_MENU");
            restartTransitions.push_back(std::move(transition));
        }

        for (const Engine::XML::Node* child : node.GetChildren(L"CHANGE_VARIABLE_ON", false))
        {
            // An entry without both VARIABLE and VALUE is dropped whole; SPEED, the menu lists and
            // ACTIVE_STATE are optional.
            VariableChange change;
            if (!child->GetAttributeValue(change.variable, L"VARIABLE") ||
                !child->GetAttributeValue(change.value, L"VALUE"))
                continue;
            child->GetAttributeValue(change.speed, L"SPEED");
            CollectValues(child->FindChild(L"ON_START_MENU"), change.startMenus);
            CollectValues(child->FindChild(L"ON_END_MENU"), change.endMenus);
            std::wstring state;
            if (child->GetAttributeValue(state, L"ACTIVE_STATE"))
                change.activeState = Engine::TriState::FromString(state);
            variableChanges.push_back(std::move(change));
        }

        // Repeated now that the cues exist: ApplyVolume writes the variables inside its loop over
        // the cues, so the first call reached none.
        SetActive(false, 0.0f);
    }

    MusicChannel::~MusicChannel()
    {
        SetActive(false, 0.0f);
    }

    // A positive speed leaves the level where it is and lets Update carry it to the new target,
    // while zero or less jumps there within this call.
    void MusicChannel::SetActive(bool on, const float& fadeSpeed)
    {
        active = on;
        fade.RestartFromValue();
        fade.to = on ? 100.0f : 0.0f;
        if (fadeSpeed > 0.0f)
        {
            fade.speed = fadeSpeed;
            return;
        }
        // The jump goes to the end of the fade and applies the level here; levelChanged is cleared
        // so that Update doesn't write the same level a second time.
        fade.SetPosition(1.0f);
        fade.speed = 0.0f;
        levelChanged = false;
        ApplyVolume();
    }

    void MusicChannel::ApplyVolume()
    {
        const std::shared_ptr<Engine::ICueSoundVariable> cueVariable = volumeCueVariable.lock();
        const std::shared_ptr<Engine::IGlobalSoundVariable> variable = volumeVariable.lock();
        const float level = fade.GetValue();
        for (const std::weak_ptr<Engine::ISoundPlayAble>& reference : cues)
        {
            const std::shared_ptr<Engine::ISoundPlayAble> cue = reference.lock();
            if (!cue)
                continue;
            if (cueVariable)
            {
                if (const auto asCue = std::dynamic_pointer_cast<Engine::ISoundCue>(cue))
                    cueVariable->SetValue(level, asCue);
            }
            // Written inside the loop, so a channel without a live cue leaves the global variable
            // alone.
            if (variable)
                variable->SetValue(level, 0.0f, 0.0f);
            // Pausing happens only when the level crosses 0: from 40 to 0 pauses, from 0 to 5
            // resumes, and from 40 to 60 touches only the variables.
            if (level <= 0.0f && lastAppliedLevel > 0.0f)
                cue->Pause(true);
            else if (level > 0.0f && lastAppliedLevel <= 0.0f)
                cue->Pause(false);
        }
        // Stored after the loop, so that all cues are compared with the same previous level.
        lastAppliedLevel = level;
    }

    void MusicChannel::RestartCues()
    {
        for (size_t i = 0; i < cueNames.size() && i < cues.size(); ++i)
        {
            if (const std::shared_ptr<Engine::ISoundPlayAble> cue = cues[i].lock())
                cue->Stop();
            cues[i].reset();
            cues[i] = CreateAndStart(cueNames[i]);
            // The new cue needs the current level written to its own cue variable; otherwise it
            // would wait for the next level change to get it.
            ApplyVolume();
        }
    }

    // The on or off decision comes first, because the restart and the variable changes below both
    // test the resulting active flag.
    void MusicChannel::OnMenuChange(const std::wstring& newMenu, const std::wstring& oldMenu)
    {
        // An exact name beats a negated one, which beats ALL, and at each step the play list is
        // asked before the mute list. With ALL and !SHOP in PLAY_IN_MENU, entering SHOP finds the
        // negated entry and gives 0, while entering MAP falls through to ALL and gives 1.
        const std::wstring negated = L"!" + newMenu;
        int decision = -1;
        if (playMenus.count(newMenu))
            decision = 1;
        else if (muteMenus.count(newMenu))
            decision = 0;
        else if (playMenus.count(negated))
            decision = 0;
        else if (muteMenus.count(negated))
            decision = 1;
        else if (playMenus.count(kAll))
            decision = 1;
        else if (muteMenus.count(kAll))
            decision = 0;
        // A decision of -1 means no list mentions the menu, and the channel keeps its state and
        // any running fade.
        if (decision >= 0)
            SetActive(decision == 1, 1.0f);

        if (active && !cues.empty())
        {
            const bool restart = std::any_of(restartTransitions.begin(), restartTransitions.end(), [&](const auto& t) {
                return (t.second == newMenu || t.second == kAll) && (t.first == oldMenu || t.first == kAll);
            });
            if (restart)
                RestartCues();
        }

        for (const VariableChange& change : variableChanges)
        {
            // An activeState of 0 applies in both states; 1 and -1 are tested against the state
            // just decided, not the one before the switch.
            const bool applies =
                change.activeState == 0 || (change.activeState == 1 && active) || (change.activeState == -1 && !active);
            // One matching side is enough: entering a start menu or leaving an end menu. On the
            // first call the old menu is empty, yet ALL in either list still fires.
            const bool fires = change.startMenus.count(newMenu) || change.endMenus.count(oldMenu) ||
                               change.startMenus.count(kAll) || change.endMenus.count(kAll);
            if (!applies || !fires)
                continue;
            if (const auto variable = Sound()->GetGlobalVariable(change.variable).lock())
            {
                // SPEED is the fade's length in seconds; the variable takes a rate per second.
                const float rate = change.speed > 0.0f ? 1.0f / change.speed : 0.0f;
                // A SPEED of 4 gives a rate of 0.25; zero or less gives a rate of 0.
                variable->SetValue(change.value, rate, 0.0f);
            }
        }
    }

    // Strictly greater, as a sort needs: channels of equal priority count as equivalent.
    bool MusicChannel::HasHigherPriority(const std::shared_ptr<MusicChannel>& first,
                                         const std::shared_ptr<MusicChannel>& second)
    {
        return first->priority > second->priority;
    }

    MusicManager::MusicManager() = default;

    MusicManager::~MusicManager() = default;

    void MusicManager::Load(const Engine::XML::Node& node)
    {
        const unsigned count = node.GetChildCount(L"CHANNEL", false);
        for (unsigned i = 0; i < count; ++i)
        {
            if (const Engine::XML::Node* child = node.GetChild(L"CHANNEL", static_cast<int>(i), false))
                channels.push_back(std::make_shared<MusicChannel>(*child));
        }
        // A stable sort keeps channels of equal priority in loading order. The list may already
        // hold channels from an earlier Load, and these are sorted and told the menu again too.
        std::stable_sort(channels.begin(), channels.end(), &MusicChannel::HasHigherPriority);
        const std::wstring menu = menuManager ? menuManager->GetActiveMenuName() : kNullMenu;
        for (const std::shared_ptr<MusicChannel>& channel : channels)
            channel->OnMenuChange(menu, std::wstring());
    }

    void MusicManager::SetMenuManager(std::shared_ptr<BaseMenuManager> manager)
    {
        // The old manager may live on elsewhere, so its signal must stop calling this object. A
        // null manager is accepted and leaves the channels as they are.
        if (menuManager)
            menuManager->MenuChanged.disconnect(this);
        menuManager = std::move(manager);
        if (!menuManager)
            return;
        menuManager->MenuChanged.connect(this, &MusicManager::onMenuChanged, 0x7FFFFFFF);
        // The signal reports only later switches, so the menu that is already active is passed on
        // by hand. This also covers channels that were loaded before the manager was set.
        OnMenuChange(menuManager->GetActiveMenuName(), std::wstring());
    }

    int32_t MusicManager::onMenuChanged(const std::wstring& newMenu, const std::wstring& oldMenu)
    {
        OnMenuChange(newMenu, oldMenu);
        return false;
    }

    void MusicManager::OnMenuChange(const std::wstring& newMenu, const std::wstring& oldMenu)
    {
        for (const std::shared_ptr<MusicChannel>& channel : channels)
            channel->OnMenuChange(newMenu, oldMenu);
    }

    void MusicManager::Update(const float& elapsedSeconds)
    {
        for (const std::shared_ptr<MusicChannel>& channel : channels)
        {
            // A fade that reports no change costs no writes to the sound variables.
            if (channel->fade.Update(elapsedSeconds) & Engine::LinearInterpolation<float, float>::Changed)
                channel->levelChanged = true;
            if (channel->levelChanged)
            {
                channel->levelChanged = false;
                channel->ApplyVolume();
            }
        }
    }
}
