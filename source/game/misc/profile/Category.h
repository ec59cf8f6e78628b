#pragma once

#include "engine/engine/core/BaseManagerSharedPtr.h"
#include "engine/engine/core/Object.h"
#include "engine/engine/core/Signals.h"
#include "engine/engine/xml/XMLNode.h"
#include "game/misc/profile/BaseProfil.h"
#include "game/misc/profile/ProfilManager.h"

#include <memory>
#include <string>
#include <vector>

namespace Misc
{
    class Category;

    // The item of one category, made by the tree's loader: the per-player state of that node of
    // the tree. The base keeps an unlocked flag; derived items keep more (level entries keep
    // their statistics per player and their highscores for all players).
    class BaseCategoryItem : public Engine::NamedObject
    {
    public:
        // NAME names it; DEFAULT_UNLOCKED, when present, sets both the flag and its default.
        BaseCategoryItem(const Engine::XML::Node& node, Category* owner);
        ~BaseCategoryItem() override;

        BaseCategoryItem(const BaseCategoryItem&) = delete;
        BaseCategoryItem& operator=(const BaseCategoryItem&) = delete;

        // State kept per player: UNLOCKED, written only when it differs from its default. The
        // loads read straight from the profile's (or the manager's) variables, which they must
        // not change.
        virtual void LoadProfil(const Engine::XML::Node& element);
        virtual void SaveProfil(Engine::XML::Node& element) const;
        virtual void ResetProfil();
        // State kept once for all players, in the profile manager's variables.
        virtual void LoadGlobal(const Engine::XML::Node& element);
        virtual void SaveGlobal(Engine::XML::Node& element) const;
        virtual void ResetGlobal();
        virtual void SetProfil(std::shared_ptr<BaseProfil> profil);
        // Numbers for what SaveProfil (global false) or SaveGlobal (global true) writes, appended
        // to stamp: equal numbers, equal elements, so a tree whose numbers did not move since it
        // last stored itself need not build its elements again. False when the item cannot
        // tell, which has them built at every save: the base's answer, since a derived item
        // writes more than the base knows of.
        virtual bool AppendSaveStamp(bool global, std::vector<uint64_t>& stamp) const;

        bool IsUnlocked() const { return unlocked; }
        bool IsDefaultUnlocked() const { return defaultUnlocked; }
        bool IsActive() const { return active; }
        bool IsLeaf() const { return leaf; }
        const std::shared_ptr<BaseProfil>& GetProfil() const { return profil; }
        // Null once the category is gone.
        Category* GetOwner() const { return owner; }

        // Set by the tree: the flag, and the signal when it changed.
        void SetActive(bool isActive);
        void SetLeaf(bool isLeaf) { leaf = isLeaf; }
        void ReleaseOwner() { owner = nullptr; }

        // (item, new active flag), when the tree changes the flag.
        SigSlot::signal2<BaseCategoryItem&, bool, SigSlot::multi_threaded_local> ActiveChanged;

    protected:
        void SetUnlocked(bool isUnlocked) { unlocked = isUnlocked; }
        // The base's part of the per-player numbers: what decides its UNLOCKED.
        void AppendUnlockedStamp(std::vector<uint64_t>& stamp) const { stamp.push_back(unlocked ? 1 : 0); }

    private:
        bool unlocked = false;
        bool defaultUnlocked = false;
        bool active = false;
        bool leaf = true;
        std::shared_ptr<BaseProfil> profil;
        Category* owner;
    };

    // Builds a tree from a file and the item of each of its nodes.
    class CategoryLoader
    {
    public:
        virtual ~CategoryLoader() = default;
        // The whole tree of a file, its root made with this loader, the children's element name,
        // isRoot true and no parent; empty when the file has no root element.
        virtual std::shared_ptr<Category> Load(const Engine::XML::Node& fileRoot) = 0;
        // The item of a category node, root included, made before the category reads its own
        // attributes. Never empty.
        virtual std::shared_ptr<BaseCategoryItem> CreateItem(const Engine::XML::Node& node, Category& owner) = 0;
    };

