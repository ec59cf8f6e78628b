// 104 cards of the "CLASSIC" set in eight fanned columns (the last face down, one card lifted off
// the fourth), drawn at 1024 x 768 through the Direct3D 9 renderer on the OpenGL stand-in with the
// single-texture shader as the program sets it; frames per second and process CPU per frame:
//   (a) the cards' own pass: every card queued, the queue sorted by depth, every entry rendered
//       into one quad list, the list handed to DrawQuads; hard shadow images (the new mode);
//   (b) the same images of the same cards (shadow and face or back) drawn with
//       Animation2D::DrawInRect in a plain loop into one list and handed to DrawQuads;
//   (c) (a) with the soft shadow (the face drawn samples x rings times under every card);
//   (d) the empty render step.
// Prints the figures, (a)/(b) (aim: at most 1.3) and the cards' draw calls a frame, (a) - (d)
// (aim: one, the set's page), and keeps the last frame of (a) as CardDraw.png in the working folder.
// Run it under a display (Xvfb is fine).
//   CardDraw [frames]      (default 300 a case and round)
#include "engine/anim/sprite/Animation2D.h"
#include "engine/engine/app/FrameStatistics.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/io/FileSystems.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/render/effect/EffectManager.h"
#include "engine/render/sprite/ISprite.h"
#include "engine/render/sprite/SpriteDrawParams.h"
#include "engine/render/sprite/SpriteParam.h"
#include "engine/render/sprite/SpriteVertex.h"
#include "engine/render/state/RenderStates.h"
#include "engine/render/texture/TextureSettings.h"
#include "game/solitaire/table/Camera.h"
#include "game/solitaire/table/Karte.h"
#include "game/solitaire/table/KartenDrawParams.h"
#include "game/solitaire/table/Kartenset.h"
#include "game/solitaire/table/Kartenstapel.h"
#include "game/solitaire/table/RenderQueue.h"
#include "game/solitaire/table/Style.h"
#include "game/solitaire/table/StyleManager.h"
#include "platform/d3d9/Direct3DDevice9.h"
#include "platform/win32/window/Window.h"
#include "plugins/filesystems/WinFileSystem.h"

#include "DrawnFrames.h"
#include "SmallDisplay.h"

#include <FreeImage.h>
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>

namespace
{
    constexpr int kWidth = 1024;
    constexpr int kHeight = 768;
    constexpr int kColumns = 8;
    constexpr int kRows = 13;

    using Bench::Beside;
    using Bench::Figures;
    using Bench::Measure;
    using Bench::Median;
    using Bench::Print;
    using Bench::Wide;

    // One image of one card as the plain loop draws it.
    struct PlainDraw
    {
        Solitaire::CardImage image;
        Engine::Transform2D transform;
        Engine::SpriteDrawParams params;
    };

    class Scene
    {
    public:
        Scene()
        {
            Engine::EffectManager::GetEffectRootFolder() = L"Effects\\";
            Engine::SpriteParam::SetSingleTextureShader(true);
            display = std::make_unique<Bench::SmallDisplay>(kWidth, kHeight);
            if (!display->Started())
                return;
            Engine::TextureSettings::SUSPEND_ON_TEX_LOAD = false;
            renderer = display->Renderer().get();
            sprite = renderer->GetSprite();

            Bench::AlphaBlending(*renderer);

            Engine::XML::Node root;
            root.Load(std::wstring(L"Solitaire\\style.xml"));
            manager = std::make_shared<Solitaire::StyleManager>();
            manager->Load(root);
            manager->SetActualKartensetByName(L"CLASSIC");
            style = manager->GetActualStyle();
            if (!style || !manager->GetActualKartenset())
                return;
            style->newShadowMode = true;
            layOut();
        }

        ~Scene()
        {
            for (const auto& card : cards)
            {
                card->RemoveAllLinks(false, true, true);
                card->SetStapel(nullptr);
            }
            cards.clear();
            piles.clear();
            plain.clear();
            manager.reset();
            display.reset();
            Platform::ResetWindowSystem();
        }

        Scene(const Scene&) = delete;
        Scene& operator=(const Scene&) = delete;

        bool Ready() const { return renderer && cards.size() == kColumns * kRows; }
        size_t Quads() const { return quads.size(); }
        void SoftShadow(bool on) { style->newShadowMode = !on; }

