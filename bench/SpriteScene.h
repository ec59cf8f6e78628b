/*
 * Sets up two ways of drawing the same sprites, so that their frame times can be compared. Scene
 * feeds the engine's drawer, while FrameVertices and PlainGL give the plain OpenGL side matching
 * geometry, textures and blending. Both sides take positions from Place and the texture from the
 * sprite index modulo kTextures. A PlainGL borrows the Scene's textures and context, so it is
 * built after a Scene that is Ready and destroyed before it.
 */
#pragma once

// The sprite benchmarks' scene: the project's data mounted, the 64 x 64 display with the Direct3D 9
// renderer, eight 32 x 32 textures and alpha blending; the sprite effect's NORMAL pass compiled by
// hand for the plain OpenGL side, and the vertices the drawer writes for a frame.
#include "engine/engine/app/FrameStatistics.h"
#include "engine/engine/io/FileSystems.h"
#include "engine/render/effect/EffectManager.h"
#include "engine/render/state/RenderStates.h"
#include "engine/render/effect/ShaderPreprocessor.h"
#include "engine/render/sprite/SpriteGeometry.h"
#include "engine/render/texture/TextureInfo.h"
#include "platform/d3d9/Direct3DDevice9.h"
#include "platform/d3d9/Direct3DTexture9.h"
#include "platform/d3d9/Direct3DVertexBuffer9.h"
#include "platform/d3dx/EffectSource.h"
#include "platform/win32/window/Window.h"
#include "plugins/d3d9/D3DSprite.h"
#include "plugins/d3d9/D3DTexture2D.h"
#include "plugins/filesystems/WinFileSystem.h"
#include "support/XMLElement.h"

#include "EffectBench.h"
#include "SmallDisplay.h"

