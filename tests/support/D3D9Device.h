/*
 * Builds a window and a Direct3D object before each test case and takes them down after it. The
 * device stays null until a test calls CreateWindowed, or takes parameters from Windowed, adjusts
 * them and passes them to Create. The fixture owns both interfaces and releases them in TearDown.
 */
#pragma once

#include "platform/d3d9/Direct3D9.h"
#include "platform/d3d9/Direct3DDevice9.h"
#include "platform/win32/window/MessageQueue.h"
#include "platform/win32/window/Window.h"

#include <gtest/gtest.h>

// A 64 x 48 window without frame (so its client area is all of it) with a Direct3D object, and a
// device made on demand, for the tests that draw.
namespace TestSupport
{
    class DeviceFixture : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Every case registers the same class name, which Win32 refuses while that name is
            // still registered, so the reset comes first.
            Platform::ResetWindowSystem();
            WNDCLASSEXW windowClass{};
            windowClass.cbSize = sizeof(windowClass);
            windowClass.lpfnWndProc = DefWindowProcW;
            windowClass.hInstance = GetModuleHandleW(nullptr);
            windowClass.lpszClassName = L"D3D9TestWindow";
            ASSERT_NE(RegisterClassExW(&windowClass), 0);
            window = CreateWindowExW(0, L"D3D9TestWindow", L"d3d9", WS_POPUP, 0, 0, 64, 48, nullptr, nullptr,
                                     GetModuleHandleW(nullptr), nullptr);
            ASSERT_NE(window, nullptr);
            direct3D = Direct3DCreate9(D3D_SDK_VERSION);
            ASSERT_NE(direct3D, nullptr);
        }

        void TearDown() override
        {
            // TearDown also runs when an ASSERT in SetUp failed, so either pointer may still be
            // null. The device goes before the Direct3D object that made it, and both go before
            // the window system is reset.
            if (device)
                device->Release();
            if (direct3D)
                direct3D->Release();
            Platform::ResetWindowSystem();
        }

        HWND Handle() const { return window; }

        static D3DPRESENT_PARAMETERS Windowed(UINT width, UINT height, bool depthStencil = true)
        {
            D3DPRESENT_PARAMETERS parameters{};
            parameters.BackBufferWidth = width;
            parameters.BackBufferHeight = height;
            parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
            parameters.BackBufferCount = 1;
            parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
            parameters.Windowed = 1;
            parameters.EnableAutoDepthStencil = depthStencil ? 1 : 0;
            // Direct3D ignores this format while EnableAutoDepthStencil is 0, so it can be set in
            // both cases.
            parameters.AutoDepthStencilFormat = D3DFMT_D24S8;
            // Present does not wait for the vertical retrace, so the tests do not run at the
            // monitor's pace.
            parameters.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
            return parameters;
        }

        // Takes the parameters by reference because CreateDevice may write the values it chose
        // back into them. The result is returned unchecked, so a test can also expect a failure.
        HRESULT Create(D3DPRESENT_PARAMETERS& parameters)
        {
            return direct3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, Handle(),
                                          D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED, &parameters,
                                          &device);
        }

        void CreateWindowed(UINT width, UINT height, bool depthStencil = true)
        {
            // The ASSERT below leaves only this helper when it fails; the calling test goes on
            // unless it checks for a fatal failure itself.
            D3DPRESENT_PARAMETERS parameters = Windowed(width, height, depthStencil);
            ASSERT_EQ(Create(parameters), D3D_OK);
        }

        HWND window = nullptr;
        IDirect3D9* direct3D = nullptr;
        IDirect3DDevice9* device = nullptr;
    };
}
