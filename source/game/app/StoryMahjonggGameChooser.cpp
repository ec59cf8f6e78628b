/*
 * Keeps three things in step: the category tree of the current free-play type, whose active item
 * is the chosen level, the choose panel's entries, and chooserLinks, which ties each entry window
 * to its level. Filling builds windows and links together. A selection in the panel goes through
 * onLevelChosen into the tree, and updateLevelChooser then styles the entries from the tree's
 * state. Pictures come from showLevelPreview, which draws on a cache miss and remembers failures.
 * Since a fill makes the panel's shown entry active, code that wants another level active must set
 * it after the fill.
 */
#include "game/app/StoryMahjonggGame.h"

#include "engine/anim/sprite/Animation2D.h"
#include "engine/anim/sprite/AnimationManager.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/controls/GUIChoosePanel.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/render/texture/Texture2D.h"
#include "engine/text/TextManager.h"
#include "game/app/GameMenus.h"
#include "game/mahjongg/MahjonggEnums.h"
#include "game/mahjongg/MahjonggLog.h"
#include "game/mahjongg/categories/MahjonggLevelCategories.h"
#include "game/mahjongg/levels/LevelTypeParams.h"
#include "game/mahjongg/select/Stones.h"
#include "game/menues/Menu.h"
#include "game/menues/MenuManager.h"
#include "game/misc/profile/Category.h"
#include "game/misc/progress/Map.h"

#include <algorithm>

// The free-play level chooser with the picture of the active level's board, the cache of level
// pictures it shares with the chapter map's tooltips, and what a new display mode does to them.
namespace Mahjongg
{
    namespace
    {
        constexpr uint32_t kChooserSlotPriority = 0x7FFFFFFF;
        const wchar_t* const kChooserPanel = L"LEVEL_CHOOSE_PANEL|LEVEL_CHOOSER";
        const wchar_t* const kEntryPrefab = L"FREIESSPIEL_CHOOSE_LEVEL_PREFAB";
        const wchar_t* const kLevelPreviewFrame = L"PREVIEW_LEVEL_HG";
        // A map item's state from which its level was finished with at least one star.
        constexpr unsigned long kFinishedMapState = 2;

        // The text takes the lettering the content gives under these names, as a window's own
        // settings would.
        void Restyle(Engine::GUIWindow& window, const wchar_t* normal, const wchar_t* mark, const wchar_t* font)
        {
            Engine::XML::Node look(L"TEXT_PARAM");
            look.AddAttribute(Engine::XML::Attribute(L"FONTSTYLE_NORMAL", normal));
            look.AddAttribute(Engine::XML::Attribute(L"FONTSTYLE_MARK", mark));
            // The font is named only if the font manager still holds it. The two style names are
            // passed on unchecked.
            if (Engine::MyEngine::GetInstance()->GetFontManager()->GetFont(font).lock())
                look.AddAttribute(Engine::XML::Attribute(L"FONT", font));
            window.GetTextObject().Load(look);
            window.Invalidate(true, true, true, true, false);
        }

        // The level entries of the tree's direct children, in the order they were read.
        std::vector<std::shared_ptr<MahjonggLevelCategories>> EntriesInCreationOrder(Misc::Category& tree)
        {
            std::vector<std::shared_ptr<MahjonggLevelCategories>> entries =
                tree.GetItems<MahjonggLevelCategories>(false);
            // The tree's own order is not relied on: ascending object ids stand for the reading
            // order. Entries must not be null, as the comparison dereferences them.
            std::stable_sort(
                entries.begin(), entries.end(),
                [](const std::shared_ptr<MahjonggLevelCategories>& a,
                   const std::shared_ptr<MahjonggLevelCategories>& b) { return a->GetObjectId() < b->GetObjectId(); });
            return entries;
        }
    }

    // Null if the window is missing or is not a choose panel, so callers have to check the result.
    std::shared_ptr<Engine::GUIChoosePanel> StoryMahjonggGame::levelChooserPanel() const
    {
        return std::dynamic_pointer_cast<Engine::GUIChoosePanel>(FindWindow(kChooserPanel));
    }

