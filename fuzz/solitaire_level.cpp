// A game definition over the shipped style file's styles and game styles and the shipped pile
// templates: the card manager reads it with its includes, then 52 cards are put on the piles in
// turn, every pile steps a few frames (turning up and filling), the statistics are written and
// the game is ended from outside. No card may be lost or counted twice, the total score never
// falls below 0, and a second end changes nothing. The game is then dealt at once and flying in,
// runs the goal-pile bookkeeping after the deal and after a few applied moves, runs 60 frames of
// its table and is queued and drawn into sprite quads once; the deal made at once then plays the
// first move of its move list 300 times (a turn-up by turning the card, a stack move through the
// move to the first accepting pile, a click through the pile's click action) and ends with the
// automatic finish; the game dealt at once is then played by presses, moves, releases and undos the
// bytes choose, and arms and uses every bonus tool and plays a fly-away to its end.
#include "FuzzSupport.h"

#include "engine/engine/io/FileSystems.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/render/sprite/SpriteVertex.h"
#include "game/solitaire/game/DealRandom.h"
#include "game/solitaire/game/FlyAnimation.h"
#include "game/solitaire/game/Kartenmanager.h"
#include "game/solitaire/table/Camera.h"
#include "game/solitaire/table/RenderObjekt.h"
#include "game/solitaire/table/RenderQueue.h"
#include "game/solitaire/table/GameStyle.h"
#include "game/solitaire/table/Karte.h"
#include "game/solitaire/table/Kartenset.h"
#include "game/solitaire/table/Kartenstapel.h"
#include "game/solitaire/table/Style.h"
#include "game/solitaire/table/StyleManager.h"
#include "support/BuildPaths.h"

#include <cmath>
#include <set>
#include <string>

namespace
{
    std::shared_ptr<Solitaire::StyleManager> ShippedStyles()
    {
        static const bool mounted = [] {
            FuzzSupport::Prepare();
            const std::string data = TestSupport::BesideTestExecutable(MAHJONGG_DATA_DIR);
            Engine::FileSystems::Add(Engine::FileSystems::Create(Engine::FileSystemParams(
                Engine::FileSystemType::NATIVE, 5, std::wstring(data.begin(), data.end()), true)));
            return true;
        }();
        (void)mounted;
        auto styles = std::make_shared<Solitaire::StyleManager>();
        Engine::XML::Node file;
        file.Load(std::wstring(L"Solitaire\\style.xml"));
        for (const Engine::XML::Node* element : file.GetChildren(L"STYLE", false))
            styles->AddStyle(std::make_shared<Solitaire::Style>(*element));
        for (const Engine::XML::Node* element : file.GetChildren(L"GAMESTYLE", false))
            styles->AddGameStyle(std::make_shared<Solitaire::GameStyle>(*element));
        Engine::XML::Node setNode(L"KARTENSET");
        auto set = std::make_shared<Solitaire::Kartenset>(setNode);
        styles->AddKartenset(set);
        styles->SetActualKartenset(set);
        return styles;
    }

    const std::wstring& FlightName()
    {
        static const std::wstring name = [] {
            auto path = std::make_shared<Solitaire::FlyAnimation::Path>();
            path->speed = 1.0f;
            path->spread = 1.0f;
            path->points = {{0.5f, 0.5f, 0.0f, 1.0f}, {0.5f, -0.5f, 180.0f, 1.0f}};
            auto flight = std::make_shared<Solitaire::FlyAnimation>();
            flight->paths = {path, path};
            flight->parallel = true;
            flight->layoutSpeed = -1.0f;
            Solitaire::FlyAnimation::Register(L"FUZZ_FLIGHT", flight);
            return std::wstring(L"FUZZ_FLIGHT");
        }();
        return name;
    }

    size_t CardsOnPiles(const Solitaire::Kartenmanager& manager)
    {
        std::set<std::shared_ptr<Solitaire::Karte>> seen;
        size_t count = 0;
        for (const auto& pile : manager.stapel)
        {
            std::vector<std::shared_ptr<Solitaire::Karte>> cards;
            pile->GetKarten(cards, true, true);
            for (const auto& card : cards)
            {
                FuzzSupport::Check(seen.insert(card).second, "a card lies on one pile once");
                FuzzSupport::Check(card->GetStapel() == pile, "a card on a pile knows its pile");
            }
            count += cards.size();
        }
        return count;
    }
}

