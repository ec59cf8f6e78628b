#pragma once

#include "animsheets/CellColours.h"
#include "engine/anim/sprite/Animation2D.h"
#include "engine/anim/sprite/AnimationManager.h"
#include "engine/render/display/Display.h"
#include "engine/render/display/DisplayParams.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/io/FileSystems.h"
#include "support/FakeRenderer.h"
#include "support/MemoryTextures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// The list of file systems is made before anything can make the engine singleton, so that the
// engine is torn down first at exit: its release empties that list.
inline const bool animationFileSystemsBeforeEngine = (Engine::FileSystems::Get(), true);

// An element written as XML text.
inline Engine::XML::Node ParseElement(const std::wstring& text)
{
    Engine::XML::Node node;
    EXPECT_TRUE(node.Deserialize(text, false, true)) << std::string(text.begin(), text.end());
    return node;
}

// The colour of cell k of the sheets the build draws.
inline Engine::ColorRGBA CellColour(int cell)
{
    const uint32_t rgb = AnimSheets::CellRGB(cell);
    return Engine::ColorRGBA(static_cast<float>(rgb >> 16) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
                             static_cast<float>(rgb & 0xFF) / 255.0f, 1.0f);
}

// A texture whose load scale a test chooses, as a texture loaded at a smaller size has it.
class ScaledTexture : public Fakes::MemoryTexture2D
{
public:
    using MemoryTexture2D::MemoryTexture2D;
    void SetScale(float x, float y)
    {
        scaleX = x;
        scaleY = y;
    }
};

// The engine's display holds a renderer without a device, with a texture manager of its own
// (the engine's), for the length of each test.
class AnimationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        renderer = std::make_shared<Fakes::Renderer>(&params, Engine());
        renderer->InstallTextureManager();
        ASSERT_TRUE(Engine()->GetDisplay()->InstallRenderer(renderer));
    }

    void TearDown() override { Engine()->GetDisplay()->UninstallRenderer(renderer); }

    static Engine::MyEngine* Engine() { return Engine::MyEngine::GetInstance(); }

    // A sheet of width x height pixels, loaded at scale, registered in the given texture
    // manager (the engine's without one).
    std::shared_ptr<ScaledTexture> Sheet(const std::wstring& name, int32_t width, int32_t height, float scale = 1.0f,
                                         Engine::TextureManager* into = nullptr)
    {
        auto texture = std::make_shared<ScaledTexture>(renderer.get());
        Engine::Texture2DInfo description;
        description.width = static_cast<int32_t>(static_cast<float>(width) * scale);
        description.height = static_cast<int32_t>(static_cast<float>(height) * scale);
        EXPECT_TRUE(texture->CreateFromUserEingabe(description).ok);
        texture->SetScale(scale, scale);
        texture->SetName(name);
        EXPECT_TRUE((into ? into : renderer->GetTextureManager())->AddTexture(texture));
        return texture;
    }

    Engine::DisplayBaseParams params;
    std::shared_ptr<Fakes::Renderer> renderer;
};
