/*
 * Turns catalogue entries into selectable board backgrounds. The manager gets a GUI system of its
 * own, loads the catalogue's pictures and prefab files into place and then lets the entries be
 * read; an entry it creates holds that system weakly. Choosing an entry copies its prefab window
 * from there into a window of the screen's GUI system. The pictures have to be loaded before the
 * entries, because an entry clones its thumbnail while it is read.
 */
#include "game/mahjongg/select/Background.h"

#include "engine/anim/sprite/Animation2D.h"
#include "engine/anim/sprite/AnimationManager.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/core/Error.h"
#include "engine/engine/io/File.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/render/texture/TextureManager.h"
#include "game/mahjongg/select/CatalogueFiles.h"

namespace Mahjongg
{
    Background::Background(std::shared_ptr<Misc::UnlockManager> unlocks, std::weak_ptr<Engine::GUISystem> guiSystem)
        : unlockManager(std::move(unlocks)), guiSystem(std::move(guiSystem))
    {
    }

    Background::~Background() = default;

    void Background::ReadValue(const Engine::XML::Node& node)
    {
        std::wstring animation;
        // THUMB wins over ANIMATION; with neither given the name stays empty and the entry has no
        // thumbnail.
        if (!node.GetAttributeValue(animation, L"THUMB"))
            node.GetAttributeValue(animation, L"ANIMATION");
        // The pictures may come with the catalogue's own GUI files, whose system has managers of
        // its own.
        Engine::AnimationManager* ownAnimations = nullptr;
        if (const std::shared_ptr<Engine::GUISystem> own = guiSystem.lock())
        {
            try
            {
                ownAnimations = own->GetAnimationManager();
            }
            catch (const Engine::error&)
            {
                // Neither the system nor the engine has one.
            }
        }
        thumbnail = CloneCatalogueAnimation(animation, ownAnimations);
        if (const Engine::XML::Node* needed = node.FindChild(L"NEEDED_UNLOCKS"))
            neededUnlocks.Load(*needed);
        // The name goes in first as the default, and GUI is read over it.
        gui = GetName();
        node.GetAttributeValue(gui, L"GUI");
    }

    bool Background::IsUnlocked() const
    {
        // Without an unlock manager nothing is checked and the entry counts as unlocked.
        return !unlockManager || unlockManager->CheckNeededUnlocks(neededUnlocks);
    }

    void Background::OnSelected()
    {
        Engine::GUISystem* screen = Engine::MyEngine::GetInstance()->GetGUISystem();
        const std::shared_ptr<Engine::GUISystem> own = guiSystem.lock();
        if (!screen || !own)
            return;
        std::shared_ptr<Engine::GUIWindow> target;
        std::shared_ptr<Engine::GUIWindow> prefab;
        // Both windows are looked up before anything is removed, so a missing one leaves the
        // previous background standing.
        if (!screen->GetWindow(target, L"DRAW_BACKGROUND") || !own->GetPrefab(prefab, gui))
            return;
        target->RemoveAllSubWindows(true);
        // A deep copy goes in, so the prefab itself stays available for the next choice.
        target->AddSubWindow(Engine::GUIWindow::CloneShared(prefab, true));
        target->Invalidate(true, true, true, true, false);
    }

    BackgroundManager::BackgroundManager(std::shared_ptr<Misc::UnlockManager> unlocks, const std::wstring& key)
        : Misc::ValueSelectManager<Background, Misc::BaseProfil>(key), unlockManager(std::move(unlocks)),
          guiSystem(Engine::MyEngine::GetInstance()->CreateGUISystem())
    {
    }

    BackgroundManager::~BackgroundManager()
    {
        // The entries hold the GUI system only weakly; it goes back before they do.
        Engine::MyEngine::GetInstance()->ReleaseGUISystem(guiSystem);
    }

    void BackgroundManager::Load(const Engine::XML::Node& node)
    {
        LoadCatalogueMedia(node);
        // Holding own by reference is enough here, since ForEachFileDocument calls the lambda
        // before it returns.
        if (const std::shared_ptr<Engine::GUISystem> own = guiSystem.lock())
            ForEachFileDocument(node, L"GUI_FILE", [&own](const Engine::XML::Node& document) { own->Load(document); });
        ValueSelectManager::Load(node);
    }

    std::shared_ptr<Background> BackgroundManager::CreateValue()
    {
        return std::make_shared<Background>(unlockManager, guiSystem);
    }
}
