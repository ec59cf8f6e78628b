/*
 * Lets GUI tests place windows at known pixels, drive the cursor over them and read back what
 * happened. A test usually fixes the display size with KnownScreen, makes windows with Reachable,
 * and then compares the lists filled by CursorLog or returned by RecordedSound. KnownScreen and
 * RecordedSound both work on the one MyEngine instance, so that instance must exist before either
 * is built. KnownScreen undoes its change at the end of its scope, while RecordedSound leaves its
 * manager installed.
 */
#pragma once

#include "engine/gui/WindowTestSupport.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/input/Cursor.h"
#include "engine/render/display/Display.h"
#include "engine/input/InputStates.h"
#include "engine/sound/FakeSound.h"
#include "engine/sound/SoundManager.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace GUITest
{
    // The screen the windows are placed on, whatever display size an earlier test left behind;
    // the earlier size comes back afterwards.
    class KnownScreen
    {
    public:
        explicit KnownScreen(int32_t width = 640, int32_t height = 480)
        {
            // A reference into the engine's own parameters, so the assignments below change the
            // live display mode and not a copy.
            Engine::DisplayModeFullscreen& mode =
                Engine::MyEngine::GetInstance()->GetDisplay()->GetParams().currentMode;
            // Must come before the two assignments, or the destructor would put back the test's
            // size instead of the earlier one. After an 800 x 600 mode, saved holds {800, 600}
            // while the test runs on 640 x 480.
            saved = {mode.width, mode.height};
            mode.width = width;
            mode.height = height;
        }
        ~KnownScreen()
        {
            // Only width and height are put back; a test that changes other fields of the mode has
            // to restore them itself. Nested screens unwind correctly because the inner one is
            // destroyed first.
            Engine::DisplayModeFullscreen& mode =
                Engine::MyEngine::GetInstance()->GetDisplay()->GetParams().currentMode;
            mode.width = saved[0];
            mode.height = saved[1];
        }
        // A copy would write the saved size back a second time, at the end of its own life.
        KnownScreen(const KnownScreen&) = delete;
        KnownScreen& operator=(const KnownScreen&) = delete;

    private:
        // Takes the type of the mode's own field, so the braced list in the constructor compiles
        // without a narrowing conversion.
        std::array<decltype(Engine::DisplayModeFullscreen::width), 2> saved{};
    };

    // The window at pixels (left, top, right, bottom) from its parent's top-left corner (the
    // screen's for a top-level window).
    inline void PlacePixels(Engine::GUIWindow& window, float left, float top, float right, float bottom)
    {
        Engine::GUIShape& shape = window.GetCurrentState().shape;
        const cml::vector2f origin(0.0f, 0.0f);
        // With all four relative corners at zero, no share of the parent's size enters the shape:
        // 10, 20, 110, 70 gives 100 x 50 pixels in a parent of any size.
        shape.SetRelativ(Engine::QUAD<float>(origin, origin, origin, origin));
        shape.SetAbsolut(Rect(left, top, right, bottom));
        // The shape was changed through a reference to the state, so this has to follow both
        // setters for the window to take up the new values.
        window.InvalidateFromState();
    }

    // A window the cursor can reach and give the focus and the input to, placed in pixels.
    inline std::shared_ptr<Engine::GUIWindow> Reachable(const std::wstring& name, float left, float top, float right,
                                                        float bottom, Engine::GUISystem* system = nullptr)
    {
        // The system is only handed on to MakeWindow; no step here adds the window to a parent or
        // to the top level, which is the caller's part.
        auto window = MakeWindow(name, system);
        Engine::GUIOptions& options = window->GetCurrentState().options;
        // Focus and input are separate options. Both are set before PlacePixels, whose last step
        // makes the window take up its state.
        options.SetFocusFlags(Engine::GUIInputFlags::NORMAL);
        options.SetInputFlags(Engine::GUIInputFlags::NORMAL);
        PlacePixels(*window, left, top, right, bottom);
        return window;
    }

    // Puts a recording sound plug-in into the engine for a test; the next one replaces it.
    class RecordedSound
    {
    public:
        RecordedSound()
        {
            Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
            // The order matters: the manager goes into the engine first, then the fake is built on
            // that manager's parameters and installed in it.
            manager = std::make_shared<Engine::SoundManager>();
            engine->Install(manager);
            sound = std::make_shared<SoundFakes::Sound>(manager->GetParams());
            // EXPECT and not ASSERT, as gtest's ASSERT macros return from the function and cannot
            // be used in a constructor.
            EXPECT_TRUE(manager->InstallSound(sound));
        }
        ~RecordedSound() = default;

        RecordedSound(const RecordedSound&) = delete;
        RecordedSound& operator=(const RecordedSound&) = delete;

        // The names of the waves started so far.
        std::vector<std::wstring> Started() const
        {
            // Built anew on each call in the order of the fake's wave list, so a result kept by a
            // test does not grow with later waves.
            std::vector<std::wstring> names;
            for (const auto& wave : sound->waves)
                names.push_back(wave->GetName());
            return names;
        }

        std::shared_ptr<Engine::SoundManager> manager;
        std::shared_ptr<SoundFakes::Sound> sound;
    };

    // Records the cursor signals of windows as "name event action".
    class CursorLog : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        // One log can listen to several windows; their entries then share one list in the order
        // the signals arrive, told apart by the window's name. The has_slots base drops the
        // connections when the log is destroyed.
        void Listen(Engine::GUIWindow& window)
        {
            window.CursorStartDBL.connect(this, &CursorLog::onStartDBL);
            window.CursorStart.connect(this, &CursorLog::onStart);
            window.CursorHold.connect(this, &CursorLog::onHold);
            window.CursorStop.connect(this, &CursorLog::onStop);
            window.CursorMove.connect(this, &CursorLog::onMove);
            window.Clicked.connect(this, &CursorLog::onClicked);
            window.DoubleClicked.connect(this, &CursorLog::onDoubleClicked);
        }

        // Like the other cursor slots, this leaves the GUICursorEventProcessed argument untouched,
        // so listening does not itself mark an event as processed.
        int32_t onStartDBL(Engine::GUIWindow& w, Engine::Cursor&, const Engine::CursorAction::Enumeration& a,
                           Engine::GUICursorEventProcessed&)
        {
            return note(w, L"dbl", a);
        }
        int32_t onStart(Engine::GUIWindow& w, Engine::Cursor&, const Engine::CursorAction::Enumeration& a,
                        Engine::GUICursorEventProcessed&)
        {
            return note(w, L"start", a);
        }
        int32_t onHold(Engine::GUIWindow& w, Engine::Cursor&, const Engine::CursorAction::Enumeration& a,
                       Engine::GUICursorEventProcessed&)
        {
            return note(w, L"hold", a);
        }
        int32_t onStop(Engine::GUIWindow& w, Engine::Cursor&, const Engine::CursorAction::Enumeration& a,
                       Engine::GUICursorEventProcessed&)
        {
            return note(w, L"stop", a);
        }
        // A move carries no action, so its entry has two parts, such as "W move". The vector is
        // dropped, which keeps expected lists free of coordinates.
        int32_t onMove(Engine::GUIWindow& w, Engine::Cursor&, const cml::vector2f&, Engine::GUICursorEventProcessed&)
        {
            events.push_back(w.GetName() + L" move");
            return 0;
        }
        int32_t onClicked(Engine::GUIWindow& w, const Engine::CursorAction::Enumeration& a)
        {
            return note(w, L"clicked", a);
        }
        int32_t onDoubleClicked(Engine::GUIWindow& w, const Engine::CursorAction::Enumeration& a)
        {
            return note(w, L"doubleClicked", a);
        }

        // The log only appends; a test that checks one step at a time has to clear the list
        // between steps.
        std::vector<std::wstring> events;

    private:
        int32_t note(Engine::GUIWindow& w, const wchar_t* what, const Engine::CursorAction::Enumeration& a)
        {
            // A start on window W becomes "W start " followed by the action's name, so tests can
            // compare whole strings.
            events.push_back(w.GetName() + L" " + what + L" " + Engine::CursorAction::ToString(a));
            return 0;
        }
    };
}
