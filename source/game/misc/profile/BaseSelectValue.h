#pragma once

#include "engine/engine/core/Object.h"

#include <cstdint>

namespace Engine
{
    namespace XML
    {
        class Node;
    }
}

namespace Misc
{
    // A value the player picks from a list (a board background, a tile set): a sort key for the
    // list, an unlocked test and hooks for being picked and left. The value-selection manager sets
    // the selected flag and calls the hooks.
    class BaseSelectValue : public Engine::NamedObject
    {
    public:
        // Named after its object id, which is also its sort key.
        BaseSelectValue();
        ~BaseSelectValue() override;

        // NAME, then SORT_ID when present, then the derived value's own keys.
        void Load(const Engine::XML::Node& node) override;
        virtual bool IsUnlocked() const;

        bool IsSelected() const { return selected; }
        void SetSelected(bool isSelected) { selected = isSelected; }
        uint32_t GetSortId() const { return sortId; }
        void SetSortId(uint32_t id) { sortId = id; }

        virtual void ReadValue(const Engine::XML::Node& node) = 0;
        virtual void OnSelected() = 0;
        virtual void OnDeselected() = 0;

    private:
        bool selected = false;
        uint32_t sortId;
    };
}
