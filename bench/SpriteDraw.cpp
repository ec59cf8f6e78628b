// 10,000 alpha-blended 32 x 32 sprites over eight textures per frame through the engine's sprite
// drawer (ISprite::Draw and Flush, shader kind NORMAL_TEX_1to8) on the Direct3D 9 stand-in (Mesa
// llvmpipe headless), beside a hand-written OpenGL batch that draws the same vertices with the
// same program: one buffer upload per batch, the same eight texture binds, glDrawArrays. Both
// wait for the frame to finish. The drawer reports sprites per second and its time against the
// hand-written batch (ratio_vs_gl, aim: at most 1.5); a second run counts the draw calls of a
// frame of 1,000 sprites over eight textures (aim: one, a single batch).
#include "engine/engine/app/FrameStatistics.h"
#include "engine/engine/io/FileSystems.h"
#include "engine/render/EffectManager.h"
#include "engine/render/RenderStates.h"
#include "engine/render/ShaderPreprocessor.h"
#include "engine/render/SpriteGeometry.h"
#include "engine/render/TextureInfo.h"
#include "platform/d3d9/Direct3DDevice9.h"
#include "platform/d3d9/Direct3DTexture9.h"
#include "platform/d3d9/Direct3DVertexBuffer9.h"
#include "platform/d3dx/EffectSource.h"
#include "platform/win32/Window.h"
#include "plugins/d3d9/D3DSprite.h"
#include "plugins/d3d9/D3DTexture2D.h"
#include "plugins/filesystems/WinFileSystem.h"
#include "support/XMLElement.h"