        // cards: the cards' pass (a, c); raw: the plain loop (b); neither: the empty step (d).
        void Frame(bool drawCards, bool raw)
        {
            Bench::BeginFeltFrame(*renderer);
            quads.clear();
            if (drawCards)
            {
                queue.stamp = ++pass;
                for (const auto& card : cards)
                    card->QueueRender(params, queue);
                if (!queue.entries.empty())
                    Solitaire::SortRenderQueue(queue.entries.begin(), queue.entries.end());
                for (const Solitaire::RenderEntry* entry : queue.entries)
                    entry->object->Render(params, quads);
                Solitaire::ClearRenderQueue(queue);
            }
            if (raw)
                for (const PlainDraw& draw : plain)
                    draw.image->DrawInRect(quads, draw.transform, draw.params, Engine::Animation2D::kCurrentStep);
            if (!quads.empty())
                sprite->DrawQuads(quads);
            Bench::EndFrame(*renderer, *sprite);
        }

        bool Keep(const char* file) const
        {
            const Platform::Image frame = Platform::ReadBackBuffer(renderer->GetDevice());
            if (frame.width <= 0 || frame.height <= 0)
                return false;
            FIBITMAP* bitmap = FreeImage_Allocate(frame.width, frame.height, 32);
            for (int y = 0; y < frame.height; ++y)
            {
                BYTE* line = FreeImage_GetScanLine(bitmap, frame.height - 1 - y);
                for (int x = 0; x < frame.width; ++x)
                {
                    const uint8_t* pixel = &frame.rgba[static_cast<size_t>((y * frame.width + x) * 4)];
                    line[x * 4 + FI_RGBA_RED] = pixel[0];
                    line[x * 4 + FI_RGBA_GREEN] = pixel[1];
                    line[x * 4 + FI_RGBA_BLUE] = pixel[2];
                    line[x * 4 + FI_RGBA_ALPHA] = 0xFF;
                }
            }
            const bool saved = FreeImage_Save(FIF_PNG, bitmap, file, 0) != 0;
            FreeImage_Unload(bitmap);
            return saved;
        }

    private:
        // Two decks dealt into eight columns of 13 fanned cards, each card linked onto the one it
        // covers; the last column face down; the fourth column's top card held above the table.
        void layOut()
        {
            const std::shared_ptr<Solitaire::Kartenset> set = manager->GetActualKartenset();
            const float w = set->currentSize[0];
            const float h = set->currentSize[1];
            const float fan = h * style->pileOffset.current[1];
            const float tableWidth = kColumns * w * 1.2f;
            const float tableHeight = h + (kRows - 1) * fan + h * 0.3f;
            auto camera = std::make_shared<Solitaire::Camera>(10.0f, 1.0f);
            camera->zoom.value = std::min(kWidth / tableWidth, kHeight / tableHeight);
            camera->offsetX.value = (kWidth - tableWidth * camera->zoom.value) / 2.0f;
            camera->offsetY.value = h * 0.1f * camera->zoom.value;
            params = Solitaire::DrawParams(camera);
            for (int column = 0; column < kColumns; ++column)
            {
                auto pile = std::make_shared<Solitaire::Kartenstapel>(column, manager);
                pile->renderIndex = column;
                piles.push_back(pile);
                std::shared_ptr<Solitaire::Karte> previous;
                for (int row = 0; row < kRows; ++row)
                {
                    const int n = column * kRows + row;
                    auto card = std::make_shared<Solitaire::Karte>(n % 13, (n / 13) % 4, 0, n, manager);
                    card->Init(card);
                    card->SetStapel(pile);
                    card->SetPosition(cml::vector2f(w * (0.6f + 1.2f * column), h / 2.0f + row * fan), 0.0f, 0.0f);
                    card->SetVisible(column != kColumns - 1, 0.0f, 0.0f);
                    if (previous)
                        card->AddBelowLink(previous);
                    previous = card;
                    cards.push_back(card);
                }
            }
            // Held by the cursor: lifted and moved off its column.
            const std::shared_ptr<Solitaire::Karte> held = cards[3 * kRows + kRows - 1];
            held->SetOnTop(1, false);
            held->SetPosition(held->GetPosition(false) + cml::vector2f(w * 0.35f, h * 0.25f), 0.0f, 0.0f);
            for (const auto& card : cards)
                card->Update(0.0f);

            // The plain loop's images: per card in drawing order, the shadow image and the face or back.
            Solitaire::RenderQueue order;
            order.stamp = 1;
            for (const auto& card : cards)
                card->QueueRender(params, order);
            Solitaire::SortRenderQueue(order.entries.begin(), order.entries.end());
            for (const Solitaire::RenderEntry* entry : order.entries)
            {
                auto* card = static_cast<Solitaire::Karte*>(entry->object.get());
                const auto drawing = set->cardParams.at(card->GetName());
                Engine::RECTANGLE<float> rect;
                card->GetRect(rect, true, camera);
                const Engine::Transform2D transform(rect, 0.0f, cml::vector2f(0.5f, 0.5f),
                                                    Engine::Transform2DFlags::RELATIV_TO_SIZE);
                Engine::SpriteDrawParams drawParams;
                if (card->IsVisible())
                {
                    const auto shadow = drawing->shadows.find(0);
                    if (shadow != drawing->shadows.end() && shadow->second)
                        plain.push_back(PlainDraw{shadow->second, transform, drawParams});
                    plain.push_back(PlainDraw{drawing->front, transform, drawParams});
                }
                else
                    plain.push_back(PlainDraw{drawing->back, transform, drawParams});
            }
            Solitaire::ClearRenderQueue(order);
        }

