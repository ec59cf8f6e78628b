/*
 * Builds small menu worlds from XML text, so tests need no files on disk. Window and Gui return
 * markup that a test joins into a menu file; MenuFixture loads its windows into a GUI system, puts
 * a manager on it and looks up windows and menus by name. The windows are there from the start,
 * but menus come only with Load.
 */
#pragma once

#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "game/menues/MenuAction.h"
#include "game/menues/MenuManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace MenuTest
{
    // A parse failure is reported with EXPECT, so the test fails but still runs on with the
    // returned node.
    inline Engine::XML::Node Parse(const std::wstring& text)
    {
        Engine::XML::Node root;
        EXPECT_TRUE(root.Deserialize(text, false, true)) << std::string(text.begin(), text.end());
        return root;
    }

    // A window with the anim goals ON and OFF (SPEED 2: half a second at speed 1) and DIM.
    inline std::wstring Window(const std::wstring& name)
    {
        return L"<WINDOW NAME=\"" + name +
               L"\"><WINDOW_PARAMS><SHAPE_GOALS><SHAPE_GOAL NAME=\"P\"><RELATIV L=\"0\" T=\"0\" R=\"1\" B=\"1\"/>"
               L"</SHAPE_GOAL></SHAPE_GOALS><ANIM_GOALS>"
               L"<ANIM_GOAL NAME=\"DEFAULT\" SHAPE=\"P\"/><ANIM_GOAL NAME=\"ON\" SHAPE=\"P\" SPEED=\"2\"/>"
               L"<ANIM_GOAL NAME=\"OFF\" SHAPE=\"P\" SPEED=\"2\"/><ANIM_GOAL NAME=\"DIM\" SHAPE=\"P\" SPEED=\"2\"/>"
               L"</ANIM_GOALS></WINDOW_PARAMS></WINDOW>";
    }

    // A GUI of the windows, blending to ON when activated and to OFF when deactivated.
    inline std::wstring Gui(const std::wstring& windows, const std::wstring& extra = L"",
                            const std::wstring& onGoal = L"")
    {
        // The windows text is the quoted name list, such as "|W1|" with its quotes. The extra text
        // lands among the attributes of the GUI tag, onGoal only in those of the "on" goal.
        return L"<GUI DEFAULT_GOAL_ACTIVATE=\"on\" DEFAULT_GOAL_DEACTIVATE=\"off\" " + extra + L"><GUIWINDOWS>" +
               windows + L"</GUIWINDOWS><GUI_GOAL ALIAS=\"on\" ANIM_GOAL=\"ON\" " + onGoal +
               L"/><GUI_GOAL ALIAS=\"off\" ANIM_GOAL=\"OFF\"/><GUI_GOAL ALIAS=\"dim\" ANIM_GOAL=\"DIM\"/></GUI>";
    }

    // A GUI system with the windows W1 to W8 and a menu manager on it.
    class MenuFixture : public ::testing::Test
    {
    protected:
        MenuFixture()
        {
            std::wstring windows;
            for (int i = 1; i <= 8; ++i)
                windows += Window(L"W" + std::to_wstring(i));
            system.Load(Parse(L"<GUI>" + windows + L"</GUI>"));
            manager = std::make_shared<Menues::MenuManager>(&system);
        }

        void Load(const std::wstring& menuFile) { manager->Load(Parse(menuFile)); }

        std::shared_ptr<Engine::GUIWindow> Win(const std::wstring& name)
        {
            std::shared_ptr<Engine::GUIWindow> window;
            return system.GetWindow(window, name);
        }

        std::shared_ptr<Menues::Menu> MenuOf(const std::wstring& name) { return manager->Get(name); }

        // Declared before manager so that it is destroyed after it, as the manager is built on a
        // pointer to this system.
        Engine::GUISystem system;
        std::shared_ptr<Menues::MenuManager> manager;
    };
}