#include "MountedData.h"
#include "SmallDisplay.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace
{
    constexpr int kTextures = 8;
    constexpr float kSize = 32.0f;

    const std::string kData =
        (std::filesystem::canonical("/proc/self/exe").parent_path() / PROJECT_DATA).lexically_normal().string() + "/";

    std::wstring Wide(const std::string& text)
    {
        return std::wstring(text.begin(), text.end());
    }

    std::string ReadEffectFile(const std::string& name)
    {
        std::ifstream in(kData + "Effects/" + name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Where sprite i goes: spread over the 64 x 64 target, partly beyond its edges.
    cml::vector2f Place(int i)
    {
        return cml::vector2f(static_cast<float>((i * 7) % 80) - 24.0f, static_cast<float>((i * 13) % 80) - 24.0f);
    }

    // The mounted data and save folders, the 64 x 64 display, the sprite textures and blending.
    class Scene
    {
    public:
        Scene()
        {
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
                for (int y = 0; y < 32; ++y)
                    for (int x = 0; x < 32; ++x)
                        texture->SetLockedTexel(Engine::ColorRGBA(static_cast<float>(t) / 8.0f, static_cast<float>(x) / 32.0f,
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
            textures.clear();
            small.reset();
            // The next run registers its window class again.
            Platform::ResetWindowSystem();
        }

        Scene(const Scene&) = delete;
        Scene& operator=(const Scene&) = delete;

        bool Ready() const { return sprite && sprite->GetCurrentEffect(); }

        // One frame through the drawer.
        void DrawFrame(int count)
        {
            const Engine::SpriteDrawParams params;
            for (int i = 0; i < count; ++i)
                sprite->Draw(textures[static_cast<size_t>(i % kTextures)], Engine::Transform2D(Place(i), cml::vector2f(kSize, kSize)),
                             params);
            sprite->Flush();
        }

        void Finish()
        {
            renderer->GetDevice()->MakeCurrent();
            glFinish();
        }

        Bench::MountedData mounts{kData, "sprite"};
        std::unique_ptr<Bench::SmallDisplay> small;
        D3D9::D3D9Renderer* renderer = nullptr;
        D3D9::D3DSprite* sprite = nullptr;
        std::vector<std::shared_ptr<D3D9::D3DTexture2D>> textures;
    };

    // The sprite effect's NORMAL pass, compiled and bound by hand.
    GLuint NormalProgram()
    {
        const auto open = [](const std::wstring& name, std::wstring& text)
        {
            text = Wide(ReadEffectFile(std::string(name.begin(), name.end())));
            return true;
        };
        const std::wstring text =
            Engine::ShaderPreprocessor::Run(Wide(ReadEffectFile("sprite_normal.fx")), {{L"D3D9", L"1"}}, open);
        Platform::EffectSource source;
        std::string errors;
        Platform::ParseEffectSource(std::string(text.begin(), text.end()), source, errors);
        const Platform::EffectPass& pass = source.techniques.at(0).passes.at(0);
        const GLuint program = glCreateProgram();
        for (const auto& [kind, glsl] : {std::pair{GL_VERTEX_SHADER, source.glsl[pass.vertex]},
                                         std::pair{GL_FRAGMENT_SHADER, source.glsl[pass.fragment]}})
        {
            const GLuint shader = glCreateShader(kind);
            const char* code = glsl.c_str();
            glShaderSource(shader, 1, &code, nullptr);
            glCompileShader(shader);
            glAttachShader(program, shader);
            glDeleteShader(shader);
        }
        for (int location = 0; location < Platform::AttributeCount; ++location)
            glBindAttribLocation(program, static_cast<GLuint>(location), Platform::AttributeName(location));
        glLinkProgram(program);
        glUseProgram(program);
        for (int unit = 0; unit < kTextures; ++unit)
            glUniform1i(glGetUniformLocation(program, ("g_Textur" + std::to_string(unit)).c_str()), unit);
        glUniform4f(glGetUniformLocation(program, "g_ScreenSize"), 64.0f, 64.0f, 1.0f / 64.0f, 1.0f / 64.0f);
        glUniform1i(glGetUniformLocation(program, "g_DrawColorOnly"), 0);
        glUniform1i(glGetUniformLocation(program, "g_Alpha"), 1);
        glUniform1i(glGetUniformLocation(program, "g_UseExtraColor"), 0);
        return program;
    }

    // The vertices the drawer writes for a frame: two triangles a sprite, the slot in each vertex.
    std::vector<D3D9::D3DSprite::BatchVertex> FrameVertices(int count)
    {
        std::vector<D3D9::D3DSprite::BatchVertex> vertices;
        for (int i = 0; i < count; ++i)
        {
            const cml::vector2f p = Place(i);
            const cml::vector2f corner[4] = {p, p + cml::vector2f(kSize, 0), p + cml::vector2f(kSize, kSize), p + cml::vector2f(0, kSize)};
            const cml::vector2f uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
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

    void BM_SpriteDrawer(benchmark::State& state)
    {
        Scene scene;
        if (!scene.Ready())
        {
            state.SkipWithError("no device or no sprite effect");
            return;
        }
        const int count = static_cast<int>(state.range(0));
        scene.DrawFrame(count);
        scene.Finish();

        // The hand-written batch: its own buffer, vertex array and 64 x 64 target.
        const std::vector<D3D9::D3DSprite::BatchVertex> vertices = FrameVertices(count);
        const GLuint program = NormalProgram();
        GLuint buffer = 0, array = 0, target = 0, colour = 0;
        glGenBuffers(1, &buffer);
        glGenVertexArrays(1, &array);
        glBindVertexArray(array);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        const GLsizei stride = sizeof(D3D9::D3DSprite::BatchVertex);
        const struct
        {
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
        glViewport(0, 0, 64, 64);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        const auto handWritten = [&]
        {
            glBindFramebuffer(GL_FRAMEBUFFER, target);
            glUseProgram(program);
            glBindVertexArray(array);
            glBindBuffer(GL_ARRAY_BUFFER, buffer);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(vertices[0])), vertices.data(),
                         GL_STREAM_DRAW);
            for (int unit = 0; unit < kTextures; ++unit)
            {
                glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
                glBindTexture(GL_TEXTURE_2D, scene.textures[static_cast<size_t>(unit)]->GetD3DTexture()->GetGLName());
            }
            glActiveTexture(GL_TEXTURE0);
            glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
            glFinish();
        };
        handWritten();
        const int rounds = 10;
        const auto start = std::chrono::steady_clock::now();
        for (int round = 0; round < rounds; ++round)
            handWritten();
        const double direct = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
        glDeleteFramebuffers(1, &target);
        glDeleteTextures(1, &colour);
        glDeleteVertexArrays(1, &array);
        glDeleteBuffers(1, &buffer);
        glDeleteProgram(program);

        double seconds = 0.0;
        for (auto _ : state)
        {
            const auto begin = std::chrono::steady_clock::now();
            scene.DrawFrame(count);
            scene.Finish();
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        }
        const double perFrame = seconds / static_cast<double>(state.iterations());
        state.counters["sprites_per_s"] = count / perFrame;
        state.counters["gl_sprites_per_s"] = count / direct;
        state.counters["ratio_vs_gl"] = perFrame / direct;

        Engine::FrameStatistics::ResetRender();
        scene.DrawFrame(1000);
        state.counters["draw_calls_1000"] = Engine::FrameStatistics::drawCalls.load();
    }

    // The ring's small no-overwrite locks on their own: one per six vertices, a discard when it wraps.
    void BM_RingLocks(benchmark::State& state)
    {
        Scene scene;
        if (!scene.Ready())
        {
            state.SkipWithError("no device or no sprite effect");
            return;
        }
        IDirect3DVertexBuffer9* ring = scene.sprite->GetVertexBuffer();
        const UINT chunk = 6 * D3D9::D3DSprite::kVertexSize;
        std::vector<D3D9::D3DSprite::BatchVertex> six(6);
        UINT position = 0;
        DWORD mode = D3DLOCK_NOOVERWRITE;
        int64_t locks = 0;
        for (auto _ : state)
        {
            for (int i = 0; i < 10000; ++i)
            {
                void* data = nullptr;
                if (ring->Lock(position * D3D9::D3DSprite::kVertexSize, chunk, &data, mode) == D3D_OK)
                {
                    std::memcpy(data, six.data(), chunk);
                    ring->Unlock();
                }
                position += 6;
                mode = position < D3D9::D3DSprite::kRingVertices ? D3DLOCK_NOOVERWRITE : D3DLOCK_DISCARD;
                position %= D3D9::D3DSprite::kRingVertices;
                ++locks;
            }
        }
        state.counters["locks_per_s"] = benchmark::Counter(static_cast<double>(locks), benchmark::Counter::kIsRate);
    }

    // Every sprite its own draw call: the single-texture shader with the texture changing each time.
    void BM_SpriteDrawerOneTexturePerCall(benchmark::State& state)
    {
        Scene scene;
        if (!scene.Ready())
        {
            state.SkipWithError("no device or no sprite effect");
            return;
        }
        scene.sprite->SetShader(Engine::SpriteShader::NORMAL_TEX_1);
        const int count = static_cast<int>(state.range(0));
        for (auto _ : state)
        {
            scene.DrawFrame(count);
            scene.Finish();
        }
        state.counters["sprites_per_s"] =
            benchmark::Counter(static_cast<double>(count) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    }
}

BENCHMARK(BM_SpriteDrawer)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_RingLocks)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_SpriteDrawerOneTexturePerCall)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
