#include "game/misc/Video.h"

#include "engine/render/display/Display.h"
#include "engine/engine/app/MyEngine.h"

namespace Misc
{
    Video::Video(const std::wstring& fileName) : engineInstance(Engine::MyEngine::GetInstance()), fileName(fileName)
    {
        engineInstance->GetDisplay()->startSignal.connect(this, &Video::onDisplayStart, 0x7FFFFFFF);
    }

    int32_t Video::onDisplayStart(bool& cancel)
    {
        cancel = Play().Cancelled;
        return false;
    }

    Video::PlayResult Video::Play()
    {
        return PlayResult{};
    }
}
