// A stack of eight cards dragged across the dealt Klondike table (game number 4711, the "CLASSIC"
// set) drawn at 1024 x 768 by the card table's drawer, beside the same table still; frames per
// second and process CPU per frame:
//   (a) the drag: the cursor moves every frame (the manager's move with the left button held, as
//       the table window's cursor move calls it), the manager's frame update runs with the hover
//       pass every 100 ms, the drawer is dirty every frame;
//   (b) the still live frame of bench/TableDraw on the same table: the manager's frame update with
//       the cursor still, the drawer dirty every frame.
// The eight cards, king down to six in alternating colours, are laid on the seventh column from
// wherever the deal put them. Every round presses on the king, drags for the frames, lets go over
// the column again (the stack goes home) and lets the table settle before the still frames.
// Prints both figures, (a)/(b) (aim at most 1.2) and the frames a second of (a). Run it under a
// display (Xvfb is fine).
//   TableDrag [frames]      (default 300 a case and round)
#include "CardTableScene.h"

#include "game/solitaire/table/Kartenstapel.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace
{
    constexpr unsigned long kTableDragDoubleClick = 500;
    constexpr float kTableDragFrame = 1.0f / 60.0f;

    // King down to six in alternating colours on the seventh column, face up; the king, or null
    // when a card or the column is missing or the column refused a card.
    std::shared_ptr<Solitaire::Karte> LayTableDragStack(Solitaire::Kartenmanager& manager)
    {
        using Solitaire::KartenFarbe;
        using Solitaire::KartenWert;
        const std::shared_ptr<Solitaire::Kartenstapel> column = manager.GetStapel(L"TABLEAU_7");
        if (!column)
            return nullptr;
        const std::pair<KartenWert::Enumeration, KartenFarbe::Enumeration> run[] = {
            {KartenWert::KOENIG, KartenFarbe::KREUZ}, {KartenWert::DAME, KartenFarbe::HERZ},
            {KartenWert::BUBE, KartenFarbe::PIK},     {KartenWert::ZEHN, KartenFarbe::KARO},
            {KartenWert::NEUN, KartenFarbe::KREUZ},   {KartenWert::ACHT, KartenFarbe::HERZ},
            {KartenWert::SIEBEN, KartenFarbe::PIK},   {KartenWert::SECHS, KartenFarbe::KARO}};
        std::shared_ptr<Solitaire::Karte> king;
        for (const auto& [value, colour] : run)
        {
            const auto found = std::find_if(manager.karten.begin(), manager.karten.end(), [&](const auto& card) {
                return card->GetWert() == value && card->GetFarbe() == colour;
            });
            if (found == manager.karten.end())
                return nullptr;
            const std::shared_ptr<Solitaire::Karte> card = *found;
            if (const std::shared_ptr<Solitaire::Kartenstapel> from = card->GetStapel())
                from->RemoveKarte(true, card);
            if (!column->AddKarte(true, true, true, card, nullptr))
                return nullptr;
            card->SetVisible(true, 0.0f, 0.0f);
            if (!king)
                king = card;
        }
        for (const std::shared_ptr<Solitaire::Kartenstapel>& pile : manager.stapel)
            pile->Anordnen(0.0f, {}, 0.0f);
        return king;
    }

    // The table left to come to rest, its cursor away from every card.
    void SettleTableDrag(Bench::CardTableScene& scene)
    {
        for (int frame = 0; frame < 600; ++frame)
            scene.Manager().Update(kTableDragFrame, kTableDragFrame, cml::vector2f(-1000.0f, -1000.0f), false);
        Bench::tableTick += 1000;
    }

    // Where the king shows: the middle of the part above the queen.
    cml::vector2f TableDragGrip(Bench::CardTableScene& scene, const Solitaire::Karte& king)
    {
        Engine::RECTANGLE<float> rect;
        king.GetRect(rect, true, scene.View());
        float free = rect.bottom;
        for (const std::shared_ptr<Solitaire::Karte>& above : king.GetAbove())
        {
            Engine::RECTANGLE<float> over;
            above->GetRect(over, true, scene.View());
            free = std::min(free, over.top);
        }
        return cml::vector2f((rect.left + rect.right) / 2.0f, (rect.top + free) / 2.0f);
    }
}

int main(int argc, char** argv)
{
    constexpr int kRounds = 3;
    const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
    Bench::CardTableScene scene(L"klondike.xml");
    if (!scene.Ready())
    {
        std::fprintf(stderr, "no display, no device, no card set or no dealt Klondike\n");
        return 1;
    }
    Solitaire::Kartenmanager& manager = scene.Manager();
    const std::shared_ptr<Solitaire::Karte> king = manager.karten.size() == 52 ? LayTableDragStack(manager) : nullptr;
    if (!king)
    {
        std::fprintf(stderr, "no stack of eight on the seventh column\n");
        return 1;
    }
    SettleTableDrag(scene);
    std::vector<Bench::Figures> dragged, still;
    size_t held = 0;
    for (int round = 0; round < kRounds; ++round)
    {
        scene.Frame(Bench::TableMode::LIVE);
        const cml::vector2f grip = TableDragGrip(scene, *king);
        still.push_back(Bench::Measure(frames, [&] {
            scene.Frame(Bench::TableMode::LIVE, [&] { manager.Update(kTableDragFrame, kTableDragFrame, grip, false); });
        }));

        // Out and back on an ellipse over the table, one lap in the timed frames.
        manager.PressAt(grip, 0, kTableDragDoubleClick);
        held = manager.dragStack.size();
        cml::vector2f cursor = grip;
        int step = 0;
        dragged.push_back(Bench::Measure(frames, [&] {
            scene.Frame(Bench::TableMode::LIVE, [&] {
                const float turn = 2.0f * 3.14159265f * static_cast<float>(++step) / static_cast<float>(frames);
                const cml::vector2f next =
                    grip + cml::vector2f(-350.0f * (1.0f - std::cos(turn)), 200.0f * std::sin(turn));
                manager.MoveBy(next - cursor, true);
                cursor = next;
                manager.Update(kTableDragFrame, kTableDragFrame, cursor, false);
            });
        }));
        manager.ReleaseAt(grip, 0);
        SettleTableDrag(scene);
    }
    const Bench::Figures a = Bench::Median(dragged), b = Bench::Median(still);
    const char* driver = SDL_GetCurrentVideoDriver();
    std::printf("TableDrag: %d x %d, dealt Klondike, a stack of %zu cards dragged, %d frames a case and round, %d "
                "rounds, video driver %s\n",
                Bench::kTableWidth, Bench::kTableHeight, held, frames, kRounds, driver ? driver : "?");
    Bench::Print("(a) dragging, drawer dirty", a);
    Bench::Print("(b) still live frame, drawer dirty", b);
    std::printf("(a)/(b) CPU %.2f (aim at most 1.2)\n", a.cpuMs / b.cpuMs);
    std::printf("frames a second of (a): %.1f\n", a.fps);
    return held == 8 ? 0 : 1;
}
