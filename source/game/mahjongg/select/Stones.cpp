/*
 * Makes tile sets selectable through a catalogue. The manager first loads pictures and set files,
 * then the entries; the entries share its unlock manager and its settings object. Choosing an
 * entry passes the set's name to those settings, so the set files must have been loaded into the
 * same object.
 */
#include "game/mahjongg/select/Stones.h"

#include "engine/anim/sprite/Animation2D.h"
#include "engine/anim/sprite/AnimationManager.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/xml/XMLNode.h"
#include "game/mahjongg/MahjonggPropertys.h"
#include "game/mahjongg/select/CatalogueFiles.h"

namespace Mahjongg
{
    Stones::Stones(std::shared_ptr<Misc::UnlockManager> unlocks, std::shared_ptr<MahjonggPropertys> settings)
        : unlockManager(std::move(unlocks)), settings(std::move(settings))
    {
    }

    Stones::~Stones() = default;

    void Stones::ReadValue(const Engine::XML::Node& node)
    {
        node.GetAttributeValue(set, L"SET");
        std::wstring animation;
        node.GetAttributeValue(animation, L"THUMB");
        // There is no second manager to fall back on: the thumbnail has to come from the engine's
        // animation manager.
        thumbnail = CloneCatalogueAnimation(animation, nullptr);
        if (const Engine::XML::Node* needed = node.FindChild(L"NEEDED_UNLOCKS"))
            neededUnlocks.Load(*needed);
    }

    bool Stones::IsUnlocked() const
    {
        // Without an unlock manager nothing is checked and the entry counts as unlocked.
        return !unlockManager || unlockManager->CheckNeededUnlocks(neededUnlocks);
    }

    void Stones::OnSelected()
    {
        if (settings)
            settings->SetSteinSet(set);
    }

    StonesManager::StonesManager(std::shared_ptr<Misc::UnlockManager> unlocks,
                                 std::shared_ptr<MahjonggPropertys> settings, const std::wstring& key)
        : Misc::ValueSelectManager<Stones, Misc::BaseProfil>(key), unlockManager(std::move(unlocks)),
          settings(std::move(settings))
    {
    }

    StonesManager::~StonesManager() = default;

    void StonesManager::Load(const Engine::XML::Node& node)
    {
        LoadCatalogueMedia(node);
        // Without settings there is nowhere to put the sets; the entries are still read, and
        // choosing one then does nothing.
        if (settings)
            ForEachFileDocument(node, L"SET_FILE",
                                [this](const Engine::XML::Node& document) { settings->LoadSteinSets(document); });
        ValueSelectManager::Load(node);
    }

    std::shared_ptr<Stones> StonesManager::CreateValue()
    {
        return std::make_shared<Stones>(unlockManager, settings);
    }
}
