/*
 * Gives input elements their common default behaviour: hooks that let each event pass, a priority
 * that is saved and loaded with the name, and the comparison that puts elements in order. A
 * derived class overrides just the hooks it cares about and inherits the rest. The priority is the
 * only state held here, and it is what ComparePriority reads.
 */
#include "engine/input/ActiveInputElement.h"

#include "engine/engine/xml/XMLNode.h"

namespace Engine
{
    namespace
    {
        // Save and Load share this key, so a saved priority is found again.
        const wchar_t* const kPriorityAttribute = L"PRIORITY";
    }

    // The priority starts at LowestPriority, so an element that never sets one sorts behind those
    // that do.
    ActiveInputElement::ActiveInputElement() : Object(std::wstring(L"UNNAMED"))
    {
    }

    ActiveInputElement::~ActiveInputElement() = default;

    void ActiveInputElement::Save(XML::Node& node) const
    {
        Object::Save(node);
        node.AddAttribute(XML::Attribute(kPriorityAttribute, priority));
    }

    void ActiveInputElement::Load(const XML::Node& node)
    {
        Object::Load(node);
        node.GetAttributeValue(priority, kPriorityAttribute);
    }

    // Cursor overrides the three control hooks and still answers false, so elements behind it hear
    // the same control.
    bool ActiveInputElement::onControlStart(InputControl&, ProcessedList&)
    {
        return false;
    }
    bool ActiveInputElement::onControlUpdate(InputControl&, ProcessedList&)
    {
        return false;
    }
    bool ActiveInputElement::onControlStop(InputControl&, ProcessedList&)
    {
        return false;
    }

    bool ActiveInputElement::onKeyTyped(KeyState&, const wchar_t&, ProcessedList&)
    {
        return false;
    }
    bool ActiveInputElement::onKeyHold(KeyState&, VirtualKeyCode::Enumeration, ProcessedList&)
    {
        return false;
    }
    bool ActiveInputElement::onKeyUp(KeyState&, VirtualKeyCode::Enumeration, ProcessedList&)
    {
        return false;
    }
    bool ActiveInputElement::onKeyDown(KeyState&, VirtualKeyCode::Enumeration, ProcessedList&)
    {
        return false;
    }

    bool ActiveInputElement::onMouseMove(MouseState&, ProcessedList&)
    {
        return false;
    }
    bool ActiveInputElement::onMouseMoveStop(MouseState&, ProcessedList&)
    {
        return false;
    }
    bool ActiveInputElement::onMouseMoveStart(MouseState&, ProcessedList&)
    {
        return false;
    }
    bool ActiveInputElement::onMouseDown(MouseState&, MouseButton::Enumeration, ProcessedList&)
    {
        return false;
    }
    bool ActiveInputElement::onMouseUp(MouseState&, MouseButton::Enumeration, ProcessedList&)
    {
        return false;
    }

    bool ActiveInputElement::onJoyMove(JoyState&, ProcessedList&)
    {
        return false;
    }
    bool ActiveInputElement::onJoyMoveStart(JoyState&, ProcessedList&)
    {
        return false;
    }
    bool ActiveInputElement::onJoyMoveStop(JoyState&, ProcessedList&)
    {
        return false;
    }
    bool ActiveInputElement::onJoyDown(JoyState&, JoyButton::Enumeration, ProcessedList&)
    {
        return false;
    }
    bool ActiveInputElement::onJoyUp(JoyState&, JoyButton::Enumeration, ProcessedList&)
    {
        return false;
    }

    // A strict comparison: equal priorities answer false both ways, as the standard sorting
    // algorithms require. Priority 0 comes before 10, and 10 before LowestPriority. Neither
    // pointer may be null.
    bool ActiveInputElement::ComparePriority(const ActiveInputElement* first, const ActiveInputElement* second)
    {
        return first->priority < second->priority;
    }
}
