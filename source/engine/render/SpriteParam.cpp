/*
 * Holds how a sprite is drawn (flags, shader and extra colour), set directly or read from XML,
 * with the shader forced to NORMAL_TEX_1 in single-texture mode.
 */
#include "engine/render/SpriteParam.h"

#include "engine/engine/xml/XMLNode.h"

namespace Engine
{
    SpriteParam::SpriteParam(uint32_t flags, SpriteShader::Enumeration shader, const ColorRGBA& extraColor)
        : flags(flags), shader(EffectiveShader(shader)), extraColor(extraColor)
    {
    }

    SpriteShader::Enumeration SpriteParam::EffectiveShader(SpriteShader::Enumeration requested)
    {
        return IsSingleTextureShader() ? SpriteShader::NORMAL_TEX_1 : requested;
    }

    // Starting from the defaults means an absent attribute gives the default, not the value held
    // before. In single-texture mode SHADER is ignored.
    void SpriteParam::Load(const XML::Node& node)
    {
        *this = SpriteParam();
        std::wstring text;
        if (node.GetAttributeValue(text, L"FLAGS"))
            flags = static_cast<uint32_t>(SpriteFlags::FlagsFromString(text));
        if (!IsSingleTextureShader() && node.GetAttributeValue(text, L"SHADER"))
            shader = SpriteShader::FromString(text);
        if (node.GetAttributeValue(text, L"EXTRA_COLOR"))
            extraColor.FromString(text);
    }
}