    // Rebuilds the panel's entries for freeLevelType. Without a tree nothing happens. Without
    // entries, panel, GUI system or prefab the old windows and links stay, and only their look is
    // refreshed at the end.
    void StoryMahjonggGame::fillLevelChooser()
    {
        const std::wstring typeName = LevelType::ToString(static_cast<LevelType::Enumeration>(freeLevelType));
        const std::shared_ptr<Misc::Category> tree = GetFreeLevels(typeName);
        if (!tree)
            return;
        const std::vector<std::shared_ptr<MahjonggLevelCategories>> entries = EntriesInCreationOrder(*tree);
        const std::shared_ptr<Engine::GUIChoosePanel> panel = levelChooserPanel();
        Engine::GUISystem* const gui = Engine::MyEngine::GetInstance()->GetGUISystem();
        if (!entries.empty() && panel && gui)
        {
            std::shared_ptr<Engine::GUIWindow> prefab;
            const std::wstring common = kEntryPrefab;
            // A prefab made for the type wins over the common one: for a type named NORMAL,
            // FREIESSPIEL_CHOOSE_LEVEL_PREFAB_NORMAL is tried first, then the name without the
            // suffix.
            if (!gui->GetPrefab(prefab, common + L"_" + typeName) && !gui->GetPrefab(prefab, common))
                MahjonggLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0, L"no entry prefab ", common,
                                    L" for the ", typeName, L" levels: the level list stays as it was");
            if (prefab)
            {
                // Disconnected before the panel is emptied, so that no selection reported during
                // the rebuild reaches onLevelChosen while the links are incomplete. It also keeps
                // a repeated fill from connecting the slot a second time.
                panel->Selected.disconnect(this);
                panel->RemoveAllSubWindows(true);
                panel->Invalidate(true, true, true, true, false);
                chooserLinks.clear();
                chooserLinks.reserve(entries.size());
                // New entries take the panel's present look at once; the panel then places them.
                const std::wstring look = panel->GetCurrentGoalName();
                for (const std::shared_ptr<MahjonggLevelCategories>& entry : entries)
                {
                    const std::shared_ptr<Engine::GUIWindow> item = Engine::GUIWindow::CloneShared(prefab, true);
                    item->GetComponent<Engine::Name>()->SetName(entry->GetName());
                    item->GetTextObject().SetTextId(entry->GetTextIdLevel(), false);
                    if (!look.empty())
                    {
                        Engine::GUIWindow::BlendToAnimGoalParams request(look, 0.0f, 0.0f,
                                                                         Engine::GUIDelayDelType::DEL_ALL, false);
                        item->BlendToAnimGoal(request);
                    }
                    // Link and window are added in the same step, so a link's position in
                    // chooserLinks is its entry's index in the panel. showActiveInChooser turns
                    // the panel by that position; sorting or skipping in only one of the two would
                    // select the wrong level.
                    chooserLinks.push_back({item, entry});
                    panel->AddSubWindow(item);
                }
                panel->Invalidate(true, true, true, true, false);
                panel->Selected.connect(this, &StoryMahjonggGame::onLevelChosen, kChooserSlotPriority);
                // The slot was not connected during the fill, so it is called by hand for the
                // entry the panel now shows. This makes that level the tree's active one,
                // whichever was active before, and refreshes the look, which is why the function
                // returns without its own update.
                std::shared_ptr<Engine::GUIWindow> shown;
                panel->GetCurrentWindow(shown);
                onLevelChosen(*panel, shown, panel->GetCurrentIndex());
                return;
            }
        }
        updateLevelChooser();
    }

    int32_t StoryMahjonggGame::onLevelChosen(Engine::GUIChoosePanel&, std::shared_ptr<Engine::GUIWindow>& entry,
                                             unsigned long)
    {
        if (!entry)
            return 0;
        // Links hold their windows weakly. An expired one locks to null and cannot match, because
        // entry was checked for null above.
        const auto link = std::find_if(chooserLinks.begin(), chooserLinks.end(),
                                       [&entry](const ChooserLink& l) { return l.window.lock() == entry; });
        // A window the chooser did not make chooses nothing.
        if (link == chooserLinks.end())
            return 0;
        // The tree has to change first: updateLevelChooser reads each entry's IsActive to decide
        // its lettering and who gets a picture.
        if (const std::shared_ptr<Misc::Category> tree =
                GetFreeLevels(LevelType::ToString(static_cast<LevelType::Enumeration>(freeLevelType))))
            tree->SetActiveByItem(link->entry.get(), true);
        updateLevelChooser();
        return 0;
    }

    // Styles the windows from the tree's state and draws a picture for active entries only. Levels
    // without a living window are skipped, so links left from another type's list simply match
    // nothing.
    void StoryMahjonggGame::updateLevelChooser()
    {
        const std::shared_ptr<Misc::Category> tree =
            GetFreeLevels(LevelType::ToString(static_cast<LevelType::Enumeration>(freeLevelType)));
        if (!tree)
            return;
        Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
        // The trees name their levels' elements by type (CATEGORY_NORMAL, ...): every entry of the tree.
        for (const std::shared_ptr<MahjonggLevelCategories>& entry : tree->GetItems<MahjonggLevelCategories>(true))
        {
            const auto link = std::find_if(chooserLinks.begin(), chooserLinks.end(),
                                           [&entry](const ChooserLink& l) { return l.entry == entry; });
            const std::shared_ptr<Engine::GUIWindow> window =
                link == chooserLinks.end() ? nullptr : link->window.lock();
            if (!window)
                continue;
            if (!entry->IsActive())
            {
                // An entry keeps the picture it had while it was active.
                Restyle(*window, L"LEVEL_I_NORMAL", L"LEVEL_I_MARK", L"LEVEL_I");
                continue;
            }
            Restyle(*window, L"LEVEL_A_NORMAL", L"LEVEL_A_MARK", L"LEVEL_A");
            // Rendering stays locked until the picture is in place. Each lock needs its
            // UnlockRender below, so no early exit may be added in between.
            engine->LockRender(true);
            // A tile set chosen temporarily, as a story level does, is given up here for the
            // previous one, so the chooser's picture shows the player's own set. The change
            // outlasts the drawing.
            if (stonesManager && stonesManager->GetPreviousValue())
                stonesManager->SetValue(stonesManager->GetPreviousValue());
            std::shared_ptr<Engine::Animation2D> picture;
            showLevelPreview(picture, entry.get(), stonesManager ? stonesManager->GetValueName() : std::wstring());
            showPicture(*window, picture);
            engine->UnlockRender(true);
        }
    }

    // Hands back a picture of the level's board, or null. out is emptied first, so every early
    // return leaves the caller with null instead of an older picture. An empty stonesName means
    // the tile set in use.
    void StoryMahjonggGame::showLevelPreview(std::shared_ptr<Engine::Animation2D>& out, MahjonggLevelCategories* entry,
                                             const std::wstring& stonesName)
    {
        out.reset();
        if (!entry)
            return;
        const std::wstring stones =
            !stonesName.empty() ? stonesName : (stonesManager ? stonesManager->GetValueName() : std::wstring());
        // The key depends on level and tile set, so the same board with another set is looked up,
        // drawn and remembered as failed separately.
        const std::wstring key = entry->GetPreviewFileName(stones);
        auto cached = std::find_if(levelPreviewCache.begin(), levelPreviewCache.end(),
                                   [&key](const LevelPreview& preview) { return preview.key == key; });
        if (cached == levelPreviewCache.end())
        {
            // A level that failed with a told reason is neither drawn nor logged again until
            // onDisplayModeChanged empties the set.
            if (failedPreviews.count(key))
                return;
            // The drawing uses the tile set currently chosen, so a named set is switched in just
            // for it. An empty stonesName leaves the current choice alone, even though the key was
            // built from its name.
            if (!stonesName.empty() && stonesManager)
                stonesManager->SetTemporaryValueByName(stonesName);
            // The picture's level writes its counters into parameters of its own.
            LevelTypeParams params = entry->GetParams();
            params.statistik.reset();
            std::wstring failure;
            const std::shared_ptr<Engine::Texture2D> made = drawPreview(kLevelPreviewFrame, params, failure);
            // Switched back before the result is looked at, so that a failed drawing does not
            // leave the temporary set behind.
            if (!stonesName.empty() && stonesManager && stonesManager->GetPreviousValue())
                stonesManager->SetValue(stonesManager->GetPreviousValue());
            if (!made)
            {
                // Without a renderer or a frame there is nothing to tell, and a later try may draw.
                if (!failure.empty())
                {
                    failedPreviews.insert(key);
                    MahjonggLog().Write(Engine::LogLevel::ERR, Engine::LogThreshold::L0, entry->GetSourceFile(), L"(",
                                        std::to_wstring(entry->GetSourceLine()), L"): no picture of the level ",
                                        entry->GetName(), L" with the tile set ", stones, L": ", failure);
                }
                return;
            }
            levelPreviewCache.erase(std::remove_if(levelPreviewCache.begin(), levelPreviewCache.end(),
                                                   [&key](const LevelPreview& preview) { return preview.key == key; }),
                                    levelPreviewCache.end());
            levelPreviewCache.insert(levelPreviewCache.begin(), LevelPreview{key, made});
            // New pictures go in front and the surplus falls off the back. With room for three, C
            // B A becomes D C B after drawing D. A hit does not move its picture forward, so the
            // one drawn longest ago goes first, however often it was used.
            if (levelPreviewCache.size() > levelPreviewCacheSize)
                levelPreviewCache.resize(levelPreviewCacheSize);
            // The insertion invalidated the iterator from the search, so it is taken anew.
            // levelPreviewCacheSize must be at least 1, or the picture just made would already be
            // gone here.
            cached = levelPreviewCache.begin();
        }
        // Each call asks for an animation over the cached texture; without an animation manager
        // out stays null.
        if (Engine::AnimationManager* const animations = Engine::MyEngine::GetInstance()->GetAnimationManager())
            out = animations->CreateAnimationFromTexture(key, cached->picture);
    }

    // Drops the drawn pictures and only marks them as dirty; the redrawing is left to
    // refreshDirtyPictures. Remembered failures go too, so those levels get another try in the new
    // mode.
    int32_t StoryMahjonggGame::onDisplayModeChanged(const Engine::DisplayModeFullscreen&)
    {
        stonesPreview.reset();
        stonesPreviewName.clear();
        levelPreviewCache.clear();
        failedPreviews.clear();
        previewsDirty = true;
        return 0;
    }

    void StoryMahjonggGame::refreshDirtyPictures()
    {
        if (!previewsDirty)
            return;
        // Cleared before drawing, so a mode change arriving meanwhile marks the pictures again. It
        // is cleared in other menus as well: the emptied cache makes the next request for a level
        // picture draw it anew.
        previewsDirty = false;
        const std::wstring menu = activeMenuName();
        if (menu == L"FREIESSPIEL")
            updateLevelChooser();
        else if (menu == L"VORSCHAU")
            showCurrentStonesPreview();
    }

    // Prepares the tooltip when a map item gains focus; losing focus changes nothing. The item's
    // first category names the chapter whose story tree is searched for a level with the item's
    // name.
    int32_t StoryMahjonggGame::onMapItemFocusChanged(Misc::MapItem<6>& item, const bool& hasFocus)
    {
        if (!hasFocus || item.GetCategories().empty())
            return 0;
        const std::shared_ptr<Misc::Category> tree = GetStoryLevels(item.GetCategories().front()->GetName());
        if (!tree)
            return 0;
        const std::shared_ptr<Misc::Category> found = tree->FindCategory(item.GetName(), true);
        const std::shared_ptr<MahjonggLevelCategories> entry =
            found ? found->GetItem<MahjonggLevelCategories>() : nullptr;
        // The comparison is strict: an item in state 2 gets no tooltip, one in state 3 does.
        // kNoState is excluded by name, since a plain comparison could take it for a finished
        // level.
        const bool finished = item.GetState() > kFinishedMapState && item.GetState() != Misc::MapItem<6>::kNoState;
        if (finished && !entry)
            MahjonggLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0, L"map item ", item.GetName(),
                                item.GetSource(), L": its chapter has no such level; no tooltip");
        const std::shared_ptr<Engine::GUIWindow> window = item.GetGUIWindow();
        Engine::GUIToolTippParam* const tip = window ? window->GetToolTipParam(kMapToolTipId) : nullptr;
        if (!tip)
            return 0;
        const bool enable = finished && entry;
        // The signal is sent only on a real change, so focusing the same item repeatedly does not
        // wake its listeners.
        if (tip->enable != enable)
        {
            tip->enable = enable;
            tip->EnableChanged.emit(*window, tip->enable);
        }
        if (!enable)
            return 0;
        Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
        engine->LockRender(true);
        Engine::TextManager* const texts = engine->GetTextManager();
        std::wstring text;
        texts->GetText(L"VORSCHAU_LEVEL_NAME")
            .Format(text, texts->GetText(entry->GetTextIdLevel()).GetString(),
                    texts->GetText(entry->GetTextIdChapter()).GetString());
        tip->SetText(text, false);
        std::shared_ptr<Engine::Animation2D> picture;
        // The level is drawn with the tile set its entry names, not the player's. If it names
        // none, showLevelPreview falls back to the set in use.
        showLevelPreview(picture, entry.get(), entry->GetStonesType());
        tip->SetAnimation(picture);
        engine->UnlockRender(true);
        return 0;
    }

    // The levels in the panel's order, so an index here is also the panel's index.
    std::vector<std::shared_ptr<MahjonggLevelCategories>> StoryMahjonggGame::GetChooserEntries() const
    {
        std::vector<std::shared_ptr<MahjonggLevelCategories>> entries;
        entries.reserve(chooserLinks.size());
        for (const ChooserLink& link : chooserLinks)
            entries.push_back(link.entry);
        return entries;
    }

    // Null if the type has no tree, the tree has no active leaf, or the leaf carries no level
    // entry. StartFreeGame takes null as the sign that no choice was made yet.
    std::shared_ptr<MahjonggLevelCategories> StoryMahjonggGame::GetChosenFreeLevel() const
    {
        const std::shared_ptr<Misc::Category> tree =
            GetFreeLevels(LevelType::ToString(static_cast<LevelType::Enumeration>(freeLevelType)));
        const std::shared_ptr<Misc::Category> leaf = tree ? tree->GetActiveLeaf() : nullptr;
        return leaf ? leaf->GetItem<MahjonggLevelCategories>() : nullptr;
    }

    void StoryMahjonggGame::showActiveInChooser()
    {
        const std::shared_ptr<MahjonggLevelCategories> active = GetChosenFreeLevel();
        const std::shared_ptr<Engine::GUIChoosePanel> panel = levelChooserPanel();
        const auto link = std::find_if(chooserLinks.begin(), chooserLinks.end(),
                                       [&active](const ChooserLink& l) { return l.entry == active; });
        // With nothing to turn to, only the entries' look is refreshed. The tree's active level
        // stays as it is.
        if (!active || !panel || link == chooserLinks.end())
        {
            updateLevelChooser();
            return;
        }
        // The panel's selection makes the shown entry the active one and refreshes the chooser.
        panel->SetIndex(static_cast<int32_t>(link - chooserLinks.begin()), false);
    }

    void StoryMahjonggGame::startFreeLevelType()
    {
        fillLevelChooser();
        const std::shared_ptr<Misc::Category> tree =
            GetFreeLevels(LevelType::ToString(static_cast<LevelType::Enumeration>(freeLevelType)));
        if (!tree)
            return;
        // Must follow the fill, which made the panel's shown entry active and would otherwise
        // override this reset.
        tree->ResetActive(true);
        // The first by name need not be the first read: the panel turns to it, so that the
        // level shown is the one that starts.
        showActiveInChooser();
    }

    // Searches the types in the order listed, and the first tree with a level of that name wins; a
    // namesake in a later type is not reached. If none has it, the type, list and active level
    // stay untouched.
    bool StoryMahjonggGame::ChooseFreeLevel(const std::wstring& name)
    {
        for (const LevelType::Enumeration type : {LevelType::NORMAL, LevelType::DRAGON, LevelType::PHARAO})
        {
            const std::shared_ptr<Misc::Category> tree = GetFreeLevels(LevelType::ToString(type));
            const std::shared_ptr<Misc::Category> found = tree ? tree->FindCategory(name, true) : nullptr;
            const std::shared_ptr<MahjonggLevelCategories> entry =
                found ? found->GetItem<MahjonggLevelCategories>() : nullptr;
            if (!entry)
                continue;
            const bool listed = std::any_of(chooserLinks.begin(), chooserLinks.end(),
                                            [&entry](const ChooserLink& l) { return l.entry == entry; });
            // The list is rebuilt only if it belongs to another type or lacks this level, for
            // example before the first fill. freeLevelType is set first because fillLevelChooser
            // reads it.
            if (freeLevelType != static_cast<int>(type) || !listed)
            {
                freeLevelType = static_cast<int>(type);
                fillLevelChooser();
            }
            // Set after a possible refill, since that activates whichever entry the panel shows.
            // The panel is then turned to this level.
            tree->SetActiveByItem(entry.get(), true);
            showActiveInChooser();
            return true;
        }
        return false;
    }
}
