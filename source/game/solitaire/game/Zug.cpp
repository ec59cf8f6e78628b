/*
 * Describes one possible move on the table and shows it as a hint. Which of the three constructors
 * ran sets one of three flags, for a single card, a click on a pile or a move from pile to pile,
 * and Show picks its branch by that flag. Show marks the cards or piles involved and starts
 * particle effects on some of them, with the duration and emitter taken from the style manager at
 * that moment.
 */
#include "game/solitaire/game/Kartenmanager.h"
#include "game/solitaire/table/Karte.h"
#include "game/solitaire/table/Kartenset.h"
#include "game/solitaire/table/Kartenstapel.h"
#include "game/solitaire/table/Style.h"
#include "game/solitaire/table/StyleManager.h"
#include "game/solitaire/table/TableEffect.h"

namespace Solitaire
{
    Zug::Zug(std::shared_ptr<Misc::PartikelManager> partikelManager, std::shared_ptr<Kartenstapel> quellStapel,
             std::shared_ptr<Karte> karte, const float& weight, const int& direction,
             std::shared_ptr<StyleManager> styleManager)
        : isAufdecken(true), quellStapel(std::move(quellStapel)), karte(std::move(karte)), weight(weight),
          direction(direction), partikelManager(std::move(partikelManager)), styleManager(std::move(styleManager))
    {
    }

    Zug::Zug(std::shared_ptr<Misc::PartikelManager> partikelManager, std::shared_ptr<Kartenstapel> quellStapel,
             const float& weight, const int& direction, std::shared_ptr<StyleManager> styleManager)
        : isClick(true), quellStapel(std::move(quellStapel)), weight(weight), direction(direction),
          partikelManager(std::move(partikelManager)), styleManager(std::move(styleManager))
    {
    }

    Zug::Zug(std::shared_ptr<Misc::PartikelManager> partikelManager, std::shared_ptr<Kartenstapel> quellStapel,
             std::shared_ptr<Kartenstapel> zielStapel, std::shared_ptr<Karte> karte, std::shared_ptr<Karte> zielKarte,
             const std::vector<StackEntry>& stack, const float& weight, const int& direction,
             std::shared_ptr<StyleManager> styleManager)
        : isMove(true), quellStapel(std::move(quellStapel)), zielStapel(std::move(zielStapel)), karte(std::move(karte)),
          zielKarte(std::move(zielKarte)), stack(stack), weight(weight), direction(direction),
          partikelManager(std::move(partikelManager)), styleManager(std::move(styleManager))
    {
    }

    void Zug::Show()
    {
        const std::shared_ptr<Style> style = styleManager ? styleManager->GetActualStyle() : nullptr;
        const std::shared_ptr<Kartenset> set = styleManager ? styleManager->GetActualKartenset() : nullptr;
        // Without a style manager or an actual style the marks get a duration of 0, and without a
        // card set the emitter name stays empty.
        const float duration = style ? style->hintDuration : 0.0f;
        const std::wstring emitter = set ? set->emitterNames[Kartenset::TIP] : std::wstring();
        auto mark = [&](KartenObjekt& object, const int flag, const bool effect) {
            object.SetMark(flag, duration);
            if (effect)
                StartTableEffect(partikelManager, emitter, object);
        };
        if (isClick)
        {
            if (quellStapel)
                mark(*quellStapel, MarkFlags::TIPP1, true);
            return;
        }
        if (isAufdecken)
        {
            if (karte)
                mark(*karte, MarkFlags::TIPP2, true);
            return;
        }
        // A move without its card shows nothing, not even its target.
        if (!isMove || !karte)
            return;
        karte->SetMark(MarkFlags::TIPP2, duration);
        // Stack entries may hold no card, so each is tested. The stack gets marks alone; the one
        // effect on the source side runs on the moved card.
        for (const StackEntry& entry : stack)
            if (entry.card)
                entry.card->SetMark(MarkFlags::TIPP1, duration);
        StartTableEffect(partikelManager, emitter, *karte);
        // A known target card stands for the whole target, so the pile is not looked at.
        if (zielKarte)
        {
            mark(*zielKarte, MarkFlags::TIPP2, true);
            return;
        }
        if (!zielStapel)
            return;
        // With a pile as target, its free cards are marked without an effect. The pile itself is
        // marked, with an effect, when it has no free card to show.
        std::vector<std::shared_ptr<Karte>> free;
        zielStapel->GetFreeKarten(free);
        for (const std::shared_ptr<Karte>& card : free)
            card->SetMark(MarkFlags::TIPP2, duration);
        if (free.empty())
            mark(*zielStapel, MarkFlags::TIPP2, true);
    }
}
