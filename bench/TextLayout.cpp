// Text: (a) cold glyph rendering. The glyphs of a page of German and English text (2,000
// characters) in three sizes are rendered by the FreeType font factory into atlas textures on the
// Direct3D 9 stand-in, from fresh fonts each time (the factory and its atlas textures stay, as
// they do in the game; a new texture is made only when the last one is full), beside bare FreeType (FT_Set_Char_Size,
// FT_Load_Glyph, FT_Render_Glyph) over the same characters and sizes, the two taking turns. The
// engine's iteration ends with its atlas textures on the device, as drawing them would ask. The
// engine's run reports its processor time against the bare rendering's (ratio_vs_freetype), which
// should stay at or below 2: processor time, because on a shared machine a preemption that lands
// on one side of an iteration moves a ratio of wall-clock times by more than the change to be seen
// (wall_ratio_vs_freetype gives that one). The run is repeated five times from a fresh factory;
// read the median.
// (b) warm: the same page with markup parsed, laid out and turned into the draw cache of an
// outline style, with every glyph cached; pages per second and the sprite draws per frame.
#include "engine/engine/io/FileSystems.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/text/FontManager.h"
#include "engine/text/FormattedText.h"
#include "engine/text/TextDrawCache.h"
#include "platform/d3d9/Direct3DTexture9.h"
#include "platform/win32/window/Window.h"
#include "plugins/d3d9/D3DTexture2D.h"
#include "plugins/filesystems/WinFileSystem.h"
#include "plugins/freetype/FontPlugin.h"

