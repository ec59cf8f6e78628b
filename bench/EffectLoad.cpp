// Creating the "POSTEFFECTS" effects of the project's "postprocess_dx9.eff" on the Direct3D 9
// stand-in (Mesa llvmpipe headless): (a) from source, the cache off, and (b) from the compiled-effect
// cache, each iteration beside compiling and linking the same GLSL programs directly through OpenGL.
// Each engine run reports its time against the direct one (ratio_vs_gl): (a) should stay at or
// below 1.3, and (b) well below 1, since the cache carries the program binaries.
//
// Equal conditions: Mesa keeps what it compiled in an on-disk cache keyed by the source text, and
// only offers program binaries while that cache is on. The benchmark gives Mesa a fresh, private
// cache folder, and every compile from source it times, the direct one and the engine's, works on
// a text no cache has seen (a numbered comment line), so both sides pay the full compile. The
// cached run's binaries go through glProgramBinary, which that cache does not shortcut.
#include "engine/engine/io/FileSystems.h"
#include "engine/render/effect/EffectManager.h"
#include "engine/render/effect/ShaderPreprocessor.h"
#include "platform/d3d9/Direct3DDevice9.h"
#include "platform/d3dx/EffectSource.h"
#include "platform/win32/window/Window.h"
#include "plugins/d3d9/D3D9Renderer.h"
#include "plugins/d3d9/D3DEffect.h"
#include "plugins/filesystems/WinFileSystem.h"

