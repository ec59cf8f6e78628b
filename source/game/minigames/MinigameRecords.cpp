/*
 * Loads counters, sounds and animations from XML nodes and plays them on the windows of a running
 * minigame. The constructors store window names only, because each start clones new windows.
 * UserCounter looks its windows up in BindWindows and keeps them until the next call, while
 * AnimationToPlay searches below the given root at every Play. Sounds of both sound and animation
 * entries go through StartSound.
 */
#include "game/minigames/MinigameRecords.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/core/Error.h"
#include "engine/engine/debug/UnitLog.h"
#include "engine/engine/math/Randomizer.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/controls/GUIProgressbar.h"
#include "engine/sound/ISound.h"
#include "game/minigames/MinigameLog.h"

#include <algorithm>

namespace Minigames
{
    namespace
    {
        // The text values of the first child of that name, appended.
        template <typename Container>
        void ChildValues(const Engine::XML::Node& node, const wchar_t* name, Container& out)
        {
            // Without such a child the container keeps what it had.
            if (const Engine::XML::Node* child = node.FindChild(name))
                child->GetPropertyValues(out);
        }

        bool AnswersTo(const Engine::NamedObject& object, const std::set<std::wstring>& names, const std::wstring& name)
        {
            return object.GetName() == name || names.count(name) != 0;
        }
    }

    std::weak_ptr<Engine::ISoundPlayAble> StartSound(const std::wstring& name, const float& delay)
    {
        // Callers get an empty handle that locks to null; exceptions of other types still pass
        // through.
        try
        {
            static const float kNowhere[3] = {0.0f, 0.0f, 0.0f};
            return Engine::MyEngine::GetInstance()->GetSound()->CreatePlayAble(name, delay, nullptr, kNowhere);
        }
        catch (const Engine::error&)
        {
            // No sound plug-in: the minigame plays silently.
            return {};
        }
    }

    UserCounter::UserCounter(const Engine::XML::Node& node) : Engine::NamedObject(node)
    {
        ChildValues(node, L"NAME", names);
        ChildValues(node, L"WINDOWS", windowNames);
        for (const Engine::XML::Node* goal : node.GetChildren(L"BLENDGOAL", false))
        {
            float value = 0.0f;
            goal->GetAttributeValue(value, L"VALUE");
            goals.emplace_back(value, Engine::GUIWindow::BlendToAnimGoalParams(*goal));
        }
        node.GetAttributeValue(asProgressbar, L"AS_PROGRESSBAR");
        node.GetAttributeValue(setText, L"SET_TEXT");
        node.GetAttributeValue(startValue, L"START_VALUE");
        place = Engine::XML::Location(node);
    }

    bool UserCounter::AnswersTo(const std::wstring& name) const
    {
        // The qualification is needed: inside the class the member of the same name hides the free
        // function.
        return Minigames::AnswersTo(*this, names, name);
    }

