/*
 * Gives a selectable value a sort key that starts as its object id, and loads name and key before
 * the derived value reads its own attributes.
 */
#include "game/misc/profile/BaseSelectValue.h"

#include "engine/engine/xml/XMLNode.h"

namespace Misc
{
    BaseSelectValue::BaseSelectValue() : sortId(GetObjectId())
    {
    }

    BaseSelectValue::~BaseSelectValue() = default;

    void BaseSelectValue::Load(const Engine::XML::Node& node)
    {
        Engine::NamedObject::Load(node);
        node.GetAttributeValue(sortId, L"SORT_ID");
        ReadValue(node);
    }

    bool BaseSelectValue::IsUnlocked() const
    {
        return true;
    }
}