#include "ProgramHeap.h"
#include "SmallDisplay.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace
{
    // The data folder's path is relative to this program, so the compiler cache hits in every clone.
    const std::string kData =
        (std::filesystem::canonical("/proc/self/exe").parent_path() / MAHJONGG_DATA_DIR).lexically_normal().string();

    const std::string kSharedInclude = "postprocess_common.fxh";

    std::wstring Wide(const std::string& text)
    {
        return std::wstring(text.begin(), text.end());
    }

    std::string ReadFile(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The calling thread's processor time: unlike the wall clock, what the other processes of a
    // shared machine do hardly moves it. Mesa compiles on the calling thread.
    double ThreadSeconds()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    }

    // Numbers the comment lines that make each timed compile's text new to Mesa's cache.
    int g_run = 0;

    // The shared include with a numbered comment in its vertex stage: every pass's program is new.
    std::string NumberedInclude(const std::string& text, int run)
    {
        std::string numbered = text;
        numbered.insert(numbered.rfind("@end"), "// run " + std::to_string(run) + "\n");
        return numbered;
    }

    // The vertex and fragment sources of every pass, resolved as the engine resolves them.
    std::vector<std::pair<std::string, std::string>> PassSources(const std::filesystem::path& effects)
    {
        const std::vector<std::pair<std::string, std::wstring>> files = {{"pp_copy.fx", L""},
                                                                         {"pp_fill.fx", L""},
                                                                         {"pp_blur.fx", L"vec2(1.0, 0.0)"},
                                                                         {"pp_blur.fx", L"vec2(0.0, 1.0)"},
                                                                         {"pp_color_grade.fx", L""},
                                                                         {"pp_vignette.fx", L""},
                                                                         {"pp_grade_vignette.fx", L""}};
        std::vector<std::pair<std::string, std::string>> passes;
        for (const auto& [file, step] : files)
        {
            Engine::ShaderPreprocessor::Macros macros = {{L"D3D9", L"1"}, {L"PP_LUMA", L"vec3(0.299, 0.587, 0.114)"}};
            if (!step.empty())
                macros.emplace_back(L"BLUR_STEP", step);
            const auto open = [&effects](const std::wstring& name, std::wstring& text) {
                text = Wide(ReadFile(effects / std::string(name.begin(), name.end())));
                return true;
            };
            const std::wstring text = Engine::ShaderPreprocessor::Run(Wide(ReadFile(effects / file)), macros, open);
            Platform::EffectSource source;
            std::string errors;
            Platform::ParseEffectSource(std::string(text.begin(), text.end()), source, errors);
            for (const auto& technique : source.techniques)
                for (const auto& pass : technique.passes)
                    passes.emplace_back(source.glsl[pass.vertex], source.glsl[pass.fragment]);
        }
        return passes;
    }

    // Compiles and links every pass as a program text of that run number, which no cache has seen.
    // The programs are deleted after the clock stops, as the effects are destroyed after it.
    double CompileDirectly(const std::vector<std::pair<std::string, std::string>>& passes, int run)
    {
        const std::string numbered = "\n// run " + std::to_string(run) + "\n";
        std::vector<std::pair<std::string, std::string>> texts;
        for (const auto& [vertexText, fragmentText] : passes)
            texts.emplace_back(vertexText + numbered, fragmentText + numbered);
        std::vector<GLuint> programs;
        const double start = ThreadSeconds();
        for (const auto& [vertexText, fragmentText] : texts)
        {
            const GLuint program = programs.emplace_back(glCreateProgram());
            for (const auto& [kind, text] :
                 {std::pair{GL_VERTEX_SHADER, &vertexText}, std::pair{GL_FRAGMENT_SHADER, &fragmentText}})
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
        }
        const double seconds = ThreadSeconds() - start;
        for (const GLuint program : programs)
            glDeleteProgram(program);
        glFinish();
        return seconds;
    }

    void Run(benchmark::State& state, bool fromCache)
    {
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("mahjongg_effect_bench_" + std::to_string(::getpid()));
        const std::filesystem::path content = folder / "content";
        const std::filesystem::path save = folder / "save";
        std::filesystem::create_directories(content);
        std::filesystem::create_directories(save);
        // A copy of the effects, so the source run can number its shared include.
        std::filesystem::copy(kData + "Effects", content / "Effects");
        const std::string include = ReadFile(content / "Effects" / kSharedInclude);
        Engine::FileSystems::RegisterType(std::make_shared<WinFS::WinFileSystem>());
        const auto data = Engine::FileSystems::Create(
            Engine::FileSystemParams(Engine::FileSystemType::NATIVE, 0, Wide(content.string() + "/"), true));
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
        const auto passes = PassSources(content / "Effects");

        // Each iteration's ratio, and their median: a shared machine's load comes in bursts. Times
        // are the thread's processor time (both halves run on it).
        std::vector<double> ratios;
        double direct = 0.0;
        for (auto _ : state)
        {
            // Side by side in every iteration, so that both halves see the same load.
            const double gl = CompileDirectly(passes, ++g_run);
            if (!fromCache)
                std::ofstream(content / "Effects" / kSharedInclude, std::ios::binary)
                    << NumberedInclude(include, ++g_run);
            auto manager = std::make_unique<D3D9::D3DEffectManager>(renderer.get());
            const double start = ThreadSeconds();
            manager->Load(std::wstring(L"postprocess_dx9.eff"));
            const double seconds = ThreadSeconds() - start;
            manager.reset();
            // What the driver does after a deletion is done before the next clock starts.
            glFinish();
            state.SetIterationTime(seconds);
            direct += gl;
            ratios.push_back(seconds / gl);
        }
        std::sort(ratios.begin(), ratios.end());
        state.counters["gl_ms"] = direct / static_cast<double>(state.iterations()) * 1000.0;
        state.counters["ratio_vs_gl"] = ratios.empty() ? 0.0 : ratios[ratios.size() / 2];

        small.Close();
        Engine::FileSystems::Remove(data);
        Engine::FileSystems::Remove(saved);
        std::filesystem::remove_all(folder);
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

    // Mesa's shader cache for this process only, made before the first context and removed at exit.
    class PrivateShaderCache
    {
    public:
        PrivateShaderCache()
            : folder(std::filesystem::temp_directory_path() /
                     ("mahjongg_effect_bench_mesa_" + std::to_string(::getpid())))
        {
            std::filesystem::remove_all(folder);
            std::filesystem::create_directories(folder);
            ::setenv("MESA_SHADER_CACHE_DIR", folder.c_str(), 1);
            // Program binaries are only offered while the cache is on.
            ::unsetenv("MESA_SHADER_CACHE_DISABLE");
            ::unsetenv("MESA_GLSL_CACHE_DISABLE");
        }
        ~PrivateShaderCache()
        {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }

    private:
        std::filesystem::path folder;
    };
}

BENCHMARK(BM_EffectsFromSource)->Unit(benchmark::kMillisecond)->Iterations(60)->UseManualTime();
BENCHMARK(BM_EffectsFromCache)->Unit(benchmark::kMillisecond)->Iterations(60)->UseManualTime();

int main(int argc, char** argv)
{
    const PrivateShaderCache cache;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
