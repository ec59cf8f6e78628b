#include "engine/anim/FFD.h"

#include "engine/engine/xml/XMLNode.h"

#include <locale>
#include <sstream>

namespace Engine
{
    namespace
    {
        // Numbers of the command line, read as a wide string stream reads them; an unreadable
        // value leaves the setting alone.
        template <typename T>
        void readOption(const std::map<std::wstring, std::wstring>& options, const wchar_t* key, T& value)
        {
            const auto found = options.find(key);
            if (found == options.end())
                return;
            std::wistringstream stream(found->second);
            stream.imbue(std::locale::classic());
            T read{};
            if (stream >> read)
                value = read;
        }
    }

    void FFD::LoadSettings(const XML::Node& node)
    {
        node.GetAttributeValue(TimeStep, L"TIMESTEPS");
        // The key of this section is spelled so; the GUI system's own section spells it right.
        node.GetAttributeValue(MaxAcceleration, L"MAX_ACCELAERATION");
        node.GetAttributeValue(MaxVelocity, L"MAX_VELOCITY");
        node.GetAttributeValue(Damping, L"DAMPING");
        node.GetAttributeValue(UseFFD, L"USE_FFD");
    }

    void FFD::ApplyCommandLine(const std::map<std::wstring, std::wstring>& options)
    {
        readOption(options, L"FFD_TIMESTEPS", TimeStep);
        readOption(options, L"FFD_MAX_ACC", MaxAcceleration);
        readOption(options, L"FFD_MAX_VEL", MaxVelocity);
        readOption(options, L"FFD_DAMPING", Damping);
        const auto useFFD = options.find(L"USE_FFD");
        if (useFFD != options.end())
            UseFFD = useFFD->second != L"0";
    }

    bool FFD::HasSharedMatrixTexture()
    {
        return false;
    }

    std::shared_ptr<SharedTexture> FFD::GetSharedMatrixTexture()
    {
        return nullptr;
    }
}
