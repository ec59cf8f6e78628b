/*
 * Shows message boxes without anyone there to click: an observer receives the box, or, with no
 * display, the text goes to standard error. Both ways return IDOK at once.
 */
#include "platform/win32/window/MessageBox.h"

#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

TEST(MessageBox, AnObserverTakesTheBox)
{
    std::wstring text, caption;
    UINT type = 99;
    Platform::SetMessageBoxObserver([&](const std::wstring& t, const std::wstring& c, UINT ty) {
        text = t;
        caption = c;
        type = ty;
    });
    EXPECT_EQ(MessageBoxW(nullptr, L"No InputManger created!", L"Error!", MB_OK), IDOK);
    // The observer refers to local variables, so it has to be removed before they go out of scope.
    Platform::SetMessageBoxObserver({});
    EXPECT_EQ(text, L"No InputManger created!");
    EXPECT_EQ(caption, L"Error!");
    EXPECT_EQ(type, MB_OK);
}

TEST(MessageBox, WithoutADisplayTheTextGoesToStandardErrorAndNothingWaits)
{
    TestSupport::ScopedEnvironment environment;
    // This driver has no screen to show a box on.
    environment.Set("SDL_VIDEODRIVER", "offscreen");
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxW(nullptr, L"Kaputt \u00fc", L"Error!", MB_OK), IDOK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error!: Kaputt \xC3\xBC\n");
}
