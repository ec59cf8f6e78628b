// Music lists ("music.msc") as the game reads them: channels with their cues, volume variables,
// menu lists and variable changes, then menu changes and fades over a few steps. The cues come
// from the engine's silent sound plug-in.
#include "FuzzSupport.h"

#include "engine/engine/xml/XMLNode.h"
#include "game/misc/MusicManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::Prepare();
    Engine::XML::Node root;
    if (!FuzzSupport::ReadDocument(data, size, root))
        return 0;
    Misc::MusicManager music;
    music.Load(root);
    const wchar_t* const menus[] = {L"NULLMENU", L"MAIN", L"GAME", L"NULLMENU"};
    for (size_t i = 1; i < sizeof(menus) / sizeof(menus[0]); ++i)
    {
        music.OnMenuChange(menus[i], menus[i - 1]);
        for (int step = 0; step < 3; ++step)
        {
            const float elapsed = 0.25f;
            music.Update(elapsed);
        }
    }
    const auto& channels = music.GetChannels();
    for (size_t i = 1; i < channels.size(); ++i)
        FuzzSupport::Check(!Misc::MusicChannel::HasHigherPriority(channels[i], channels[i - 1]),
                           "channels stay in priority order");
    return 0;
}
