#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// The layer's effect source format: GLSL inside a small line-based wrapper. A line whose first
// non-blank character is "@" is a wrapper directive; every other line outside a GLSL block is
// ignored, so ordinary comments may stand between directives.
//
//   @sampler NAME [filter=POINT|LINEAR] [address=CLAMP|WRAP|MIRROR]
//   @glsl NAME            GLSL text up to a line "@end"; "#version 330 core" and the function
//                         "vec4 DeviceClip(vec4)" (Direct3D clip space to the device's) go first
//   ...
//   @end
//   @technique NAME
//   @annotation NAME INTEGER          (belongs to the technique above)
//   @pass NAME vertex=GLSL_NAME fragment=GLSL_NAME
//   @state RENDER_STATE VALUE          (belongs to the pass above; names as Direct3D spells
//                                      them without "D3DRS_", values as numbers or the names
//                                      TRUE, FALSE, the blend factors and the cull modes)
//
// A vertex source reads its inputs by semantic name: POSITION, COLOR, TEXCOORD0 ... TEXCOORD3.
// Samplers are GLSL "uniform sampler2D" of the same name; every other uniform is a parameter.
namespace Platform
{
    enum class SamplerFilter
    {
        Point,
        Linear
    };

    enum class SamplerAddress
    {
        Clamp,
        Wrap,
        Mirror
    };

    struct EffectSampler
    {
        std::string name;
        SamplerFilter filter = SamplerFilter::Linear;
        SamplerAddress address = SamplerAddress::Clamp;
    };

    struct EffectPass
    {
        std::string name;
        std::string vertex;
        std::string fragment;
        // Render state number and value, in the order given.
        std::vector<std::pair<uint32_t, uint32_t>> states;
    };

    struct EffectTechnique
    {
        std::string name;
        std::vector<std::pair<std::string, int32_t>> annotations;
        std::vector<EffectPass> passes;
    };

    struct EffectSource
    {
        std::vector<EffectSampler> samplers;
        std::map<std::string, std::string> glsl;
        std::vector<EffectTechnique> techniques;
    };

    // Reads the wrapper; false with one line per fault in errors ("line N: ..."). Every pass
    // must name GLSL blocks that exist, and there must be a technique. Safe on any input.
    bool ParseEffectSource(const std::string& text, EffectSource& out, std::string& errors);

    // The render state a wrapper name stands for; false for a name the layer does not set.
    bool RenderStateByName(const std::string& name, uint32_t& state);
}