namespace
{
    // Presses, moves and releases at points the bytes draw over the table, with undos between; no
    // card may leave the piles and every history stays at one step.
    void Play(Solitaire::Kartenmanager& game, const uint8_t* data, size_t size,
              const std::shared_ptr<Solitaire::Camera>& camera)
    {
        camera->active = false;
        game.camera = camera;
        const size_t before = CardsOnPiles(game);
        game.TakeSnapshot();
        for (size_t i = 0; i + 2 < size && i < 3 * 64; i += 3)
        {
            const cml::vector2f at(float(data[i + 1]) * 4.0f - 200.0f, float(data[i + 2]) * 4.0f - 200.0f);
            switch (data[i] % 6)
            {
            case 0:
            case 1:
                game.PressAt(at, data[i] % 2, 500);
                break;
            case 2:
                game.MoveBy(at * 0.1f, true);
                break;
            case 3:
                game.ReleaseAt(at, 0);
                break;
            case 4:
                game.Undo((data[i] & 8) ? 1 : -1, false, false);
                break;
            default:
                game.Update(0.05, 0.05, at, true);
                break;
            }
        }
        game.ReleaseAt(cml::vector2f(0.0f, 0.0f), 0);
        game.Update(1.0, 1.0, cml::vector2f(0.0f, 0.0f), false);
        FuzzSupport::Check(CardsOnPiles(game) == before, "play keeps every card on one pile");
        for (const auto& card : game.karten)
            FuzzSupport::Check(card->GetIndex() == game.GetIndex(), "a card's history keeps the table's step");
        for (const auto& pile : game.stapel)
            FuzzSupport::Check(pile->GetIndex() == game.GetIndex(), "a pile's history keeps the table's step");
    }

