#include "engine/gui/GUISystem.h"

namespace Engine
{
    GUISystem::GUISystem() = default;

    GUISystem::~GUISystem() = default;

    std::shared_ptr<GUIWindow>& GUISystem::GetWindow(std::shared_ptr<GUIWindow>& out, const std::wstring& /*path*/)
    {
        // No window has been loaded into this interface.
        out.reset();
        return out;
    }

    std::wstring& GUISystem::GetCachingStatus(std::wstring& out) const
    {
        out = L"GUI Caching off!";
        return out;
    }
}
