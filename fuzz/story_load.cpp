// Story files ("story*.str"): texts, menu files, templates, options and stories, read by a story
// manager over a GUI system holding the root window, with menus and unlocks. Every story is
// started, stepped to its end by next-part events and by time, started again and stopped; the
// manager then lets the ended story's window go.
#include "FuzzSupport.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/time/Timer.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "game/misc/BaseMenuManager.h"
#include "game/misc/progress/Unlock.h"
#include "game/stories/StoryManager.h"

#include <memory>
#include <string>
#include <vector>

namespace
{
    class FuzzMenus : public Misc::BaseMenuManager
    {
    public:
        bool HasMenu(const std::wstring&) override { return true; }
        void SetActiveMenu(const std::wstring& name, const double&) override { active = name; }
        std::wstring GetActiveMenuName() const override { return active; }
        void ActivateMenu(const std::wstring&, const double&) override {}
        void DeactivateMenu(const std::wstring&, const double&) override {}
        std::wstring UndoLastActiveMenu(const int&, std::vector<std::wstring>, const double&) override
        {
            active = L"HAUPTMENU";
            return active;
        }

    private:
        std::wstring active = L"HAUPTMENU";
    };

    std::wstring Window(const std::wstring& name, const std::wstring& inner = L"")
    {
        return L"<WINDOW NAME=\"" + name +
               L"\"><WINDOW_PARAMS><SHAPE_GOALS><SHAPE_GOAL NAME=\"P\"><RELATIV L=\"0\" T=\"0\" R=\"1\" B=\"1\"/>"
               L"</SHAPE_GOAL></SHAPE_GOALS><ANIM_GOALS><ANIM_GOAL NAME=\"ANI_ON\" SHAPE=\"P\"/><ANIM_GOAL "
               L"NAME=\"ANI_OFF\" SHAPE=\"P\" SPEED=\"3\"/></ANIM_GOALS></WINDOW_PARAMS>" +
               inner + L"</WINDOW>";
    }

    // The scene of the shipped opening story, for the stories that name it: the menu files a
    // story file names are not there.
    std::wstring Scene()
    {
        std::wstring panels;
        for (int n = 1; n <= 4; ++n)
            panels += Window(L"INTRO_" + std::to_wstring(n)) + Window(L"INTRO_" + std::to_wstring(n) + L"_TEXT");
        return L"<GUI>" + Window(L"STORY_INTRO_SCENE", panels) + Window(L"SCENE", Window(L"P1") + Window(L"P2")) +
               L"</GUI>";
    }

    void Load(Engine::GUISystem& gui, const std::wstring& text)
    {
        Engine::XML::Node document;
        if (document.Deserialize(text, false, true))
            gui.Load(document);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::Prepare();
    FuzzSupport::GlobalSettingsGuard settings;
    Engine::XML::Node root;
    if (!FuzzSupport::ReadDocument(data, size, root, true))
        return 0;

    Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
    const std::shared_ptr<Engine::GUISystem> previous = engine->GetGUISystemPtr().lock();
    auto gui = std::make_shared<Engine::GUISystem>();
    engine->Install(gui);
    {
        Load(*gui, L"<GUI>" + Window(L"STORY_FENSTER") + L"</GUI>");
        auto menus = std::make_shared<FuzzMenus>();
        auto unlocks = std::make_shared<Misc::UnlockManager>(true);
        Stories::StoryManager manager(gui.get(), menus, unlocks);
        Load(*manager.GetGUISystem(), Scene());
        manager.Load(root);
        Engine::TimeMeasure time(0.05, 0.0);
        time.max_step = 0.25;
        for (const std::shared_ptr<Stories::Story>& story : manager.GetAll())
        {
            // Once stepped by events and by time, once stopped on the way.
            for (int run = 0; run < 2; ++run)
            {
                manager.StartStory(story->GetName());
                for (int frame = 0; frame < 60 && manager.IsStoryCurrent(); ++frame)
                {
                    time.delta = frame % 20 == 19 ? 3.0 : 0.05;
                    manager.Update(time);
                    if (frame % 7 == 3)
                        menus->MenuEvent.emit(manager.nextPartEvent);
                    if (run == 1 && frame == 10)
                        menus->MenuEvent.emit(manager.stopStoryEvent);
                }
                menus->MenuEvent.emit(manager.stopStoryEvent);
                // Only a story chained by the automatic start may follow the stopped one.
                FuzzSupport::Check(!manager.IsStoryCurrent() || manager.autoStartStory,
                                   "a stopped story is not current");
                for (int frame = 0; frame < 4; ++frame)
                    manager.Update(time);
            }
            unlocks->SetUnlocked(story->GetName(), false, false, false);
        }
        manager.StartNextStory();
    }
    engine->Install(previous);
    return 0;
}