#include <epoxy/gl.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace SpriteBench
{
    constexpr int kTextures = 8;
    constexpr float kSize = 32.0f;

    using Bench::Wide;

    // Where sprite i goes: spread over the 64 x 64 target, partly beyond its edges.
    inline cml::vector2f Place(int i)
    {
        // Both coordinates run from -24 to 55, so at the low end the last 8 pixels of a sprite
        // still show. 7 and 13 share no factor with 80, so the positions repeat after 80 sprites.
        // Sprite 10 gets 70 - 24 = 46 and 130 % 80 - 24 = 26.
        return cml::vector2f(static_cast<float>((i * 7) % 80) - 24.0f, static_cast<float>((i * 13) % 80) - 24.0f);
    }

    // The mounted data and save folders, the 64 x 64 display, the sprite textures and blending.
    class Scene
    {
    public:
        Scene() : mounted("mahjongg_sprite_bench")
        {
            // The data is already mounted by the initialiser list when the display starts. If Init
            // fails, the constructor stops below with sprite still null and no textures, which
            // Ready reports.
            small = std::make_unique<Bench::SmallDisplay>();
            if (!small->Started())
                return;
            renderer = small->Renderer().get();
            sprite = dynamic_cast<D3D9::D3DSprite*>(renderer->GetSprite());
            for (int t = 0; t < kTextures; ++t)
            {
                Engine::Texture2DInfo info(TestSupport::Element(L"FILE_INFO"));
                info.width = info.height = 32;
                auto texture = std::make_shared<D3D9::D3DTexture2D>(renderer);
                texture->CreateFromUserEingabe(info);
                texture->Lock(texture->GetImageRect(), Engine::LockFlags::READ_WRITE, 0);
                // Red tells the textures apart (texture 3 has 0.375), and alpha 0.75 gives the
                // blending something to mix.
                for (int y = 0; y < 32; ++y)
                    for (int x = 0; x < 32; ++x)
                        texture->SetLockedTexel(Engine::ColorRGBA(static_cast<float>(t) / 8.0f,
                                                                  static_cast<float>(x) / 32.0f,
                                                                  static_cast<float>(y) / 32.0f, 0.75f),
                                                x, y);
                texture->Unlock(0);
                textures.push_back(texture);
            }
            std::shared_ptr<Engine::BlendState> blend = renderer->CreateBlendState().lock();
            blend->renderTargets[0].blendEnable = true;
            blend->renderTargets[0].srcBlend = Engine::BlendFactor::SRC_ALPHA;
            blend->renderTargets[0].destBlend = Engine::BlendFactor::INV_SRC_ALPHA;
            renderer->SetBlendState(blend);
        }

        ~Scene()
        {
            // The textures were made with the raw renderer pointer, so they go before small takes
            // the renderer down.
            textures.clear();
            small.reset();
        }

        Scene(const Scene&) = delete;
        Scene& operator=(const Scene&) = delete;

        // Also false when the renderer's sprite is no D3DSprite, as the cast then gives null.
        // Queue and DrawFrame use sprite unchecked, so callers ask here first.
        bool Ready() const { return sprite && sprite->GetCurrentEffect(); }

        // The frame's sprites into the drawer's queue.
        void Queue(int count)
        {
            const Engine::SpriteDrawParams params;
            for (int i = 0; i < count; ++i)
                sprite->Draw(textures[static_cast<size_t>(i % kTextures)],
                             Engine::Transform2D(Place(i), cml::vector2f(kSize, kSize)), params);
        }

        // One frame through the drawer.
        void DrawFrame(int count)
        {
            Queue(count);
            sprite->Flush();
        }

        void Finish()
        {
            // glFinish acts on the current context, so the device's own is selected first. Waiting
            // here makes a timing include the drawing itself and not just its submission.
            renderer->GetDevice()->MakeCurrent();
            glFinish();
        }

        Bench::MountedData mounted;
        std::unique_ptr<Bench::SmallDisplay> small;
        // This and sprite are borrowed, valid only until small is reset.
        D3D9::D3D9Renderer* renderer = nullptr;
        D3D9::D3DSprite* sprite = nullptr;
        std::vector<std::shared_ptr<D3D9::D3DTexture2D>> textures;
    };

    // The sprite effect's NORMAL pass, compiled and bound by hand.
    inline GLuint NormalProgram()
    {
        const GLuint program = Bench::CompilePassProgram("sprite_normal.fx", {{L"D3D9", L"1"}});
        // glUniform writes to the program in use, so this relies on CompilePassProgram leaving its
        // program current. g_Textur3 reads unit 3, the unit on which PlainGL::Bind puts texture 3.
        // A name the linked program lacks gives location -1, which OpenGL ignores.
        for (int unit = 0; unit < kTextures; ++unit)
            glUniform1i(glGetUniformLocation(program, ("g_Textur" + std::to_string(unit)).c_str()), unit);
        glUniform4f(glGetUniformLocation(program, "g_ScreenSize"), 64.0f, 64.0f, 1.0f / 64.0f, 1.0f / 64.0f);
        glUniform1i(glGetUniformLocation(program, "g_DrawColorOnly"), 0);
        glUniform1i(glGetUniformLocation(program, "g_Alpha"), 1);
        glUniform1i(glGetUniformLocation(program, "g_UseExtraColor"), 0);
        return program;
    }

    // The vertices the drawer writes for a frame: two triangles a sprite, the slot in each vertex.
    inline std::vector<D3D9::D3DSprite::BatchVertex> FrameVertices(int count)
    {
        std::vector<D3D9::D3DSprite::BatchVertex> vertices;
        for (int i = 0; i < count; ++i)
        {
            const cml::vector2f p = Place(i);
            const cml::vector2f corner[4] = {p, p + cml::vector2f(kSize, 0), p + cml::vector2f(kSize, kSize),
                                             p + cml::vector2f(0, kSize)};
            const cml::vector2f uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            // The two triangles share the diagonal between corners 1 and 3, so 10,000 sprites make
            // 60,000 vertices. Sprite 9 spans (39, 13) to (71, 45) and gets slot 1.
            for (int k : {0, 1, 3, 1, 2, 3})
            {
                D3D9::D3DSprite::BatchVertex v;
                v.vertex = Engine::SpriteVertex(corner[k], Engine::ColorRGBA(1, 1, 1, 1), uv[k]);
                v.slot = static_cast<float>(i % kTextures);
                vertices.push_back(v);
            }
        }
        return vertices;
    }

    // Plain OpenGL beside the drawer: the NORMAL pass, its own vertex buffer and vertex array over
    // the drawer's vertex layout, a 64 x 64 target, alpha blending, the scene's eight textures.
    class PlainGL
    {
    public:
        explicit PlainGL(const Scene& scene) : scene(scene)
        {
            program = NormalProgram();
            glGenBuffers(1, &buffer);
            glGenVertexArrays(1, &array);
            glBindVertexArray(array);
            // Bound before the attributes are described, because glVertexAttribPointer records the
            // buffer bound at that moment in the vertex array. The buffer has no storage yet; the
            // caller's glBufferData supplies it and leaves these pointers valid.
            glBindBuffer(GL_ARRAY_BUFFER, buffer);
            const GLsizei stride = sizeof(D3D9::D3DSprite::BatchVertex);
            const struct
            {
                // Offsets are in bytes and packed: location 1 holds 4 floats from 8, so location 2
                // starts at 8 + 16 = 24, and the last float ends at 68. A change to BatchVertex
                // has to be repeated here; only the stride follows by itself.
                int location, components, offset;
            } attributes[] = {{0, 2, 0}, {1, 4, 8}, {2, 2, 24}, {3, 4, 32}, {4, 4, 48}, {5, 1, 64}};
            for (const auto& a : attributes)
            {
                glEnableVertexAttribArray(static_cast<GLuint>(a.location));
                glVertexAttribPointer(static_cast<GLuint>(a.location), a.components, GL_FLOAT, GL_FALSE, stride,
                                      reinterpret_cast<const void*>(static_cast<uintptr_t>(a.offset)));
            }
            glGenTextures(1, &colour);
            glBindTexture(GL_TEXTURE_2D, colour);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            glGenFramebuffers(1, &target);
            glBindFramebuffer(GL_FRAMEBUFFER, target);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
            // Bind does not set the viewport and blending again, so nothing may change them while
            // this object is drawing.
            glViewport(0, 0, 64, 64);
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        }

        ~PlainGL()
        {
            // The context that made these names has to be current here. A program still in use is
            // only marked by glDeleteProgram and goes once another replaces it.
            glDeleteFramebuffers(1, &target);
            glDeleteTextures(1, &colour);
            glDeleteVertexArrays(1, &array);
            glDeleteBuffers(1, &buffer);
            glDeleteProgram(program);
        }

        PlainGL(const PlainGL&) = delete;
        PlainGL& operator=(const PlainGL&) = delete;

        // Target, program, vertex array and buffer, the eight textures on units 0 to 7.
        void Bind() const
        {
            glBindFramebuffer(GL_FRAMEBUFFER, target);
            glUseProgram(program);
            glBindVertexArray(array);
            glBindBuffer(GL_ARRAY_BUFFER, buffer);
            for (int unit = 0; unit < kTextures; ++unit)
            {
                glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
                glBindTexture(GL_TEXTURE_2D, scene.textures[static_cast<size_t>(unit)]->GetD3DTexture()->GetGLName());
            }
            // Leaves unit 0 active, so a later texture bind does not replace the one on unit 7.
            glActiveTexture(GL_TEXTURE0);
        }

    private:
        const Scene& scene;
        GLuint program = 0;
        GLuint buffer = 0;
        GLuint array = 0;
        GLuint target = 0;
        GLuint colour = 0;
    };
}
