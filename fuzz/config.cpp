// The user configuration ("config.cfg") and the start-up file ("Init.ini") as the engine reads
// them, into objects of their own: the DISPLAY section into display settings, INPUT into an input
// manager, SOUND into a sound manager, LANGUAGE into a language manager, the start-up file's
// TEXTURE_PARAMS into the texture settings and FFD_PARAMS into the deformation settings (both put
// back after each input); each is written back and read again.
#include "FuzzSupport.h"

#include "engine/anim/ffd/FFD.h"
#include "engine/render/display/DisplayParams.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/input/InputManager.h"
#include "engine/render/texture/TextureManager.h"
#include "engine/sound/SoundManager.h"
#include "engine/text/LanguageManager.h"
#include "support/TextureSettingsScope.h"

namespace
{
    template <typename Reader>
    void readTwice(const Engine::XML::Node* section, Reader& reader)
    {
        if (!section)
            return;
        reader.Load(*section);
        Engine::XML::Node written(section->GetName());
        reader.Save(written);
        reader.Load(written);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::Prepare();
    Engine::XML::Node root;
    if (!FuzzSupport::ReadDocument(data, size, root))
        return 0;
    const FuzzSupport::GlobalSettingsGuard settings;
    const Engine::XML::Node* defaults = root.GetChild(L"DEFAULT_CONFIG", -1, false);
    const Engine::XML::Node& config = defaults ? *defaults : root;

    Engine::DisplayBaseParams display;
    readTwice(config.GetChild(L"DISPLAY", -1, false), display);
    Engine::InputManager input;
    readTwice(config.GetChild(L"INPUT", -1, false), input);
    Engine::SoundManager sound;
    readTwice(config.GetChild(L"SOUND", -1, false), sound);
    Engine::LanguageManager languages;
    readTwice(config.GetChild(L"LANGUAGE", -1, false), languages);

    {
        const TextureSettingsScope textureSettings;
        if (const Engine::XML::Node* textures = root.GetChild(L"TEXTURE_PARAMS", -1, false))
            Engine::TextureManager::LoadParams(*textures);
    }
    if (const Engine::XML::Node* ffd = root.GetChild(L"FFD_PARAMS", -1, false))
        Engine::FFD::LoadSettings(*ffd);
    return 0;
}