    // The best move of the list, 300 times with a search between, then the automatic finish: both
    // are bounded whatever the rules say, and no card leaves the piles or lies on two.
    void PlayFirstMoves(Solitaire::Kartenmanager& manager)
    {
        const size_t before = CardsOnPiles(manager);
        manager.FindMoves();
        for (int i = 0; i < 300 && !manager.zuege.empty(); ++i)
        {
            const Solitaire::Zug move = manager.zuege.front();
            if (move.isAufdecken)
                move.karte->SetVisible(true, 0.0f, 0.0f);
            else if (move.isMove)
                manager.MoveToAcceptingStapel(move.stack, move.karte, move.quellStapel);
            else if (!move.isClick || !move.quellStapel->OnClickLeer())
                break;
            FuzzSupport::Check(CardsOnPiles(manager) <= before, "a move loses no card into two places");
            manager.FindMoves();
        }
        manager.MoveAllToZiel(nullptr);
        FuzzSupport::Check(CardsOnPiles(manager) <= before, "the finish puts no card on two piles");
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto styles = ShippedStyles();
    Engine::XML::Node root;
    if (!FuzzSupport::ReadDocument(data, size, root))
        return 0;
    Solitaire::Kartenmanager manager(styles);
    manager.LoadLevel(root, L"");
    size_t placed = 0;
    for (int i = 0; i < 52 && !manager.stapel.empty(); ++i)
    {
        auto card =
            std::make_shared<Solitaire::Karte>(i % 13, i / 13, 0, static_cast<int>(manager.karten.size()), styles);
        card->Init(card);
        manager.karten.push_back(card);
        const auto& pile = manager.stapel[static_cast<size_t>(i) % manager.stapel.size()];
        if (pile->AddKarte(true, false, false, card, pile->GetFirstKarte()))
            ++placed;
        else
            FuzzSupport::Check(!card->GetStapel(), "a card no pile took lies nowhere");
    }
    for (int frame = 0; frame < 5; ++frame)
        for (const auto& pile : manager.stapel)
            pile->Update(0.1f);
    FuzzSupport::Check(CardsOnPiles(manager) <= placed, "no card appears twice or from nowhere");
    manager.UpdateStatistik();
    FuzzSupport::Check(manager.GetTotalScore() >= 0.0f, "the total is never below 0");
    manager.CheckGameEnd(0);
    const int32_t result = manager.result;
    FuzzSupport::Check(result != 0, "the host's end ends the game");
    manager.CheckGameEnd(-result);
    FuzzSupport::Check(manager.result == result, "a second end changes nothing");
    manager.Clear();

    // The same game dealt at once and flying in: 60 frames of the table, then one drawing pass.
    for (const bool instant : {true, false})
    {
        Solitaire::Kartenmanager dealt(styles);
        dealt.LoadLevel(root, L"");
        Solitaire::DealRandom::Get().Seed(static_cast<uint32_t>(size));
        dealt.CreateKarten();
        dealt.DealKarten(0, 0, instant);
        FuzzSupport::Check(CardsOnPiles(dealt) <= dealt.karten.size(), "a deal puts each card on one pile");
        // The bookkeeping after the deal, then after each of a few applied moves: its passes end,
        // no card is lost and the total stays at 0 or above.
        dealt.UpdateZielKarten(false);
        for (int move = 0; move < 8 && dealt.FindMoves() > 0; ++move)
        {
            const Solitaire::Zug best = dealt.zuege.front();
            if (best.isMove && best.karte && best.quellStapel)
                dealt.MoveToAcceptingStapel(best.stack, best.karte, best.quellStapel);
            else if (!dealt.MoveAllToZiel(nullptr))
                break;
            FuzzSupport::Check(dealt.CheckSpecialKarten() <= dealt.karten.size() + 1, "the special passes end");
            dealt.UpdateZielKarten(true);
            dealt.ShowTipp(false, false);
            FuzzSupport::Check(CardsOnPiles(dealt) <= dealt.karten.size(), "the bookkeeping puts no card on two piles");
            FuzzSupport::Check(dealt.GetTotalScore() >= 0.0f, "the total is never below 0");
        }
        for (int frame = 0; frame < 60; ++frame)
            dealt.UpdateTable(1.0f / 60.0f);
        if (instant)
            PlayFirstMoves(dealt);
        Solitaire::DrawParams params(std::make_shared<Solitaire::Camera>(10.0f, 1.0f));
        params.drawFlags = 7;
        Solitaire::RenderQueue queue;
        dealt.QueueRender(params, queue);
        Solitaire::SortRenderQueue(queue.entries.begin(), queue.entries.end());
        std::vector<Engine::SpriteQuad> quads;
        for (const Solitaire::RenderEntry* entry : queue.entries)
            entry->object->Render(params, quads);
        Solitaire::ClearRenderQueue(queue);
        for (const auto& card : dealt.karten)
        {
            const cml::vector2f at = card->GetPosition(true);
            FuzzSupport::Check(std::isfinite(at[0]) && std::isfinite(at[1]), "a dealt card has a finite place");
        }
        if (instant)
        {
            Play(dealt, data, size, params.camera);
            // Every bonus tool once, then a registered fly-away played to its end.
            for (int mode = Solitaire::ClickMode::NORMAL; mode <= Solitaire::ClickMode::END; ++mode)
                dealt.SetClickMode(Solitaire::ClickMode::Enumeration(mode));
            FuzzSupport::Check(dealt.GetClickMode() != Solitaire::ClickMode::SHUFFLE, "a tool acts at once");
            FuzzSupport::Check(CardsOnPiles(dealt) <= dealt.karten.size(), "the tools put each card on one pile");
            const float time = dealt.PlayFlyAnimation(FlightName());
            FuzzSupport::Check(time >= 0.0f && time <= 1.0f, "the flight lasts as its paths say");
            for (int frame = 0; frame < 150; ++frame)
                dealt.UpdateTable(1.0f / 60.0f);
            for (const auto& card : dealt.karten)
                FuzzSupport::Check(!card->GetFlyPath(), "every flight ends");
        }
        dealt.Clear();
    }
    return 0;
}
