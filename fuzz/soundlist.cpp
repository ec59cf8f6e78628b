// Sound definition documents (the sound list "sounds.tload" names) as the OpenAL back end reads
// them on the null device: mixers, wave banks with their files (the input itself may be named
// as one), cues and variables; then a few cues and waves are made and the sound runs some steps.
#include "FuzzSupport.h"

#include "engine/engine/xml/XMLNode.h"
#include "engine/sound/SoundManager.h"
#include "plugins/openal/OALSound.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::Prepare();
    static const bool quiet = [] { return setenv("ALSOFT_DRIVERS", "null", 1) == 0; }();
    (void)quiet;
    FuzzSupport::ScratchFolder::Get().Write("input.xml", FuzzSupport::Bytes(data, size));
    Engine::SoundBaseParams params;
    params.soundFileDescription.SetName(L"SOUNDPARAMSFILE");
    params.soundFileDescription.AddAttribute(Engine::XML::Attribute(L"FILE_NAME", L"input.xml"));
    auto sound = std::make_shared<OpenAL::OALSound>(nullptr, &params);
    if (!sound->Init())
        return 0;
    for (const wchar_t* name : {L"MATCH", L"MUSIC", L"CLICK", L"click", L"input"})
    {
        sound->CreateCue(name, 0.0f, nullptr, nullptr);
        sound->CreateWave(name, 0.0f, nullptr, nullptr);
    }
    sound->SetSoundVolume(30.0f);
    sound->SetMusicVolume(70.0f);
    bool focus = false;
    sound->SetFocus(focus);
    for (int step = 0; step < 4; ++step)
    {
        float elapsed = 0.05f;
        sound->Update(elapsed);
    }
    sound->PauseAll();
    sound->ResumeAll();
    return 0;
}
