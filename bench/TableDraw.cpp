// The dealt Spider table (104 cards of the "CLASSIC" set, the shipped rule file, game number 4711)
// drawn at 1024 x 768 by the card table's drawer into a window over the whole display, through the
// Direct3D 9 renderer on the OpenGL stand-in with the single-texture shader as the program sets it;
// frames per second and process CPU per frame:
//   (a) a live frame: the drawer dirty every frame, so the table is queued, sorted and rendered;
//   (b) the same sprite quads, made once, handed to DrawQuads without queue, sort and Render;
//   (c) a cached frame: the table at rest past the caching delay, one textured quad;
//   (d) the empty render step of bench/FrameCost.
// Prints the figures, (a)/(b) (aim at most 1.3), (c)/(d) (aim at most 1.2) and the table's own draw
// calls a frame, (a) - (d) (aim at most the card set's pages plus two), and the frames a second of
// (a). Run it under a display (Xvfb is fine).
//   TableDraw [frames]      (default 300 a case and round)
#include "CardTableScene.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
    // The card set's two pages: the cards, and the piles with their symbols.
    constexpr size_t kTableDrawPages = 2;
}

int main(int argc, char** argv)
{
    constexpr int kRounds = 3;
    const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
    Bench::CardTableScene scene(L"spider.xml");
    if (!scene.Ready() || scene.Manager().karten.size() != 104)
    {
        std::fprintf(stderr, "no display, no device, no card set or no dealt Spider\n");
        return 1;
    }
    std::vector<Bench::Figures> live, raw, cached, empty;
    bool keptEveryRound = true;
    for (int round = 0; round < kRounds; ++round)
    {
        live.push_back(Bench::Measure(frames, [&] { scene.Frame(Bench::TableMode::LIVE); }));
        raw.push_back(Bench::Measure(frames, [&] { scene.Frame(Bench::TableMode::RAW); }));
        scene.Settle();
        keptEveryRound = keptEveryRound && scene.Cached();
        cached.push_back(Bench::Measure(frames, [&] { scene.Frame(Bench::TableMode::CACHED); }));
        keptEveryRound = keptEveryRound && scene.Cached();
        empty.push_back(Bench::Measure(frames, [&] { scene.Frame(Bench::TableMode::EMPTY); }));
    }
    const Bench::Figures a = Bench::Median(live), b = Bench::Median(raw), c = Bench::Median(cached),
                         d = Bench::Median(empty);
    const char* driver = SDL_GetCurrentVideoDriver();
    std::printf("TableDraw: %d x %d, dealt Spider, %zu quads, %d frames a case and round, %d rounds, video driver %s\n",
                Bench::kTableWidth, Bench::kTableHeight, scene.Quads(), frames, kRounds, driver ? driver : "?");
    Bench::Print("(a) live frame, drawer dirty", a);
    Bench::Print("(b) the same quads to DrawQuads", b);
    Bench::Print("(c) cached frame", c);
    Bench::Print("(d) empty render step", d);
    std::printf("(a)/(b) CPU %.2f (aim at most 1.3); (c)/(d) CPU %.2f (aim at most 1.2)\n", a.cpuMs / b.cpuMs,
                c.cpuMs / d.cpuMs);
    std::printf("the table's draw calls a frame, (a) - (d): %.1f (aim at most %zu, the pages plus two); cached "
                "%s\n",
                a.drawCalls - d.drawCalls, kTableDrawPages + 2,
                keptEveryRound ? "in every round" : "NOT in every round");
    std::printf("frames a second of (a): %.1f\n", a.fps);
    return 0;
}
