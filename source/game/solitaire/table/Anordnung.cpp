/*
 * Keeps the cards of one layout of a pile and joins layouts into a graph through next and previous
 * links. Load reads the geometry, the card limit and the card wishes from XML, and Save writes
 * differences against a template or the defaults. The graph needs Init before ResolveNext, which
 * refuses circles and too many paths so that the recursive walks end. Cards enter through
 * AddKarteToChain at a layout with room whose predecessors are full. AddKarte and RemoveKarte
 * leave the links between cards alone; LinkKarten rebuilds them from the card lists.
 */
#include "game/solitaire/table/Anordnung.h"

#include "engine/engine/math/Randomizer.h"
#include "engine/engine/math/Spline.h"
#include "engine/engine/xml/XMLNode.h"
#include "game/solitaire/SolitaireLog.h"
#include "game/solitaire/game/Kartenmanager.h"
#include "game/solitaire/table/Karte.h"
#include "game/solitaire/table/Kartenstapel.h"
#include "game/solitaire/table/Style.h"
#include "game/solitaire/table/StyleManager.h"
#include "game/solitaire/table/TableFileValues.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

namespace Solitaire
{
    namespace
    {
        // The one slot that LayoutRandom fills and ResetLayoutRandom empties. It starts out null,
        // so the generator is built only when a layout first asks for it.
        std::unique_ptr<Engine::MyMath::RandomizerKISS>& layoutRandomSlot()
        {
            static std::unique_ptr<Engine::MyMath::RandomizerKISS> random;
            return random;
        }

        // The index of a word here is the number kept in centerModeX and centerModeY, MAX being 2
        // for example. Load searches this table and Save indexes it, so changing the order changes
        // what stored mode numbers mean.
        const wchar_t* const kCenterModes[] = {L"MIN", L"MEDIAN", L"MAX", L"VERH"};

        // Joins the numbers with single blanks, so that 0.5, 12 and -3 become "0.5 12 -3". The
        // classic locale keeps the decimal point a point whatever the program's locale is. The
        // stream's default precision writes at most six significant digits.
        std::wstring numbersText(std::initializer_list<float> values)
        {
            std::wostringstream stream;
            stream.imbue(std::locale::classic());
            bool first = true;
            for (const float value : values)
            {
                if (!first)
                    stream << L' ';
                stream << value;
                first = false;
            }
            return stream.str();
        }

        // The numbers of a key that places or steps the cards: every one must be a finite number,
        // else the whole value is refused with one line and the layout keeps its own.
        bool readFinite(const Engine::XML::Node& node, const wchar_t* key, std::vector<float>& out)
        {
            const Engine::XML::Attribute* attribute = node.GetAttribute(key);
            if (!attribute)
                return false;
            std::wistringstream words(attribute->GetValue());
            std::wstring word;
            out.clear();
            while (words >> word)
            {
                wchar_t* end = nullptr;
                const float number = std::wcstof(word.c_str(), &end);
                // The whole word must be used up, so "12px" is refused although it begins with a
                // number. The words "inf" and "nan" do parse, and isfinite is what turns them
                // away.
                if (end != word.c_str() + word.size() || !std::isfinite(number))
                {
                    ValueWarning(node, key, attribute->GetValue(),
                                 L"is no list of finite numbers: the layout keeps its own");
                    return false;
                }
                out.push_back(number);
            }
            // A value of nothing but blanks ends here as false without a warning. True therefore
            // promises at least one number, and the callers read numbers[0] on the strength of
            // that.
            return !out.empty();
        }

        // One to three numbers: one sets x and y, a third the rotation.
        void readTriple(const Engine::XML::Node& node, const wchar_t* key, cml::vector3f& out)
        {
            std::vector<float> numbers;
            if (!readFinite(node, key, numbers))
                return;
            out[0] = numbers[0];
            // "40" gives x and y 40, "40 10" gives 40 and 10; both leave the rotation already in
            // out untouched. Numbers after the third are ignored.
            out[1] = numbers.size() > 1 ? numbers[1] : numbers[0];
            if (numbers.size() > 2)
                out[2] = numbers[2];
        }

        void readRotation(const Engine::XML::Node& node, const wchar_t* key, cml::vector3f& out)
        {
            // Writes the third component alone and leaves x and y as they are. Called after
            // readTriple it replaces the rotation which the triple may have set.
            std::vector<float> numbers;
            if (readFinite(node, key, numbers))
                out[2] = numbers[0];
        }

        void readFiniteFloat(const Engine::XML::Node& node, const wchar_t* key, float& out)
        {
            // Takes the first number of the list. A missing or refused key leaves out at the value
            // it came in with, which is how the defaults survive loading.
            std::vector<float> numbers;
            if (readFinite(node, key, numbers))
                out = numbers[0];
        }

        // Compares by content, not by pointer, because a copied layout owns its own spline object.
        // Two missing splines are equal, one missing spline is not.
        bool splinesEqual(const std::shared_ptr<Misc::Spline<float>>& a, const std::shared_ptr<Misc::Spline<float>>& b)
        {
            if (!a || !b)
                return !a && !b;
            return *a == *b;
        }
    }

    // Hands out the shared generator, creating it when the slot is empty. The reference dies with
    // the next ResetLayoutRandom, so fetch it anew for each use, as AddKarte does, and do not
    // store it.
    Engine::MyMath::RandomizerKISS& LayoutRandom()
    {
        std::unique_ptr<Engine::MyMath::RandomizerKISS>& random = layoutRandomSlot();
        if (!random)
            random = std::make_unique<Engine::MyMath::RandomizerKISS>();
        return *random;
    }

