#pragma once

#include "engine/engine/io/File.h"
#include "engine/engine/xml/XMLNode.h"

#include <memory>
#include <string>

namespace Engine
{
    class Animation2D;
    class AnimationManager;
}

namespace Mahjongg
{
    // Reads the file each child called name describes and hands every document that reads to use;
    // one that does not read is skipped (the XML reader names it).
    template <typename Use>
    void ForEachFileDocument(const Engine::XML::Node& node, const wchar_t* name, Use use)
    {
        for (const Engine::XML::Node* reference : node.GetChildren(name, false))
        {
            const Engine::File file(*reference);
            Engine::XML::Node document;
            if (document.Load(file))
                use(static_cast<const Engine::XML::Node&>(document));
        }
    }

    // The TEXTURE_FILE and ANIMATION_FILE children of a catalogue, into the engine's managers.
    void LoadCatalogueMedia(const Engine::XML::Node& node);

    // A copy of the named animation of the engine's animation manager, else of fallback's; empty
    // for an empty name or one neither holds.
    std::shared_ptr<Engine::Animation2D> CloneCatalogueAnimation(const std::wstring& name,
                                                                 Engine::AnimationManager* fallback);
}