    // One node of a selectable hierarchy read from XML: child categories by name, one item, and
    // one active path from a root downwards (the player's current choice). A root keeps the state
    // of its items in the active profile and in the profile manager's variables, reloads it when
    // the profile changes and writes it back when the manager saves.
    class Category : public Engine::NamedObject, public Engine::BaseManagerSharedPtr<Category>
    {
    public:
        // The most levels of categories a tree has, its root counted.
        static constexpr size_t kMaxDepth = 32;

        // Builds the category and its whole subtree from node: its children are the readable
        // elements named VAR_NAME (elementName unless the node says otherwise), down to kMaxDepth
        // levels (deeper ones are left out with a line).
        Category(CategoryLoader& loader, const std::wstring& elementName, const bool& isRoot,
                 const Engine::XML::Node& node, Category* parent);
        // A bound root stores its state one last time.
        ~Category() override;

        Category(const Category&) = delete;
        Category& operator=(const Category&) = delete;

        std::shared_ptr<BaseCategoryItem> GetItem() const { return item; }
        // The item as a T, empty when it is of another class.
        template <class T>
        std::shared_ptr<T> GetItem() const
        {
            return std::dynamic_pointer_cast<T>(item);
        }

        // The direct child of that name; with recursive, else the first answer of the children
        // in name order, so at every level a direct child wins over deeper ones.
        std::shared_ptr<Category> FindCategory(const std::wstring& name, const bool& recursive);
        // The children in name order; with recursive every descendant, breadth first.
        std::vector<std::shared_ptr<Category>> GetCategories(const bool& recursive);
        // The children of every category of the subtree (this one included) whose VAR_NAME is
        // varName: the categories built from elements of that name.
        std::vector<std::shared_ptr<Category>> GetCategoriesByVarName(const std::wstring& varName);
        // The items of those categories that are T, in the same order.
        template <class T>
        std::vector<std::shared_ptr<T>> GetItems(const bool& recursive)
        {
            return itemsOf<T>(GetCategories(recursive));
        }
        template <class T>
        std::vector<std::shared_ptr<T>> GetItems(const std::wstring& varName)
        {
            return itemsOf<T>(GetCategoriesByVarName(varName));
        }
        // A literal name would otherwise take the flag's form.
        template <class T>
        std::vector<std::shared_ptr<T>> GetItems(const wchar_t* varName)
        {
            return GetItems<T>(std::wstring(varName));
        }

        // The end of the active path below this category, empty when none is active.
        std::shared_ptr<Category> GetActiveLeaf() const;
        // From a child of this category down to target; [target] for one outside the subtree.
        std::vector<std::shared_ptr<Category>> GetPath(const std::shared_ptr<Category>& target);
        // Makes the path to target active; with deactivateAll everything else in the subtree
        // stops being active first.
        void SetActiveItem(const bool& deactivateAll, std::shared_ptr<Category> target);
        // SetActiveItem for the first category, breadth first, whose item is item.
        void SetActiveByItem(BaseCategoryItem* byItem, const bool& deactivateAll);
        // Activates the first child by name; without children, with deactivateAll, deactivates
        // this category.
        void ResetActive(const bool& deactivateAll);

        // The items' state of the subtree, stored elements named by SAVE_NAME.
        void ResetProfil();
        void LoadProfil(const Engine::XML::Node& element);
        void SaveProfil(Engine::XML::Node& element);
        void LoadGlobal(const Engine::XML::Node& element);
        void SaveGlobal(Engine::XML::Node& element);
        // A bound root writes its state into its profile and the profile manager. An element with
        // nothing to store replaces nothing. When every item tells its numbers and none moved
        // since this root stored the element that is still there, nothing is built again: the
        // stored elements are this root's own, replaced only through SetVariable or a load.
        void SaveToProfil();
        // Stores the state into the profile bound so far, then binds the subtree to profil; a
        // root loads its state from it.
        void SetProfil(std::shared_ptr<BaseProfil> newProfil);
        // Binds the subtree to the manager: a root reads the data of all players, follows the
        // active profile and stores its state whenever the manager writes the file.
        void SetProfilManager(std::shared_ptr<ProfilManager<BaseProfil>> manager);

