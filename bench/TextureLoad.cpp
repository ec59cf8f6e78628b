// Loading textures: a generated set of images (32 PNGs of 512 x 512 with alpha, 4 JPEGs of
// 2048 x 2048) through a texture definition file into device textures on the Direct3D 9 stand-in,
// beside the image library's bare decoding (load from memory, convert to 32 bits) of the same
// bytes. Both report bytes per second; the engine's run also reports its time against the bare
// decoding run right before each of its iterations (ratio_vs_freeimage, the median of the
// iterations), which should stay at or below 1.5.
#include "engine/engine/io/FileSystems.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/render/texture/TextureManager.h"
#include "engine/render/texture/TextureSettings.h"
#include "platform/win32/window/MessageQueue.h"
#include "plugins/d3d9/D3D9Renderer.h"
#include "plugins/filesystems/WinFileSystem.h"
#include "support/ImageFixtures.h"

#include "ProgramHeap.h"
#include "SmallDisplay.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
    // Keeps each image twice: as a file on disk for the engine to load and as bytes in memory for
    // the bare decoding. The folder lives as long as the object.
    struct ImageSet
    {
        ImageSet()
        {
            // The process id in the name keeps two runs at the same time from writing into, or
            // removing, each other's folder.
            folder = std::filesystem::temp_directory_path() / ("mahjongg_texture_bench_" + std::to_string(::getpid()));
            std::filesystem::create_directories(folder);
            for (int i = 0; i < 32; ++i)
                add("tile_" + std::to_string(i) + ".png",
                    TestSupport::EncodeRGBA(512, 512, TestSupport::Pattern(512, 512), FIF_PNG));
            for (int i = 0; i < 4; ++i)
                add("photo_" + std::to_string(i) + ".jpg",
                    TestSupport::EncodeRGBA(2048, 2048, TestSupport::Pattern(2048, 2048), FIF_JPEG, 24));
        }

        ~ImageSet() { std::filesystem::remove_all(folder); }

        // Entries of names and files with the same index belong to one image, so both must grow
        // together, here.
        void add(const std::string& name, const std::string& bytes)
        {
            // The stream is a temporary: it is flushed and closed at the end of this statement, so
            // the file is complete before anyone reads it.
            std::ofstream(folder / name, std::ios::binary) << bytes;
            names.push_back(name);
            files.push_back(bytes);
            // Counts encoded bytes, so the bytes per second of both benchmarks refer to file size
            // and not to decoded pixels.
            totalBytes += static_cast<int64_t>(bytes.size());
        }

        Engine::XML::Node Definitions() const
        {
            Engine::XML::Node root(L"TEXTURES");
            int index = 0;
            for (const std::string& name : names)
            {
                Engine::XML::Node entry(L"TEXTUR2D");
                // The running index gives each entry its own name, texture_0 to texture_35 for the
                // 36 images. FILE_NAME has no folder, as the image folder itself is mounted as a
                // root.
                entry.AddAttribute(Engine::XML::Attribute(L"NAME", L"texture_" + std::to_wstring(index++)));
                entry.AddAttribute(Engine::XML::Attribute(L"FILE_NAME", std::wstring(name.begin(), name.end())));
                root.AddChild(std::move(entry));
            }
            return root;
        }

        std::filesystem::path folder;
        std::vector<std::string> names;
        std::vector<std::string> files;
        int64_t totalBytes = 0;
    };

    ImageSet& Images()
    {
        // Built at the first call and destroyed at the end of the process, which also removes the
        // folder. Both benchmarks share it and so work on the same bytes; the first call encodes
        // all images and belongs outside a timed loop.
        static ImageSet images;
        return images;
    }

    double DecodeBare()
    {
        const auto start = std::chrono::steady_clock::now();
        for (const std::string& bytes : Images().files)
        {
            // FreeImage reads straight from the given buffer, so the bytes must outlive the memory
            // handle. The cast is there for the parameter type; loading does not write to them.
            FIMEMORY* memory = FreeImage_OpenMemory(reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data())),
                                                    static_cast<DWORD>(bytes.size()));
            FIBITMAP* image = FreeImage_LoadFromMemory(FreeImage_GetFileTypeFromMemory(memory, 0), memory, 0);
            // The conversion returns a new bitmap and leaves the source alone, so each of the two
            // needs its own Unload.
            FIBITMAP* converted = FreeImage_ConvertTo32Bits(image);
            benchmark::DoNotOptimize(FreeImage_GetBits(converted));
            FreeImage_Unload(converted);
            FreeImage_Unload(image);
            FreeImage_CloseMemory(memory);
        }
        // The time includes freeing the bitmaps, as the engine's time includes releasing its
        // texture manager.
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    void BM_FreeImageDecode(benchmark::State& state)
    {
        FreeImage_Initialise(FALSE);
        // Encodes the images now if nobody has yet, so that the loop times decoding alone.
        Images();
        for (auto _ : state)
            DecodeBare();
        state.SetBytesProcessed(state.iterations() * Images().totalBytes);
    }

    void BM_EngineTextureLoad(benchmark::State& state)
    {
        FreeImage_Initialise(FALSE);
        const ImageSet& images = Images();
        Engine::FileSystems::RegisterType(std::make_shared<WinFS::WinFileSystem>());
        const std::string root = images.folder.string() + "/";
        const auto mounted = Engine::FileSystems::Create(
            Engine::FileSystemParams(Engine::FileSystemType::NATIVE, 0, std::wstring(root.begin(), root.end()), true));
        Engine::FileSystems::Add(mounted);

        Bench::SmallDisplay small;
        const std::shared_ptr<D3D9::D3D9Renderer>& renderer = small.Renderer();
        if (!small.Started())
        {
            state.SkipWithError("no device");
            return;
        }
        // A process-wide setting, switched off before the first load and not set back afterwards.
        Engine::TextureSettings::SUSPEND_ON_TEX_LOAD = false;
        // Built once outside the loop: the timed part loads from the finished nodes and does not
        // pay for making them.
        const Engine::XML::Node definitions = images.Definitions();
        // An untimed round first, its result dropped, so that the first ratio does not carry what
        // only the first decoding of the process costs.
        DecodeBare();

        // Bare decoding right before each load, so that both see the same load of the machine;
        // the median of the iterations' ratios, as that load comes in bursts.
        std::vector<double> ratios;
        for (auto _ : state)
        {
            // Leaves the bare decoding out of the benchmark's own time, and with it out of the
            // engine's bytes per second. The ratio uses its own clock readings.
            state.PauseTiming();
            const double bare = DecodeBare();
            state.ResumeTiming();
            const auto start = std::chrono::steady_clock::now();
            // A fresh manager for each iteration, so that none starts with textures of the one
            // before. Only a weak pointer is held here: the lock below lasts for one statement and
            // leaves no owner behind when the manager is released.
            const std::weak_ptr<Engine::TextureManager> manager = renderer->CreateTextureManager();
            manager.lock()->Load(definitions, nullptr, Engine::TextureManager::GetBaseLoadParams());
            renderer->ReleaseTextureManager(manager);
            // Load and release together against the bare time just measured: 0.52 s after a bare
            // 0.40 s gives 1.3.
            ratios.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / bare);
        }
        std::sort(ratios.begin(), ratios.end());
        state.SetBytesProcessed(state.iterations() * images.totalBytes);
        // With 7 iterations this is index 3 of the sorted ratios, with three below and three
        // above, so a single disturbed iteration hardly moves it.
        state.counters["ratio_vs_freeimage"] = ratios.empty() ? 0.0 : ratios[ratios.size() / 2];

        small.Close();
        Engine::FileSystems::Remove(mounted);
    }
}

BENCHMARK(BM_FreeImageDecode)->Unit(benchmark::kMillisecond)->Iterations(3);
// An odd count, so that the median is one measured ratio in the exact middle.
BENCHMARK(BM_EngineTextureLoad)->Unit(benchmark::kMillisecond)->Iterations(7);

BENCHMARK_MAIN();
