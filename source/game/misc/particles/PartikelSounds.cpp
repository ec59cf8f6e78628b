#include "game/misc/particles/PartikelSounds.h"

#include "engine/engine/xml/XMLNode.h"
#include "game/misc/particles/PartikelManager.h"

namespace Misc
{
    void PartikelSounds::Load(const Engine::XML::Node& node)
    {
        NamedObject::Load(node);
        std::wstring prefab;
        if (manager && node.GetAttributeValue(prefab, L"PREFAB"))
        {
            if (const std::shared_ptr<PartikelSounds> found = manager->GetSound(prefab))
            {
                playCount = found->playCount;
                soundNames = found->soundNames;
            }
            else
            {
                manager->ReportUnknownName(L"Misc::PartikelSounds::Load", node, L"particle sound", prefab);
            }
        }
        for (const Engine::XML::Attribute& attribute : node.GetAttributes())
            soundNames.push_back(attribute.GetValue());
        node.GetAttributeValue(playCount, L"PLAY_COUNT");
    }
}
