/*
 * Builds a category tree from a LEVELS document and lets its entries carry statistics and
 * highscores to and from XML. The loader checks the root element, hands itself to the root
 * Category, and supplies a LevelEntry for a node and its owning category. Player data passes
 * through the Profil methods and data for all players through the Global ones; the save stamp
 * follows the same split.
 */
#pragma once

#include "engine/engine/xml/XMLNode.h"
#include "game/misc/profile/Category.h"
#include "game/misc/profile/Highscore.h"
#include "game/misc/profile/Statistik.h"

#include <memory>

// Level entries as the mahjong rules make them, kept to what the category tree and the profile
// file rely on: per-player statistics (element STATISTIK) whose parent is the parent entry's, and
// highscores for all players (element HIGHSCORES, five places).
namespace Fakes
{
    class LevelEntry : public Misc::BaseCategoryItem
    {
    public:
        LevelEntry(const Engine::XML::Node& node, Misc::Category* owner) : Misc::BaseCategoryItem(node, owner)
        {
            // Without an owner, a parent category or a level entry there, the statistics get no
            // parent. Otherwise SetParent is given an address inside the parent's entry, which
            // holds only as long as that entry exists.
            Misc::Category* const parent = owner ? owner->GetParent() : nullptr;
            if (const auto parentEntry = parent ? parent->GetItem<LevelEntry>() : nullptr)
                statistik.SetParent(&parentEntry->statistik);
        }

        void LoadProfil(const Engine::XML::Node& element) override
        {
            Misc::BaseCategoryItem::LoadProfil(element);
            // A profile without this element is accepted: the step leaves statistik as it is, and
            // emptying it is the part of ResetProfil.
            if (const Engine::XML::Node* stored = element.GetChild(L"STATISTIK", -1, false))
                statistik.Load(*stored);
        }

        void SaveProfil(Engine::XML::Node& element) const override
        {
            Misc::BaseCategoryItem::SaveProfil(element);
            Engine::XML::Node stored(L"STATISTIK");
            statistik.Save(stored);
            // The node is filled before it is attached, so statistics with nothing to store leave
            // no empty STATISTIK element in the profile.
            if (!stored.IsEmpty(true))
                element.AddChild(std::move(stored));
        }

        void ResetProfil() override
        {
            Misc::BaseCategoryItem::ResetProfil();
            statistik.Clear();
        }

        void LoadGlobal(const Engine::XML::Node& element) override
        {
            if (const Engine::XML::Node* stored = element.GetChild(L"HIGHSCORES", -1, false))
                highscores.Load(*stored);
        }

        void SaveGlobal(Engine::XML::Node& element) const override
        {
            Engine::XML::Node stored(L"HIGHSCORES");
            highscores.Save(stored);
            if (!stored.IsEmpty(true))
                element.AddChild(std::move(stored));
        }

        void ResetGlobal() override { highscores.Clear(); }

        bool AppendSaveStamp(bool global, std::vector<uint64_t>& stamp) const override
        {
            // Global and player values must not mix here: the highscores belong to SaveGlobal, the
            // unlocked state and the statistics to the player's side.
            if (global)
                highscores.AppendSaveStamp(stamp);
            else
            {
                AppendUnlockedStamp(stamp);
                statistik.AppendSaveStamp(stamp);
            }
            return true;
        }

        using Misc::BaseCategoryItem::SetUnlocked;

        Misc::BaseStatistik statistik;
        Misc::HighscoreList<Misc::BaseHighscore> highscores{5};
    };

    // Trees of "LEVELS" files: the root and its LEVEL elements, each with a level entry.
    class LevelLoader : public Misc::CategoryLoader
    {
    public:
        std::shared_ptr<Misc::Category> Load(const Engine::XML::Node& fileRoot) override
        {
            // The name is checked before a Category is built, so a document with another root
            // gives null rather than an empty tree.
            if (fileRoot.GetName() != L"LEVELS")
                return nullptr;
            return std::make_shared<Misc::Category>(*this, L"LEVEL", true, fileRoot, nullptr);
        }

        std::shared_ptr<Misc::BaseCategoryItem> CreateItem(const Engine::XML::Node& node,
                                                           Misc::Category& owner) override
        {
            return std::make_shared<LevelEntry>(node, &owner);
        }
    };
}
