/*
 * Runs post-processes on a real Direct3D 9 renderer while the drawing and shader parameter calls
 * end up in lists. Render targets and states are therefore real, and a test reads the recorded
 * calls, draws and profiler events afterwards. The fixture parses definitions from XML text and
 * builds the context that ties the recording renderer to the original targets. The lists keep
 * growing until a test clears them, so a second run within a test adds to the first.
 */
#pragma once

#include "engine/engine/debug/GraphicsDebugProfiler.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/postprocess/PostProcess.h"
#include "engine/render/IPostProcessRenderer.h"
#include "engine/render/IRenderer.h"
#include "plugins/d3d9/EffectsFixture.h"

#include <memory>
#include <string>
#include <vector>

// A post-process renderer that draws nothing and writes down what it is asked, with the states
// and sizes in force at each draw.
class RecordingPostProcessRenderer : public Engine::IPostProcessRenderer
{
public:
    // One shape serves all methods: setters of numbers fill values, SetTexture fills texture. A
    // null texture in a SetTexture record means that the parameter was cleared.
    struct Call
    {
        std::wstring method;
        std::wstring name;
        std::vector<float> values;
        std::shared_ptr<Engine::BaseTexture> texture;
    };
    // Taken at the moment of the draw, because later passes change the blend state and the sizes
    // again.
    struct DrawRecord
    {
        std::wstring effect;
        std::shared_ptr<Engine::BlendState> blend;
        cml::vector2i screenSize;
        cml::vector2i lastScreenSize;
        Engine::QUAD<float> position;
        Engine::QUAD<float> texCoords;
    };

    // The renderer is not owned and must outlive this object, since each Draw asks it for its
    // blend state.
    explicit RecordingPostProcessRenderer(Engine::IRenderer* renderer)
        : Engine::IPostProcessRenderer(L"RECORDING"), renderer(renderer)
    {
    }

    bool IsReady() override { return true; }
    // Keeps the name in effectName, which Draw and Clear put on their records; that is how a test
    // tells which pass made them.
    std::wstring SetEffect(const std::wstring& name) override
    {
        calls.push_back({L"SetEffect", name, {}, nullptr});
        std::wstring previous = effectName;
        effectName = name;
        return previous;
    }
    bool Draw(const Engine::QUAD<float>& position, const Engine::QUAD<float>& texCoord,
              const Engine::QUAD<float>&) override
    {
        calls.push_back({L"Draw", effectName, {}, nullptr});
        draws.push_back({effectName, renderer->GetBlendState(), screenSize, lastScreenSize, position, texCoord});
        return true;
    }
    bool Clear(const Engine::RTClearParams&) override
    {
        calls.push_back({L"Clear", effectName, {}, nullptr});
        return true;
    }
    bool SetVector4(const std::wstring& name, const cml::vector4f& v) override
    {
        return record(L"SetVector4", name, {v[0], v[1], v[2], v[3]});
    }
    bool SetVector3(const std::wstring& name, const cml::vector3f& v) override
    {
        return record(L"SetVector3", name, {v[0], v[1], v[2]});
    }
    bool SetVector2(const std::wstring& name, const cml::vector2f& v) override
    {
        return record(L"SetVector2", name, {v[0], v[1]});
    }
    bool SetMatrix4x4(const std::wstring& name, const Matrix44& m) override
    {
        // Copies the 16 numbers as they lie in memory, so expected lists must follow the storage
        // order of the matrix type.
        return record(L"SetMatrix4x4", name, std::vector<float>(m.data(), m.data() + 16));
    }
    bool SetMatrix3x3(const std::wstring& name, const cml::matrix33f& m) override
    {
        return record(L"SetMatrix3x3", name, std::vector<float>(m.data(), m.data() + 9));
    }
    bool SetFloat(const std::wstring& name, const float& value) override { return record(L"SetFloat", name, {value}); }
    bool SetInt(const std::wstring& name, const int32_t& value) override
    {
        // Kept as float to share the record type; whole numbers stay exact up to 16777216.
        return record(L"SetInt", name, {static_cast<float>(value)});
    }
    bool SetTexture(const std::wstring& name, std::shared_ptr<Engine::BaseTexture> texture, const bool&) override
    {
        calls.push_back({L"SetTexture", name, {}, std::move(texture)});
        return true;
    }

