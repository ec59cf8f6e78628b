/*
 * Builds the tooltip of a card from localised texts. GetTooltip puts the pile's text first, then
 * the card's name, whether it can be moved and what may be laid on it, with the style's bits
 * choosing the parts. The accept line runs the pile's rules through ResolveFarbe and ResolveWert,
 * and TableText looks up every phrase by its id.
 */
#include "engine/engine/app/MyEngine.h"
#include "engine/text/TextManager.h"
#include "game/solitaire/SolitaireLog.h"
#include "game/solitaire/table/Karte.h"
#include "game/solitaire/table/KartenWunsch.h"
#include "game/solitaire/table/Kartenstapel.h"
#include "game/solitaire/table/Style.h"

#include <mutex>
#include <set>
#include <sstream>

namespace Solitaire
{
    Engine::TextManager* TableTexts()
    {
        Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
        if (!engine)
            return nullptr;
        try
        {
            return engine->GetTextManager();
        }
        catch (...)
        {
            return nullptr;
        }
    }

    std::wstring TableText(const std::wstring& id)
    {
        Engine::TextManager* const texts = TableTexts();
        if (!texts)
            return std::wstring();
        Engine::LanguageText& text = texts->GetText(id);
        // An unknown id is recognised by the address of the shared error text, whose string is
        // still returned to the caller below.
        if (&text == &texts->GetErrorText())
        {
            static std::mutex guard;
            // Remembers reported ids for the whole run, so a tooltip built again and again logs a
            // missing text once.
            static std::set<std::wstring> told;
            const std::lock_guard<std::mutex> lock(guard);
            if (told.insert(id).second)
                SolitaireLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0, L"Solitaire: the text \"", id,
                                     L"\" of a tooltip is in no language file");
        }
        return text.GetString();
    }

    std::wstring Karte::ValueText(const int& value)
    {
        return TableText(L"W_" + AcceptWert::ToString(AcceptWert::Enumeration(value)));
    }

    std::wstring Karte::ColourText(const int& colour)
    {
        return TableText(L"F_" + AcceptFarbe::ToString(AcceptFarbe::Enumeration(colour)));
    }

    void Karte::GetTooltip(std::wstring& text, const bool& withPile, const bool& roomFlag, bool& acceptFlag)
    {
        tooltipDirty = false;
        bool acceptance = true;
        std::wostringstream out;
        std::wstring pileText;
        if (withPile && pile)
        {
            pile->GetTooltip(pileText, false, false, acceptance);
            out << pileText;
        }
        // A hidden card must not reveal its face, and EXTRA and BONUS cards get no name; only the
        // pile's text remains for them.
        const bool named = IsVisible() && colour != KartenFarbe::EXTRA && colour != KartenFarbe::BONUS;
        if (named)
        {
            // Without a style, -1 has all bits set and so turns every part on.
            const int shown = style ? int(style->tooltipStyle) : -1;
            if (!pileText.empty())
                out << L'\n';
            if (shown & TooltipStyle::CARD_COLOR_VALUE)
                out << ColourText(colour) << L' ' << ValueText(value);
            if (pile && (shown & TooltipStyle::MOVEABLE))
                out << L'\n' << TableText(pile->IsMoveable(GetSelf()) ? L"VERSCHIEBBAR" : L"NICHT_VERSCHIEBBAR");
            if (pile && above.empty() && roomFlag && acceptFlag)
            {
                const int m = ResolveFarbe(pile->acceptColour, colour);
                int first = AcceptWert::AW_NULL;
                int second = AcceptWert::AW_NULL;
                // n tells how many of the two values were filled in: 0 drops the line, and 2
                // prints both with a comma between them.
                const int n = ResolveWert(pile->acceptValue, value, pile->wrapAround, pile->pairs, first, second);
                if (!acceptance)
                {
                    if (shown & TooltipStyle::ACCEPTS_NOTHING)
                        out << L'\n' << TableText(L"AKZEPTIERT") << ValueText(AcceptWert::NICHTS);
                }
                // A rule that gives no value leaves the line out.
                else if (n > 0 && m != AcceptFarbe::NICHTS && first != AcceptWert::NICHTS &&
                         (shown & TooltipStyle::ACCEPTS))
                {
                    out << L'\n' << TableText(L"AKZEPTIERT");
                    auto values = [&] {
                        out << ValueText(first);
                        if (n > 1)
                            out << L", " << ValueText(second);
                    };
                    // ALLES is left out next to a narrower rule: any colour with one value prints
                    // just the value, and ALLES for both prints a single word.
                    if (m == AcceptFarbe::ALLES && first == AcceptWert::ALLES)
                        out << ColourText(AcceptFarbe::ALLES);
                    else if (m == AcceptFarbe::ALLES)
                        values();
                    else if (first == AcceptWert::ALLES)
                        out << ColourText(m);
                    else
                    {
                        out << ColourText(m) << L' ';
                        values();
                    }
                }
            }
        }
        text = out.str();
        // The break after the pile's text is written before it is known whether a card part
        // follows, so it may be left over at the end.
        while (!text.empty() && text.back() == L'\n')
            text.pop_back();
    }
}
