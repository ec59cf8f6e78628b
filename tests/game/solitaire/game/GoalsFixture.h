/*
 * Sets up a table whose scoring can be read back as text and numbers. Goals puts a game style on
 * the table and connects Heard, after which Move sets off the scoring; the signals collect in
 * Heard's text in the order they arrive, and Points reads the manager's scores. RecordingStatistik
 * and Particles are separate: Goals does not attach them, so a test that wants them has to do so
 * itself.
 */
#pragma once

#include "../rules/RulesFixture.h"

#include "engine/engine/xml/XMLNode.h"
#include "game/misc/particles/PartikelManager.h"
#include "game/misc/profile/Statistik.h"
#include "game/misc/progress/Achivement.h"
#include "game/solitaire/table/GameStyle.h"

#include <memory>
#include <string>
#include <vector>

// A rules table with a game style that scores like the shipped STANDARD one, statistics and
// achievements that write down every change, a particle manager that keeps what is started, and
// the manager's signals written down as text.
namespace GoalsTest
{
    using namespace RulesTest;

    class RecordingStatistik : public Misc::BaseStatistik
    {
    public:
        // Noted first and then passed on, so the base class still does its work. The value is cut
        // to a whole number: 2.7 would be written as 2.
        void ApplyChange(const Misc::StatistikChange& change) override
        {
            changes.push_back(std::wstring(change.name) + L" " +
                              Misc::StatistikChangeType::ToString(change.changeType) + L" " +
                              std::to_wstring(static_cast<int>(change.value)));
            Misc::BaseStatistik::ApplyChange(change);
        }
        // The changes of that statistic, as "NAME TYPE value".
        std::vector<std::wstring> Of(const std::wstring& name) const
        {
            // The space belongs to the comparison, so a name does not also catch longer names that
            // begin with it. The matches keep the order in which they were applied.
            std::vector<std::wstring> out;
            for (const std::wstring& change : changes)
                if (change.compare(0, name.size() + 1, name + L" ") == 0)
                    out.push_back(change);
            return out;
        }
        std::vector<std::wstring> changes;
    };

    // Every slot adds one piece ending in "; " to the same text, so a single comparison checks
    // which signals came, with what numbers and in what order.
    struct Heard : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
        int32_t locks(const Solitaire::Kartenmanager::Vector4& opened)
        {
            // The four numbers are cut to int and written without gaps: 1, 0, 2, 0 becomes "locks
            // 1020; ".
            text += L"locks " + std::to_wstring(int(opened[0])) + std::to_wstring(int(opened[1])) +
                    std::to_wstring(int(opened[2])) + std::to_wstring(int(opened[3])) + L"; ";
            return 0;
        }
        int32_t toZiel(Solitaire::Karte& card)
        {
            // Values count from 0 for the ASS, so a SECHS is written as "toZiel 5; ".
            text += L"toZiel " + std::to_wstring(int(card.GetWert())) + L"; ";
            return 0;
        }
        int32_t manyToZiel(const unsigned long& n)
        {
            text += L"cards " + std::to_wstring(n) + L"; ";
            return 0;
        }
        // Shared form for the four signals that carry just a card. It takes the word as an extra
        // argument, so each signal needs its own small slot to connect to.
        int32_t named(const wchar_t* what, Solitaire::Karte& card)
        {
            text += std::wstring(what) + L" " + std::to_wstring(int(card.GetWert())) + L"; ";
            return 0;
        }
        int32_t wildcard(Solitaire::Karte& card) { return named(L"wildcard", card); }
        int32_t special(Solitaire::Karte& card) { return named(L"special", card); }
        int32_t joker(Solitaire::Karte& card) { return named(L"joker", card); }
        int32_t bonus(Solitaire::Karte& card) { return named(L"bonus", card); }
        int32_t extra(Solitaire::Karte&, unsigned long found, unsigned long)
        {
            // Only the second argument is written; the card and the last number are left out of
            // the text.
            text += L"extra " + std::to_wstring(found) + L"; ";
            return 0;
        }
        int32_t combo(const unsigned long& length)
        {
            text += L"combo " + std::to_wstring(length) + L"; ";
            return 0;
        }
        int32_t comboEnded(const unsigned long& length)
        {
            text += L"ended " + std::to_wstring(length) + L"; ";
            return 0;
        }