    // Only empties the slot; the next LayoutRandom call builds the new generator. Offsets and
    // rotations that layouts have already drawn stay as they are.
    void ResetLayoutRandom()
    {
        layoutRandomSlot().reset();
    }

    Anordnung::AnordnungUndoData::AnordnungUndoData(Anordnung& source)
    {
        Fill(source);
    }

    // Serves new records and refilled ones alike, so it has to set every field that Restore reads.
    // The cards are held weakly: a record in the undo history does not keep a card alive.
    void Anordnung::AnordnungUndoData::Fill(Anordnung& source)
    {
        layout = &source;
        owner = &source;
        fillRatio = source.fillRatio;
        LinkWeakly(cards, source.cards);
    }

    // Puts the saved cards back in their saved order and skips those that no longer exist. It
    // writes the list directly instead of going through AddKarte, so no random slot offsets are
    // drawn and neither the cards' links nor their pile are set here.
    void Anordnung::AnordnungUndoData::Restore()
    {
        layout->cards.clear();
        for (const std::weak_ptr<Karte>& saved : cards)
            if (std::shared_ptr<Karte> card = saved.lock())
                layout->cards.push_back(std::move(card));
        layout->fillRatio = fillRatio;
    }

    Anordnung::Anordnung(const Engine::XML::Node& node, Kartenstapel* pile, Kartenmanager* manager,
                         const unsigned& defaultExtraNumber, std::shared_ptr<StyleManager> styleManager)
        : RenderObjekt(node), pile(pile), styleManager(std::move(styleManager)), manager(manager)
    {
        Load(node, defaultExtraNumber);
    }

    // Copies the settings of a template for another pile. The spline and the wishes are
    // duplicated, so that a later change here does not reach the template, and each wish gets this
    // layout as its owner. Cards and resolved links are not taken over: only nextNames is copied,
    // and ResolveNext has to link the copy within its own pile.
    Anordnung::Anordnung(const Anordnung& templ, Kartenstapel* pile, Kartenmanager* manager,
                         std::shared_ptr<StyleManager> styleManager)
        : UndoObjekt(), RenderObjekt(templ), startAtZero(templ.startAtZero), endAtEnd(templ.endAtEnd),
          useSplineDirection(templ.useSplineDirection), splineRotationOffset(templ.splineRotationOffset),
          splineRotationFactor(templ.splineRotationFactor), deltaVisible(templ.deltaVisible),
          deltaInvisible(templ.deltaInvisible), deltaSelect(templ.deltaSelect), weights(templ.weights),
          position(templ.position), maxCards(templ.maxCards), splinePow(templ.splinePow), nextNames(templ.nextNames),
          centerModeX(templ.centerModeX), centerModeY(templ.centerModeY), centerRatio(templ.centerRatio),
          fillRatio(templ.fillRatio), pile(pile), styleManager(std::move(styleManager)), manager(manager),
          nextLocation(templ.nextLocation)
    {
        // The name component may already have come with the RenderObjekt copy. It is then renamed,
        // otherwise a new one is attached.
        if (HasComponent<Engine::Name>())
            SetName(templ.GetName());
        else
            AttachName(templ.GetName());
        if (templ.spline)
            spline = std::make_shared<Misc::Spline<float>>(*templ.spline);
        for (const std::shared_ptr<KartenWunschVorlage>& wish : templ.wishes)
            wishes.push_back(std::make_shared<KartenWunschVorlage>(*wish, this));
    }

    Anordnung::~Anordnung() = default;

    // Stores the shared pointer to this layout for self.lock(), and ignores a pointer to another
    // object. Until this has run, ResolveNext would enter a null predecessor and GetFreeAnordnung
    // would report no layout even when there is room.
    void Anordnung::Init(std::shared_ptr<Anordnung> newSelf)
    {
        if (newSelf.get() == this)
            self = newSelf;
    }