    void UserCounter::BindWindows(const std::shared_ptr<Engine::GUIWindow>& game,
                                  const std::shared_ptr<Engine::GUIWindow>& gui)
    {
        // Lets go of the clones from the previous start, which the counter would otherwise keep
        // alive and go on updating.
        windows.clear();
        for (const std::wstring& name : windowNames)
        {
            std::shared_ptr<Engine::GUIWindow> found;
            // The game window comes first, so a name found in both trees binds to the one there
            // and the overlay is only a fallback.
            if (game)
                game->GetSubWindow(found, name);
            if (!found && gui)
                gui->GetSubWindow(found, name);
            // Binding runs at every start, but the set lets each missing name be logged only once
            // per counter.
            if (found)
                windows.push_back(found);
            else if (reported.insert(name).second)
                MinigameLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0,
                                    L"Minigames::UserCounter::BindWindows", L" counter \"", GetName(),
                                    L"\": no window \"", name, L"\"", place);
        }
        // Also starts the goals whose value equals startValue.
        SetValue(startValue);
    }

    void UserCounter::SetValue(const float& value)
    {
        for (const std::shared_ptr<Engine::GUIWindow>& window : windows)
        {
            // A window that is no progress bar fails the cast and is passed over. Both flags may
            // be set, so one counter can drive bars and texts.
            if (asProgressbar)
                if (auto* bar = dynamic_cast<Engine::GUIProgressbar*>(window.get()))
                    bar->SetValue(value, false);
            if (setText)
            {
                std::wstring shown;
                window->GetTextObject().FormatText(shown, value);
            }
        }
        for (const auto& [goalValue, request] : goals)
        {
            // The comparison is exact: a goal at 5 starts when 5 is set, not when the counter
            // jumps from 4 to 6. Setting 5 again starts it again.
            if (goalValue != value)
                continue;
            for (const std::shared_ptr<Engine::GUIWindow>& window : windows)
            {
                // Each window gets its own copy, so the stored goal stays as loaded for the next
                // time.
                Engine::GUIWindow::BlendToAnimGoalParams copy = request;
                window->BlendToAnimGoal(copy);
            }
        }
    }

    SoundToPlay::SoundToPlay(const Engine::XML::Node& node) : Engine::NamedObject(node)
    {
        ChildValues(node, L"NAME", names);
        ChildValues(node, L"SOUNDS", sounds);
        node.GetAttributeValue(playAll, L"PLAY_ALL");
    }

    bool SoundToPlay::AnswersTo(const std::wstring& name) const
    {
        return Minigames::AnswersTo(*this, names, name);
    }

    std::vector<std::weak_ptr<Engine::ISoundPlayAble>> SoundToPlay::Play(const float& delay) const
    {
        std::vector<std::weak_ptr<Engine::ISoundPlayAble>> handles;
        if (playAll)
        {
            for (const std::wstring& sound : sounds)
                handles.push_back(StartSound(sound, delay));
        }
        else if (!sounds.empty())
        {
            // With three sounds a draw of 7 picks index 1, the second one. A single sound still
            // uses up a draw, while an empty list leaves the shared sequence untouched.
            const uint32_t drawn = MinigameRandom().Next();
            handles.push_back(StartSound(sounds[drawn % sounds.size()], delay));
        }
        return handles;
    }

    AnimationToPlay::AnimationToPlay(const Engine::XML::Node& node)
    {
        node.GetPropertyValues(windows);
        if (const Engine::XML::Node* blend = node.FindChild(L"BLENDGOAL"))
            goal.Load(*blend);
        node.GetAttributeValue(duration, L"DAUER");
        // Each child is built by this same constructor, so entries nest to any depth.
        for (const Engine::XML::Node* child : node.GetChildren(L"ANIMATION", false))
            children.emplace_back(*child);
        node.GetAttributeValue(playSound, L"PLAY_SOUND");
        node.GetAttributeValue(soundDelay, L"SOUND_DELAY");
    }

    bool AnimationToPlay::Play(const std::shared_ptr<Engine::GUIWindow>& root, float& longest) const
    {
        if (!root)
            return false;
        // Comes before the window search, so the sound starts even when none of the windows is
        // found.
        if (!playSound.empty())
            StartSound(playSound, soundDelay);
        // An entry without window names counts as played, which suits one that only carries a
        // sound or children. Its own duration is then not counted.
        bool played = windows.empty();
        for (const std::wstring& name : windows)
        {
            std::shared_ptr<Engine::GUIWindow> window;
            if (!root->GetSubWindow(window, name))
                continue;
            Engine::GUIWindow::BlendToAnimGoalParams request = goal;
            window->BlendToAnimGoal(request);
            // Raised only for a window that was found: a parent of 1.0 with a child of 2.5 yields
            // 2.5, because children start together with their parent.
            longest = std::max(longest, duration);
            played = true;
        }
        // The call stands left of the ||, so every child plays; the other way round, a true played
        // would skip it.
        for (const AnimationToPlay& child : children)
            played = child.Play(root, longest) || played;
        return played;
    }
}
