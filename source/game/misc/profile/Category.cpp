/*
 * Builds a tree of categories from XML, gives each an item, and keeps the items' state in step
 * with the active profile and the profile manager. Storage goes through root categories:
 * SetProfilManager binds a root and follows the manager's signals, SetProfil saves to the old
 * profile and then reads the new one, and SaveToProfil writes both the profile's and the shared
 * state. Loading and saving walk the tree recursively, with nested roots left out of their
 * parent's element. A stamp of the last save lets an unchanged tree skip the next one. The
 * selection is a chain of activeChild links leading down from a category.
 */
#include "game/misc/profile/Category.h"

#include "engine/engine/xml/XMLNode.h"
#include "game/misc/profile/ProfileLog.h"

#include <deque>
#include <functional>
#include <unordered_map>
#include <unordered_set>

namespace Misc
{
    namespace
    {
        constexpr uint32_t kCategorySlotPriority = 0x7FFFFFFF;

        // Clears the flag however SaveToProfil is left.
        class SavingScope
        {
        public:
            explicit SavingScope(bool& flag) : flag(flag) { flag = true; }
            ~SavingScope() { flag = false; }
            SavingScope(const SavingScope&) = delete;
            SavingScope& operator=(const SavingScope&) = delete;

        private:
            bool& flag;
        };
    }

    BaseCategoryItem::BaseCategoryItem(const Engine::XML::Node& node, Category* owner)
        : Engine::NamedObject(node), owner(owner)
    {
        // The default is also the starting state, so a fresh item counts as unchanged and
        // SaveProfil writes nothing for it.
        if (node.GetAttributeValue(defaultUnlocked, L"DEFAULT_UNLOCKED"))
            unlocked = defaultUnlocked;
    }

    BaseCategoryItem::~BaseCategoryItem() = default;

    void BaseCategoryItem::LoadProfil(const Engine::XML::Node& element)
    {
        element.GetAttributeValue(unlocked, L"UNLOCKED");
    }

    void BaseCategoryItem::SaveProfil(Engine::XML::Node& element) const
    {
        // Writing only the difference keeps elements empty for untouched items, and saveStored
        // then drops them. Loading has to start from the default for the same reason.
        if (unlocked != defaultUnlocked)
            element.AddAttribute(Engine::XML::Attribute(L"UNLOCKED", unlocked));
    }

    // False means the item cannot describe its state in numbers, so a tree holding it is saved in
    // full each time. An override that returns true must append whatever its save methods write,
    // or a change to it goes unnoticed.
    bool BaseCategoryItem::AppendSaveStamp(bool /*global*/, std::vector<uint64_t>& /*stamp*/) const
    {
        return false;
    }

    void BaseCategoryItem::ResetProfil()
    {
        unlocked = defaultUnlocked;
    }

    void BaseCategoryItem::LoadGlobal(const Engine::XML::Node& /*element*/)
    {
    }

    void BaseCategoryItem::SaveGlobal(Engine::XML::Node& /*element*/) const
    {
    }

    void BaseCategoryItem::ResetGlobal()
    {
    }

    void BaseCategoryItem::SetProfil(std::shared_ptr<BaseProfil> newProfil)
    {
        profil = std::move(newProfil);
    }

    void BaseCategoryItem::SetActive(bool isActive)
    {
        // Announces real changes only. SetActiveItem deactivates whole subtrees, and items that
        // were already inactive stay silent.
        if (active == isActive)
            return;
        active = isActive;
        ActiveChanged.emit(*this, active);
    }