    void Anordnung::Load(const Engine::XML::Node& node, const unsigned& defaultExtraNumber)
    {
        if (const Engine::XML::Node* nextNode = node.GetChild(L"NEXT", 0, false))
        {
            // Only the names are kept here, since looking them up needs the layouts of the pile;
            // ResolveNext does that. The location is stored for its warnings, which are written
            // after this node has been read.
            nextNode->GetPropertyValues(nextNames);
            nextLocation = Engine::XML::Location(*nextNode);
        }
        if (const Engine::XML::Node* splineNode = node.GetChild(L"SPLINE", 0, false))
            spline = std::make_shared<Misc::Spline<float>>(*splineNode);
        if (node.GetAttribute(L"SPLINE_START_AT_0_END_AT_END"))
        {
            const std::vector<int32_t> flags = TableFile::ReadIntList(node, L"SPLINE_START_AT_0_END_AT_END");
            // A single flag counts for both ends: "1" sets both, "1 0" sets the start alone. An
            // empty list leaves both as they were.
            if (!flags.empty())
            {
                startAtZero = flags[0] != 0;
                endAtEnd = (flags.size() > 1 ? flags[1] : flags[0]) != 0;
            }
        }
        TableFile::ReadBool(node, L"USE_SPLINE_DIRECTION", useSplineDirection);
        readFiniteFloat(node, L"SPLINE_ROTATION_OFFSET", splineRotationOffset);
        readFiniteFloat(node, L"SPLINE_ROTATION_FAKTOR", splineRotationFactor);
        readFiniteFloat(node, L"SPLINE_POW", splinePow);
        readTriple(node, L"POSITION", position);
        // Each rotation key is read after its triple so that it wins: POSITION "10 20 5" with
        // ROTATION "90" ends as 10, 20, 90. Swapping the two calls would let the triple overwrite
        // the rotation. The same holds for the three steps below.
        readRotation(node, L"ROTATION", position);
        readTriple(node, L"DELTA_VISIBLE", deltaVisible);
        readRotation(node, L"DELTA_ROTATION_VISIBLE", deltaVisible);
        readTriple(node, L"DELTA_SELECT", deltaSelect);
        readRotation(node, L"DELTA_ROTATION_SELECT", deltaSelect);
        readTriple(node, L"DELTA_INVISIBLE", deltaInvisible);
        readRotation(node, L"DELTA_ROTATION_INVISIBLE", deltaInvisible);
        std::vector<float> ratio;
        if (readFinite(node, L"CENTER_MODE_VERH", ratio))
            centerRatio = cml::vector2f(ratio[0], ratio.size() > 1 ? ratio[1] : ratio[0]);
        std::wstring modes;
        if (node.GetAttributeValue(modes, L"CENTER_MODE"))
        {
            std::wistringstream stream(modes);
            std::wstring word;
            int32_t* targets[] = {&centerModeX, &centerModeY};
            // The first word sets the x mode and the second the y mode, so "MEDIAN MAX" gives 1
            // and 2. An unknown word uses up its axis but leaves that mode unchanged, and a
            // missing second word leaves y alone.
            for (int axis = 0; axis < 2 && stream >> word; ++axis)
                for (int32_t mode = 0; mode < 4; ++mode)
                    if (word == kCenterModes[mode])
                        *targets[axis] = mode;
        }
        TableFile::ReadUnsigned(node, L"MAX_CARDS", maxCards);
        if (const Engine::XML::Node* wishNode = node.GetChild(L"WUENSCHE", 0, false))
            for (const Engine::XML::Node* child : wishNode->GetChildren(L"WUNSCH", false))
            {
                auto wish = std::make_shared<KartenWunschVorlage>(this, *child, 0u, defaultExtraNumber);
                // A position keeps one wish, and the later one in the file replaces the earlier.
                // GetNextKartenWunsch stops at the first match, so an older wish left in front
                // would hide the new one.
                std::erase_if(wishes, [&](const std::shared_ptr<KartenWunschVorlage>& other) {
                    return other->position == wish->position;
                });
                wishes.push_back(std::move(wish));
            }
        // The weights are derived from the three steps, so this has to follow the reading of all
        // of them.
        computeWeights();
        if (spline)
            spline->Update();
    }

    // Gives each kind of step its share of the summed step lengths: lengths 30, 10 and 0 give
    // 0.75, 0.25 and 0. The rotation is the third component of a step and counts towards its
    // length.
    void Anordnung::computeWeights()
    {
        const float lengths[3] = {cml::length(deltaVisible), cml::length(deltaInvisible), cml::length(deltaSelect)};
        const float sum = lengths[0] + lengths[1] + lengths[2];
        // All three steps zero: a third each, so that the cards still spread along a path.
        for (int i = 0; i < 3; ++i)
            weights[i] = sum > 0.0f ? lengths[i] / sum : 1.0f / 3.0f;
    }

