/*
 * Keeps a pile's undo history and saved state, and builds its tooltip text. The pile's own record
 * holds position, scale and restCount, while the layouts keep histories of their own; snapshots,
 * cuts and steps are therefore passed on to each layout so that all stand at the same point.
 * Saving writes one node per layout, and loading fills the layouts first and then ties the cards
 * they hold to this pile. Dropped undo records go to the spares from which TakeSnapshot draws.
 */
#include "engine/engine/xml/XMLNode.h"
#include "engine/text/TextManager.h"
#include "game/solitaire/table/Anordnung.h"
#include "game/solitaire/table/Karte.h"
#include "game/solitaire/table/Kartenstapel.h"
#include "game/solitaire/table/Style.h"
#include "game/solitaire/table/StyleManager.h"

#include <sstream>

namespace Solitaire
{
    Kartenstapel::KartenstapelUndoData::KartenstapelUndoData(Kartenstapel& source)
    {
        Fill(source);
    }

    // Keeps only the address of the pile, which must therefore stay in place as long as the record
    // is used. A value added here needs its counterpart in Restore.
    void Kartenstapel::KartenstapelUndoData::Fill(Kartenstapel& source)
    {
        pile = &source;
        owner = &source;
        relativePosition = source.relativePosition;
        scale = source.scale;
        restCount = source.restCount;
    }

    void Kartenstapel::KartenstapelUndoData::Restore()
    {
        pile->relativePosition = relativePosition;
        pile->scale = scale;
        pile->restCount = restCount;
    }

    void Kartenstapel::TakeSnapshot()
    {
        UndoObjekt::TakeSnapshot();
        Append(spareRecords.Take(*this));
        for (const auto& [name, layout] : layouts)
            layout->TakeSnapshot();
    }

    void Kartenstapel::UpdateSnapshot()
    {
        // Overwrites the current record instead of adding one. An index outside the history leaves
        // the pile's records alone, but the layouts are still updated.
        if (index >= 0 && index < GetCount())
            spareRecords.Refill(entries[static_cast<size_t>(index)], *this);
        for (const auto& [name, layout] : layouts)
            layout->UpdateSnapshot();
    }

    void Kartenstapel::recordDropped(std::unique_ptr<UndoData> record)
    {
        spareRecords.Keep(std::move(record));
    }

    void Kartenstapel::Truncate(const int& from)
    {
        UndoObjekt::Truncate(from);
        for (const auto& [name, layout] : layouts)
            layout->Truncate(from);
    }

    int Kartenstapel::Step(const int& delta)
    {
        const int taken = UndoObjekt::Step(delta);
        // The layouts get the requested delta, not the count in taken, so they stay in line with
        // the pile only if their histories are as long and stand at the same index.
        for (const auto& [name, layout] : layouts)
            layout->Step(delta);
        return taken;
    }

    void Kartenstapel::SaveState(Engine::XML::Node& node)
    {
        for (const auto& [name, layout] : layouts)
        {
            Engine::XML::Node child(L"ANNORDNUNG");
            layout->SaveState(child);
            node.AddChild(std::move(child));
        }
    }

    void Kartenstapel::LoadState(const Engine::XML::Node& node)
    {
        // A node without NAME, or with a name no layout here has, is skipped without an error.
        for (const Engine::XML::Node* child : node.GetChildren(L"ANNORDNUNG", false))
        {
            std::wstring name;
            if (!child->GetAttributeValue(name, L"NAME"))
                continue;
            const auto layout = layouts.find(name);
            if (layout != layouts.end())
                layout->second->LoadState(*child);
        }
        // Must follow the loop, since only then do the layouts hold the loaded cards. Each card is
        // given this pile and its scale.
        std::vector<std::shared_ptr<Karte>> cards;
        GetKarten(cards, true, true);
        const std::shared_ptr<Kartenstapel> me = self.lock();
        for (const std::shared_ptr<Karte>& card : cards)
        {
            card->SetStapel(me);
            card->SetScale(scale, 0.0f, 0.0f);
        }
    }

    namespace
    {
        void dropTrailingBreaks(std::wstring& text)
        {
            while (!text.empty() && text.back() == L'\n')
                text.pop_back();
        }

        std::wstring formatted(const std::wstring& id, const uint64_t& value)
        {
            std::wstring out;
            if (Engine::TextManager* texts = TableTexts())
            {
                TableText(id);
                texts->GetText(id).Format(out, value);
            }
            return out;
        }
    }

    void Kartenstapel::GetTooltip(std::wstring& text, const bool& withCards, const bool& withAccepts, bool& hasRoom)
    {
        tooltipDirty = false;
        // Without a style every bit is set (-1), so no part of the tooltip is masked out.
        const int shown = style ? int(style->tooltipStyle) : -1;
        std::wostringstream out;
        std::vector<std::shared_ptr<Karte>> uncovered;
        GetFreeKarten(uncovered);
        if (shown & TooltipStyle::STAPEL_TYP)
            out << TableText(StapelTyp::ToString(kind)) << L'\n';
        std::vector<std::shared_ptr<Karte>> all;
        GetKarten(all, true, true);
        const uint64_t n = all.size();
        if (shown & TooltipStyle::STAPEL_SIZE)
            out << formatted(n == 1 ? L"KARTENSTAPELSIZE_EZ" : L"KARTENSTAPELSIZE", n) << L'\n';
        uint32_t room = 0;
        if (pairs)
            room = kNoLimit;
        else if (rootLayout)
            room = rootLayout->GetCapacity(true);
        // The remaining room is named only up to 13 places; exactly 1 takes the singular text.
        if (room < 14 && (shown & TooltipStyle::STAPEL_REST_SIZE))
            out << formatted(room == 1 ? L"KARTENSTAPELRESTSIZE_EZ" : L"KARTENSTAPELRESTSIZE", room) << L'\n';
        if (!uncovered.empty() && withCards)
        {
            for (const std::shared_ptr<Karte>& card : uncovered)
            {
                std::wstring line;
                bool accept = true;
                card->GetTooltip(line, false, room != 0, accept);
                out << line << L"\n\n";
            }
        }
        else if (withAccepts)
        {
            if (room != 0 && (shown & TooltipStyle::ACCEPTS))
            {
                const AcceptFarbe::Enumeration f = acceptColourEmpty;
                const AcceptWert::Enumeration w = acceptValueEmpty;
                if (f != AcceptFarbe::NICHTS && w != AcceptWert::NICHTS)
                    out << TableText(L"AKZEPTIERT");
                // Where one rule is ALLES only the other is named, and if both are, a single text
                // does for the two. Otherwise, unless one is NICHTS, colour and value follow each
                // other, parted by a space.
                if (f == AcceptFarbe::ALLES)
                    out << (w == AcceptWert::ALLES ? Karte::ColourText(f) : Karte::ValueText(w)) << L'\n';
                else if (w == AcceptWert::ALLES)
                    out << Karte::ColourText(f) << L'\n';
                else if (f != AcceptFarbe::NICHTS && w != AcceptWert::NICHTS)
                    out << Karte::ColourText(f) << L' ' << Karte::ValueText(w) << L'\n';
            }
            else if (room == 0 && (shown & TooltipStyle::ACCEPTS_NOTHING))
                out << TableText(L"AKZEPTIERT") << Karte::ValueText(AcceptWert::NICHTS) << L'\n';
        }
        hasRoom = room != 0;
        text = out.str();
        dropTrailingBreaks(text);
    }
}