        int32_t onActiveProfilChanged(std::shared_ptr<BaseProfil> newProfil, std::shared_ptr<BaseProfil> oldProfil);
        int32_t onBeforeSave();
        // Another root wrote the element this root stores itself under: it reloads from the
        // defaults.
        int32_t onVariableChanged(BaseProfil& changed, const std::wstring& name, const Engine::XML::Node& element);

        const std::shared_ptr<Category>& GetActiveChild() const { return activeChild; }
        Category* GetParent() const { return parent; }
        bool IsRoot() const { return isRoot; }
        bool IsLeaf() const { return leaf; }
        bool IsSaveLeafs() const { return saveLeafs; }
        const std::wstring& GetVarName() const { return varName; }
        const std::wstring& GetSaveName() const { return saveName; }
        const std::shared_ptr<BaseProfil>& GetProfil() const { return profil; }
        const std::shared_ptr<BaseProfilManager>& GetProfilManager() const { return profilManager; }

        // Emitted by SetActiveItem and ResetActive.
        SigSlot::signal1<Category&, SigSlot::multi_threaded_local> ActiveChanged;

    private:
        template <class T>
        static std::vector<std::shared_ptr<T>> itemsOf(const std::vector<std::shared_ptr<Category>>& categories)
        {
            std::vector<std::shared_ptr<T>> items;
            for (const std::shared_ptr<Category>& category : categories)
            {
                if (std::shared_ptr<T> typed = category->GetItem<T>())
                    items.push_back(std::move(typed));
            }
            return items;
        }

        // Deactivates the item, with its signal when it was active, and drops the active child.
        void deactivate();
        void activateItem();
        // Follows the VariableChanged signal of the profile a root is bound to.
        void listenToProfil(const std::shared_ptr<BaseProfil>& newProfil);
        void loadStored(const Engine::XML::Node& element, bool global);
        void saveStored(Engine::XML::Node& element, bool global);
        // The numbers of what saveStored writes; false when an item cannot tell.
        bool appendSaveStamp(bool global, std::vector<uint64_t>& stamp);

        // What a root stored last, into whose variables, and where the element stands there.
        struct StoredStamp
        {
            std::vector<uint64_t> numbers;
            std::weak_ptr<const void> owner;
            const Engine::XML::Node* element = nullptr;
            // Its shape when stored: an element put there by someone else most likely differs.
            size_t children = 0;
            size_t attributes = 0;
        };
        // Whether the subtree writes what it stored last into owner's variables, which still
        // hold that element; fresh gets the subtree's numbers (empty when they are not known).
        bool storesAsBefore(const StoredStamp& stored, bool global, const std::shared_ptr<const void>& owner,
                            const Engine::XML::Node& variables, std::vector<uint64_t>& fresh);
        // The element of this root's name that its store put last into variables.
        const Engine::XML::Node* lastStored(const Engine::XML::Node& variables) const;
        void rememberStored(StoredStamp& stored, const std::shared_ptr<const void>& owner,
                            const Engine::XML::Node& variables, std::vector<uint64_t>&& fresh);

        std::shared_ptr<BaseProfil> profil;
        std::shared_ptr<BaseProfilManager> profilManager;
        std::shared_ptr<BaseCategoryItem> item;
        std::shared_ptr<Category> activeChild;
        bool saving = false;
        Category* parent;
        bool isRoot;
        bool leaf = true;
        std::wstring varName;
        std::wstring saveName;
        bool saveLeafs = true;
        StoredStamp profilStored;
        StoredStamp globalStored;
    };
}
