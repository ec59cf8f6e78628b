/*
 * Carries signalOnMessage to and from the SIGNAL_ON_MSG attribute of an XML node, each time after
 * the base class has handled the same node.
 */
#include "plugins/windesktop/WinInputParams.h"

#include "engine/engine/xml/XMLNode.h"

namespace Input
{
    void WinInputParams::Load(const Engine::XML::Node& node)
    {
        IInputParams::Load(node);
        node.GetAttributeValue(signalOnMessage, L"SIGNAL_ON_MSG");
    }

    void WinInputParams::Save(Engine::XML::Node& node) const
    {
        IInputParams::Save(node);
        node.AddAttribute(Engine::XML::Attribute(L"SIGNAL_ON_MSG", signalOnMessage));
    }
}
