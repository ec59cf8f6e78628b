#pragma once

#include "AnimationFixture.h"

#include "engine/anim/ffd/FFD.h"
#include "engine/render/texture/SharedTexture.h"
#include "engine/render/texture/Texture2D.h"

#include <set>

// A renderer without a device that offers the vertex-texture formats a test chooses.
class VertexTextureRenderer : public Fakes::Renderer
{
public:
    using Fakes::Renderer::Renderer;
    bool IsVertexTextureFormatSupported(const Engine::DisplayFormat::Enumeration& format) override
    {
        return vertexFormats.count(format) != 0;
    }
    std::set<Engine::DisplayFormat::Enumeration> vertexFormats{Engine::DisplayFormat::ARGB32_D};
};

// The engine's display holds such a renderer for the length of each test; its end takes the
// matrix texture with it.
class FFDTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        renderer = std::make_shared<VertexTextureRenderer>(&params, Engine());
        renderer->InstallTextureManager();
        ASSERT_TRUE(Engine()->GetDisplay()->InstallRenderer(renderer));
    }

    void TearDown() override { DropRenderer(); }

    void DropRenderer()
    {
        if (!renderer)
            return;
        Engine()->GetDisplay()->UninstallRenderer(renderer);
        renderer.reset();
    }

    static Engine::MyEngine* Engine() { return Engine::MyEngine::GetInstance(); }

    static std::shared_ptr<Engine::Texture2D> MatrixPage()
    {
        const auto& matrix = Engine::FFD::GetSharedMatrixTexture();
        return matrix ? matrix->GetTexture().lock() : nullptr;
    }

    // Texel (x, y) of the grid's part.
    static Engine::ColorRGBA PartTexel(const Engine::FFD& grid, int x, int y)
    {
        Engine::ColorRGBA colour;
        const auto part = grid.GetMatrixPart();
        EXPECT_TRUE(part->texture.lock()->GetTexel(colour, static_cast<int>(part->rect.left) + x,
                                                   static_cast<int>(part->rect.top) + y));
        return colour;
    }

    Engine::DisplayBaseParams params;
    std::shared_ptr<VertexTextureRenderer> renderer;
};

// A grid element: CONTROL_PTS and INTERPOL_MODE as given (none when empty) over a rectangle.
inline std::wstring GridXML(const std::wstring& points, const std::wstring& mode = L"", float l = 0, float t = 0,
                            float r = 300, float b = 300)
{
    std::wstring text = L"<FFD";
    if (!points.empty())
        text += L" CONTROL_PTS=\"" + points + L"\"";
    if (!mode.empty())
        text += L" INTERPOL_MODE=\"" + mode + L"\"";
    text += L"><INIT_QUAD L=\"" + std::to_wstring(l) + L"\" T=\"" + std::to_wstring(t) + L"\" R=\"" +
            std::to_wstring(r) + L"\" B=\"" + std::to_wstring(b) + L"\"/></FFD>";
    return text;
}
