/*
 * Checks that the D3DPERF calls keep a nesting count and mirror it as OpenGL debug groups of the
 * current context. The first test compares the depth of the GL group stack around nested events;
 * the second detaches the context, which leaves the count and the observer to check.
 */
#include "platform/d3d9/PerfMarkers.h"

#include "support/D3D9Device.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <vector>

namespace
{
    using PerfMarkers = TestSupport::DeviceFixture;

    GLint groupDepth()
    {
        GLint depth = 0;
        glGetIntegerv(GL_DEBUG_GROUP_STACK_DEPTH, &depth);
        return depth;
    }
}

TEST_F(PerfMarkers, EventsBecomeDebugGroupsOfTheCurrentContext)
{
    CreateWindowed(8, 8);
    const GLint before = groupDepth();
    EXPECT_EQ(D3DPERF_BeginEvent(0xFFFF0000, L"Frame"), 1);
    EXPECT_EQ(D3DPERF_BeginEvent(0xFFFF0000, L"Sprites \u00e4"), 2);
    EXPECT_EQ(groupDepth(), before + 2);
    D3DPERF_SetMarker(0xFFFF0000, L"here");
    EXPECT_EQ(D3DPERF_EndEvent(), 1);
    EXPECT_EQ(D3DPERF_EndEvent(), 0);
    EXPECT_EQ(groupDepth(), before);
    // An end without a begin returns -1 and must not pop a group that somebody else pushed.
    EXPECT_EQ(D3DPERF_EndEvent(), -1);
    EXPECT_EQ(groupDepth(), before);
}

TEST_F(PerfMarkers, WithoutAContextTheyOnlyCountAndTellTheObserver)
{
    SDL_GL_MakeCurrent(Platform::GetSdlWindow(window), nullptr);
    std::vector<std::wstring> seen;
    Platform::SetPerfObserver([&](Platform::PerfCall call, D3DCOLOR colour, const std::wstring& name) {
        seen.push_back(std::to_wstring(static_cast<int>(call)) + L":" + std::to_wstring(colour >> 24) + L":" + name);
    });
    EXPECT_EQ(D3DPERF_BeginEvent(0xFFFF0000, L"A"), 1);
    D3DPERF_SetMarker(0x80FF0000, L"B");
    EXPECT_EQ(D3DPERF_EndEvent(), 0);
    Platform::SetPerfObserver(nullptr);

    // Entries read call:alpha:name, so 0x80FF0000 gives 128.
    EXPECT_EQ(seen, (std::vector<std::wstring>{L"0:255:A", L"2:128:B", L"1:0:"}));
}