    // Without a template, values are compared with a layout built from an empty node, so that the
    // defaults live in one place only. Anything equal to the base is left out, and loading on top
    // of the same base gives it back.
    void Anordnung::Save(Engine::XML::Node& node, const Anordnung* templ) const
    {
        const Anordnung defaults(Engine::XML::Node(L"ANORDNUNG"), nullptr, nullptr, 0u, nullptr);
        const Anordnung& base = templ ? *templ : defaults;
        Engine::Object::Save(node);
        auto add = [&](const wchar_t* key, const std::wstring& text) {
            node.AddAttribute(Engine::XML::Attribute(key, text));
        };
        // The spline settings are written only along with a spline. With a template, the curve
        // itself is written only when it differs, while its settings are still compared one by
        // one.
        if (spline)
        {
            if (!templ || !splinesEqual(spline, templ->spline))
            {
                Engine::XML::Node splineNode(L"SPLINE");
                spline->Save(splineNode);
                node.AddChild(std::move(splineNode));
            }
            if (useSplineDirection != base.useSplineDirection)
                add(L"USE_SPLINE_DIRECTION", useSplineDirection ? L"1" : L"0");
            if (startAtZero != base.startAtZero || endAtEnd != base.endAtEnd)
                add(L"SPLINE_START_AT_0_END_AT_END",
                    std::wstring(startAtZero ? L"1" : L"0") + L" " + (endAtEnd ? L"1" : L"0"));
            if (splineRotationOffset != base.splineRotationOffset)
                add(L"SPLINE_ROTATION_OFFSET", numbersText({splineRotationOffset}));
            if (splineRotationFactor != base.splineRotationFactor)
                add(L"SPLINE_ROTATION_FAKTOR", numbersText({splineRotationFactor}));
            if (splinePow != base.splinePow)
                add(L"SPLINE_POW", numbersText({splinePow}));
        }
        auto triple = [&](const wchar_t* key, const cml::vector3f& value, const cml::vector3f& other) {
            if (value != other)
                add(key, numbersText({value[0], value[1], value[2]}));
        };
        triple(L"POSITION", position, base.position);
        triple(L"DELTA_VISIBLE", deltaVisible, base.deltaVisible);
        triple(L"DELTA_SELECT", deltaSelect, base.deltaSelect);
        triple(L"DELTA_INVISIBLE", deltaInvisible, base.deltaInvisible);
        if (centerRatio != base.centerRatio)
            add(L"CENTER_MODE_VERH", numbersText({centerRatio[0], centerRatio[1]}));
        // Both modes are written even if just one differs, because the position of the word tells
        // Load the axis. The mask keeps the index within the four words of the table.
        if (centerModeX != base.centerModeX || centerModeY != base.centerModeY)
            add(L"CENTER_MODE",
                std::wstring(kCenterModes[centerModeX & 3]) + L" " + kCenterModes[centerModeY & 3] + L" ");
        Engine::XML::Node nextNode(L"NEXT");
        // Without a template the resolved links are written, or the names from the file when
        // nothing has been linked yet. With a template only the links it lacks are written.
        if (!templ)
        {
            if (!next.empty())
                for (const std::shared_ptr<Anordnung>& layout : next)
                    nextNode.AddProperty(Engine::XML::Property(layout->GetName()));
            else
                for (const std::wstring& name : nextNames)
                    nextNode.AddProperty(Engine::XML::Property(name));
        }
        else
            for (const std::shared_ptr<Anordnung>& layout : next)
            {
                // The links are compared by name because this layout and the template point to
                // different objects, each in its own graph.
                const bool known = std::any_of(templ->next.begin(), templ->next.end(), [&](const auto& other) {
                    return other->GetName() == layout->GetName();
                });
                if (!known)
                    nextNode.AddProperty(Engine::XML::Property(layout->GetName()));
            }
        if (nextNode.GetPropertyCount() != 0)
            node.AddChild(std::move(nextNode));
        // The automatic wish is not part of the file's data. The steps below leave it out and take
        // back the shift that AddAutoExtraCardWish made in the limit.
        const bool hasAuto = HasAutoExtraCardWish();
        const uint32_t autoPosition = pile ? pile->extraCardWishPosition : 0u;
        Engine::XML::Node wishNode(L"WUENSCHE");
        for (const std::shared_ptr<KartenWunschVorlage>& wish : wishes)
        {
            if (wish->automatic)
                continue;
            Engine::XML::Node child(L"WUNSCH");
            // The flag marks the wishes that stand above the automatic one, whose positions were
            // raised by one to make room for it.
            wish->Save(child, hasAuto && wish->position > autoPosition);
            wishNode.AddChild(std::move(child));
        }
        if (wishNode.GetChildCount(L"WUNSCH", true) != 0)
            node.AddChild(std::move(wishNode));
        // Takes back the extra place of the automatic wish: a limit of 5 that became 6 is written
        // as 5. An unlimited layout was never raised and stays as it is. The template's limit is
        // corrected the same way below, so that like is compared with like.
        const uint32_t written = hasAuto && maxCards != kNoLimit ? maxCards - 1 : maxCards;
        const uint32_t baseLimit =
            templ && templ->HasAutoExtraCardWish() && templ->maxCards != kNoLimit ? templ->maxCards - 1 : base.maxCards;
        if (written != baseLimit)
            add(L"MAX_CARDS", std::to_wstring(written));
    }

    // Compares the settings and, recursively, the layouts that follow; the recursion ends because
    // the graph has no circles. Wishes and next layouts must match in order too. The cards lying
    // on the layout and the weights derived from the steps are not compared.
    bool Anordnung::operator==(const Anordnung& other) const
    {
        if (GetName() != other.GetName() || centerModeX != other.centerModeX || centerModeY != other.centerModeY ||
            startAtZero != other.startAtZero || endAtEnd != other.endAtEnd ||
            useSplineDirection != other.useSplineDirection || splineRotationOffset != other.splineRotationOffset ||
            splineRotationFactor != other.splineRotationFactor || splinePow != other.splinePow ||
            position != other.position || deltaVisible != other.deltaVisible ||
            deltaInvisible != other.deltaInvisible || deltaSelect != other.deltaSelect ||
            centerRatio != other.centerRatio || maxCards != other.maxCards || !splinesEqual(spline, other.spline))
            return false;
        if (wishes.size() != other.wishes.size() || next.size() != other.next.size())
            return false;
        for (size_t i = 0; i < wishes.size(); ++i)
            if (!(*wishes[i] == *other.wishes[i]))
                return false;
        for (size_t i = 0; i < next.size(); ++i)
            if (!(*next[i] == *other.next[i]))
                return false;
        return true;
    }

    // Linked neighbours own each other through the shared pointers in next and previous, so a
    // linked layout is not freed until these lists are cleared. ResolveNext appends, so call this
    // before resolving the same layouts again.
    void Anordnung::ClearChain()
    {
        next.clear();
        previous.clear();
    }

    bool Anordnung::reaches(const Anordnung* target) const
    {
        // The graph stays free of circles, so a walk with a visited list ends; the list keeps a
        // pyramid's shared paths from being walked again.
        std::vector<const Anordnung*> stack{this};
        std::vector<const Anordnung*> seen;
        while (!stack.empty())
        {
            const Anordnung* at = stack.back();
            stack.pop_back();
            if (at == target)
                return true;
            if (std::find(seen.begin(), seen.end(), at) != seen.end())
                continue;
            seen.push_back(at);
            for (const std::shared_ptr<Anordnung>& layout : at->next)
                stack.push_back(layout.get());
        }
        return false;
    }

