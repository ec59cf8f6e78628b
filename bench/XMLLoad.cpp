// Every content file passes through the XML reader at start-up. This loads a large generated
// document through the mount list, once as UTF-8 (declared, no byte-order mark) and once as
// UTF-16 with its byte-order mark, and parses the same UTF-8 bytes with tinyxml2 for comparison.
// A game frees what it loads, so each is measured once without and once with freeing the tree.
#include "engine/engine/io/FileSystems.h"
#include "engine/engine/core/StringHelpers.h"
#include "engine/engine/xml/XMLNode.h"
#include "plugins/filesystems/WinFileSystem.h"

#include "RetainedHeapMain.h"

#include <benchmark/benchmark.h>
#include <tinyxml2.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace
{
    constexpr size_t kTargetBytes = 5 * 1024 * 1024;

    const char* const kStoneTypes[] = {"BAMBOO_1",   "BAMBOO_5",   "CIRCLE_3", "CHARACTER_9",
                                       "WIND_NORTH", "DRAGON_RED", "SEASON_2", "FLOWER_4"};
    const char* const kCategories[] = {"Schildkröte", "Drache", "Pyramide", "Festung", "Brücke"};

    // Shaped like the game's content: levels with a few attributes each, a text, a comment, and
    // many small self-closing elements.
    std::string GenerateDocument()
    {
        std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                           "<!-- Generated level collection -->\n"
                           "<LEVELS VERSION=\"3\">\n";
        for (int level = 0; text.size() < kTargetBytes; ++level)
        {
            const std::string number = std::to_string(level);
            text += "\t<LEVEL NAME=\"Level " + number + "\" CATEGORY=\"" + kCategories[level % 5] + "\" TIME_LIMIT=\"" +
                    std::to_string(120 + level % 300) + "\" BACKGROUND=\"Backgrounds\\Tempel_" +
                    std::to_string(level % 7) + ".png\">\n";
            text += "\t\t<TITLE> \"|Ebene " + number + ": Über die Brücke – schneller als der Drache|\" </TITLE>\n";
            text += "\t\t<!-- layer " + std::to_string(level % 4) + " -->\n";
            for (int stone = 0; stone < 24; ++stone)
            {
                text += "\t\t<STONE POS=\"" + std::to_string(stone % 12) + " " +
                        std::to_string(stone / 12 + level % 8) + " " + std::to_string(stone % 3) + "\" TYPE=\"" +
                        kStoneTypes[(stone + level) % 8] + "\" LAYER=\"" + std::to_string(stone % 3) + "\"/>\n";
            }
            text += "\t\t<GOAL KIND=\"TIME\" VALUE=\"" + std::to_string(60 + level % 120) + "\" STARS=\"3\"/>\n";
            text += "\t</LEVEL>\n";
        }
        return text + "</LEVELS>";
    }

    std::string Utf16WithByteOrderMark(const std::string& utf8)
    {
        std::string document = utf8;
        const std::string declared = "encoding=\"utf-8\"";
        document.replace(document.find(declared), declared.size(), "encoding=\"utf-16\"");
        const std::wstring wide = Engine::ToWide(document, 65001);
        std::string bytes = "\xFF\xFE";
        bytes.reserve(2 + wide.size() * 2);
        for (const wchar_t unit : wide)
        {
            bytes.push_back(static_cast<char>(unit & 0xFF));
            bytes.push_back(static_cast<char>((unit >> 8) & 0xFF));
        }
        return bytes;
    }

    // The generated files in a folder of their own, mounted read-only before the working folder.
    struct Fixture
    {
        Fixture()
        {
            folder = std::filesystem::temp_directory_path() / ("mahjongg_xml_bench_" + std::to_string(::getpid()));
            std::filesystem::create_directories(folder);
            utf8 = GenerateDocument();
            Write("levels_utf8.xml", utf8);
            utf16Size = Write("levels_utf16.xml", Utf16WithByteOrderMark(utf8));

            Engine::FileSystems::RegisterType(std::make_shared<WinFS::WinFileSystem>());
            const std::string root = folder.string() + "/";
            Engine::FileSystems::Mount(Engine::FileSystemParams(Engine::FileSystemType::NATIVE, 0,
                                                                std::wstring(root.begin(), root.end()), true));
        }

        ~Fixture()
        {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }

        size_t Write(const char* name, const std::string& bytes) const
        {
            std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            return bytes.size();
        }

        std::filesystem::path folder;
        std::string utf8;
        size_t utf16Size = 0;
    };

    Fixture& TheFixture()
    {
        static Fixture fixture;
        return fixture;
    }

    // With freeing, the tree goes inside the timing, as a game pays for it between documents.
    enum class Freeing
    {
        UNTIMED,
        TIMED
    };

    template <typename Document>
    void FreeTree(benchmark::State& state, Document& document, Freeing freeing)
    {
        if (freeing == Freeing::UNTIMED)
            state.PauseTiming();
        document.Clear();
        if (freeing == Freeing::UNTIMED)
            state.ResumeTiming();
    }

    void LoadDocument(benchmark::State& state, const wchar_t* name, size_t bytes, Freeing freeing)
    {
        for (auto _ : state)
        {
            Engine::XML::Node document;
            if (!document.Load(name))
                state.SkipWithError("the document did not load");
            benchmark::DoNotOptimize(document);
            FreeTree(state, document, freeing);
        }
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    }

    void LoadUtf8ThroughMountList(benchmark::State& state)
    {
        LoadDocument(state, L"levels_utf8.xml", TheFixture().utf8.size(), Freeing::UNTIMED);
    }

    void LoadAndFreeUtf8ThroughMountList(benchmark::State& state)
    {
        LoadDocument(state, L"levels_utf8.xml", TheFixture().utf8.size(), Freeing::TIMED);
    }

    void LoadUtf16ThroughMountList(benchmark::State& state)
    {
        LoadDocument(state, L"levels_utf16.xml", TheFixture().utf16Size, Freeing::UNTIMED);
    }

    void ParseWithTinyXml2(benchmark::State& state, Freeing freeing)
    {
        const std::string& bytes = TheFixture().utf8;
        for (auto _ : state)
        {
            tinyxml2::XMLDocument document;
            if (document.Parse(bytes.data(), bytes.size()) != tinyxml2::XML_SUCCESS)
                state.SkipWithError("tinyxml2 did not parse the document");
            benchmark::DoNotOptimize(document);
            FreeTree(state, document, freeing);
        }
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    }

    void ParseUtf8WithTinyXml2(benchmark::State& state)
    {
        ParseWithTinyXml2(state, Freeing::UNTIMED);
    }

    void ParseAndDeleteUtf8WithTinyXml2(benchmark::State& state)
    {
        ParseWithTinyXml2(state, Freeing::TIMED);
    }
}

BENCHMARK(LoadUtf8ThroughMountList)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadAndFreeUtf8ThroughMountList)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadUtf16ThroughMountList)->Unit(benchmark::kMillisecond);
BENCHMARK(ParseUtf8WithTinyXml2)->Unit(benchmark::kMillisecond);
BENCHMARK(ParseAndDeleteUtf8WithTinyXml2)->Unit(benchmark::kMillisecond);

// The heap is set up as the program's main sets it up, so loading is measured as the program
// experiences it; tinyxml2 runs in the same process with the same heap.
int main(int argc, char** argv)
{
    return Bench::RunWithRetainedHeap(argc, argv);
}
