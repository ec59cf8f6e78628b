// One frame of the game's active post-processing ("postprocess.pp": the colour grade and the
// vignette in one pass, whose result takes the frame's place) at 1024 x 768 through
// Engine::PostprocessManager::Process on the Direct3D 9 stand-in (Mesa llvmpipe headless), beside
// the same pass written straight in OpenGL: the same GLSL program, a framebuffer per target, one
// static quad, the same uniforms, the two targets trading places, no name lookups and no state
// saves. Both wait for the frame to finish. Reports frames per second and the manager's time
// against the hand-written pass (ratio_vs_gl, aim: at most 1.3), medians of 40 frames each.
#include "engine/engine/app/FrameStatistics.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/postprocess/PostprocessManager.h"
#include "platform/d3d9/Direct3DDevice9.h"
#include "platform/d3d9/Direct3DVertexBuffer9.h"

#include "EffectBench.h"
#include "SmallDisplay.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

namespace
{
    constexpr int kWidth = 1024;
    constexpr int kHeight = 768;

    // The mounted data and save folders, the 1024 x 768 display and the manager with the game's file.
    class Scene
    {
    public:
        Scene() : mounted("mahjongg_postprocess_bench")
        {
            display = std::make_unique<Bench::SmallDisplay>(kWidth, kHeight);
            if (!display->Started())
                return;
            renderer = display->Renderer().get();
            manager = std::make_unique<Engine::PostprocessManager>(std::weak_ptr<Engine::GUISystem>());
            Engine::XML::Node definitions;
            if (definitions.Load(std::wstring(L"postprocess.pp")))
                manager->Load(definitions);
        }

        ~Scene()
        {
            manager.reset();
            display.reset();
        }

        Scene(const Scene&) = delete;
        Scene& operator=(const Scene&) = delete;

        bool Ready() const { return manager && manager->GetActive().size() == 1; }

        void Frame()
        {
            manager->Process(Engine::PostProcessParams{});
            Finish();
        }

        void Finish()
        {
            renderer->GetDevice()->MakeCurrent();
            glFinish();
        }

        Bench::MountedData mounted;
        std::unique_ptr<Bench::SmallDisplay> display;
        D3D9::D3D9Renderer* renderer = nullptr;
        std::unique_ptr<Engine::PostprocessManager> manager;
    };

    // A pass shader of "postprocess_dx9.eff", compiled and linked by hand.
    GLuint PassProgram(const std::string& file)
    {
        const GLuint program =
            Bench::CompilePassProgram(file, {{L"D3D9", L"1"}, {L"PP_LUMA", L"vec3(0.299, 0.587, 0.114)"}});
        glUniform1i(glGetUniformLocation(program, "g_Texture0"), 0);
        const float size[4] = {kWidth, kHeight, 1.0f / kWidth, 1.0f / kHeight};
        glUniform4fv(glGetUniformLocation(program, "g_ScreenSize"), 1, size);
        glUniform4fv(glGetUniformLocation(program, "g_LastScreenSize"), 1, size);
        return program;
    }

    // The machine is shared: medians keep a stray slow frame out of the figures.
    double Median(std::vector<double> times)
    {
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    }

    int Location(const char* name)
    {
        for (int location = 0; location < Platform::AttributeCount; ++location)
            if (std::strcmp(Platform::AttributeName(location), name) == 0)
                return location;
        return -1;
    }

    // A colour texture of the frame's size in a framebuffer of its own, sampled as the look's
    // effect samples its source: the nearest texel.
    struct Target
    {
        Target()
        {
            glGenTextures(1, &texture);
            glBindTexture(GL_TEXTURE_2D, texture);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glGenFramebuffers(1, &framebuffer);
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        }
        ~Target()
        {
            glDeleteFramebuffers(1, &framebuffer);
            glDeleteTextures(1, &texture);
        }
        Target(const Target&) = delete;
        Target& operator=(const Target&) = delete;

        GLuint texture = 0;
        GLuint framebuffer = 0;
    };