    namespace
    {
        // Paths that start at a layout and follow next (or previous) links, counted up to one past the bound.
        uint32_t countPaths(const Anordnung* at, const bool forward,
                            std::unordered_map<const Anordnung*, uint32_t>& known)
        {
            // Each layout is counted once and then looked up, which keeps the count itself cheap
            // in a wide pyramid where many paths share the same layouts.
            const auto found = known.find(at);
            if (found != known.end())
                return found->second;
            // The 1 is the path that ends at this layout. For A leading to B and C, which both
            // lead to D, the counts are D 1, B and C 2 each, A 1 + 2 + 2 = 5.
            uint32_t paths = 1;
            for (const std::shared_ptr<Anordnung>& layout : forward ? at->GetNext() : at->GetPrevious())
            {
                paths += countPaths(layout.get(), forward, known);
                // Holding the count at one past the bound is enough for the callers' comparison
                // and keeps the sums from overflowing further up the graph.
                if (paths > Anordnung::kMaxPaths)
                {
                    paths = Anordnung::kMaxPaths + 1;
                    break;
                }
            }
            known.emplace(at, paths);
            return paths;
        }

        // Every layout the links lead to from start (start included), following next or previous links.
        std::vector<const Anordnung*> closure(const Anordnung* start, const bool forward)
        {
            std::vector<const Anordnung*> stack{start};
            std::unordered_set<const Anordnung*> seen;
            std::vector<const Anordnung*> out;
            while (!stack.empty())
            {
                const Anordnung* at = stack.back();
                stack.pop_back();
                if (!seen.insert(at).second)
                    continue;
                out.push_back(at);
                for (const std::shared_ptr<Anordnung>& layout : forward ? at->GetNext() : at->GetPrevious())
                    stack.push_back(layout.get());
            }
            return out;
        }
    }

    // Expects the new link to be in next and previous already, because the counts are taken from
    // those lists. The bound matters since recursive walks such as GetKarten and LinkKarten enter
    // a shared layout once for each path that leads to it.
    bool Anordnung::pathsWithinBound(const Anordnung& from, const Anordnung& to)
    {
        // A new link from -> to adds paths to the walks forward from from and everything before it, and
        // to the walks back from to and everything after it; no other count changes.
        for (const bool forward : {true, false})
        {
            // A fresh map for each direction: a count along next links says nothing about the
            // count along previous links.
            std::unordered_map<const Anordnung*, uint32_t> known;
            // The walk from here goes against the counting direction. For forward counts it
            // collects from and everything before it, as these are the layouts whose forward paths
            // can use the new link.
            for (const Anordnung* layout : closure(forward ? &from : &to, !forward))
                if (countPaths(layout, forward, known) > kMaxPaths)
                    return false;
        }
        return true;
    }