        Bench::ContentMounts mounts;
        std::unique_ptr<Bench::SmallDisplay> display;
        D3D9::D3D9Renderer* renderer = nullptr;
        Engine::ISprite* sprite = nullptr;
        std::shared_ptr<Solitaire::StyleManager> manager;
        std::shared_ptr<Solitaire::Style> style;
        Solitaire::DrawParams params{nullptr};
        std::vector<std::shared_ptr<Solitaire::Kartenstapel>> piles;
        std::vector<std::shared_ptr<Solitaire::Karte>> cards;
        std::vector<PlainDraw> plain;
        Solitaire::RenderQueue queue;
        std::vector<Engine::SpriteQuad> quads;
        uint32_t pass = 1;
    };
}

int main(int argc, char** argv)
{
    constexpr int kRounds = 3;
    const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
    Scene scene;
    if (!scene.Ready())
    {
        std::fprintf(stderr, "no display, no device or no card set\n");
        return 1;
    }
    std::vector<Figures> cards, raw, soft, empty;
    size_t hardQuads = 0;
    size_t softQuads = 0;
    for (int round = 0; round < kRounds; ++round)
    {
        cards.push_back(Measure(frames, [&] { scene.Frame(true, false); }));
        hardQuads = scene.Quads();
        raw.push_back(Measure(frames, [&] { scene.Frame(false, true); }));
        scene.SoftShadow(true);
        soft.push_back(Measure(frames, [&] { scene.Frame(true, false); }));
        softQuads = scene.Quads();
        scene.SoftShadow(false);
        empty.push_back(Measure(frames, [&] { scene.Frame(false, false); }));
    }
    scene.Frame(true, false);
    const bool kept = scene.Keep("CardDraw.png");
    const Figures a = Median(cards), b = Median(raw), c = Median(soft), d = Median(empty);
    const char* driver = SDL_GetCurrentVideoDriver();
    std::printf("CardDraw: %d x %d, 104 cards, %d frames a case and round, %d rounds, video driver %s\n", kWidth,
                kHeight, frames, kRounds, driver ? driver : "?");
    Print("(a) the cards' pass, hard shadow images", a);
    Print("(b) the same images through DrawInRect", b);
    Print("(c) the cards' pass, soft shadow", c);
    Print("(d) empty render step", d);
    std::printf("(a)/(b) CPU %.2f (aim: at most 1.3)\n", a.cpuMs / b.cpuMs);
    std::printf("the cards' draw calls a frame, (a) - (d): %.1f (aim: one)\n", a.drawCalls - d.drawCalls);
    std::printf("quads a frame: %zu with shadow images, %zu with the soft shadow; (c)/(a) CPU %.2f\n", hardQuads,
                softQuads, c.cpuMs / a.cpuMs);
    std::printf("last frame %s\n", kept ? "kept as CardDraw.png" : "not kept");
    return 0;
}