        void Listen(Solitaire::Kartenmanager& manager)
        {
            // The manager is given this object's address, so the Heard must stay where it is while
            // connected.
            manager.LocksOpened.connect(this, &Heard::locks);
            manager.KarteToZiel.connect(this, &Heard::toZiel);
            manager.KartenToZiel.connect(this, &Heard::manyToZiel);
            manager.WildcardFound.connect(this, &Heard::wildcard);
            manager.SpecialKarteFound.connect(this, &Heard::special);
            manager.JokerFound.connect(this, &Heard::joker);
            manager.BonusKarteFound.connect(this, &Heard::bonus);
            manager.ExtraKarteFound.connect(this, &Heard::extra);
            manager.ComboChanged.connect(this, &Heard::combo);
            manager.ComboEnded.connect(this, &Heard::comboEnded);
        }
        std::wstring text;
    };

    // The points of the shipped STANDARD game style: 10 a card onto a goal pile, the factor
    // growing by 0.1 a move from the second move of a combo on.
    inline const wchar_t* kStandard =
        L"<GAMESTYLE NAME=\"S\" MOVE_ON_ZIEL=\"10\" MOVE_FROM_ZIEL=\"-15\" TIPP=\"-10\" UNDO=\"-5\" "
        L"MULTIPLIER_BONUS=\"0.1\" MIN_MULTIPLIERS_FOR_BONUS=\"2\" MAX_MULTIPLIERS_FOR_BONUS=\"10\" "
        L"AUTO_MULTIPLIER=\"1\"/>";

    inline std::shared_ptr<Misc::PartikelManager> Particles()
    {
        auto particles = std::make_shared<Misc::PartikelManager>();
        std::wstring prefabs;
        // Each emitter becomes an element with a name and nothing else, enough to be found by
        // name. A name left out here would not be in the prefabs at all.
        for (const wchar_t* name : {L"TIPP_EMITTER", L"TO_ZIEL_EMITTER", L"ADDPOINTS_EMITTER", L"REMOVEPOINTS_EMITTER",
                                    L"ADDMULTIPLIER_EMITTER", L"REMOVEMULTIPLIER_EMITTER", L"ADDCOMBO_EMITTER",
                                    L"ENDCOMBO_EMITTER", L"MAXCOMBO_EMITTER", L"EXTRACARD_EXPOSED_EMITTER",
                                    L"BONUSCARD_EXPOSED_EMITTER", L"UNLOCKED_EMITTER", L"UNKEYED_EMITTER"})
            prefabs += std::wstring(L"<PARTIKEL NAME=\"") + name + L"\"/>";
        Engine::XML::Node file;
        // The function returns a value, and GoogleTest's ASSERT macros only work in void
        // functions, hence EXPECT.
        EXPECT_TRUE(file.Deserialize(L"<R><PREFABS><PARTIKEL_PREFABS>" + prefabs + L"</PARTIKEL_PREFABS></PREFABS></R>",
                                     false, false));
        particles->Load(file);
        particles->GetSpawnRate() = 1.0f;
        return particles;
    }

    struct Goals
    {
        explicit Goals(std::initializer_list<Table::PileText> piles, const std::wstring& more = L"",
                       const wchar_t* gameStyle = kStandard)
            : table(piles, more)
        {
            // Two managers are involved: the style is added to and chosen in the table's style
            // manager, then the card manager is told of it directly. Listening starts last, so
            // signals sent during this setup stay out of the text.
            style = std::make_shared<Solitaire::GameStyle>(CardTest::Node(gameStyle));
            table.game.table.manager->AddGameStyle(style);
            table.game.table.manager->SetActualGameStyle(style);
            Manager().OnGameStyleChanged(style);
            heard.Listen(Manager());
        }
        Solitaire::Kartenmanager& Manager() { return table.game.manager; }
        // Takes the card (with what lies on it) off its pile and lays it on the pile's top.
        void Move(const CardPtr& card, const wchar_t* to)
        {
            // Stack and old pile are both fetched before the first removal, while the card still
            // belongs to its pile and carries the cards on it.
            const Stack stack = Table::Taken(card);
            const auto from = card->GetStapel();
            for (const auto& entry : stack)
                from->RemoveKarte(true, entry.card);
            // If the pile refuses, the test fails, but the cards have already left their old pile.
            EXPECT_TRUE(table.Pile(to)->AddKarten(stack, table.Pile(to)->GetFirstKarte()));
        }
        float Points(const int& event) const { return table.game.manager.scores[event]; }

        Table table;
        std::shared_ptr<Solitaire::GameStyle> style;
        // Declared after the table and so destroyed before it: the manager still exists when its
        // listener goes.
        Heard heard;
    };
}
