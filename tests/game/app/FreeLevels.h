#pragma once

#include "game/app/StoryMahjonggGame.h"
#include "game/mahjongg/categories/MahjonggLevelCategories.h"
#include "game/misc/profile/Category.h"

#include <memory>
#include <string>

namespace MahjonggTest
{
    // The free-play entry of that name in the game's tree of the type; null when there is none.
    inline std::shared_ptr<Mahjongg::MahjonggLevelCategories> FreeLevel(const Mahjongg::StoryMahjonggGame& game,
                                                                        const std::wstring& type,
                                                                        const std::wstring& name)
    {
        const std::shared_ptr<Misc::Category> tree = game.GetFreeLevels(type);
        if (tree)
            for (const auto& entry : tree->GetItems<Mahjongg::MahjonggLevelCategories>(true))
                if (entry->GetName() == name)
                    return entry;
        return nullptr;
    }
}
