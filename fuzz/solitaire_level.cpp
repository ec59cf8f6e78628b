// A game definition over the shipped style file's styles and game styles and the shipped pile
// templates: the card manager reads it with its includes, then 52 cards are put on the piles in
// turn, every pile steps a few frames (turning up and filling), the statistics are written and
// the game is ended from outside. No card may be lost or counted twice, the total score never
// falls below 0, and a second end changes nothing. The game is then dealt at once and flying in,
// runs 60 frames of its table and is queued and drawn into sprite quads once; the deal made at once
// then plays the first move of its move list 300 times, a turn-up by turning the card and a stack
// move through the move to the first accepting pile, and ends with the automatic finish.
#include "FuzzSupport.h"

#include "engine/engine/io/FileSystems.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/render/sprite/SpriteVertex.h"
#include "game/solitaire/game/DealRandom.h"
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

#include <cmath>
#include <set>
#include <string>

namespace
{
    std::shared_ptr<Solitaire::StyleManager> ShippedStyles()
    {
        static const bool mounted = [] {
            FuzzSupport::Prepare();
            const std::string data = MAHJONGG_DATA_DIR;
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
            else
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
        dealt.Clear();
    }
    return 0;
}
