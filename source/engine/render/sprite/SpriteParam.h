#pragma once

#include "engine/engine/math/ColorRGBA.h"
#include "engine/engine/enums/RenderingEnums.h"

#include <atomic>
#include <cstdint>

namespace Engine
{
    namespace XML
    {
        class Node;
    }

    // The sprite render setting that stays current across draws until it is changed: pipeline
    // flags, the shader kind and an extra colour. A plain value, copied freely.
    class SpriteParam
    {
    public:
        SpriteParam(uint32_t flags = 0, SpriteShader::Enumeration shader = SpriteShader::NORMAL_TEX_1to8,
                    const ColorRGBA& extraColor = ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f));

        // Resets to flags 0, the default shader and a white extra colour, then reads FLAGS,
        // SHADER (ignored under the single-texture switch) and EXTRA_COLOR where present.
        void Load(const XML::Node& node);

        // The program-wide switch that pins every sprite setting to the single-texture shader,
        // whatever a caller or a data file asks. The program entry sets it; nothing clears it.
        static void SetSingleTextureShader(bool on) { singleTextureShader.store(on); }
        static bool IsSingleTextureShader() { return singleTextureShader.load(); }
        // What a requested shader kind becomes under the switch.
        static SpriteShader::Enumeration EffectiveShader(SpriteShader::Enumeration requested);

        // Whether the FORCE bit of a pair holds: this setting's FORCE bit, else its FORCE_NO bit,
        // else the fallback's, else the pair's default (sorting, culling, colour only and extra
        // colour off; batching and the alpha channel on).
        bool IsSortTexture(const SpriteParam* fallback = nullptr) const;
        bool IsCullSprites(const SpriteParam* fallback = nullptr) const;
        bool IsBatching(const SpriteParam* fallback = nullptr) const;
        bool IsDrawColorOnly(const SpriteParam* fallback = nullptr) const;
        bool IsAlphaChannel(const SpriteParam* fallback = nullptr) const;
        bool IsUseExtraColor(const SpriteParam* fallback = nullptr) const;

        uint32_t flags = 0;
        SpriteShader::Enumeration shader = SpriteShader::NORMAL_TEX_1to8;
        ColorRGBA extraColor{1.0f, 1.0f, 1.0f, 1.0f};

    private:
        bool decide(uint32_t force, uint32_t forceNot, bool byDefault, const SpriteParam* fallback) const;

        static inline std::atomic<bool> singleTextureShader{false};
    };
}
