#pragma once

#include "engine/render/display/DisplayParams.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/io/FileSystems.h"
#include "support/FakeRenderer.h"
#include "support/MemoryTextures.h"
#include "support/TextureSettingsScope.h"

#include <gtest/gtest.h>

#include <memory>

// The list of file systems is made before anything can make the engine singleton, so that the
// engine is torn down first at exit: its release empties that list.
inline const bool fileSystemsBeforeEngine = (Engine::FileSystems::Get(), true);

inline Engine::MyEngine* TestEngine()
{
    return Engine::MyEngine::GetInstance();
}

// A renderer without a device and textures that keep their texels in memory; the texture
// settings come back as they were after each test.
class TextureTest : public ::testing::Test
{
protected:
    std::shared_ptr<Fakes::MemoryTexture2D> MakeTexture()
    {
        return std::make_shared<Fakes::MemoryTexture2D>(&renderer);
    }

    // A created 4 x 4 texture of transparent black.
    std::shared_ptr<Fakes::MemoryTexture2D> MakeCreated(int32_t width = 4, int32_t height = 4)
    {
        auto texture = MakeTexture();
        Engine::Texture2DInfo description;
        description.width = width;
        description.height = height;
        EXPECT_TRUE(texture->CreateFromUserEingabe(description).ok);
        return texture;
    }

    TextureSettingsScope restore;
    Engine::DisplayBaseParams params;
    Fakes::Renderer renderer{&params};
};
