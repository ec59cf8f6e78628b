/*
 * Owns the table's cards, piles and pile templates, and resets, loads and searches them. Clear
 * brings everything back to an empty table; the constructor uses it to set the starting values and
 * the destructor to break the links between objects. ReadStapel adds the piles of one XML level to
 * the lists and keeps the table's piles sorted. Changes of card set, background and game style
 * arrive as signals of the style manager, and the combo slots move along from one game style to
 * the next.
 */
#include "game/solitaire/game/Kartenmanager.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/sound/ISound.h"
#include "game/solitaire/table/Anordnung.h"
#include "game/solitaire/table/Karte.h"
#include "game/solitaire/table/Kartenstapel.h"
#include "game/solitaire/table/Style.h"
#include "game/solitaire/table/StyleManager.h"
#include "game/solitaire/table/TableFileValues.h"

#include <algorithm>

namespace Solitaire
{
    namespace
    {
        constexpr int kLastSlot = 0x7FFFFFFF;
    }

    Kartenmanager::Kartenmanager(std::shared_ptr<StyleManager> styles) : styleManager(std::move(styles))
    {
        if (styleManager)
        {
            styleManager->KartensetChanged.connect(this, &Kartenmanager::OnKartensetChanged, kLastSlot);
            styleManager->GameStyleChanged.connect(this, &Kartenmanager::OnGameStyleChanged, kLastSlot);
            styleManager->BackgroundChanged.connect(this, &Kartenmanager::OnBackgroundChanged, kLastSlot);
        }
        // Besides setting defaults this connects to the game style that is already active, since
        // the signals above report only later changes.
        Clear();
    }

    Kartenmanager::~Kartenmanager()
    {
        Clear();
        // Clear has just connected the active game style again, so this must come after it to
        // leave no slot behind.
        OnGameStyleChanged(nullptr);
        includedPostFiles.clear();
        includedFiles.clear();
    }

    void Kartenmanager::Clear()
    {
        // Comes first because it walks the cards and piles, which must still be in their lists.
        Truncate(0);
        // Cards, piles and chained layouts hold each other; the links go first, or the lists
        // would not free them.
        for (const std::shared_ptr<Karte>& card : karten)
        {
            card->RemoveAllLinks(false, true, true);
            card->SetStapel(nullptr);
        }
        // Templates are included, as they are piles with layouts of their own.
        for (const auto* piles : {&stapel, &stapelVorlagen})
            for (const std::shared_ptr<Kartenstapel>& pile : *piles)
                pile->ReleaseAnordnungen();
        karten.clear();
        busyStale = true;
        stapel.clear();
        stapelVorlagen.clear();
        moveLinkPiles.clear();
        moveableMemo.Clear();
        snapshotPending = false;
        anyPairsStapel = false;
        // Passes the style that is active now, often the one already held; OnGameStyleChanged
        // disconnects first, so no slot is connected twice.
        OnGameStyleChanged(styleManager ? styleManager->GetActualGameStyle() : nullptr);
        delayedSounds.clear();
        tippIndex = 0;
        zuege.clear();
        tooltipObjekt.reset();
        tooltipText.clear();
        dragKarte.reset();
        dragStack.clear();
        dragQuellStapel.reset();
        lastKarte.reset();
        acceptKarte.reset();
        acceptStapel.reset();
        hoverKarte.reset();
        checkPending = false;
        checkTimer = -1.0f;
        // The text was emptied above, so listeners are told of an empty tooltip.
        TooltipChanged.emit(tooltipText, false);
        scores.fill(0.0f);
        displayScores.fill(0.0f);
        playTime = 0.0f;
        zielPlaced = zielPending = zielCount = 0;
        extraKartenFound = 0;
        specialStapelEmpty = false;
        clickMode = ClickMode::NORMAL;
        autoMoveCount = -1;
        dynamicStapelPoses.clear();
        defaultParams.SetDefaults();
        params.SetDefaults();
    }

    void Kartenmanager::Truncate(const int& from)
    {
        // Runs while the manager's own history is still uncut; the base class shortens it in the
        // next line.
        releaseCardsOnlyFrom(from);
        UndoObjekt::Truncate(from);
        for (const std::shared_ptr<Karte>& card : karten)
            card->Truncate(from);
        for (const std::shared_ptr<Kartenstapel>& pile : stapel)
            pile->Truncate(from);
        // Sent last, so that a listener finds the manager, its cards and its piles all cut back to
        // the same point.
        HistoryTruncated.emit(from);
    }

    void Kartenmanager::ReadStapel(const Engine::XML::Node& level, const std::wstring& fileName)
    {
        uint32_t starType = 0;
        TableFile::ReadUnsigned(level, L"STERNETYP", starType);
        readPiles(level, L"STAPEL_VORLAGE", starType, fileName, stapelVorlagen);
        readPiles(level, L"STAPEL", starType, fileName, stapel);
        // The stable sort keeps piles of equal order as the file lists them. A pile's number was
        // given before sorting and is no index into the list: piles 0 and 1 with orders 5 and 1
        // end up as 1, 0.
        std::stable_sort(stapel.begin(), stapel.end(),
                         [](const auto& a, const auto& b) { return a->order < b->order; });
        // Dropped because the pile list has just changed.
        moveLinkPiles.clear();
    }

