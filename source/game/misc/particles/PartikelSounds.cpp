/*
 * Loads a list of sound names with a play count and plays a random choice of them. Load fills the
 * list in layers: what a known prefab holds comes first, then the node's own values go on top.
 * Play shuffles a copy of that list and hands the front of it to the sound plug-in.
 */
#include "game/misc/particles/PartikelSounds.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/core/Error.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/sound/ISound.h"
#include "game/misc/particles/ParticleRandom.h"
#include "game/misc/particles/PartikelManager.h"

#include <algorithm>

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
        // These names are appended, so they join the ones copied from the prefab above instead of
        // replacing them.
        for (const Engine::XML::Attribute& attribute : node.GetAttributes())
            soundNames.push_back(attribute.GetValue());
        node.GetAttributeValue(playCount, L"PLAY_COUNT");
    }

    void PartikelSounds::Play() const
    {
        if (playCount == 0 || soundNames.empty())
            return;
        Engine::ISound* sound = nullptr;
        try
        {
            sound = Engine::MyEngine::GetInstance()->GetSound();
        }
        catch (const Engine::error&)
        {
            // Without a sound plug-in the particles are silent.
        }
        // A copy, because Play is const and the shuffle must not reorder soundNames. Taking the
        // front of it plays no entry twice: a play count of 3 with 2 names plays both once.
        std::vector<std::wstring> names = soundNames;
        ShuffleWithRand(names);
        const size_t count = std::min<size_t>(playCount, names.size());
        for (size_t i = 0; i < count; ++i)
        {
            ++playedCount;
            if (sound)
                sound->CreatePlayAble(names[i], 0.0f);
        }
    }
}
