#include "ProgramPlayer.h"

#include "engine/sound/FakeSound.h"
#include "engine/sound/SoundManager.h"
#include "game/solitaire/game/Kartenmanager.h"
#include "game/solitaire/screen/CardGameScreen.h"
#include "game/solitaire/table/Camera.h"
#include "game/solitaire/table/Karte.h"
#include "game/solitaire/table/Kartenstapel.h"

#include <algorithm>
#include <cmath>

namespace
{
    using CardPtr = std::shared_ptr<Solitaire::Karte>;
    using PilePtr = std::shared_ptr<Solitaire::Kartenstapel>;

    // Klondike number 4711 on the table, played through the cursor and the GUI system's hit test;
    // the sound device is a recording stand-in.
    class ProgramCardPlay : public ProgramPlayer
    {
    protected:
        void BeforeGame() override
        {
            // The table's hover pass waits 100 ms between looks; that wait runs on the steps'
            // clock here, or a slow machine and a fast one see different hovers.
            stepping = this;
            previousTicks = Solitaire::Kartenmanager::tickCount;
            Solitaire::Kartenmanager::tickCount = [] { return stepping->tick; };
            Engine::SoundManager* const sounds = engine->GetSoundManager();
            ASSERT_TRUE(
                sounds->UninstallSound(std::shared_ptr<Engine::ISound>(engine->GetSound(), [](Engine::ISound*) {})));
            recorder = std::make_shared<SoundFakes::Sound>(sounds->GetParams());
            // The stand-in knows only the cues it is given (a missing cue sounds nothing); the table
            // asks for these, each playing a wave of its own name.
            std::wstring cues;
            for (const std::wstring cue : {L"CARD_PLACE", L"CARD_ERROR", L"CARD_TO_GOAL", L"CARD_DEAL", L"CARD_FLIP",
                                           L"CARD_UNDO", L"CARD_HINT"})
                cues +=
                    L"<CUE NAME=\"" + cue + L"\"><WAVES_TO_PLAY><WAVE WAVE=\"" + cue + L"\"/></WAVES_TO_PLAY></CUE>";
            recorder->LoadDefinitions(L"<SOUNDS>" + cues + L"</SOUNDS>");
            ASSERT_TRUE(sounds->InstallSound(recorder));
        }

        void TearDown() override
        {
            ProgramPlayer::TearDown();
            Solitaire::Kartenmanager::tickCount = previousTicks;
            stepping = nullptr;
        }

        static inline ProgramCardPlay* stepping = nullptr;
        uint32_t (*previousTicks)() = nullptr;

        // The cues started since the last call, by name.
        std::vector<std::wstring> Cues()
        {
            std::vector<std::wstring> names;
            for (; heardCues < recorder->cues.size(); ++heardCues)
                for (const auto& wave : recorder->cues[heardCues]->waves)
                    names.push_back(wave->GetName());
            return names;
        }
        static bool Has(const std::vector<std::wstring>& cues, const wchar_t* cue)
        {
            return std::find(cues.begin(), cues.end(), cue) != cues.end();
        }

        void OpenKlondike()
        {
            game->GetCardGameScreen()->SetCommandLine(L"-SOLITAIRE_GAME 4711");
            Step(40);
            Click(L"MAIN_MENU_ROW|MAIN_CARDS");
            ASSERT_TRUE(StepUntil([this] { return ActiveMenu() == L"KARTENSPIELE"; }, 2.0)) << Where();
            Step(30);
            Click(L"CARD_GAMES_PANEL|CARD_GAME_PLAY");
            ASSERT_TRUE(StepUntil([this] { return ActiveMenu() == L"KARTENTISCH"; }, 2.0)) << Where();
            Step(40);
            cards = game->GetCardGameScreen()->GetManager();
            camera = game->GetCardGameScreen()->GetCamera();
            ASSERT_TRUE(cards && camera);
        }

        std::wstring Text(const std::wstring& path) const
        {
            const std::shared_ptr<Engine::GUIWindow> shown = Window(path);
            std::wstring text;
            if (shown)
                shown->GetText(text);
            return text;
        }

        // Where the card shows on the screen: the middle of its part above the card lying on it.
        cml::vector2f At(const CardPtr& card) const
        {
            Engine::RECTANGLE<float> rect;
            card->GetRect(rect, true, nullptr);
            float free = rect.bottom;
            for (const CardPtr& above : card->GetAbove())
            {
                Engine::RECTANGLE<float> over;
                above->GetRect(over, true, nullptr);
                free = std::min(free, over.top);
            }
            return camera->WorldToScreen(cml::vector2f((rect.left + rect.right) / 2.0f, (rect.top + free) / 2.0f),
                                         true);
        }
        cml::vector2f At(const PilePtr& pile) const
        {
            Engine::RECTANGLE<float> rect;
            pile->GetRect(rect, nullptr);
            return camera->WorldToScreen(
                cml::vector2f((rect.left + rect.right) / 2.0f, (rect.top + rect.bottom) / 2.0f), true);
        }

        size_t CountOn(const wchar_t* pile) const
        {
            std::vector<CardPtr> held;
            cards->GetStapel(pile)->GetKarten(held, true, true);
            return held.size();
        }

        std::shared_ptr<SoundFakes::Sound> recorder;
        size_t heardCues = 0;
        Solitaire::Kartenmanager* cards = nullptr;
        std::shared_ptr<Solitaire::Camera> camera;
    };
}

