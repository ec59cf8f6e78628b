/*
 * Opens one window for each test and keeps the messages that its procedure gets. The push helpers
 * queue SDL events under the window's SDL id, Pump dispatches what is queued to
 * RecordingProcedure, and the test reads the outcome from Received or Only. The record is a single
 * list for the whole process, so SetUp clears it on both sides of opening the window.
 */
#pragma once

#include "platform/win32/system/LastError.h"
#include "platform/win32/window/MessageQueue.h"
#include "platform/win32/window/Window.h"

#include "support/SdlEvents.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <vector>

// One window of a class whose procedure records every message but WM_PAINT, answers WM_DESTROY
// with the quit message and leaves the rest to the default handling.
namespace TestSupport
{
    inline std::vector<MSG>& Received()
    {
        static std::vector<MSG> received;
        return received;
    }

    inline LRESULT RecordingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        // The time and the cursor position are stored as zero, so a test can compare only the
        // window, the number and the two parameters.
        if (message != WM_PAINT)
            Received().push_back({window, message, wParam, lParam, 0, {0, 0}});
        if (message == WM_DESTROY)
        {
            PostQuitMessage(0);
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    inline bool Register(const wchar_t* name, UINT style)
    {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.style = style;
        windowClass.lpfnWndProc = RecordingProcedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = name;
        return RegisterClassExW(&windowClass) != 0;
    }

    // Takes and dispatches everything queued, as the desktop window's pump does, and leaves a
    // quit message in the queue.
    inline void Pump()
    {
        // GetMessageW runs only after a peek has found something other than WM_QUIT, so it has a
        // message to take.
        MSG message{};
        while (PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE) && message.message != WM_QUIT)
        {
            GetMessageW(&message, nullptr, 0, 0);
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }

    // The received messages of one number.
    inline std::vector<MSG> Only(UINT number)
    {
        std::vector<MSG> found;
        for (const MSG& message : Received())
            if (message.message == number)
                found.push_back(message);
        return found;
    }

    class WindowFixture : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Comes before Register, since a class name that is still registered cannot be
            // registered again.
            Platform::ResetWindowSystem();
            Received().clear();
            ASSERT_TRUE(Register(L"TestWindowClass", CS_DBLCLKS | CS_OWNDC));
            window = CreateWindowExW(0, L"TestWindowClass", L"Test", WS_OVERLAPPEDWINDOW, 0, 0, 256, 256, nullptr,
                                     nullptr, GetModuleHandleW(nullptr), nullptr);
            ASSERT_NE(window, nullptr);
            sdlId = SDL_GetWindowID(Platform::GetSdlWindow(window));
            Pump();
            Received().clear();
        }

        void TearDown() override { Platform::ResetWindowSystem(); }

        // A failed assertion leaves only this helper; the calling test goes on, with the failure
        // recorded.
        void PushKey(Uint32 type, SDL_Scancode scancode, SDL_Keycode keycode, bool repeat = false)
        {
            ASSERT_TRUE(PushKeyEvent(sdlId, type, scancode, keycode, repeat));
        }

        void PushWindowEvent(SDL_WindowEventID id, int data1 = 0, int data2 = 0)
        {
            // The qualification is needed because the member of the same name hides the free
            // function.
            ASSERT_TRUE(TestSupport::PushWindowEvent(sdlId, id, data1, data2));
        }

        HWND window = nullptr;
        Uint32 sdlId = 0;
    };
}
