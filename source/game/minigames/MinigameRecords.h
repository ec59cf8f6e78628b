#pragma once

#include "engine/engine/core/Object.h"
#include "engine/gui/window/GUIWindow.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Engine
{
    class ISoundPlayAble;
    namespace XML
    {
        class Node;
    }
}

namespace Minigames
{
    // A number shown on the minigame's windows: as a progress bar's value, as a formatted text and
    // as anim goals chosen by exact value. It keeps no value: the kinds pass one each time.
    class UserCounter : public Engine::NamedObject
    {
    public:
        explicit UserCounter(const Engine::XML::Node& node);

        // Its own name or one of its further names.
        bool AnswersTo(const std::wstring& name) const;
        // Finds its windows below the game window, else below the overlay, and shows the start value.
        void BindWindows(const std::shared_ptr<Engine::GUIWindow>& game, const std::shared_ptr<Engine::GUIWindow>& gui);
        void SetValue(const float& value);

        std::set<std::wstring> names;
        std::vector<std::wstring> windowNames;
        std::vector<std::shared_ptr<Engine::GUIWindow>> windows;
        std::vector<std::pair<float, Engine::GUIWindow::BlendToAnimGoalParams>> goals;
        bool asProgressbar = false;
        bool setText = false;
        float startValue = 0.0f;
        // Where the counter was read, and the window names told once as not found.
        std::wstring place;
        std::set<std::wstring> reported;
    };

    // A named choice of sounds: all of them at once, or one drawn at random.
    class SoundToPlay : public Engine::NamedObject
    {
    public:
        explicit SoundToPlay(const Engine::XML::Node& node);

        bool AnswersTo(const std::wstring& name) const;
        // The handles of what started; empty without sounds or without a sound plug-in.
        std::vector<std::weak_ptr<Engine::ISoundPlayAble>> Play(const float& delay) const;

        std::set<std::wstring> names;
        std::vector<std::wstring> sounds;
        bool playAll = true;
    };

    // Windows blended to one anim goal, with nested animations played alongside, an optional sound
    // and a duration that lengthens the start or end delay.
    struct AnimationToPlay
    {
        AnimationToPlay() = default;
        explicit AnimationToPlay(const Engine::XML::Node& node);

        // Blends the windows found below root; longest grows to the duration of every entry (nested
        // ones too) that found a window. False for an empty root, or when nothing found a window.
        bool Play(const std::shared_ptr<Engine::GUIWindow>& root, float& longest) const;

        std::vector<std::wstring> windows;
        Engine::GUIWindow::BlendToAnimGoalParams goal;
        float duration = 0.0f;
        std::vector<AnimationToPlay> children;
        std::wstring playSound;
        float soundDelay = 0.0f;
    };

    // Starts a sound cue or wave by name; an empty handle without a sound plug-in.
    std::weak_ptr<Engine::ISoundPlayAble> StartSound(const std::wstring& name, const float& delay);
}