#include "ProgramHeap.h"
#include "SmallDisplay.h"
#include "TimeAgainst.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
    const uint32_t kSizes[] = {12, 18, 28};

    // The time a piece of work took, on the wall clock and in the processor time of the process
    // (the driver's threads count with the engine's).
    struct Took
    {
        double wall = 0.0;
        double processor = 0.0;
    };

    template <class Work>
    Took Timed(Work work)
    {
        const auto start = std::chrono::steady_clock::now();
        const double startProcessor = Bench::ProcessSeconds();
        work();
        return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                Bench::ProcessSeconds() - startProcessor};
    }

    // About 2,000 characters of the kind of text the game shows, in both its languages.
    const std::wstring& Page()
    {
        static const std::wstring page = [] {
            const std::wstring paragraph =
                L"Entferne passende Paare freier Steine vom Spielfeld. Ein Stein ist frei, wenn links oder rechts "
                L"kein anderer Stein liegt und keiner auf ihm. Kombinationen bringen mehr Punkte; der Drache "
                L"wartet am Ende jeder Kategorie. Größere Ebenen, schwierigere Rätsel und süße Überraschungen!\n"
                L"Remove matching pairs of free tiles from the board. A tile is free when no other tile lies to "
                L"its left or right and none lies on top of it. Combos score more points; the dragon waits at the "
                L"end of every category. Bigger layouts, harder puzzles (and 3 shuffles per level: 100% fun).\n";
            std::wstring text;
            while (text.size() < 2000)
                text += paragraph;
            text.resize(2000);
            return text;
        }();
        return page;
    }

    std::string ContentFolder()
    {
        return (std::filesystem::canonical("/proc/self/exe").parent_path() / MAHJONGG_CONTENT_DIR)
            .lexically_normal()
            .string();
    }

    void RenderBare(FT_Library library, const std::vector<uint8_t>& face_bytes)
    {
        FT_Face face;
        FT_New_Memory_Face(library, face_bytes.data(), static_cast<FT_Long>(face_bytes.size()), 0, &face);
        const std::set<wchar_t> characters(Page().begin(), Page().end());
        for (const uint32_t size : kSizes)
        {
            FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(size * 64), 0, 0);
            for (const wchar_t c : characters)
            {
                if (FT_Load_Glyph(face, FT_Get_Char_Index(face, static_cast<FT_ULong>(c)), FT_LOAD_DEFAULT) == 0)
                    FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
                benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
            }
        }
        FT_Done_Face(face);
    }

    std::vector<uint8_t> FaceBytes()
    {
        std::ifstream in(ContentFolder() + "Fonts/DejaVuSans.ttf", std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    void BM_FreeTypeBare(benchmark::State& state)
    {
        const std::vector<uint8_t> bytes = FaceBytes();
        FT_Library library;
        FT_Init_FreeType(&library);
        for (auto _ : state)
            RenderBare(library, bytes);
        FT_Done_FreeType(library);
        state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Page().size() * std::size(kSizes)));
    }

    void BM_EngineGlyphsCold(benchmark::State& state)
    {
        Engine::FileSystems::RegisterType(std::make_shared<WinFS::WinFileSystem>());
        const std::string root = ContentFolder();
        const auto mounted = Engine::FileSystems::Create(
            Engine::FileSystemParams(Engine::FileSystemType::NATIVE, 0, std::wstring(root.begin(), root.end()), true));
        Engine::FileSystems::Add(mounted);
        // The window class of the repetition before is still registered.
        Platform::ResetWindowSystem();
        Bench::SmallDisplay small;
        if (!small.Started())
        {
            state.SkipWithError("no device");
            return;
        }
        Engine::FontManager* fonts = Engine::MyEngine::GetInstance()->GetFontManager();
        Engine::XML::Node resources;
        resources.Deserialize(
            LR"(<FONTFILE><RESOURCES><FONT_RESOURCE NAME="DejaVu Sans"><FILE FILE_NAME="Fonts\DejaVuSans.ttf"/></FONT_RESOURCE></RESOURCES></FONTFILE>)",
            false, true);
        fonts->Load(resources);

        const std::vector<uint8_t> bytes = FaceBytes();
        FT_Library library;
        FT_Init_FreeType(&library);
        // Warmed up, as the engine's fonts are after their first page.
        RenderBare(library, bytes);

        // The bare rendering runs right before each of the engine's iterations, so that both see
        // the same load. The ratio is of the sums: an iteration that opens a new atlas page costs
        // more than one that does not, and the pages are part of the price. The median of the
        // iterations' own ratios shows the price of a page-less iteration.
        std::vector<double> ratios;
        Took bareSum;
        Took engineSum;
        auto factory = std::make_shared<Font::FreetypeFontFactory>();
        for (auto _ : state)
        {
            const Took bare = Timed([&] { RenderBare(library, bytes); });
            const Took engine = Timed([&] {
                std::vector<std::unique_ptr<Engine::IFont>> made;
                for (const uint32_t size : kSizes)
                {
                    Engine::XML::Node node(L"FONT");
                    node.AddAttribute(Engine::XML::Attribute(L"FONT_NAME", L"DejaVu Sans"));
                    node.AddAttribute(Engine::XML::Attribute(L"HEIGHT", std::to_wstring(size)));
                    node.AddAttribute(Engine::XML::Attribute(L"SCALE_WITH_SCREEN", L"0"));
                    made.emplace_back(factory->CreateFontFromNode(node));
                    made.back()->Create();
                    for (const wchar_t c : Page())
                        benchmark::DoNotOptimize(made.back()->GetGlyph(static_cast<uint16_t>(c)));
                }
                made.clear();
                for (const std::shared_ptr<Engine::Texture2D>& page : factory->GetAtlasTextures())
                    if (auto* onDevice = dynamic_cast<D3D9::D3DTexture2D*>(page.get()))
                        benchmark::DoNotOptimize(onDevice->GetMainTexture()->GetGLName());
            });
            ratios.push_back(engine.processor / bare.processor);
            bareSum.wall += bare.wall;
            bareSum.processor += bare.processor;
            engineSum.wall += engine.wall;
            engineSum.processor += engine.processor;
        }
        FT_Done_FreeType(library);
        std::sort(ratios.begin(), ratios.end());
        state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Page().size() * std::size(kSizes)));
        state.counters["ratio_vs_freetype"] = bareSum.processor > 0.0 ? engineSum.processor / bareSum.processor : 0.0;
        state.counters["wall_ratio_vs_freetype"] = bareSum.wall > 0.0 ? engineSum.wall / bareSum.wall : 0.0;
        state.counters["median_ratio"] = ratios.empty() ? 0.0 : ratios[ratios.size() / 2];
        state.counters["atlas_textures"] = static_cast<double>(factory->GetAtlasTextures().size());
        factory.reset();
        small.Close();
        Engine::FileSystems::Remove(mounted);
    }

    void BM_TextWarm(benchmark::State& state)
    {
        Engine::FileSystems::RegisterType(std::make_shared<WinFS::WinFileSystem>());
        const std::string root = ContentFolder();
        const auto mounted = Engine::FileSystems::Create(
            Engine::FileSystemParams(Engine::FileSystemType::NATIVE, 0, std::wstring(root.begin(), root.end()), true));
        Engine::FileSystems::Add(mounted);
        // The window class of the cold run's display is still registered.
        Platform::ResetWindowSystem();
        Bench::SmallDisplay small;
        if (!small.Started())
        {
            state.SkipWithError("no device");
            return;
        }
        Engine::FontManager* fonts = Engine::MyEngine::GetInstance()->GetFontManager();
        auto factory = std::make_shared<Font::FreetypeFontFactory>();
        fonts->AddFontFactory(factory);
        Engine::XML::Node file;
        file.Deserialize(
            LR"(<FONTFILE><RESOURCES><FONT_RESOURCE NAME="DejaVu Sans"><FILE FILE_NAME="Fonts\DejaVuSans.ttf"/></FONT_RESOURCE></RESOURCES>
            <FONTS><FONT NAME="BENCH_12" FONT_NAME="DejaVu Sans" HEIGHT="12" SCALE_WITH_SCREEN="0"/>
                   <FONT NAME="BENCH_18" FONT_NAME="DejaVu Sans" HEIGHT="18" SCALE_WITH_SCREEN="0"/>
                   <FONT NAME="BENCH_28" FONT_NAME="DejaVu Sans" HEIGHT="28" SCALE_WITH_SCREEN="0"/></FONTS>
            <FONTSTYLES><FONTSTYLE NAME="BENCH_OUTLINE"><STYLE SLOT="0" COLOR="0xFF000000" COLORMODE="STYLE_COLOR" SAMPLES="8" RADIUS="1"/><STYLE SLOT="1"/></FONTSTYLE></FONTSTYLES>
            </FONTFILE>)",
            false, true);
        fonts->Load(file);
        // The page in three sizes by markup, a few colours between.
        std::wstring page;
        const wchar_t* const sizes[] = {L"<T FONT=\"BENCH_12\">", L"<T FONT=\"BENCH_18\" COLOR=\"0xFFFFC000\">",
                                        L"<T FONT=\"BENCH_28\">"};
        for (size_t i = 0; i < Page().size(); i += 200)
            page += sizes[(i / 200) % 3] + Page().substr(i, 200);
        const std::shared_ptr<Engine::FontStyle> style = fonts->GetFontStyle(L"BENCH_OUTLINE");
        size_t draws = 0;
        for (auto _ : state)
        {
            Engine::FormattedText text(page, Engine::RECTANGLE<float>(0, 0, 1600, 1200), Engine::TextFlags::WORDBREAK);
            Engine::TextDrawCache cache;
            cache.SetFont(fonts->GetFont(L"BENCH_12"));
            cache.SetFontStyle(style);
            text.UpdateDrawCache(cache);
            draws = cache.GetDraws().size();
            benchmark::DoNotOptimize(draws);
        }
        state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Page().size()));
        state.counters["pages_per_second"] =
            benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
        state.counters["sprite_draws_per_frame"] = static_cast<double>(draws);
        fonts->RemoveFontFactory(factory);
        factory.reset();
        small.Close();
        Engine::FileSystems::Remove(mounted);
    }
}

BENCHMARK(BM_FreeTypeBare)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_EngineGlyphsCold)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5);
BENCHMARK(BM_TextWarm)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
