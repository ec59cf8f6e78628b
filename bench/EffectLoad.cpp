// Creating the "POSTEFFECTS" effects of the project's "postprocess_dx9.eff" on the Direct3D 9
// stand-in (Mesa llvmpipe headless): (a) from source, the cache off, and (b) from the compiled-effect
// cache, beside compiling and linking the same GLSL programs directly through OpenGL. Each engine
// run reports its time against the direct one (ratio_vs_gl): (a) should stay at or below 1.3, and
// (b) well below 1, since the cache carries the program binaries.
#include "engine/engine/io/FileSystems.h"
#include "engine/render/EffectManager.h"
#include "engine/render/ShaderPreprocessor.h"
#include "platform/d3d9/Direct3DDevice9.h"
#include "platform/d3dx/EffectSource.h"
#include "platform/win32/Window.h"
#include "plugins/d3d9/D3D9Renderer.h"
#include "plugins/d3d9/D3DEffect.h"
#include "plugins/filesystems/WinFileSystem.h"

#include "SmallDisplay.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace
{
    // The data folder's path is relative to this program, so the compiler cache hits in every clone.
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

    // The vertex and fragment sources of every pass, resolved as the engine resolves them.
    std::vector<std::pair<std::string, std::string>> PassSources()
    {
        const std::vector<std::pair<std::string, std::wstring>> effects = {
            {"pp_copy.fx", L""}, {"pp_fill.fx", L""}, {"pp_blur.fx", L"vec2(1.0, 0.0)"},
            {"pp_blur.fx", L"vec2(0.0, 1.0)"}, {"pp_color_grade.fx", L""}, {"pp_vignette.fx", L""}};
        std::vector<std::pair<std::string, std::string>> passes;
        for (const auto& [file, step] : effects)
        {
            Engine::ShaderPreprocessor::Macros macros = {{L"D3D9", L"1"}, {L"PP_LUMA", L"vec3(0.299, 0.587, 0.114)"}};
            if (!step.empty())
                macros.emplace_back(L"BLUR_STEP", step);
            const auto open = [](const std::wstring& name, std::wstring& text)
            {
                text = Wide(ReadEffectFile(std::string(name.begin(), name.end())));
                return true;
            };
            const std::wstring text = Engine::ShaderPreprocessor::Run(Wide(ReadEffectFile(file)), macros, open);
            Platform::EffectSource source;
            std::string errors;
            Platform::ParseEffectSource(std::string(text.begin(), text.end()), source, errors);
            for (const auto& technique : source.techniques)
                for (const auto& pass : technique.passes)
                    passes.emplace_back(source.glsl[pass.vertex], source.glsl[pass.fragment]);
        }
        return passes;
    }

    double CompileDirectly(const std::vector<std::pair<std::string, std::string>>& passes)
    {
        const auto start = std::chrono::steady_clock::now();
        for (const auto& [vertexText, fragmentText] : passes)
        {
            const GLuint program = glCreateProgram();
            for (const auto& [kind, text] : {std::pair{GL_VERTEX_SHADER, &vertexText}, std::pair{GL_FRAGMENT_SHADER, &fragmentText}})
            {
                const GLuint shader = glCreateShader(kind);
                const char* source = text->c_str();
                glShaderSource(shader, 1, &source, nullptr);
                glCompileShader(shader);
                glAttachShader(program, shader);
                glDeleteShader(shader);
            }
            glLinkProgram(program);
            GLint ok = 0;
            glGetProgramiv(program, GL_LINK_STATUS, &ok);
            benchmark::DoNotOptimize(ok);
            glDeleteProgram(program);
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    void Run(benchmark::State& state, bool fromCache)
    {
        const std::filesystem::path save = std::filesystem::temp_directory_path() / ("mahjongg_effect_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(save);
        Engine::FileSystems::RegisterType(std::make_shared<WinFS::WinFileSystem>());
        const auto data = Engine::FileSystems::Create(Engine::FileSystemParams(Engine::FileSystemType::NATIVE, 0, Wide(kData), true));
        const auto saved = Engine::FileSystems::Create(
            Engine::FileSystemParams(Engine::FileSystemType::NATIVE, 10, Wide(save.string() + "/"), false));
        Engine::FileSystems::Add(data);
        Engine::FileSystems::Add(saved);
        Engine::EffectManager::GetEffectRootFolder() = L"Effects\\";

        Bench::SmallDisplay small;
        const std::shared_ptr<D3D9::D3D9Renderer>& renderer = small.Renderer();
        Engine::DisplayBaseParams& params = small.Params();
        if (!small.Started())
        {
            state.SkipWithError("no device");
            return;
        }
        // Starting the display has filled the cache; the source run neither reads nor writes it.
        params.loadEffectCache = fromCache;
        params.saveEffectCache = fromCache;
        renderer->GetDevice()->MakeCurrent();
        const auto passes = PassSources();
        const double direct = (CompileDirectly(passes) + CompileDirectly(passes)) / 2.0;

        double seconds = 0.0;
        for (auto _ : state)
        {
            const auto start = std::chrono::steady_clock::now();
            D3D9::D3DEffectManager manager(renderer.get());
            manager.Load(std::wstring(L"postprocess_dx9.eff"));
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        state.counters["ratio_vs_gl"] = seconds / static_cast<double>(state.iterations()) / direct;

        small.Close();
        Engine::FileSystems::Remove(data);
        Engine::FileSystems::Remove(saved);
        std::filesystem::remove_all(save);
        // The next run registers its window class again.
        Platform::ResetWindowSystem();
    }

    void BM_EffectsFromSource(benchmark::State& state)
    {
        Run(state, false);
    }

    void BM_EffectsFromCache(benchmark::State& state)
    {
        Run(state, true);
    }
}

BENCHMARK(BM_EffectsFromSource)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_EffectsFromCache)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