    void Kartenmanager::readPiles(const Engine::XML::Node& level, const wchar_t* element, const uint32_t& starType,
                                  const std::wstring& fileName, std::vector<std::shared_ptr<Kartenstapel>>& into)
    {
        for (const Engine::XML::Node* child : level.GetChildren(element, false))
        {
            // The number is the current length of the list, so a second level read without a Clear
            // goes on counting where the first one stopped.
            auto pile = std::make_shared<Kartenstapel>(static_cast<int>(into.size()), this, styleManager);
            // Hands the pile its own shared pointer, which did not exist yet inside the
            // constructor, and does so before Load.
            pile->Init(pile);
            pile->Load(*child, starType);
            pile->sourceFile = fileName;
            pile->nodeLocation = Engine::XML::Location(*child);
            // Comparing the addresses tells which list is being filled: a template with pairs does
            // not count. Once set, the flag holds until Clear.
            anyPairsStapel = anyPairsStapel || (&into == &stapel && pile->pairs);
            // The move empties the local pointer, so it has to be the last use.
            into.push_back(std::move(pile));
        }
    }

    namespace
    {
        // Searches from the front and returns the first match or null. If two table piles share a
        // name, the one with the lower order wins.
        std::shared_ptr<Kartenstapel> findByName(const std::vector<std::shared_ptr<Kartenstapel>>& piles,
                                                 const std::wstring& name)
        {
            for (const std::shared_ptr<Kartenstapel>& pile : piles)
                if (pile->GetName() == name)
                    return pile;
            return nullptr;
        }
    }

    std::shared_ptr<Kartenstapel> Kartenmanager::GetStapel(const std::wstring& name) const
    {
        return findByName(stapel, name);
    }

    std::shared_ptr<Kartenstapel> Kartenmanager::GetStapelVorlage(const std::wstring& name) const
    {
        return findByName(stapelVorlagen, name);
    }

    std::shared_ptr<Karte> Kartenmanager::GetKarteById(const int& id) const
    {
        // Tries the id as an index first, which finds card 5 at place 5 without a search. The
        // card's own id is compared as well, because the list may be in another order; then the
        // loop below finds it.
        if (id >= 0 && id < static_cast<int>(karten.size()) && karten[id] && karten[id]->GetId() == id)
            return karten[id];
        for (const std::shared_ptr<Karte>& card : karten)
            if (card->GetId() == id)
                return card;
        return nullptr;
    }

    uint32_t Kartenmanager::CountAutoExtraCardWishStapel() const
    {
        uint32_t count = 0;
        // A pile without a root layout is not counted.
        for (const std::shared_ptr<Kartenstapel>& pile : stapel)
            if (const std::shared_ptr<Anordnung> root = pile->GetRootAnordnung(); root && root->HasAutoExtraCardWish())
                ++count;
        return count;
    }

    std::shared_ptr<Engine::ISoundCue> Kartenmanager::CreateCue(const std::wstring& name) const
    {
        Engine::MyEngine* engine = Engine::MyEngine::GetInstance();
        Engine::ISound* sound = engine ? engine->GetSound() : nullptr;
        // Null if there is no engine or no sound system, or if the cue could not be had; callers
        // have to check.
        return sound ? sound->CreateCue(name, 0.0f).lock() : nullptr;
    }

    int32_t Kartenmanager::OnKartensetChanged(std::shared_ptr<Kartenset>)
    {
        // The new card set itself is not used here; the change alone sets the flag and has the
        // dynamic pile positions applied again.
        refitPending = true;
        ApplyDynamicStapelPoses();
        return 0;
    }

    int32_t Kartenmanager::OnGameStyleChanged(std::shared_ptr<GameStyle> style)
    {
        // The old style must be let go before the pointer is replaced, or its signals would go on
        // reaching the manager. This also makes a call with the style already held harmless.
        if (gameStyle)
        {
            gameStyle->MultiplierIncreased.disconnect(this);
            gameStyle->MultiplierDecreased.disconnect(this);
            gameStyle->ComboLengthChanged.disconnect(this);
            gameStyle->ComboBroken.disconnect(this);
            gameStyle->MaxComboChanged.disconnect(this);
        }
        // A null style is allowed and leaves the manager connected to none.
        gameStyle = std::move(style);
        if (gameStyle)
        {
            gameStyle->MultiplierIncreased.connect(this, &Kartenmanager::OnMultiplierIncreased, kLastSlot);
            gameStyle->MultiplierDecreased.connect(this, &Kartenmanager::OnMultiplierDecreased, kLastSlot);
            gameStyle->ComboLengthChanged.connect(this, &Kartenmanager::OnComboLengthChanged, kLastSlot);
            gameStyle->ComboBroken.connect(this, &Kartenmanager::OnComboBroken, kLastSlot);
            gameStyle->MaxComboChanged.connect(this, &Kartenmanager::OnMaxComboChanged, kLastSlot);
        }
        return 0;
    }

    int32_t Kartenmanager::OnBackgroundChanged(int number)
    {
        const std::shared_ptr<Style> style = styleManager ? styleManager->GetActualStyle() : nullptr;
        // Cards take the new number only if the active style asks for it; otherwise they keep the
        // background they have. A card stores the number in one byte, so it can tell 0 to 255
        // apart.
        if (style && style->useStyleBackground)
            for (const std::shared_ptr<Karte>& card : karten)
                card->background = static_cast<unsigned char>(number);
        return 0;
    }
}