    // The calls of one method, in order.
    std::vector<Call> Of(const std::wstring& method) const
    {
        std::vector<Call> found;
        for (const Call& call : calls)
            if (call.method == method)
                found.push_back(call);
        return found;
    }

    std::vector<Call> calls;
    std::vector<DrawRecord> draws;

private:
    bool record(const wchar_t* method, const std::wstring& name, std::vector<float> values)
    {
        calls.push_back({method, name, std::move(values), nullptr});
        return true;
    }

    Engine::IRenderer* renderer;
};

// Writes down the profiler's events: "+name" when one begins, "-" when one ends. The render-target
// layer's own events (named Class::Operation) are left out with their ends.
class RecordingProfiler : public Engine::GraphicsDebugProfiler
{
public:
    void BeginEvent(const std::wstring& name) override
    {
        const bool ignored = name.find(L"::") != std::wstring::npos;
        // Pushed for ignored events as well, because EndEvent gets no name and must find out which
        // begin it closes. Beginning "A", then "X::Y", then ending twice gives "+A" and "-".
        open.push_back(ignored);
        if (!ignored)
            events.push_back(L"+" + name);
    }
    void EndEvent() override
    {
        // An end without a begin is not ignored: it is written as "-", so unbalanced events show
        // up in the list.
        const bool ignored = !open.empty() && open.back();
        if (!open.empty())
            open.pop_back();
        if (!ignored)
            events.push_back(L"-");
    }
    void SetMarker(const std::wstring&) override {}

    std::vector<std::wstring> events;

private:
    std::vector<bool> open;
};

// The Direct3D 9 renderer started on the project's effects, a recording post-process renderer and
// a way to read definitions from text.
class PostProcessFixture : public EffectsFixture
{
protected:
    void SetUp() override
    {
        // The base must come first, as it creates the renderer handed over on the next line.
        EffectsFixture::SetUp();
        recording = std::make_unique<RecordingPostProcessRenderer>(renderer.get());
    }

    void TearDown() override
    {
        // The holder is shared by the whole process and may point at this fixture's profiler
        // member, so it is put back before that member is destroyed. The recorder goes before the
        // base tears down, because it keeps a raw pointer to the renderer.
        Engine::GraphicsDebugProfiler::GetInstance() = savedProfiler;
        recording.reset();
        EffectsFixture::TearDown();
    }

    static Engine::XML::Node Parse(const std::wstring& text)
    {
        Engine::XML::Node node;
        // A parse failure marks the test as failed but still returns the node. The message narrows
        // character by character, which suits the plain ASCII definitions used here.
        EXPECT_TRUE(node.Deserialize(text, false, true)) << std::string(text.begin(), text.end());
        return node;
    }

    // A run with the renderer's original targets and the recording renderer.
    Engine::PostProcessContext Context(const Engine::PostProcessOutputMap& outputs = {},
                                       const Engine::PostProcessInputMap& inputs = {}, uint32_t quality = 0xFFFFFFFF)
    {
        // The default quality is the largest uint32_t. It lies above an explicit upper bound such
        // as 5, so tests with a quality range pass their own number.
        Engine::PostProcessParams params;
        params.quality = quality;
        return Engine::PostProcessContext(params, recording.get(), outputs, inputs, renderer->GetOriginalRenderTarget(),
                                          renderer->GetOriginalDepthStencil());
    }

    std::shared_ptr<Engine::PostProcess> LoadPostProcess(const std::wstring& text)
    {
        auto postProcess = std::make_shared<Engine::PostProcess>();
        postProcess->Load(Parse(text), nullptr);
        return postProcess;
    }

    // Recording starts with this call and lasts until TearDown restores the saved holder.
    void RecordEvents()
    {
        Engine::GraphicsDebugProfiler::Holder& holder = Engine::GraphicsDebugProfiler::GetInstance();
        holder.profiler = &profiler;
        holder.enabled = true;
    }

    std::unique_ptr<RecordingPostProcessRenderer> recording;
    RecordingProfiler profiler;
    // Copied while the fixture is being constructed, before SetUp or RecordEvents can change the
    // shared holder.
    Engine::GraphicsDebugProfiler::Holder savedProfiler = Engine::GraphicsDebugProfiler::GetInstance();
};
