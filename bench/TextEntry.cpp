// Text entry: 1,000 edits (typing, cursor moves, Backspace) in a 2,000-character text with 200
// markup tags, each followed by copying text and cursor into a window text and laying the text
// out with a live font, against laying out the same sequence of texts alone, in the same run.
// The cursor scan rebuilds the tag ranges at every move; the ratio (edit_ratio) should stay at
// or below 1.3.
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/core/Error.h"
#include "engine/engine/io/FileSystems.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/controls/TextInput.h"
#include "engine/gui/elements/GUIText.h"
#include "engine/render/display/Display.h"
#include "engine/text/FontManager.h"
#include "engine/text/FormattedText.h"
#include "engine/text/TextDrawCache.h"
#include "platform/win32/window/Window.h"
#include "plugins/filesystems/WinFileSystem.h"
#include "plugins/freetype/FontPlugin.h"

#include "SmallDisplay.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
    // The folder is taken from the executable's own place, so the working directory does not
    // matter. By the rule of the path operator, an absolute MAHJONGG_CONTENT_DIR would replace the
    // executable's folder instead of being appended to it.
    std::string ContentFolder()
    {
        return (std::filesystem::canonical("/proc/self/exe").parent_path() / MAHJONGG_CONTENT_DIR)
            .lexically_normal()
            .string();
    }

    // 200 tags of a colour each, with plain words between, 2,000 characters in all.
    std::wstring TaggedText()
    {
        std::wstring text;
        // Pieces alternate between 10 characters (plain tag) and 29 (colour tag), 39 a pair. The
        // loop stands at 1,999 after 103 pieces, so one more brings it to 2,028, and the resize
        // below cuts that last piece down to its opening bracket.
        for (int i = 0; text.size() < 2000; ++i)
            text += (i % 2 ? L"<T COLOR=\"0xFFFFC000\">" : L"<T>") + std::wstring(L"word ") + L"te";
        text.resize(2000);
        return text;
    }

    // Both sides of the ratio go through this one function. It makes a new FormattedText and a new
    // draw cache at each call, so no layout is carried over from the text before. The font
    // BENCH_12 must have been loaded by then.
    void Layout(Engine::FontManager& fonts, const std::wstring& text)
    {
        Engine::FormattedText formatted(text, Engine::RECTANGLE<float>(0, 0, 1600, 1200), Engine::TextFlags::WORDBREAK);
        Engine::TextDrawCache cache;
        cache.SetFont(fonts.GetFont(L"BENCH_12"));
        formatted.UpdateDrawCache(cache);
        // Reading the number of draws through DoNotOptimize keeps the compiler from dropping the
        // layout as unused work.
        benchmark::DoNotOptimize(cache.GetDraws().size());
    }

    void BM_TextEntry(benchmark::State& state)
    {
        // Linked without the application library, the engine has no display or fonts of its own yet.
        try
        {
            Engine::MyEngine::GetInstance()->GetDisplay();
        }
        catch (const Engine::error&)
        {
            Engine::MyEngine::GetInstance()->Install(std::make_shared<Engine::Display>());
        }
        // The same probe for the font manager: the getter throws while there is none. This has to
        // be settled before the pointer is fetched further down.
        try
        {
            Engine::MyEngine::GetInstance()->GetFontManager();
        }
        catch (const Engine::error&)
        {
            Engine::MyEngine::GetInstance()->Install(std::make_shared<Engine::FontManager>());
        }
        Engine::FileSystems::RegisterType(std::make_shared<WinFS::WinFileSystem>());
        const std::string root = ContentFolder();
        // The path is widened byte for byte, which suits a plain ASCII path. The handle is kept
        // because the same file system is taken out again at the end.
        const auto mounted = Engine::FileSystems::Create(
            Engine::FileSystemParams(Engine::FileSystemType::NATIVE, 0, std::wstring(root.begin(), root.end()), true));
        Engine::FileSystems::Add(mounted);
        Bench::SmallDisplay small;
        // SkipWithError only marks the run as failed and does not leave the function, hence the
        // return before anything needs the device.
        if (!small.Started())
        {
            state.SkipWithError("no device");
            return;
        }
        Engine::FontManager* fonts = Engine::MyEngine::GetInstance()->GetFontManager();
        auto factory = std::make_shared<Font::FreetypeFontFactory>();
        // The factory is added before the definitions are loaded, so that it is there when the
        // fonts they name are wanted.
        fonts->AddFontFactory(factory);
        Engine::XML::Node file;
        file.Deserialize(
            LR"(<FONTFILE><RESOURCES><FONT_RESOURCE NAME="DejaVu Sans"><FILE FILE_NAME="Fonts\DejaVuSans.ttf"/></FONT_RESOURCE></RESOURCES>
            <FONTS><FONT NAME="BENCH_12" FONT_NAME="DejaVu Sans" HEIGHT="12" SCALE_WITH_SCREEN="0"/></FONTS></FONTFILE>)",
            false, true);
        fonts->Load(file);

        const std::wstring start = TaggedText();
        double editSeconds = 0.0;
        double layoutSeconds = 0.0;
        for (auto _ : state)
        {
            // Each iteration begins with a new input and the starting text, so the edits of one do
            // not lengthen the texts of the next.
            Engine::TextInput input;
            input.SetText(start);
            Engine::GUIText windowText(nullptr);
            std::vector<std::wstring> shown;
            // Room for all 1,000 texts up front, so that the vector does not reallocate inside the
            // timed edits.
            shown.reserve(1000);
            const auto editStart = std::chrono::steady_clock::now();
            for (int i = 0; i < 1000; ++i)
            {
                // A round of five: two cursor moves, an x, a Backspace, a y. Over 1,000 edits that
                // makes 400 moves, 400 typed characters and 200 Backspaces, so the text keeps
                // changing and no layout is simply repeated throughout.
                switch (i % 5)
                {
                case 0:
                case 1:
                    input.HandleKey(Engine::VirtualKeyCode::VKC_LEFT, nullptr);
                    break;
                case 2:
                    input.AddChar(L'x');
                    break;
                case 3:
                    input.HandleKey(Engine::VirtualKeyCode::VKC_BACK, nullptr);
                    break;
                default:
                    input.AddChar(L'y');
                    break;
                }
                std::wstring text;
                // GetText gets the local string as its buffer, and Layout reads that same string
                // below, so the window text and the layout see one state of the input.
                windowText.SetText(input.GetText(text, false), false);
                windowText.SetCursorPos(int32_t(input.GetCursorPosition()));
                Layout(*fonts, text);
                // Moved only after Layout has read it. Storing the text falls into the edit time,
                // but a move into reserved room costs next to nothing.
                shown.push_back(std::move(text));
            }
            const auto layoutStart = std::chrono::steady_clock::now();
            // The same texts in the same order, now without input or window text, as the base of
            // the ratio.
            for (const std::wstring& text : shown)
                Layout(*fonts, text);
            const auto end = std::chrono::steady_clock::now();
            editSeconds += std::chrono::duration<double>(layoutStart - editStart).count();
            layoutSeconds += std::chrono::duration<double>(end - layoutStart).count();
        }
        // The edit time contains a layout after every edit, so 1.0 would mean that editing itself
        // is free. With 1.3 s against 1.0 s the ratio is 1.3, and 0.3 s went into editing and
        // copying. Both sums run over all iterations; without layout time the counter is 0.
        state.counters["edit_ratio"] = layoutSeconds > 0.0 ? editSeconds / layoutSeconds : 0.0;
        // The manager's hold on the factory and the local one are both given up while the device
        // is still open; closing it comes after.
        fonts->RemoveFontFactory(factory);
        factory.reset();
        small.Close();
        Engine::FileSystems::Remove(mounted);
    }
}

// A fixed count, as one iteration already holds 1,000 edits and 2,000 layouts.
BENCHMARK(BM_TextEntry)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