    // Turns the names from NEXT into links. A name that is unknown, closes a circle or leads to
    // too many paths is skipped with a warning, and the remaining names are still tried. Does
    // nothing for a layout without a pile.
    void Anordnung::ResolveNext()
    {
        if (!pile)
            return;
        for (const std::wstring& name : nextNames)
        {
            std::shared_ptr<Anordnung> found = pile->GetAnordnung(name);
            if (!found)
            {
                SolitaireLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0, L"<STAPEL> \"", pile->GetName(),
                                     L"\": layout \"", GetName(), L"\" NEXT \"", name,
                                     L"\" names no layout of the pile, skipped", nextLocation);
                continue;
            }
            // This also catches a layout that names itself, because reaches is true at once when
            // start and target are the same.
            if (found->reaches(this))
            {
                SolitaireLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0, L"<STAPEL> \"", pile->GetName(),
                                     L"\": layout \"", GetName(), L"\" NEXT \"", name,
                                     L"\" would close a circle of layouts, not linked", nextLocation);
                continue;
            }
            // The link is entered on both sides before the test, since pathsWithinBound counts
            // through the lists. If the test fails, both entries are popped again; taking back
            // only one would leave the two directions at odds.
            next.push_back(found);
            found->previous.push_back(self.lock());
            if (!pathsWithinBound(*this, *found))
            {
                next.pop_back();
                found->previous.pop_back();
                SolitaireLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0, L"<STAPEL> \"", pile->GetName(),
                                     L"\": layout \"", GetName(), L"\" NEXT \"", name, L"\" would lead to more than ",
                                     kMaxPaths, L" paths of layouts, not linked", nextLocation);
            }
        }
    }

    // Looks at the direct predecessors only. One of them with room is enough to keep this layout
    // closed, so a pyramid card resting on two layouts has to wait for both.
    bool Anordnung::anyPreviousHasRoom() const
    {
        for (const std::shared_ptr<Anordnung>& layout : previous)
            if (layout->cards.size() < layout->maxCards)
                return true;
        return false;
    }

    // Finds the layout that takes the next card. This one is chosen if it has room; otherwise the
    // next layouts are asked and the one with the fewest cards along the way wins. The count
    // covers the cards of the layouts on that path. With no free layout, out is null and count is
    // kNoLimit.
    void Anordnung::GetFreeAnordnung(std::shared_ptr<Anordnung>& out, unsigned& count)
    {
        out.reset();
        count = kNoLimit;
        if (anyPreviousHasRoom())
            return;
        if (cards.size() < maxCards)
        {
            out = self.lock();
            count = static_cast<unsigned>(cards.size());
            return;
        }
        for (const std::shared_ptr<Anordnung>& layout : next)
        {
            std::shared_ptr<Anordnung> candidate;
            unsigned candidateCount = kNoLimit;
            layout->GetFreeAnordnung(candidate, candidateCount);
            // The count already includes this layout's own cards, so they are subtracted before
            // comparing. With 3 cards here and a first candidate of 2, count is 5; a second
            // candidate of 1 beats 5 - 3 = 2 and count becomes 4. On a tie the earlier link stays.
            if (candidate && (!out || candidateCount < count - static_cast<unsigned>(cards.size())))
            {
                out = candidate;
                count = static_cast<unsigned>(cards.size()) + candidateCount;
            }
        }
        if (!out)
            count = kNoLimit;
    }

    // Returns false and changes no layout when the chain has no free place. The card may land in a
    // later layout than the one called.
    bool Anordnung::AddKarteToChain(std::shared_ptr<Karte> card)
    {
        std::shared_ptr<Anordnung> target;
        unsigned count = 0;
        GetFreeAnordnung(target, count);
        if (!target)
            return false;
        target->AddKarte(std::move(card));
        return true;
    }

    // Appends without checking maxCards; AddKarteToChain makes sure of the room first.
    void Anordnung::AddKarte(std::shared_ptr<Karte> card)
    {
        cards.push_back(card);
        Engine::MyMath::RandomizerKISS& random = LayoutRandom();
        // Offsets belong to the slot, not to the card. They are drawn when a slot is filled for
        // the first time and stay when its card leaves, so the next card there gets the same
        // offset and the layout does not jitter.
        if (slotOffsets.size() < cards.size())
        {
            // Two separate statements fix the order of the draws. As arguments of one call they
            // could be evaluated in either order, and x and y might swap between compilers.
            const float x = random.GetFloat(-1.0f, 1.0f);
            const float y = random.GetFloat(-1.0f, 1.0f);
            slotOffsets.emplace_back(x, y);
        }
        if (slotRotations.size() < cards.size())
            slotRotations.push_back(random.GetFloat(-1.0f, 1.0f));
        card->looseDepth = static_cast<int>(CountKartenBefore(true) + cards.size());
        card->SetStapel(pile ? pile->GetSharedThis() : nullptr);
        const std::shared_ptr<Style> style = styleManager ? styleManager->GetActualStyle() : nullptr;
        // The size is taken after the card was added, so the mark is one more than its index: an
        // extra card at index 2 leaves 3. A later extra card overwrites the mark.
        if (card->GetFarbe() == KartenFarbe::EXTRA && style && style->hideExtraCards)
            extraMark = static_cast<int32_t>(cards.size());
    }

    // Removes the card here or from the first following layout that holds it, and returns false
    // when the chain does not have it. Cards behind it move down one index, while the slot offsets
    // stay in place.
    bool Anordnung::RemoveKarte(std::shared_ptr<Karte> card)
    {
        const auto at = std::find(cards.begin(), cards.end(), card);
        if (at != cards.end())
        {
            cards.erase(at);
            return true;
        }
        for (const std::shared_ptr<Anordnung>& layout : next)
            if (layout->RemoveKarte(card))
                return true;
        return false;
    }

    bool Anordnung::ContainsKarte(const std::shared_ptr<Karte>& card) const
    {
        return std::find(cards.begin(), cards.end(), card) != cards.end();
    }

    // Follows the predecessor with the largest count rather than adding them up, so a layout
    // behind branches of 3 and 5 slots starts at 5. It counts slotOffsets, which RemoveKarte does
    // not shrink, so the result does not drop when cards leave.
    unsigned Anordnung::CountKartenBefore(const bool& onlyBefore) const
    {
        unsigned before = 0;
        for (const std::shared_ptr<Anordnung>& layout : previous)
            before = std::max(before, layout->CountKartenBefore(false));
        return onlyBefore ? before : before + static_cast<unsigned>(slotOffsets.size());
    }

    // Sums the limits of this layout and those after it, or the places still free when remaining
    // is set. A single unlimited layout makes the whole result kNoLimit.
    unsigned Anordnung::GetCapacity(const bool& remaining) const
    {
        if (maxCards == kNoLimit)
            return kNoLimit;
        // The minimum keeps an overfull layout at zero free places: a limit of 5 with 7 cards
        // gives 0 instead of wrapping round. The sum runs in 64 bits so that the cap at the end
        // sees the true total.
        uint64_t total = remaining ? maxCards - std::min<uint64_t>(maxCards, cards.size()) : maxCards;
        for (const std::shared_ptr<Anordnung>& layout : next)
        {
            const unsigned more = layout->GetCapacity(remaining);
            if (more == kNoLimit)
                return kNoLimit;
            total += more;
        }
        return total >= kNoLimit ? kNoLimit : static_cast<unsigned>(total);
    }

    unsigned Anordnung::CountChainKarten() const
    {
        unsigned count = static_cast<unsigned>(cards.size());
        for (const std::shared_ptr<Anordnung>& layout : next)
            count += layout->CountChainKarten();
        return count;
    }

    // Appends to out without clearing it, own cards first from bottom to top, then those of the
    // next layouts. The search in out is needed because a layout shared by two paths is visited
    // twice and its cards must be listed only once.
    void Anordnung::GetKarten(const bool& faceDown, const bool& faceUp, std::vector<std::shared_ptr<Karte>>& out) const
    {
        for (const std::shared_ptr<Karte>& card : cards)
        {
            const bool up = card->IsVisible();
            if ((up ? faceUp : faceDown) && std::find(out.begin(), out.end(), card) == out.end())
                out.push_back(card);
        }
        for (const std::shared_ptr<Anordnung>& layout : next)
            layout->GetKarten(faceDown, faceUp, out);
    }

    // A card is free when nothing lies on it. That is read from the above links, so the answer is
    // right only after LinkKarten has run on the present card lists.
    void Anordnung::GetFreeKarten(std::vector<std::shared_ptr<Karte>>& out) const
    {
        std::vector<std::shared_ptr<Karte>> all;
        GetKarten(true, true, all);
        for (std::shared_ptr<Karte>& card : all)
            if (card->GetAbove().empty())
                out.push_back(std::move(card));
    }

    int Anordnung::CountKarten(const Engine::TriState::Enumeration& extra,
                               const Engine::TriState::Enumeration& bonus) const
    {
        std::vector<std::shared_ptr<Karte>> all;
        GetKarten(true, true, all);
        int count = 0;
        for (const std::shared_ptr<Karte>& card : all)
        {
            // T_FALSE leaves a kind out, and T_TRUE for either kind leaves the ordinary cards out.
            // With extra T_TRUE and bonus T_FALSE only the extra cards count; with both T_FALSE
            // only the ordinary ones do.
            if (card->GetFarbe() == KartenFarbe::EXTRA)
                count += extra != Engine::TriState::T_FALSE ? 1 : 0;
            else if (card->GetFarbe() == KartenFarbe::BONUS)
                count += bonus != Engine::TriState::T_FALSE ? 1 : 0;
            else
                count += extra != Engine::TriState::T_TRUE && bonus != Engine::TriState::T_TRUE ? 1 : 0;
        }
        return count;
    }

    // An empty layout passes the question back to its first predecessor, and so on towards the
    // start; other predecessors are not asked. The result is null when nothing lies along that
    // way.
    void Anordnung::GetTopKarte(std::shared_ptr<Karte>& out) const
    {
        if (!cards.empty())
        {
            out = cards.back();
            return;
        }
        if (!previous.empty())
        {
            previous.front()->GetTopKarte(out);
            return;
        }
        out.reset();
    }

    void Anordnung::SetKartenVisible(const bool& faceUp, const float& speed)
    {
        for (const std::shared_ptr<Karte>& card : cards)
            card->SetVisible(faceUp, speed, 0.0f);
    }

    // Rebuilds the links of this layout and of those after it from the card lists. Links are
    // entered on both cards of a pair, so that above and below tell the same story. All old links
    // go first, otherwise cards that have since moved apart would remain connected.
    void Anordnung::LinkKarten()
    {
        for (const std::shared_ptr<Karte>& card : cards)
            card->RemoveAllLinks(false, true, true);
        const unsigned before = CountKartenBefore(true);
        for (size_t i = 0; i < cards.size(); ++i)
        {
            const std::shared_ptr<Karte>& card = cards[i];
            if (i > 0)
            {
                cards[i - 1]->AddAboveLink(card);
                card->AddBelowLink(cards[i - 1]);
            }
            else
                for (const std::shared_ptr<Anordnung>& layout : previous)
                    if (!layout->cards.empty())
                    {
                        // The lowest card here lies on the top card of each direct predecessor
                        // that has one, which is how a pyramid card comes to cover two others. An
                        // empty predecessor is passed over; the search does not go further back.
                        layout->cards.back()->AddAboveLink(card);
                        card->AddBelowLink(layout->cards.back());
                    }
            if (i + 1 == cards.size())
                for (const std::shared_ptr<Anordnung>& layout : next)
                    if (!layout->cards.empty())
                    {
                        card->AddAboveLink(layout->cards.front());
                        layout->cards.front()->AddBelowLink(card);
                    }
            // Unlike the links, the depth counts the slots of the layouts before this one, so
            // depths rise along the chain.
            card->looseDepth = static_cast<int>(before + i);
        }
        for (const std::shared_ptr<Anordnung>& layout : next)
            layout->LinkKarten();
    }

    // Looks up both cards before anything changes, so false leaves both layouts as they were, also
    // when Karte::SwapCards refuses. Afterwards both chains are linked anew, because the
    // neighbours still refer to the card that left.
    bool Anordnung::SwapKarten(const std::shared_ptr<Karte>& card1, Anordnung& layout1,
                               const std::shared_ptr<Karte>& card2, Anordnung& layout2)
    {
        const auto at1 = std::find(layout1.cards.begin(), layout1.cards.end(), card1);
        const auto at2 = std::find(layout2.cards.begin(), layout2.cards.end(), card2);
        if (at1 == layout1.cards.end() || at2 == layout2.cards.end())
            return false;
        if (!Karte::SwapCards(card1, card2))
            return false;
        *at1 = card2;
        *at2 = card1;
        layout1.LinkKarten();
        layout2.LinkKarten();
        return true;
    }

    // The base class prepares the history before the new record is appended. The record comes from
    // spareRecords, where recordDropped puts those the history gives up, so that frequent
    // snapshots can reuse them.
    void Anordnung::TakeSnapshot()
    {
        UndoObjekt::TakeSnapshot();
        Append(spareRecords.Take(*this));
    }

    // Overwrites the record at the current index with the present state and adds no step to the
    // history. Does nothing when the index points at no record.
    void Anordnung::UpdateSnapshot()
    {
        if (index >= 0 && index < GetCount())
            spareRecords.Refill(entries[static_cast<size_t>(index)], *this);
    }

    void Anordnung::recordDropped(std::unique_ptr<UndoData> record)
    {
        spareRecords.Keep(std::move(record));
    }

    // Writes the card ids in list order from bottom to top. LoadState adds them in that order, so
    // the order of the properties is the order of the stack.
    void Anordnung::SaveState(Engine::XML::Node& node) const
    {
        Engine::Object::Save(node);
        for (const std::shared_ptr<Karte>& card : cards)
            node.AddProperty(Engine::XML::Property(std::to_wstring(static_cast<unsigned>(card->GetId()))));
    }

    // Replaces the cards by those whose ids the node lists. The old cards lose their links before
    // the list is cleared, so they keep none to neighbours they no longer lie next to. The links
    // of the new cards are not made here; LinkKarten does that once the layouts are filled.
    void Anordnung::LoadState(const Engine::XML::Node& node)
    {
        Engine::Object::Load(node);
        for (auto card = cards.rbegin(); card != cards.rend(); ++card)
            (*card)->RemoveAllLinks(false, true, true);
        cards.clear();
        std::vector<std::wstring> ids;
        node.GetPropertyValues(ids);
        for (const std::wstring& text : ids)
        {
            wchar_t* end = nullptr;
            const long id = std::wcstol(text.c_str(), &end, 10);
            // Text that does not start with a number is skipped, as is an id the manager does not
            // know. The cards after it then move down one place.
            if (end == text.c_str())
                continue;
            if (std::shared_ptr<Karte> card = manager ? manager->GetKarteById(static_cast<int>(id)) : nullptr)
                AddKarte(std::move(card));
        }
    }

    // Tells what the next card to be laid must be. The return value is the number of valid
    // records: 0 when no layout is free, no wish stands at that position or the value rule has no
    // solution. Both records may have been written to even then, so read only as many as are
    // returned.
    int Anordnung::GetNextKartenWunsch(KartenWunsch& first, KartenWunsch& second)
    {
        std::shared_ptr<Anordnung> layout;
        unsigned count = 0;
        GetFreeAnordnung(layout, count);
        if (!layout)
            return 0;
        const auto wish = std::find_if(layout->wishes.begin(), layout->wishes.end(),
                                       [&](const auto& w) { return w->position == layout->cards.size(); });
        if (wish == layout->wishes.end())
            return 0;
        first.FillFrom(**wish);
        second.FillFrom(**wish);
        first.card.reset();
        second.card.reset();
        std::shared_ptr<Karte> below;
        // For an empty layout this is the top card of the layout before it, so a rule that refers
        // to the card below also works across a link.
        layout->GetTopKarte(below);
        if (!below)
        {
            // With no card to refer to, the rules are handed on unresolved.
            first.colour = (*wish)->colourRule;
            first.value = (*wish)->valueRule;
            return 1;
        }
        first.colour = second.colour = ResolveFarbe((*wish)->colourRule, below->GetFarbe());
        const WrapAround wrap = pile ? pile->wrapAround : WrapAround();
        const bool pairs = pile && pile->pairs;
        int r = 0;
        int s = 0;
        const int results = ResolveWert((*wish)->valueRule, below->GetWert(), wrap, pairs, r, s);
        // A value rule may have two solutions, such as one step up or down. The two records then
        // share the colour and differ only in value.
        if (results >= 1)
            first.value = r;
        if (results == 2)
            second.value = s;
        return results;
    }

    // Lists the wishes of this layout alone, not those of the chain, and appends them to out. A
    // wish whose value rule has two solutions gives two entries, one without a solution gives
    // none.
    void Anordnung::GetKartenWuensche(std::vector<KartenWunsch>& out) const
    {
        const WrapAround wrap = pile ? pile->wrapAround : WrapAround();
        const bool pairs = pile && pile->pairs;
        for (const std::shared_ptr<KartenWunschVorlage>& wish : wishes)
        {
            if (wish->position > maxCards)
                continue;
            std::shared_ptr<Karte> below;
            if (wish->position != 0 && cards.size() > wish->position)
                below = cards[wish->position - 1];
            KartenWunsch record;
            record.FillFrom(*wish);
            if (!below)
            {
                record.colour = wish->colourRule;
                record.value = wish->valueRule;
                out.push_back(record);
                continue;
            }
            record.colour = ResolveFarbe(wish->colourRule, below->GetFarbe());
            int r = 0;
            int s = 0;
            const int results = ResolveWert(wish->valueRule, below->GetWert(), wrap, pairs, r, s);
            if (results >= 1)
            {
                record.value = r;
                out.push_back(record);
            }
            if (results == 2)
            {
                // The record is reused, so the second entry matches the first in everything but
                // the value.
                record.value = s;
                out.push_back(record);
            }
        }
    }

    // Inserts a place for an extra card. The old automatic wish goes first, so there is at most
    // one and its shift does not add up. With wishes at 0, 1 and 2, a limit of 3 and at 1, the
    // wishes move to 0, 2 and 3, the new one takes 1 and the limit becomes 4.
    void Anordnung::AddAutoExtraCardWish(const unsigned& at, const unsigned& extraNumber)
    {
        RemoveAutoExtraCardWish();
        for (const std::shared_ptr<KartenWunschVorlage>& wish : wishes)
            if (wish->position >= at)
                ++wish->position;
        if (maxCards != kNoLimit)
            ++maxCards;
        auto wish = std::make_shared<KartenWunschVorlage>(this);
        wish->colourRule = AcceptFarbe::EXTRA;
        wish->extraNumber = extraNumber;
        wish->position = at;
        wish->visible = 1;
        wish->automatic = true;
        wishes.push_back(std::move(wish));
    }

    // Undoes AddAutoExtraCardWish: wishes above the removed position move down and a finite limit
    // drops by one, so 0, 2, 3 with limit 4 become 0, 1, 2 with limit 3. Returns false and changes
    // nothing when there is no automatic wish.
    bool Anordnung::RemoveAutoExtraCardWish()
    {
        const auto found = std::find_if(wishes.begin(), wishes.end(), [](const auto& wish) { return wish->automatic; });
        if (found == wishes.end())
            return false;
        // Read before erase, which makes the iterator invalid and may free the wish.
        const uint32_t removed = (*found)->position;
        wishes.erase(found);
        for (const std::shared_ptr<KartenWunschVorlage>& wish : wishes)
            if (wish->position > removed)
                --wish->position;
        if (maxCards != kNoLimit)
            --maxCards;
        return true;
    }

    bool Anordnung::HasAutoExtraCardWish() const
    {
        return std::any_of(wishes.begin(), wishes.end(), [](const auto& wish) { return wish->automatic; });
    }
}