    Category::Category(CategoryLoader& loader, const std::wstring& elementName, const bool& isRoot,
                       const Engine::XML::Node& node, Category* parent)
        : parent(parent), isRoot(isRoot), varName(elementName), saveName(elementName)
    {
        // The loader receives this category before its name and attributes have been read; only
        // the parent, the root flag and the element names passed in are set by now.
        item = loader.CreateItem(node, *this);
        // The tree relies on every category having an item.
        if (!item)
            item = std::make_shared<BaseCategoryItem>(node, this);
        // Set before the node is loaded, so that a NAME given there replaces it.
        if (isRoot)
            SetName(L"ROOT");
        Engine::NamedObject::Load(node);

        node.GetAttributeValue(this->isRoot, L"IS_ROOT");
        // varName is the tag of the child elements in the definition, saveName the tag of stored
        // elements. With VAR_NAME B alone both are B; adding SAVE_NAME C still reads children from
        // B but stores them under C.
        if (node.GetAttributeValue(varName, L"VAR_NAME"))
            saveName = varName;
        node.GetAttributeValue(saveName, L"SAVE_NAME");
        node.GetAttributeValue(saveLeafs, L"SAVE_LEAFS");

        // Counts the ancestors, so a category without a parent has depth 0 and the deepest one
        // allowed has kMaxDepth - 1.
        size_t depth = 0;
        for (const Category* above = parent; above; above = above->parent)
            ++depth;
        for (const Engine::XML::Node* child : node.GetChildren(varName, false))
        {
            // Every change of a level's statistics climbs through each category above it.
            if (depth + 1 >= kMaxDepth)
            {
                ProfilLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0, L"Misc::Category::Category",
                                  L" categories nested deeper than ", std::to_wstring(kMaxDepth), L": left out",
                                  Engine::XML::Location(*child));
                // Ends the loop rather than skipping one child: the siblings would be just as
                // deep, and one warning covers them.
                break;
            }
            Add(std::make_shared<Category>(loader, varName, false, *child, this));
        }
        // Judged by the children really added, so a category whose children were left out for
        // depth counts as a leaf.
        leaf = GetAll().empty();
        item->SetLeaf(leaf);

