// The card table at rest, on the shipped content with a renderer and a sound that only keep
// account: the game's update and render step on the table screen "KARTENTISCH" with the dealt
// Spider table (104 cards) at rest, (a), beside the same steps on the same screen with no card game
// on it, (b), in the same run, rounds alternating. Aim: (a)/(b) at most 1.2, and once the caches'
// delay has passed no frame is drawn in (a). Prints both figures, the ratio and the frames drawn.
//   TableRest [frames]      (default 20000 a case and round)
#include "engine/engine/app/FrameStatistics.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/time/Timer.h"
#include "game/app/GameMenus.h"
#include "game/app/StoryMahjonggGame.h"
#include "game/menues/Menu.h"
#include "game/menues/MenuManager.h"
#include "game/misc/profile/BaseProfil.h"
#include "game/misc/profile/ProfilManager.h"
#include "game/solitaire/game/Kartenmanager.h"
#include "game/solitaire/screen/CardGameScreen.h"
#include "game/solitaire/table/Karte.h"
#include "support/ShippedGame.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace
{
    constexpr int kRounds = 5;

    struct Figures
    {
        double usPerFrame = 0.0;
        uint64_t drawn = 0;
    };

    class Table
    {
    public:
        Table()
        {
            game = std::make_unique<Mahjongg::StoryMahjonggGame>();
            game->GetProfilManager()->AddProfil(true, std::make_shared<Misc::BaseProfil>(L"Bench"));
            menus = game->GetGameMenus() ? game->GetGameMenus()->GetManager() : nullptr;
        }

        bool Ready() const { return menus && game->GetCardGameScreen(); }

        void Frame()
        {
            Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
            Engine::Timer& updates = engine->GetUpdateTimer();
            updates.Update(1.0 / 60.0, true);
            engine->updateSignal.emit(updates);
            engine->renderSignal.emit(engine->GetRenderTimer());
        }

        // Frames for at least that wall time: the GUI's and the drawer's caches count real time.
        void Settle(double seconds)
        {
            const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
            while (std::chrono::steady_clock::now() < end)
            {
                Frame();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }

        // (b): the table screen shown without a game on it.
        bool Empty()
        {
            menus->SetActiveMenu(Solitaire::CardGameScreen::kChooserMenu, -1.0);
            Settle(1.0);
            menus->SetActiveMenu(Solitaire::CardGameScreen::kTableMenu, -1.0);
            Settle(2.5);
            return !game->GetCardGameScreen()->GetManager() && active() == Solitaire::CardGameScreen::kTableMenu;
        }

        // (a): Spider chosen and dealt, every card at rest.
        bool Dealt()
        {
            menus->SetActiveMenu(Solitaire::CardGameScreen::kChooserMenu, -1.0);
            Settle(1.0);
            Solitaire::CardGameScreen& screen = *game->GetCardGameScreen();
            if (!screen.Choose(L"SOLITAIRE_SPIDER") || !screen.StartChosen())
                return false;
            Settle(3.0);
            const Solitaire::Kartenmanager* cards = screen.GetManager();
            return cards && cards->karten.size() == 104 &&
                   std::all_of(cards->karten.begin(), cards->karten.end(),
                               [](const auto& card) { return card->IsAtRest(); });
        }

        Figures Measure(int frames)
        {
            const uint64_t before = Engine::FrameStatistics::drawnFrames;
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < frames; ++i)
                Frame();
            const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            return Figures{wall * 1e6 / frames, Engine::FrameStatistics::drawnFrames - before};
        }

        MahjonggTest::ShippedGame shipped;
        std::unique_ptr<Mahjongg::StoryMahjonggGame> game;
        std::shared_ptr<Menues::MenuManager> menus;

    private:
        std::wstring active() const
        {
            const std::shared_ptr<Menues::Menu> menu = menus->GetActiveMenu();
            return menu ? menu->GetName() : std::wstring();
        }
    };

    double Median(std::vector<double> values)
    {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    }
}

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::max(100, std::atoi(argv[1])) : 20000;
    Table table;
    if (!table.Ready())
    {
        std::fprintf(stderr, "the game has no card screen\n");
        return 1;
    }
    std::vector<double> atRest;
    std::vector<double> empty;
    uint64_t drawnAtRest = 0;
    uint64_t drawnEmpty = 0;
    for (int round = 0; round < kRounds; ++round)
    {
        if (!table.Empty())
        {
            std::fprintf(stderr, "the table screen does not show without a game\n");
            return 1;
        }
        const Figures b = table.Measure(frames);
        if (!table.Dealt())
        {
            std::fprintf(stderr, "Spider is not dealt, or its table does not come to rest\n");
            return 1;
        }
        const Figures a = table.Measure(frames);
        atRest.push_back(a.usPerFrame);
        empty.push_back(b.usPerFrame);
        drawnAtRest += a.drawn;
        drawnEmpty += b.drawn;
    }
    const double a = Median(atRest);
    const double b = Median(empty);
    std::printf("(a) Spider at rest on the table screen   %8.3f us/frame, %llu frames drawn of %d\n", a,
                static_cast<unsigned long long>(drawnAtRest), frames * kRounds);
    std::printf("(b) the table screen with no card game   %8.3f us/frame, %llu frames drawn of %d\n", b,
                static_cast<unsigned long long>(drawnEmpty), frames * kRounds);
    std::printf("(a)/(b) %.3f (aim at most 1.2); frames drawn at rest %llu (aim 0)\n", b > 0.0 ? a / b : 0.0,
                static_cast<unsigned long long>(drawnAtRest));
    return 0;
}