    void BM_PostprocessManager(benchmark::State& state)
    {
        Scene scene;
        if (!scene.Ready())
        {
            state.SkipWithError("no device, or postprocess.pp did not load");
            return;
        }
        scene.Frame();

        // The hand-written pass: the frame and the result trading places, one static quad.
        scene.renderer->GetDevice()->MakeCurrent();
        GLint previousFramebuffer = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
        const GLuint look = PassProgram("pp_grade_vignette.fx");
        glUniform1f(glGetUniformLocation(look, "g_Saturation"), 1.05f);
        glUniform4f(glGetUniformLocation(look, "g_Tint"), 1.02f, 1.0f, 0.97f, 1.0f);
        glUniform4f(glGetUniformLocation(look, "g_Lift"), 0.0f, 0.0f, 0.0f, 0.0f);
        glUniform1f(glGetUniformLocation(look, "g_VignetteStrength"), 0.35f);
        glUniform1f(glGetUniformLocation(look, "g_VignetteRadius"), 0.6f);
        {
            const Target first, second;
            const Target* frame = &first;
            const Target* result = &second;
            // Position, first and second texture coordinates of the unit quad as two triangles.
            const float quad[] = {0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1,
                                  1, 0, 1, 0, 1, 0, 1, 1, 1, 1, 1, 1, 0, 1, 0, 1, 0, 1};
            GLuint buffer = 0, array = 0;
            glGenVertexArrays(1, &array);
            glBindVertexArray(array);
            glGenBuffers(1, &buffer);
            glBindBuffer(GL_ARRAY_BUFFER, buffer);
            glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
            int offset = 0;
            for (const char* name : {"POSITION", "TEXCOORD0", "TEXCOORD1"})
            {
                const int location = Location(name);
                glEnableVertexAttribArray(static_cast<GLuint>(location));
                glVertexAttribPointer(static_cast<GLuint>(location), 2, GL_FLOAT, GL_FALSE, 24,
                                      reinterpret_cast<const void*>(static_cast<uintptr_t>(offset)));
                offset += 8;
            }
            glDisable(GL_BLEND);
            glDisable(GL_DEPTH_TEST);
            glDisable(GL_CULL_FACE);
            glViewport(0, 0, kWidth, kHeight);
            const auto handWritten = [&] {
                glBindVertexArray(array);
                glBindFramebuffer(GL_FRAMEBUFFER, result->framebuffer);
                glUseProgram(look);
                glActiveTexture(GL_TEXTURE0);
                glBindTexture(GL_TEXTURE_2D, frame->texture);
                glDrawArrays(GL_TRIANGLES, 0, 6);
                glBindTexture(GL_TEXTURE_2D, 0);
                std::swap(frame, result);
                glFinish();
            };
            handWritten();
            std::vector<double> directTimes;
            for (int round = 0; round < 40; ++round)
            {
                const auto begin = std::chrono::steady_clock::now();
                handWritten();
                directTimes.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
            }
            const double direct = Median(directTimes);
            glDeleteVertexArrays(1, &array);
            glDeleteBuffers(1, &buffer);
            glDeleteProgram(look);
            glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFramebuffer));

            std::vector<double> frameTimes;
            for (auto _ : state)
            {
                const auto begin = std::chrono::steady_clock::now();
                scene.Frame();
                frameTimes.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
            }
            const double perFrame = Median(frameTimes);
            state.counters["frames_per_s"] = 1.0 / perFrame;
            state.counters["gl_frames_per_s"] = 1.0 / direct;
            state.counters["ratio_vs_gl"] = perFrame / direct;
            // One pass a frame: the grade and the vignette together.
            Engine::FrameStatistics::ResetRender();
            scene.Frame();
            state.counters["draw_calls"] = Engine::FrameStatistics::drawCalls.load();
        }
    }
}

BENCHMARK(BM_PostprocessManager)->Unit(benchmark::kMillisecond)->Iterations(40);

BENCHMARK_MAIN();