        std::wstring activeName;
        if (node.GetAttributeValue(activeName, L"ACTIVE_CATECORY"))
        {
            // Possible only now that the subtree exists. Children have already applied their own
            // active names while being built; this call clears those and sets the path chosen at
            // this level.
            if (std::shared_ptr<Category> found = FindCategory(activeName, true))
                SetActiveItem(true, std::move(found));
        }
    }

    Category::~Category()
    {
        // Has to come first, while the item, the children and the profile are still there to be
        // saved.
        SaveToProfil();
        // Deaf from here on: the children stored below may announce variables this category
        // would otherwise reload while it is half gone.
        disconnect_all();
        Clear();
        activeChild.reset();
        // The item is shared and may outlive this category, to which it can hold a raw owner
        // pointer.
        if (item)
            item->ReleaseOwner();
    }

    // Looks at the direct children before going deeper, then searches branch by branch. A direct
    // child therefore wins over a deeper category of the same name.
    std::shared_ptr<Category> Category::FindCategory(const std::wstring& name, const bool& recursive)
    {
        if (std::shared_ptr<Category> direct = Get(name))
            return direct;
        if (!recursive)
            return nullptr;
        for (const std::shared_ptr<Category>& child : GetAll())
        {
            if (std::shared_ptr<Category> found = child->FindCategory(name, true))
                return found;
        }
        return nullptr;
    }

    // Breadth first: the direct children come before the grandchildren. With children A and B, and
    // A1 below A, the result is A, B, A1. The category itself is not included.
    std::vector<std::shared_ptr<Category>> Category::GetCategories(const bool& recursive)
    {
        std::vector<std::shared_ptr<Category>> result = GetAll();
        if (!recursive)
            return result;
        std::deque<std::shared_ptr<Category>> queue(result.begin(), result.end());
        while (!queue.empty())
        {
            const std::shared_ptr<Category> next = std::move(queue.front());
            queue.pop_front();
            for (std::shared_ptr<Category>& child : next->GetAll())
            {
                result.push_back(child);
                queue.push_back(std::move(child));
            }
        }
        return result;
    }

    // Matches on the tag a category uses for its children and returns those children, not the
    // matching category. This category is checked separately because GetCategories leaves it out.
    std::vector<std::shared_ptr<Category>> Category::GetCategoriesByVarName(const std::wstring& wanted)
    {
        std::vector<std::shared_ptr<Category>> result;
        if (varName == wanted)
            result = GetAll();
        for (const std::shared_ptr<Category>& category : GetCategories(true))
        {
            if (category->varName != wanted)
                continue;
            for (std::shared_ptr<Category>& child : category->GetAll())
                result.push_back(std::move(child));
        }
        return result;
    }

    // Null when no child is active. The result is the end of the link chain, which may be a
    // category with children of its own if that was the one selected.
    std::shared_ptr<Category> Category::GetActiveLeaf() const
    {
        std::shared_ptr<Category> leafCategory = activeChild;
        // A target outside the subtree can link paths into a circle: it ends where it comes back.
        std::unordered_set<const Category*> visited{this};
        while (leafCategory && leafCategory->activeChild && visited.insert(leafCategory.get()).second &&
               !visited.count(leafCategory->activeChild.get()))
            leafCategory = leafCategory->activeChild;
        return leafCategory;
    }

    std::vector<std::shared_ptr<Category>> Category::GetPath(const std::shared_ptr<Category>& target)
    {
        if (!target)
            return {};
        // Parents are raw pointers. The map turns them back into shared ones and also shows
        // whether a parent lies inside this subtree.
        std::unordered_map<const Category*, std::shared_ptr<Category>> descendants;
        for (std::shared_ptr<Category>& category : GetCategories(true))
        {
            const Category* key = category.get();
            descendants.emplace(key, std::move(category));
        }
        std::deque<std::shared_ptr<Category>> path{target};
        // Climbs from the target until the next parent would be this category. For this -> A -> B
        // with target B the path is A, B. A target outside the subtree yields a path that stops
        // where its parent is not found.
        while (path.front()->parent && path.front()->parent != this)
        {
            const auto found = descendants.find(path.front()->parent);
            if (found == descendants.end())
                break;
            path.push_front(found->second);
        }
        return {path.begin(), path.end()};
    }

    void Category::deactivate()
    {
        item->SetActive(false);
        activeChild.reset();
    }

    void Category::activateItem()
    {
        item->SetActive(true);
    }

    void Category::SetActiveItem(const bool& deactivateAll, std::shared_ptr<Category> target)
    {
        // Holding the list keeps the categories alive while the handlers of the items' signals
        // run.
        const std::vector<std::shared_ptr<Category>> all = GetCategories(true);
        // Without this, an earlier selection stays active beside the new one. A null target
        // together with deactivateAll simply clears the selection.
        if (deactivateAll)
        {
            for (const std::shared_ptr<Category>& category : all)
                category->deactivate();
            deactivate();
        }
        const std::vector<std::shared_ptr<Category>> path = GetPath(target);
        if (!path.empty())
        {
            // Each category on the path points to the next, which is the chain GetActiveLeaf
            // follows. For A, B this category points to A and A to B, and both items become
            // active.
            activeChild = path.front();
            path.front()->activateItem();
            for (size_t i = 0; i + 1 < path.size(); ++i)
            {
                path[i]->activeChild = path[i + 1];
                path[i + 1]->activateItem();
            }
        }
        ActiveChanged.emit(*this);
    }

    void Category::SetActiveByItem(BaseCategoryItem* byItem, const bool& deactivateAll)
    {
        // Compares items by address. An item that belongs to no category below this one changes
        // nothing and raises no signal.
        for (const std::shared_ptr<Category>& category : GetCategories(true))
        {
            if (category->item.get() == byItem)
            {
                SetActiveItem(deactivateAll, category);
                return;
            }
        }
    }

    void Category::ResetActive(const bool& deactivateAll)
    {
        const std::vector<std::shared_ptr<Category>> children = GetAll();
        if (!children.empty())
        {
            // Selects the first direct child only and does not descend further.
            SetActiveItem(deactivateAll, children.front());
            return;
        }
        if (deactivateAll)
            deactivate();
        // Announced even without children, so listeners hear of a reset in either case.
        ActiveChanged.emit(*this);
    }

    void Category::ResetProfil()
    {
        item->ResetProfil();
        for (const std::shared_ptr<Category>& child : GetAll())
        {
            // A nested root reads its state from an element of its own and is reset when that is
            // loaded.
            if (!child->isRoot)
                child->ResetProfil();
        }
    }

    void Category::loadStored(const Engine::XML::Node& element, bool global)
    {
        // An element leaves out what is at its default, so the old state must go before it is
        // read. Children without an element are not reached from here; SetProfil and
        // onVariableChanged reset the whole tree first.
        item->ResetProfil();
        if (global)
            item->LoadGlobal(element);
        else
            item->LoadProfil(element);
        for (const Engine::XML::Node* stored : element.GetChildren(saveName, false))
        {
            std::wstring childName;
            // Stored entries are matched to children by name, not by position, so reordering the
            // definition keeps the state. Entries without a name or without a matching child are
            // skipped.
            if (!stored->GetAttributeValue(childName, L"NAME"))
                continue;
            if (const std::shared_ptr<Category> child = Get(childName))
                child->loadStored(*stored, global);
        }
    }

    void Category::saveStored(Engine::XML::Node& element, bool global)
    {
        if (global)
            item->SaveGlobal(element);
        else
            item->SaveProfil(element);
        if (saveLeafs)
        {
            for (const std::shared_ptr<Category>& child : GetAll())
            {
                if (child->isRoot)
                    continue;
                Engine::XML::Node stored(saveName);
                child->saveStored(stored, global);
                // Children with nothing to store leave no trace, so the element grows only along
                // branches that hold a difference.
                if (!stored.IsEmpty(true))
                    element.AddChild(std::move(stored));
            }
        }
        // The name goes in last and only beside other content. Written first, it would keep each
        // element from counting as empty.
        if (!element.IsEmpty(true))
            Engine::NamedObject::Save(element);
    }

    void Category::LoadProfil(const Engine::XML::Node& element)
    {
        loadStored(element, false);
    }

    void Category::SaveProfil(Engine::XML::Node& element)
    {
        saveStored(element, false);
    }

    void Category::LoadGlobal(const Engine::XML::Node& element)
    {
        loadStored(element, true);
    }

    void Category::SaveGlobal(Engine::XML::Node& element)
    {
        saveStored(element, true);
    }

    bool Category::appendSaveStamp(bool global, std::vector<uint64_t>& stamp)
    {
        // One item without a stamp makes the stamp of the whole tree useless, so the walk stops
        // there.
        if (!item->AppendSaveStamp(global, stamp))
            return false;
        // The name is part of the stored element, so a rename has to change the stamp too.
        stamp.push_back(std::hash<std::wstring>{}(GetName()));
        if (!saveLeafs)
            return true;
        const std::vector<std::shared_ptr<Category>> children = GetAll();
        // The child count marks where a level ends; without it, differently shaped trees could
        // flatten to the same numbers.
        stamp.push_back(children.size());
        for (const std::shared_ptr<Category>& child : children)
        {
            // Leaves out nested roots just as saveStored does, so the stamp covers what is
            // written.
            if (!child->isRoot && !child->appendSaveStamp(global, stamp))
                return false;
        }
        return true;
    }

    bool Category::storesAsBefore(const StoredStamp& stored, bool global, const std::shared_ptr<const void>& owner,
                                  const Engine::XML::Node& variables, std::vector<uint64_t>& fresh)
    {
        // fresh is also a result: the caller hands it to rememberStored after saving, and empty
        // means that no stamp could be made.
        fresh.clear();
        if (!appendSaveStamp(global, fresh))
        {
            fresh.clear();
            return false;
        }
        const Engine::XML::Node* const element = lastStored(variables);
        // Equal numbers are not enough; the element written last time must still be in place.
        // Neither owner ordering before the other means both share one control block, so a new
        // profile is not mistaken for the old one. The two counts notice children or attributes
        // added to or removed from the element since.
        return element && element == stored.element && !stored.owner.owner_before(owner) &&
               !owner.owner_before(stored.owner) && !stored.owner.expired() &&
               element->GetChildCount(std::wstring(), true) == stored.children &&
               element->GetAttributes().size() == stored.attributes && stored.numbers == fresh;
    }

    const Engine::XML::Node* Category::lastStored(const Engine::XML::Node& variables) const
    {
        const std::vector<const Engine::XML::Node*> elements = variables.GetChildren(saveName, true);
        return elements.empty() ? nullptr : elements.back();
    }

    void Category::rememberStored(StoredStamp& stored, const std::shared_ptr<const void>& owner,
                                  const Engine::XML::Node& variables, std::vector<uint64_t>&& fresh)
    {
        // An empty stamp clears the record, so the next storesAsBefore fails and the tree is saved
        // again.
        stored.element = fresh.empty() ? nullptr : lastStored(variables);
        stored.numbers = stored.element ? std::move(fresh) : std::vector<uint64_t>();
        stored.owner = owner;
        stored.children = stored.element ? stored.element->GetChildCount(std::wstring(), true) : 0;
        stored.attributes = stored.element ? stored.element->GetAttributes().size() : 0;
    }

    void Category::SaveToProfil()
    {
        // Categories below a root are stored as part of its element, and a root without a profile
        // has nowhere to write.
        if (!isRoot || !profil)
            return;
        // SetVariable announces the new element to this root as well. While the flag is set
        // onVariableChanged ignores it; otherwise the root would reset itself and reload what it
        // had just written.
        const SavingScope scope(saving);
        std::vector<uint64_t> fresh;
        if (!storesAsBefore(profilStored, false, profil, profil->GetVariables(), fresh))
        {
            Engine::XML::Node stored(saveName);
            SaveProfil(stored);
            const bool written = !stored.IsEmpty(true);
            if (written)
                profil->SetVariable(std::move(stored));
            // The stamp is taken after writing, because it records the address and the counts of
            // the element now stored.
            rememberStored(profilStored, profil, profil->GetVariables(),
                           written ? std::move(fresh) : std::vector<uint64_t>());
        }
        if (!profilManager)
            return;
        Engine::XML::Node& variables = profilManager->GetVariables();
        // fresh may have been moved from above; storesAsBefore clears it before using it again.
        if (storesAsBefore(globalStored, true, profilManager, variables, fresh))
            return;
        Engine::XML::Node shared(saveName);
        SaveGlobal(shared);
        const bool written = !shared.IsEmpty(true);
        if (written)
        {
            // The manager's variables are a plain node, so the old element is removed by hand, and
            // no signal follows as it does for a profile.
            variables.RemoveChildren(saveName, false);
            variables.AddChild(std::move(shared));
        }
        rememberStored(globalStored, profilManager, variables, written ? std::move(fresh) : std::vector<uint64_t>());
    }

    void Category::listenToProfil(const std::shared_ptr<BaseProfil>& newProfil)
    {
        // Rebinding the same profile must not connect the slot a second time.
        if (profil == newProfil)
            return;
        if (profil)
            profil->VariableChanged.disconnect(this);
        if (newProfil)
            newProfil->VariableChanged.connect(this, &Category::onVariableChanged, kCategorySlotPriority);
    }

    void Category::SetProfil(std::shared_ptr<BaseProfil> newProfil)
    {
        // Comes before profil changes, so the state goes to the profile it belongs to.
        SaveToProfil();
        // Every root bound to a profile hears when another root rewrites its element, whether the
        // profile came with the manager's binding or with a later change of profiles.
        if (isRoot)
            listenToProfil(newProfil);
        profil = std::move(newProfil);
        if (isRoot && profil)
        {
            // Without the reset, a profile that has no element for this tree would show the state
            // of the one before it.
            ResetProfil();
            if (const Engine::XML::Node* stored = profil->GetVariables().GetChild(saveName, -1, false))
                LoadProfil(*stored);
        }
        // Told only after the state is loaded, so the item already holds the new profile's values
        // at this point.
        item->SetProfil(profil);
        // Passed down to each child. A nested root then saves to its old profile and loads its own
        // element from the new one.
        for (const std::shared_ptr<Category>& child : GetAll())
            child->SetProfil(profil);
    }

    void Category::SetProfilManager(std::shared_ptr<ProfilManager<BaseProfil>> manager)
    {
        if (isRoot)
        {
            if (profilManager)
            {
                // The old manager is left before the new one is taken, so its later signals cannot
                // reach this root.
                profilManager->ActiveProfilChanged.disconnect(this);
                profilManager->BeforeSave.disconnect(this);
            }
            profilManager = manager;
            if (manager)
            {
                if (const Engine::XML::Node* stored = manager->GetVariables().GetChild(saveName, -1, false))
                    LoadGlobal(*stored);
                else
                {
                    item->ResetProfil();
                }
                // Binds to the profile that is active right now; the connections below cover later
                // changes.
                SetProfil(manager->GetActiveProfil());
                manager->ActiveProfilChanged.connect(this, &Category::onActiveProfilChanged, kCategorySlotPriority);
                manager->BeforeSave.connect(this, &Category::onBeforeSave, kCategorySlotPriority);
            }
        }
        // Categories that are not roots only pass the manager on, which is how it reaches roots
        // deeper in the tree.
        for (const std::shared_ptr<Category>& child : GetAll())
            child->SetProfilManager(manager);
    }

    int32_t Category::onActiveProfilChanged(std::shared_ptr<BaseProfil> newProfil,
                                            std::shared_ptr<BaseProfil> /*oldProfil*/)
    {
        // profil is still the old profile here, so the state lands there and the second parameter
        // is not needed. SetProfil saves once more, which the stamp cuts short when the items
        // support it.
        SaveToProfil();
        SetProfil(std::move(newProfil));
        return 0;
    }

    int32_t Category::onBeforeSave()
    {
        SaveToProfil();
        return 0;
    }

    int32_t Category::onVariableChanged(BaseProfil& /*changed*/, const std::wstring& name,
                                        const Engine::XML::Node& element)
    {
        // The name this root writes and reads its element under.
        if (name != saveName || !isRoot || saving)
            return 0;
        // From the defaults, as from a profile: the element leaves out what is at its default.
        ResetProfil();
        LoadProfil(element);
        return 0;
    }
}
