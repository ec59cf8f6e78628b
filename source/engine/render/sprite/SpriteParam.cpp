/*
 * Builds, loads and queries a sprite setting. Construction applies the program-wide single-texture
 * switch as it stands at that moment, so turning it on later leaves a setting already built
 * unchanged. The six yes/no queries differ only in their bit pair and default, and share one
 * decision routine.
 */
#include "engine/render/sprite/SpriteParam.h"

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

    void SpriteParam::Load(const XML::Node& node)
    {
        *this = SpriteParam();
        std::wstring text;
        if (node.GetAttributeValue(text, L"FLAGS"))
            flags = static_cast<uint32_t>(SpriteFlags::FlagsFromString(text));
        // Under the switch the attribute is skipped, because the reset above has already pinned
        // the shader through the constructor and a parsed value would undo that.
        if (!IsSingleTextureShader() && node.GetAttributeValue(text, L"SHADER"))
            shader = SpriteShader::FromString(text);
        if (node.GetAttributeValue(text, L"EXTRA_COLOR"))
            extraColor.FromString(text);
    }

    // FORCE is tested first, so it wins when both bits of a pair are set. The fallback is asked
    // with a null fallback of its own, so the search ends after two settings. With flags 0 here
    // and only FORCE_NO_BATCHING in the fallback, batching is off despite its default of true.
    bool SpriteParam::decide(uint32_t force, uint32_t forceNot, bool byDefault, const SpriteParam* fallback) const
    {
        if (flags & force)
            return true;
        if (flags & forceNot)
            return false;
        return fallback ? fallback->decide(force, forceNot, byDefault, nullptr) : byDefault;
    }

    bool SpriteParam::IsSortTexture(const SpriteParam* fallback) const
    {
        return decide(SpriteFlags::FORCE_SORT_TEXTURE, SpriteFlags::FORCE_NO_SORT_TEXTURE, false, fallback);
    }

    bool SpriteParam::IsCullSprites(const SpriteParam* fallback) const
    {
        return decide(SpriteFlags::FORCE_CULL_SPRITES, SpriteFlags::FORCE_NO_CULL_SPRITES, false, fallback);
    }

    bool SpriteParam::IsBatching(const SpriteParam* fallback) const
    {
        return decide(SpriteFlags::FORCE_BATCHING, SpriteFlags::FORCE_NO_BATCHING, true, fallback);
    }

    bool SpriteParam::IsDrawColorOnly(const SpriteParam* fallback) const
    {
        return decide(SpriteFlags::FORCE_DRAW_COLOR_ONLY, SpriteFlags::FORCE_NO_DRAW_COLOR_ONLY, false, fallback);
    }

    bool SpriteParam::IsAlphaChannel(const SpriteParam* fallback) const
    {
        return decide(SpriteFlags::FORCE_ALPHA_CHANNEL, SpriteFlags::FORCE_NO_ALPHA_CHANNEL, true, fallback);
    }

    bool SpriteParam::IsUseExtraColor(const SpriteParam* fallback) const
    {
        return decide(SpriteFlags::FORCE_USE_EXTRA_COLOR, SpriteFlags::FORCE_NO_USE_EXTRA_COLOR, false, fallback);
    }
}