// The player's mouse plays Klondike: the best move dragged onto its target, a card dropped where
// it may not lie flies back, the stock deals three, a double click sends a card on, "Undo" takes
// the last step back, and resting on a card shows its tooltip in the panel.
TEST_F(ProgramCardPlay, CardsAreDraggedDroppedDealtSentAndTakenBack)
{
    OpenKlondike();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(cards->GetIndex(), 0) << "the deal is the first step";

    // The best move, by its screen points, onto its target.
    cml::vector2f from;
    cml::vector2f to;
    ASSERT_TRUE(cards->GetTestMovePoints(from, to));
    const Solitaire::Zug best = cards->zuege.front();
    ASSERT_TRUE(best.isMove);
    // Game 4711 offers an ace for a foundation first: the drop scores and starts the combo.
    ASSERT_EQ(best.zielStapel->goalMode, Solitaire::ZielStapel::ZIEL);
    Cues();
    Drag(from, to);
    EXPECT_EQ(best.karte->GetStapel(), best.zielStapel) << Where();
    EXPECT_EQ(cards->GetIndex(), 1);
    const std::vector<std::wstring> placed = Cues();
    EXPECT_TRUE(Has(placed, L"CARD_PLACE") && Has(placed, L"CARD_TO_GOAL")) << placed.size();
    EXPECT_FLOAT_EQ(cards->scores[Solitaire::ScoreEvent::MOVE_ON_ZIEL], 10.0f);
    const float points = std::round(cards->GetTotalScore());
    EXPECT_GT(points, 8.0f) << "ten for the card, less a little time";
    EXPECT_EQ(Text(L"CARD_SIDE_PANEL|I_CARD_POINTS"), L"Points: " + std::to_wstring(int(points)));
    EXPECT_EQ(Text(L"CARD_SIDE_PANEL|I_CARD_COMBO"), L"Combo 1  x1.0");

    // A free face-up card dropped on a column that refuses it flies back with the error cue.
    CardPtr lone;
    PilePtr refusing;
    for (const CardPtr& card : cards->karten)
    {
        const PilePtr pile = card->GetStapel();
        if (!pile || pile->kind != Solitaire::StapelTyp::TABLEAU || !card->IsVisible() || !card->GetAbove().empty())
            continue;
        std::vector<Solitaire::StackEntry> stack;
        card->GetStack(stack, false, 0, -1);
        for (const PilePtr& other : cards->stapel)
            if (other != pile && other->kind == Solitaire::StapelTyp::TABLEAU && other->GetFirstKarte() &&
                !other->Accepts(stack, nullptr))
            {
                lone = card;
                refusing = other;
            }
        if (lone)
            break;
    }
    ASSERT_TRUE(lone && refusing);
    const PilePtr home = lone->GetStapel();
    Drag(At(lone), At(refusing->GetFirstKarte()));
    EXPECT_EQ(lone->GetStapel(), home);
    EXPECT_TRUE(Has(Cues(), L"CARD_ERROR"));
    EXPECT_EQ(cards->GetIndex(), 1) << "a refused drop is no step";
    Engine::RECTANGLE<float> back;
    lone->GetRect(back, true, camera);
    Engine::RECTANGLE<float> target;
    lone->GetRect(target, false, camera);
    EXPECT_NEAR(back.left, target.left, 1.0f) << "the card lies on its column again";

    // A click on the stock deals three to the waste.
    const size_t waste = CountOn(L"WASTE");
    ClickAt(At(cards->GetStapel(L"STOCK")));
    Step(30);
    EXPECT_EQ(CountOn(L"WASTE"), waste + 3);
    EXPECT_EQ(cards->GetIndex(), 2);

    // "Undo" takes the deal back.
    Click(L"CARD_SIDE_PANEL|CARD_UNDO");
    Step(30);
    EXPECT_EQ(CountOn(L"WASTE"), waste);
    EXPECT_EQ(cards->GetIndex(), 1);
    EXPECT_EQ(best.karte->GetStapel(), best.zielStapel) << "the move before stays";

    // A double click (the cursor sends a second press as its double start, then as a start) on
    // a card some other pile takes sends it there.
    CardPtr sent;
    for (const Solitaire::Zug& move : cards->zuege)
        if (move.isMove && move.karte && move.karte->GetAbove().empty())
            sent = move.karte;
    if (sent)
    {
        const PilePtr before = sent->GetStapel();
        cursor->SetPosition(At(sent));
        Step();
        Press();
        Release();
        ++Engine::InputControllerManager::EventCounter;
        Engine::ProcessedList twice(L"TEST");
        gui->CursorStartDBL(*cursor, Engine::CursorAction::ACTION1, twice);
        Press();
        Release();
        Step(30);
        EXPECT_NE(sent->GetStapel(), before) << "sent on by the double click";
        EXPECT_EQ(cards->GetIndex(), 2);
    }

    // Resting on a card fills the tooltip panel. The column's last card may still be on its way or
    // turning after the send; the cursor follows it until a card is under the mouse.
    std::vector<CardPtr> column;
    cards->GetStapel(L"TABLEAU_7")->GetKarten(column, false, true);
    ASSERT_FALSE(column.empty());
    EXPECT_TRUE(StepUntil(
        [&] {
            cursor->SetPosition(At(column.back()));
            return cards->hoverKarte != nullptr;
        },
        3.0));
    Step(10);
    EXPECT_FALSE(Text(L"CARD_SIDE_PANEL|I_CARD_TOOLTIP").empty());
    EXPECT_TRUE(cards->hoverKarte);
}
