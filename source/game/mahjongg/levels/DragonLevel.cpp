/*
 * Runs a level where a chain of carried tiles creeps along a path while the player clicks board
 * tiles that match one of them. deal gives each board tile a partner in the stock, and
 * addDragonTile marks such a pair and puts the stock tile at the back of the chain. In each frame
 * updateImpl moves the chain through walk, feeds it once there is room and loses the level when a
 * tile passes 1. checkState rebuilds the neighbour lists and then decides between win, loss and a
 * new pair search. levelLock guards the chain and the leaving tiles, so a shared hold must end
 * before a feed or a removal.
 */
#include "game/mahjongg/levels/DragonLevel.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/core/Error.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "game/mahjongg/LevelRandom.h"
#include "game/mahjongg/MahjonggPropertys.h"
#include "game/mahjongg/board/MahjonggTyp.h"
#include "game/mahjongg/board/Stein.h"
#include "game/mahjongg/board/SteinSet.h"
#include "game/mahjongg/draw/CameraGUISlot.h"
#include "game/mahjongg/draw/SteinDrawer.h"
#include "game/mahjongg/levels/LevelTypeParams.h"
#include "game/misc/profile/ProfileEnums.h"
#include "platform/win32/system/DebugOutput.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace Mahjongg
{
    namespace
    {
        constexpr wchar_t kPairSearch[] = L"Mahjongg::DragonLevel::checkZüge";
        constexpr wchar_t kDealError[] = L"ERROR Steinverteilung!";
        constexpr wchar_t kFeedError[] = L"Cannot add A DragonTile!";
        // Behind the dragon: any start above 1.
        constexpr float kBehind = 2.0f;

        using Change = Misc::StatistikChangeType;

        // The C library's generator, as the base level's shuffles.
        template <typename T>
        void Shuffle(std::vector<T>& list)
        {
            // Walks from the back and swaps each slot with itself or one before it: for three
            // entries slot 2 swaps with one of 0 to 2, then slot 1 with one of 0 to 1. Lists of
            // none or one stay as they are.
            for (size_t i = list.size(); i > 1; --i)
                std::swap(list[i - 1], list[static_cast<size_t>(std::rand()) % i]);
        }

        // A null window is passed over, so a caller can hand in a window the level was built
        // without.
        void AtOnce(const std::shared_ptr<Engine::GUIWindow>& window, const wchar_t* goal)
        {
            if (!window)
                return;
            Engine::GUIWindow::BlendToAnimGoalParams request(goal, 0.0f, 0.0f, Engine::GUIDelayDelType::DEL_ALL, false);
            window->BlendToAnimGoal(request);
        }

        // Turns the engine's error into null, which lets a carried tile be built without a window.
        // The level's constructor treats the same null as a failure.
        Engine::GUISystem* DefaultGUISystem()
        {
            try
            {
                return Engine::MyEngine::GetInstance()->GetGUISystem();
            }
            catch (const Engine::error&)
            {
                return nullptr;
            }
        }

        // The removed flag is tested besides the lists because updateStoneLists empties the lists
        // of removed tiles too, so empty lists alone do not say that a tile can be taken.
        bool IsFreeAmongPresent(const Stein* tile)
        {
            return !tile->removed && tile->IsFree(true);
        }

        // A shape that is no goal, or a goal without an owner, counts as inheriting nothing.
        // Otherwise a single value with a mode other than ORG is enough for true.
        bool InheritsAnything(const Engine::GUIShape& shape)
        {
            const auto* const goal = dynamic_cast<const Engine::GUIShapeGoal*>(&shape);
            if (!goal || !goal->GetOwner())
                return false;
            for (int value = 0; value < Engine::GUIShapeGoal::VALUE_COUNT; ++value)
                if (goal->GetSpec(static_cast<Engine::GUIShapeGoal::Value>(value)).mode != Engine::GUIInheritMode::ORG)
                    return true;
            return false;
        }
    }

    // ---- the carried tile ----

    DragonLevel::DragonTiles::DragonTiles(Stein* tile, DragonLevel* level, const float* hintGlow, const float& start,
                                          CameraGUISlot* boardCameraRaw,
                                          std::shared_ptr<Engine::GUIWindow> backgroundWindowIn,
                                          std::shared_ptr<CameraGUISlot> boardCameraIn,
                                          std::shared_ptr<MahjonggPropertys> settings)
        : backgroundWindow(std::move(backgroundWindowIn)), boardCamera(std::move(boardCameraIn))
    {
        // The drawer works on lists, so the one carried tile gets a list of its own. The drawer
        // keeps the addresses of tiles and places, which therefore have to outlive it.
        tiles.push_back(tile);
        if (Engine::GUISystem* system = DefaultGUISystem())
        {
            // Each carried tile clones the prefab, so it can blend along the path on its own.
            // Without a GUI system or prefab the window stays null, and SetProgress then just
            // stores the number.
            std::shared_ptr<Engine::GUIWindow> prefab;
            if (system->GetPrefab(prefab, kPrefab))
                window = Engine::GUIWindow::CloneShared(prefab, true);
        }
        drawer = std::make_shared<SteinDrawer>(&tiles, &places, hintGlow, settings);
        // The whole window: the drawer's own default is an empty corner.
        drawer->fitArea = Engine::RECTANGLE<float>(0.0f, 0.0f, 1.0f, 1.0f);
        // This starting value remains in use when there is no board camera to ask.
        cml::vector2f position(-1000.0f, -1000.0f);
        if (boardCameraRaw)
            boardCameraRaw->GetShiftDirection(position, true);
        camera =
            std::make_shared<CameraGUISlot>(level, cml::vector2f(0.0f, 0.0f), position, settings, window, window, 1.0f);
        // A fixed camera: the tile's window alone decides where the tile goes.
        camera->zoomAllowed = false;
        // The board camera is free to zoom and scroll within the settings; this one is pinned in
        // all of these ways.
        camera->scrollAllowed = false;
        camera->shiftAllowed = false;
        camera->useMargins = false;
        camera->AddDrawer(true, false, drawer);
        // Index 0 with count 0 gives the look ANI_HEAD. The true place in the chain is set by the
        // loop at the end of addDragonTile or, when only the first tile counts, by the next walk.
        SetProgress(start, 0, 0);
        // The window joins the background only now, after SetProgress has given it its place and
        // look.
        if (backgroundWindow && camera && window)
            backgroundWindow->AddSubWindow(window);
        // The same drawer hangs on two cameras with opposite flags, its own and the board's, so
        // the destructor has to take it off both.
        if (boardCamera)
            boardCamera->AddDrawer(false, true, drawer);
    }

    // Undoes the constructor's links before anything is freed: the window leaves the background
    // and the drawer leaves both cameras. The tile list is emptied last because the drawer points
    // at it. The Stein itself belongs to the level and is not deleted here.
    DragonLevel::DragonTiles::~DragonTiles()
    {
        if (backgroundWindow && camera && window)
            backgroundWindow->RemoveSubWindow(window);
        if (boardCamera)
            boardCamera->RemoveDrawer(drawer);
        if (camera)
            camera->RemoveDrawer(drawer);
        drawer.reset();
        camera.reset();
        window.reset();
        backgroundWindow.reset();
        boardCamera.reset();
        tiles.clear();
    }

    // Picks the look from the place in the chain. Five tiles give HEAD, ARM, BODY, LEG, TAIL; four
    // give HEAD, ARM, LEG, TAIL; three give HEAD, BODY, TAIL; a single one is ANI_DRAGON. While
    // more tiles may come there is neither leg nor tail, as the end of the chain is not known yet.
    const wchar_t* DragonLevel::DragonTiles::PartGoal(const int& index, const int& count)
    {
        // -1 while more tiles may come: longer than any dragon.
        const bool open = count < 0;
        if (index == 0)
            return !open && count == 1 ? L"ANI_DRAGON" : L"ANI_HEAD";
        if (!open && count == index + 1)
            return L"ANI_TAIL";
        if (index == 1 && (open || count >= 4))
            return L"ANI_ARM";
        if (index >= 2 && !open && count >= 4 && count == index + 2)
            return L"ANI_LEG";
        return L"ANI_BODY";
    }

    // Stores the progress first, so the chain can be walked even without windows. Then it
    // refreshes the part's look and places the window in the cheapest way that serves: not at all,
    // by the two stored shapes, or by a full blend between the named goals.
    void DragonLevel::DragonTiles::SetProgress(const float& value, const int& index, const int& count)
    {
        progress = value;
        if (!window)
            return;
        // The search for the picture is made once, even when it finds nothing; a window without
        // one is not searched again in every frame.
        if (!pictureLooked)
        {
            window->GetSubWindow(picture, L"PICTURE");
            pictureLooked = true;
        }
        // The look changes seldom, the place every frame: a look already shown is not set again.
        // Only a new part or a goal set on the picture since asks the picture which goal it shows.
        const wchar_t* const part = PartGoal(index, count);
        if (picture && (part != shownPart || picture->GetGoalSerial() != pictureSerial))
        {
            // A changed serial alone does not force a new goal: if the picture stands still on the
            // right goal, only the serial is noted.
            if (picture->IsBlending() || picture->GetCurrentGoalName() != part)
                AtOnce(picture, part);
            shownPart = part;
            // Read after AtOnce, so that the goal set just now is not taken for a foreign change
            // in the next frame.
            pictureSerial = picture->GetGoalSerial();
        }
        // A tile that stands (in front of a gap, during a mix) keeps its place without a new
        // interpolation, unless a goal was set on its window meanwhile.
        const bool undisturbed = placed && window->GetGoalSerial() == placedSerial;
        if (undisturbed && placedAt == value)
            return;
        // On the same side of half way as the last full blend the state keeps that blend's names.
        if (undisturbed && startShape && (value > 0.5f) == (fullAt > 0.5f))
        {
            // Writes the blend straight into the window's current state, so the window has to be
            // told what changed. placedSerial and fullAt stay as the last full blend left them.
            Engine::GUIShape& shape = window->GetCurrentState().shape;
            shape.BlendStored(*startShape, *goalShape, value, true);
            window->Invalidate(shape.changed, false, false, false, false);
            placedAt = value;
            return;
        }
        // Reached for the first placing, after a foreign goal, without stored shapes, or when half
        // way is crossed. After a full blend at 0.3, a value of 0.45 takes the short way above,
        // while 0.55 comes here and becomes the new fullAt.
        placed = window->SetBlendBetween(L"ANI_START", L"ANI_GOAL", value, 1.0f);
        placedAt = fullAt = value;
        // Taken after the blend, so that the blend's own effect on the serial does not count as a
        // disturbance.
        placedSerial = window->GetGoalSerial();
        // The two goals are examined only after a placing between them has succeeded, and just
        // once.
        if (placed && !pathResolved)
            resolvePath();
    }

    void DragonLevel::DragonTiles::resolvePath()
    {
        // Set before the checks, so a refusal is final: startShape stays null and SetProgress
        // keeps using the full blend for this window.
        pathResolved = true;
        const Engine::GUIAnimGoal* from = window->FindAnimGoal(L"ANI_START");
        const Engine::GUIAnimGoal* to = window->FindAnimGoal(L"ANI_GOAL");
        // The short way knows just two shapes and a value between them. Goals that are missing or
        // bring more than that into the blend stay with the full one.
        if (!from || !to || !from->wpFromThis.empty() || !to->wpToThis.empty() || from->fastFfdOnSetGoal)
            return;
        if (from->GetOptions(0) != to->GetOptions(0) || !*from->GetInterpolateShape(0) || !*to->GetInterpolateShape(0))
            return;
        // The stored blend changes the shape alone, so both goals must show the same animation in
        // each of these sets; a difference would be lost on the short way.
        for (const Engine::GUITextureState::Enumeration set :
             {Engine::GUITextureState::NORMAL, Engine::GUITextureState::MARK, Engine::GUITextureState::SHAPE,
              Engine::GUITextureState::BACKGROUND})
            if (from->GetAni(set, 0) != to->GetAni(set, 0))
                return;
        // Only shapes the window owns by name: one taken from the history would change under it.
        const Engine::GUIShape* const first = from->GetShape(0);
        const Engine::GUIShape* const second = to->GetShape(0);
        bool firstOwned = false;
        bool secondOwned = false;
        // The goals hand out bare pointers. Looking for both among the window's own named goals
        // shows that neither comes from elsewhere.
        for (const auto& [name, goal] : window->GetShapeGoals())
        {
            firstOwned = firstOwned || goal.get() == first;
            secondOwned = secondOwned || goal.get() == second;
        }
        if (!firstOwned || !secondOwned || InheritsAnything(*first) || InheritsAnything(*second))
            return;
        // A goal that inherits nothing answers its own values: a plain copy of them blends as the
        // goal does, without resolving every value again in every frame.
        startShape = std::make_unique<Engine::GUIShape>(*first);
        // Both copies are made together: SetProgress tests only startShape before it uses the two.
        goalShape = std::make_unique<Engine::GUIShape>(*second);
    }

    void DragonLevel::DragonTiles::Step(const double& dt)
    {
        // Works for carried and for leaving tiles alike. The camera goes first, so a pending jump
        // is fitted before the drawer takes its step.
        camera->Update(dt);
        // A jump (the first fit, the fit after a move) lands before the board draws the tile. A
        // glide after the window moved is refitted where the window is drawn: the walk would
        // otherwise place every carried window twice a frame.
        if (camera->IsRefitPending() && camera->GetRefitSpeed() == 0.0f)
            camera->FitBoard();
        drawer->Update(dt);
    }

    // Starts the way out of a tile that has already been taken from the chain. leftDone tells
    // updateImpl when the object can be dropped; without a camera or window there is nothing to
    // wait for, so it is set at once.
    void DragonLevel::DragonTiles::Leave()
    {
        if (!camera || !window)
        {
            leftDone = true;
            return;
        }
        // Connected before the blend is asked for, so a goal reached during the request is not
        // missed.
        window->AnimGoalReached.connect(this, &DragonTiles::onAnimGoalReached, 0x7FFFFFFF);
        Engine::GUIWindow::BlendToAnimGoalParams request(L"ANI_OFF", 1.0f, 0.0f, Engine::GUIDelayDelType::DEL_ALL,
                                                         false);
        // A refused blend would bring no signal, and the tile would stay among the leaving ones.
        if (!window->BlendToAnimGoal(request))
            leftDone = true;
    }

    // Takes whatever goal is reached as the end of the way out. It sets only the flag, because
    // dropping the object here would destroy the window in the middle of its own signal.
    int32_t DragonLevel::DragonTiles::onAnimGoalReached(Engine::GUIWindow&, const std::wstring&)
    {
        leftDone = true;
        return 0;
    }

    // ---- construction ----

    DragonLevel::DragonLevel(LevelTypeParams* params, std::shared_ptr<Engine::GUIWindow> boardWindowIn,
                             std::shared_ptr<Engine::GUIWindow> backgroundWindowIn,
                             std::shared_ptr<MahjonggPropertys> settingsIn)
        : BaseLevel(params, std::move(boardWindowIn), std::move(backgroundWindowIn), std::move(settingsIn))
    {
        // The drawer gets the addresses of the still empty lists, so tiles added by the layout
        // later on are seen without another call.
        drawer = std::make_shared<SteinDrawer>(&tiles, &places, &hintGlow, settings);
        // The top fifth of the board window is the dragon's.
        drawer->fitArea = Engine::RECTANGLE<float>(0.0f, 0.2f, 1.0f, 0.95f);
        AtOnce(backgroundWindow, L"ANI_DRAGON_LEVEL");
        ShowWindows();
        camera = makeBoardCamera(drawer, boardWindow, true);
        changeStatistik(L"STARTED", 1.0, Change::INCREMENT);
        hintPeriods = 3;

        try
        {
            Engine::XML::Node layout;
            // Has to come before deal, which spreads the types over this limit.
            typeLimit = loadBoardLayout(layout, L"DragonLevel");

            bool hasGoal = false;
            // Every board tile gets a partner from the stock: an odd board is dealt whole.
            loadBoardTiles(layout, tiles, hasGoal, false, L"DragonLevel");

            updateStoneLists();
            deal();
            // The stock's tiles are taken in pairs and counted by kind like the board's: they
            // belong in the kind counts the goals compare the removals with.
            levelParams->kindCounts[static_cast<size_t>(SteinKind::NORMAL)] +=
                static_cast<uint32_t>(dragonStock.size());
            takeGoalsOnly(hasGoal);

            // A carried tile copes with a missing prefab, but a level without visible carried
            // tiles could not be played, so this is checked before the first feed.
            std::shared_ptr<Engine::GUIWindow> prefab;
            Engine::GUISystem* const system = DefaultGUISystem();
            if (!system || !system->GetPrefab(prefab, kPrefab))
                throw Engine::error(std::wstring(L"DragonLevel: the GUI has no prefab '") + kPrefab + L"'");
            // With no tile carried yet, the start of 2 is lowered to 0, the beginning of the path.
            // False means that no board tile has a matching partner in the stock.
            if (!addDragonTile(kBehind, nullptr))
            {
                OutputDebugStringW(kFeedError);
                throw Engine::error(kFeedError);
            }
            checkState();
            // The deal does not promise a pair that can be taken. If there is none, the board is
            // mixed with a speed factor of 0 before the tiles fly in.
            if (state == LevelState::MIX_NEEDED)
                mixStones(0.0f);
            flyIn(tiles);
            // The stock flies in too, since its tiles have tracks of their own and the start waits
            // for the latest of both lists.
            flyIn(dragonStock);
            // The first entry of the history. Undo refuses at index 0, so nothing goes back beyond
            // it.
            TakeSnapshot(true, true);
        }
        catch (...)
        {
            // The destructor does not run for a level that was never built.
            release();
            throw;
        }
    }

    void DragonLevel::ShowWindows()
    {
        std::shared_ptr<Engine::GUIWindow> clouds;
        if (backgroundWindow && backgroundWindow->GetSubWindow(clouds, L"DRAGON_HG"))
            AtOnce(clouds, L"ANI_NORMAL");
    }

    DragonLevel::~DragonLevel()
    {
        if (backgroundWindow)
        {
            std::shared_ptr<Engine::GUIWindow> clouds;
            if (backgroundWindow->GetSubWindow(clouds, L"DRAGON_HG"))
                AtOnce(clouds, L"ANI_OFF");
        }
        // Runs after the clouds are sent off; the windows themselves belong to others and stay.
        release();
    }

    // Frees what the level owns, from the destructor and from a failed construction. The drawer
    // and the carried tiles go first because they point at the tiles deleted after them. Both
    // lists are emptied, so no deleted tile can be reached through them.
    void DragonLevel::release()
    {
        drawer.reset();
        dragonTiles.clear();
        leavingTiles.clear();
        for (Stein* tile : tiles)
            delete tile;
        for (Stein* tile : dragonStock)
            delete tile;
        tiles.clear();
        dragonStock.clear();
        camera.reset();
    }

    // Gives each board tile a type from a pool of matching types and makes a stock tile from the
    // next entry of the same pool. The two therefore match, and the stock ends up as large as the
    // board.
    void DragonLevel::deal()
    {
        const SteinSet& set = *settings->GetSteinSet();
        const uint32_t seed = LevelRandom().Next();
        const uint32_t typeCount = static_cast<uint32_t>(set.GetTypes().size());
        // Has to stand before the modulo steps below: without types both spread and typeCount
        // would be 0 as divisors.
        if (typeCount == 0)
            throw Engine::error(L"DragonLevel: the tile set has no types to deal over '" + levelParams->levelFile +
                                L"'");
        const uint32_t spread = std::min(typeLimit, typeCount);
        std::vector<SteinSet::TypPtr> pool;
        uint32_t c = 0;
        dragonStock.reserve(tiles.size());
        for (Stein* tile : tiles)
        {
            if (pool.size() < 2)
            {
                // The seed shifts a window of spread types around the set. With 40 types, a spread
                // of 10 and seed 7, c = 0 reads type 7, c = 4 reads type 11, and c = 12 wraps to 2
                // and reads type 9.
                const uint32_t index = ((c % spread) + seed) % typeCount;
                set.GetMatchingTypes(pool, set.GetTypAt(index), true);
            }
            // Still fewer than two after the refill means that this type has no partner in the
            // set, so no pair can be made from it.
            if (pool.size() < 2)
            {
                OutputDebugStringW(kDealError);
                throw Engine::error(kDealError);
            }
            tile->typeName = pool.back()->GetName();
            pool.pop_back();
            // The last number continues behind the board's count: with 72 board tiles the first
            // stock tile gets 73, the next 74.
            auto partner = std::make_unique<Stein>(0.0f, 0.0f, 0, SteinKind::NORMAL,
                                                   static_cast<unsigned>(tiles.size() + dragonStock.size() + 1),
                                                   &facesHidden, settings);
            partner->typeName = pool.back()->GetName();
            pool.pop_back();
            // The list was reserved for one partner per board tile, so this cannot reallocate and
            // throw after the pointer has been released.
            dragonStock.push_back(partner.release());
            // Two pool entries are used up per board tile, so c counts dealt tiles of board and
            // stock together.
            c += 2;
        }
    }

    bool DragonLevel::onlyFirst() const
    {
        // Asked anew at each use. While set, only the head of the chain can be matched, it is kept
        // selected, and walk moves the chain at fixed distances; otherwise any carried tile will
        // do.
        return settings->dragonOnlyFirst;
    }

    // Gives the speed for tiles coming onto the path: the more carried tiles are still within the
    // first tile length, the nearer it gets to the second speed. With speeds 0.1 and 0.5, a limit
    // of 4 and two waiting tiles, f is 0.5 and the result 0.3. A limit of 0 takes the second speed
    // outright and avoids the division.
    float DragonLevel::GetFrontSpeed() const
    {
        const float size = levelParams->dragonTileSize;
        size_t waiting = 0;
        for (const auto& carried : dragonTiles)
            waiting += carried->progress < size ? 1 : 0;
        const uint32_t limit = levelParams->dragonMaxSpeedAt;
        const float f =
            limit == 0 ? 1.0f : std::clamp(static_cast<float>(waiting) / static_cast<float>(limit), 0.0f, 1.0f);
        const auto& first = levelParams->dragonSpeedFirstTile;
        return first[0] + (first[1] - first[0]) * f;
    }

    // ---- the feed ----

    bool DragonLevel::addDragonTile(float start, Stein* tile)
    {
        // Appends one tile to the back of the chain and returns false when nothing can be fed. A
        // given tile that is still present, as when a snapshot is restored, is used as it is;
        // otherwise a stock tile is chosen for an unmarked board tile.
        const float size = levelParams->dragonTileSize;
        // Locked by hand, not by a scope, because the lock has to be let go before checkState and
        // taken again afterwards.
        levelLock.LockExclusive();
        const size_t carriedCount = dragonTiles.size();
        const float pairs = static_cast<float>(foundPairs.size());
        const float ratio = carriedCount == 0 ? 1.0f : pairs / static_cast<float>(carriedCount);
        const bool crowded = foundPairs.size() <= 2 && static_cast<float>(carriedCount) * size > 0.8f;
        const float r = LevelRandom().GetFloat(0.0f, 1.0f);
        // A random choice needs luck and a comfortable position. With a tile size of 0.05 there
        // must be more than 0.2 pairs per carried tile, and 17 carried tiles with two pairs are
        // crowded, since 17 * 0.05 = 0.85 is above 0.8.
        const bool randomPick = levelParams->dragonRandom > r && ratio > 4.0f * size && !crowded;
        // A start above 1 means queueing up: one size behind the rearmost tile, but not beyond 0.
        // With size 0.05 and the last tile at 0.02 the start is -0.03; with the last tile at 0.3
        // it is 0. Other values are kept, which brings restored tiles back to their old places.
        if (start > 1.0f)
        {
            for (const auto& carried : dragonTiles)
                start = std::min(start, carried->progress - size);
            start = std::min(start, 0.0f);
        }
        Stein* chosen = nullptr;
        if (tile && !tile->removed)
            chosen = tile;
        else
        {
            std::vector<Stein*> freeTiles;
            std::vector<Stein*> blocked;
            std::vector<Stein*> stock;
            for (Stein* board : tiles)
            {
                // A marked board tile already has a stock tile fed for it and must not get a
                // second one.
                if (board->removed || board->reserved != 0)
                    continue;
                const bool free = board->IsFree(true);
                // For a random pick the free tiles go into the other list as well. freeTiles and
                // direct then stay empty, and the choice falls on the shuffled list of all
                // unmarked board tiles.
                if (free && !randomPick)
                    freeTiles.push_back(board);
                else
                    blocked.push_back(board);
            }
            for (Stein* candidate : dragonStock)
                if (!candidate->removed && candidate->reserved == 0)
                    stock.push_back(candidate);
            // Pairs whose board tile can be taken right away are preferred, and one of them is
            // drawn at random.
            std::vector<Pair> direct;
            for (Stein* c : stock)
                for (Stein* a : freeTiles)
                    if (Stein::IsMatching(a, c))
                        direct.emplace_back(a, c);
            Stein* partner = nullptr;
            if (!direct.empty())
            {
                Shuffle(direct);
                partner = direct.front().first;
                chosen = direct.front().second;
            }
            else
            {
                if (randomPick)
                    Shuffle(blocked);
                else
                    std::stable_sort(blocked.begin(), blocked.end(),
                                     [](const Stein* a, const Stein* b) { return a->dealKey < b->dealKey; });
                // Takes the first board tile that still has an unmarked partner in the stock and
                // passes over those without one.
                for (Stein* b : blocked)
                {
                    const auto match = std::find_if(stock.begin(), stock.end(),
                                                    [b](const Stein* c) { return Stein::IsMatching(b, c); });
                    if (match == stock.end())
                        continue;
                    partner = b;
                    chosen = *match;
                    break;
                }
            }
            if (chosen)
            {
                // partner is set wherever chosen was set in this branch. Both marks keep later
                // feeds from using either tile again.
                partner->reserved = 1;
                chosen->reserved = 1;
            }
        }
        if (!chosen)
        {
            levelLock.UnlockExclusive();
            return false;
        }
        // New tiles go to the end, so the list runs from the head to the rearmost tile; walk and
        // the part looks rely on this order.
        dragonTiles.push_back(std::make_shared<DragonTiles>(chosen, this, &hintGlow, start, camera.get(),
                                                            backgroundWindow, camera, settings));
        levelLock.UnlockExclusive();
        // Called without the lock. During the rebuild of a snapshot the check is left out, as
        // Restore makes one after all feeds.
        if (!rebuilding)
            checkState();
        levelLock.LockExclusive();
        if (!onlyFirst())
        {
            // A new tile changes the place of the others in the chain, so the looks are set again
            // with unchanged progress. The count is passed only when the chain is complete,
            // otherwise -1 keeps the tail open.
            const int count = noMoreTiles ? static_cast<int>(dragonTiles.size()) : -1;
            for (size_t k = 0; k < dragonTiles.size(); ++k)
                dragonTiles[k]->SetProgress(dragonTiles[k]->progress, static_cast<int>(k), count);
        }
        levelLock.UnlockExclusive();
        return true;
    }

    void DragonLevel::handOverMark(const Stein* carried)
    {
        // The carried tile was fed for another board tile of its kind than the one it is taken
        // with. That board tile keeps waiting, and the stock tile meant for the taken one would
        // never be fed while its only possible partner carries a mark: the level could neither be
        // won nor lost. Freeing the waiting tile's mark lets the feed pair the two.
        for (Stein* board : tiles)
            if (!board->removed && board->reserved != 0 && Stein::IsMatching(board, carried))
            {
                // One taken pair frees one mark, so the search ends with the first match.
                board->reserved = 0;
                return;
            }
    }

    // Takes a tile out of the chain and lets it play its way out among the leaving tiles, where
    // updateImpl drops it. It takes the lock exclusively, so the caller must have given up a
    // shared hold. An index past the end is ignored.
    void DragonLevel::removeDragonTile(const unsigned& index)
    {
        Engine::ReadWriteLock::ExclusiveScope hold(levelLock);
        if (index >= dragonTiles.size())
            return;
        std::shared_ptr<DragonTiles> leaving = dragonTiles[index];
        dragonTiles.erase(dragonTiles.begin() + index);
        leaving->Leave();
        leavingTiles.push_back(std::move(leaving));
    }

    // ---- the lists ----

    void DragonLevel::updateStoneLists()
    {
        // The shared hold keeps the chain unchanged, so the carried drawers locked here are the
        // same ones that are unlocked at the end.
        Engine::ReadWriteLock::SharedScope hold(levelLock);
        drawer->LockExclusive();
        for (const auto& carried : dragonTiles)
            carried->GetDrawer()->LockExclusive();
        settings->boardSum = cml::vector2f(0.0f, 0.0f);
        removedTiles.clear();
        for (std::vector<Stein*>* list : {&tiles, &dragonStock})
            for (Stein* tile : *list)
            {
                // Adds up the poses of board and stock, removed tiles included.
                settings->boardSum[0] += tile->GetPose().x;
                settings->boardSum[1] += tile->GetPose().y;
                // Emptied for removed tiles as well. computeNeighbours expects empty lists, and
                // without this old neighbours would stay beside the new ones.
                for (auto* neighbours : {&tile->left, &tile->right, &tile->onTop, &tile->leftAtRest, &tile->rightAtRest,
                                         &tile->onTopAtRest})
                    neighbours->clear();
                if (tile->removed)
                    removedTiles.push_back(tile);
            }
        drawer->SetDirty();
        for (const auto& carried : dragonTiles)
            carried->GetDrawer()->SetDirty();
        computeNeighbours(tiles, sideLimit);
        // A stock tile lies under itself: it is never free until the dragon carries it.
        for (Stein* tile : dragonStock)
            if (!tile->removed)
            {
                tile->onTop.push_back(tile);
                tile->onTopAtRest.push_back(tile);
            }
        if (!dragonTiles.empty())
        {
            // Has to follow the loop that puts stock tiles under themselves, or the head would be
            // blocked again.
            if (Stein* head = dragonTiles.front()->GetTile())
            {
                head->onTop.clear();
                head->onTopAtRest.clear();
                if (onlyFirst())
                    SetSelectedStein(head);
            }
        }
        // In the freer mode the rest of the chain is opened too, so each carried tile still
        // present can form a pair.
        if (!onlyFirst())
            for (const auto& carried : dragonTiles)
                if (Stein* tile = carried->GetTile(); tile && !tile->removed)
                {
                    tile->onTop.clear();
                    tile->onTopAtRest.clear();
                }
        // computeNeighbours gives keys to the board tiles only. The stock's keys come last, after
        // its lists have their final state.
        for (Stein* tile : dragonStock)
            tile->ComputeDealKey(dragonStock.size());
        for (const auto& carried : dragonTiles)
            carried->GetDrawer()->UnlockExclusive();
        drawer->UnlockExclusive();
    }

    // The one place that judges the board: it renews the lists, then declares the level won,
    // searches the pairs or declares it lost. A level that has ended is left alone, so its end is
    // not reported again from here.
    void DragonLevel::checkState()
    {
        if (state != LevelState::PLAYING && state != LevelState::MIX_NEEDED)
            return;
        foundPairs.clear();
        lastHint = -1;
        updateStoneLists();
        bool goalLeft = false;
        size_t left = 0;
        size_t free = 0;
        for (const std::vector<Stein*>* list : {&tiles, &dragonStock})
            for (const Stein* tile : *list)
            {
                if (tile->removed)
                    continue;
                ++left;
                goalLeft = goalLeft || tile->GetKind() == SteinKind::GOAL;
                free += tile->IsFree(true) ? 1 : 0;
            }
        // Won when board and stock are empty or, in goals-only play, as soon as no GOAL tile is
        // left, whatever else still lies there.
        if (left == 0 || (!goalLeft && checkGoalsOnly))
        {
            state = LevelState::WON;
            endGame(true);
            return;
        }
        // Two free tiles are enough to go on even if they do not match: searchPairs then sets
        // MIX_NEEDED. With one or none no pair is possible, and the level is lost.
        if (free > 1)
        {
            searchPairs();
            MoveCount.emit(static_cast<int>(foundPairs.size()));
            return;
        }
        state = LevelState::LOST;
        endGame(false);
    }

    // The recount used during a mix: it renews lists and pairs but does not judge win or loss, so
    // a try in the middle of a mix cannot end the level.
    void DragonLevel::checkZuege()
    {
        if (state != LevelState::PLAYING && state != LevelState::MIX_NEEDED)
            return;
        updateStoneLists();
        searchPairs();
    }

    void DragonLevel::searchPairs()
    {
        // Relies on neighbour lists that are up to date. The last hint is an index into this list
        // and loses its meaning when the list is filled anew.
        foundPairs.clear();
        lastHint = -1;
        std::vector<Stein*> board;
        std::vector<Stein*> stock;
        for (Stein* tile : tiles)
            if (IsFreeAmongPresent(tile))
                board.push_back(tile);
        for (Stein* tile : dragonStock)
            if (IsFreeAmongPresent(tile))
                stock.push_back(tile);
        // A board tile and a stock tile are never the same tile: no pair can be listed twice.
        for (Stein* c : board)
            for (Stein* u : stock)
            {
                if (!Stein::IsMatching(c, u))
                    continue;
                // The board tile stands first, the stock tile second. Only carried stock tiles are
                // free, so each pair can be played at once.
                foundPairs.emplace_back(c, u);
                logPairFound(kPairSearch, c, u);
            }
        endPairSearch(kPairSearch, foundPairs.size());
    }

    // ---- mix and hint ----

    void DragonLevel::mixStones(const float& speedFactor)
    {
        checkState();
        breakCombo();
        selected = nullptr;
        // Only the board's tiles are placed anew; the stock and the chain stay. While mixWait is
        // above 0, updateImpl moves the dragon by a step of 0, so it stands until the mixed tiles
        // have arrived.
        mixWait = mixByMode(tiles, speedFactor, true, false, [this] { checkZuege(); });
        MoveCount.emit(static_cast<int>(foundPairs.size()));
    }

    void DragonLevel::Mix(const float& speedFactor, const bool&)
    {
        if (IsFinished() || cannotAfford(PointsType::MIX))
            return;
        mixStones(speedFactor);
        NoMoves.emit(foundPairs.empty());
        changeStatistik(L"MIX", 1.0, Change::INCREMENT);
        points += settings->points[PointsType::MIX];
        // The mix becomes a step of the history and drops what could have been redone.
        TakeSnapshot(true, true);
    }

    bool DragonLevel::Tipp()
    {
        // showTipp stands last because it starts the shaking: a refused hint shows nothing, and
        // one that cannot be shown costs nothing.
        if (IsFinished() || cannotAfford(PointsType::TIPP) || !showTipp())
            return false;
        changeStatistik(L"TIPP", 1.0, Change::INCREMENT);
        points += settings->points[PointsType::TIPP];
        return true;
    }

    bool DragonLevel::showTipp()
    {
        return showHint(foundPairs, lastHint, hintPeriods);
    }

    // ---- undo ----

    bool DragonLevel::Undo()
    {
        // The step itself is tried last, after the tests that can refuse it, and a result of 0
        // means that nothing moved. Only then are statistics and costs brought up to date.
        if (IsFinished() || GetIndex() <= 0 || cannotAfford(PointsType::UNDO) || Step(-1) == 0)
            return false;
        followBoardAndStock();
        countUndoStep(foundPairs.size());
        return true;
    }

    bool DragonLevel::Redo()
    {
        // The index counts from 0: with three entries and index 2 there is nothing ahead, as 2 + 1
        // reaches the count. A redo is priced like an undo.
        if (IsFinished() || GetIndex() + 1 >= static_cast<int32_t>(GetCount()) || cannotAfford(PointsType::UNDO) ||
            Step(1) == 0)
            return false;
        followBoardAndStock();
        countUndoStep(foundPairs.size());
        return true;
    }

    void DragonLevel::followBoardAndStock()
    {
        // A pair is a board tile and a stock tile: both count, as when the pair was taken.
        std::vector<Stein*> both(tiles);
        both.insert(both.end(), dragonStock.begin(), dragonStock.end());
        BaseLevel::followRemovals(both);
    }

    // The level and its tiles keep separate histories. They get the same flags at the same
    // moments, so that one position means the same move in all of them.
    void DragonLevel::TakeSnapshot(const bool& dropRedo, const bool& store)
    {
        SnapshotObject::TakeSnapshot(dropRedo, store);
        for (Stein* tile : tiles)
            tile->TakeSnapshot(dropRedo, store);
        for (Stein* tile : dragonStock)
            tile->TakeSnapshot(dropRedo, store);
    }

    // The tiles go first: restoring the level feeds the chain and checks the state, and both look
    // at the tiles' removed flags.
    int32_t DragonLevel::RestoreSnapshot(const uint32_t& position)
    {
        for (Stein* tile : tiles)
            tile->RestoreSnapshot(position);
        for (Stein* tile : dragonStock)
            tile->RestoreSnapshot(position);
        return SnapshotObject::RestoreSnapshot(position);
    }

    std::shared_ptr<Misc::Snapshot> DragonLevel::CreateSnapshot()
    {
        return std::make_shared<LevelSnapshot>(*this);
    }

    DragonLevel::LevelSnapshot::LevelSnapshot(DragonLevel& level)
        : level(level), state(level.state), points(level.points), timePenalty(level.timePenalty),
          foundPairs(level.foundPairs), removedTiles(level.removedTiles), noMoreTiles(level.noMoreTiles)
    {
        // Keeps progress and tile only, from head to tail. The windows, cameras and drawers are
        // built anew on the way back.
        carried.reserve(level.dragonTiles.size());
        for (const auto& tile : level.dragonTiles)
            carried.emplace_back(tile->progress, tile->GetTile());
    }

    void DragonLevel::LevelSnapshot::Restore()
    {
        level.state = state;
        // The smaller value wins, so a step through the history does not bring points: from 460
        // back to a snapshot of 500 it stays 460, back to one of 300 it becomes 300.
        level.points = std::min(points, level.points);
        level.timePenalty = std::min(timePenalty, level.timePenalty);
        level.removedTiles = removedTiles;
        level.foundPairs = foundPairs;
        level.noMoreTiles = noMoreTiles;
        {
            // A scope of its own, because addDragonTile below takes the same lock.
            Engine::ReadWriteLock::ExclusiveScope hold(level.levelLock);
            level.dragonTiles.clear();
        }
        // A state check in the middle of the rebuild would see a dragon that is only partly
        // back and could end the level: the feeds leave it to the one check after them.
        level.rebuilding = true;
        // The stored order matters, as each feed appends at the end. A tile already removed would
        // make the feed choose another one.
        for (const auto& [progress, tile] : carried)
            level.addDragonTile(progress, tile);
        level.rebuilding = false;
        {
            Engine::ReadWriteLock::ExclusiveScope hold(level.levelLock);
            // A tile brought back by undo may still be playing its way out; its old window would
            // show beside the new one.
            level.leavingTiles.clear();
        }
        level.checkState();
    }

    // ---- start, clicks and hover ----

    bool DragonLevel::IsStarted()
    {
        return !starting();
    }

    bool DragonLevel::IsFinished()
    {
        // MIX_NEEDED still counts as running: the player can mix or go back.
        return state != LevelState::PLAYING && state != LevelState::MIX_NEEDED;
    }

    int DragonLevel::GetMoveCount()
    {
        return static_cast<int>(foundPairs.size());
    }

    // Moves the chain from the rearmost tile to the head. tailStep moves the last tile, which
    // pushes those it touches. With size 0.1 and the tail moving to 0.2, a tile at 0.25 goes to
    // 0.3, while one at 0.5 is out of reach and stands, as do all ahead of it. Returns the
    // smallest progress set, or the largest float for an empty chain.
    template <typename TailStep>
    float DragonLevel::walk(TailStep tailStep, const bool& stopPastEnd)
    {
        const float size = levelParams->dragonTileSize;
        const size_t n = dragonTiles.size();
        const int count = noMoreTiles ? static_cast<int>(n) : -1;
        const bool rigid = onlyFirst();
        float prev = 0.0f;
        bool pushing = true;
        bool ended = false;
        float minP = std::numeric_limits<float>::max();
        for (size_t k = n; k-- > 0;)
        {
            DragonTiles& carried = *dragonTiles[k];
            const float p = carried.progress;
            float next = p;
            if (k == n - 1)
                next = tailStep(k, p);
            else if (rigid)
                next = prev + size;
            else if (pushing)
            {
                // The first gap ends the push: tiles ahead of it keep their own progress.
                if (p > prev + size)
                    pushing = false;
                else
                    next = prev + size;
            }
            // Called for standing tiles too, since the count may have changed their look; an
            // unchanged place returns early.
            carried.SetProgress(next, static_cast<int>(k), count);
            minP = std::min(minP, next);
            prev = next;
            if (next > 1.0f)
            {
                // Used while the start is being finished: the walk stops there and the level is
                // not lost.
                if (stopPastEnd)
                    break;
                // The loss is reported once. The loop still goes on, so the rest of the chain
                // keeps its distances.
                if (!ended && !IsFinished())
                {
                    state = LevelState::LOST;
                    endGame(false);
                }
                ended = true;
            }
        }
        return minP;
    }

    // Ends the flight of the tiles at once and, when asked, brings a first stretch of the dragon
    // onto the path.
    void DragonLevel::FinishStart(const bool& advanceDragon)
    {
        for (Stein* tile : tiles)
            tile->SettlePose();
        for (Stein* tile : dragonStock)
            tile->SettlePose();
        startWait = 0.0f;
        const float size = levelParams->dragonTileSize;
        {
            Engine::ReadWriteLock::SharedScope hold(levelLock);
            if (!dragonTiles.empty())
                dragonTiles.front()->progress = size;
        }
        if (!advanceDragon)
            return;
        // Each round feeds one tile and pushes the chain on by one size. With size 0.15 there are
        // three rounds, and the head goes from 0.15 to 0.6. It ends early when the feed runs out.
        for (float ahead = 0.0f; ahead < 0.4f && !noMoreTiles; ahead += size)
        {
            // Outside the shared hold taken below, because the feed needs the lock exclusively.
            noMoreTiles = !addDragonTile(kBehind, nullptr);
            Engine::ReadWriteLock::SharedScope hold(levelLock);
            walk([size](size_t, float p) { return p + size; }, true);
            // A tile length of 0 or less would never get the dragon ahead.
            if (!(size > 0.0f))
                break;
        }
    }

    bool DragonLevel::OnClick(const cml::vector2f& position)
    {
        if (IsFinished() || !drawer)
            return false;
        SteinDrawer::Entry hit;
        if (!drawer->HitTest(hit, position))
            return false;
        Stein* const tile = hit.item->tile;
        int partner = -1;
        // A blocked tile skips the search and is handled like one without a match.
        if (hit.item->freeAtRest)
        {
            // When a partner is found this hold is kept until just before removeDragonTile, so the
            // index stays valid in between.
            levelLock.LockShared();
            // The search runs from the head backwards, so of several matches the one furthest
            // along the path is taken.
            const size_t looked = onlyFirst() ? std::min<size_t>(1, dragonTiles.size()) : dragonTiles.size();
            for (size_t k = 0; k < looked && partner < 0; ++k)
            {
                Stein* const carried = dragonTiles[k]->GetTile();
                if (carried && carried != tile && Stein::IsMatching(carried, tile))
                    partner = static_cast<int>(k);
            }
            if (partner < 0)
                // The feed below takes the lock exclusively: a shared hold must not reach it.
                levelLock.UnlockShared();
        }
        // A miss ends the combo and, unless only the head counts, lengthens the dragon by one
        // tile. It still returns true, since a tile was hit.
        if (partner < 0)
        {
            breakCombo();
            if (!onlyFirst())
                addDragonTile(kBehind, nullptr);
            NoMatch.emit();
            return true;
        }
        // Only the entry from the construction exists, and the dragon has moved since. This one
        // records the board right before the first pair, so undoing that pair returns to here and
        // not to the start.
        if (GetCount() == 1)
            TakeSnapshot(true, true);
        Stein* const carried = dragonTiles[static_cast<size_t>(partner)]->GetTile();
        if (tile->reserved == 0)
            handOverMark(carried);
        addCombo(1);
        RemovePair(carried, tile);
        // The head was the selected tile and is now removed; checkState below selects its
        // successor.
        if (onlyFirst())
            SetSelectedStein(nullptr);
        levelLock.UnlockShared();
        removeDragonTile(static_cast<unsigned>(partner));
        // Without a carried tile the whole stock would be blocked, and the check below would find
        // no pair. The next tile therefore starts at 0 before the check.
        if (dragonTiles.empty())
            addDragonTile(0.0f, nullptr);
        Engine::ReadWriteLock::SharedScope hold(levelLock);
        checkState();
        // Taken after the check, so it holds the new pairs and state; MoveDone follows when all of
        // this is settled.
        TakeSnapshot(true, true);
        MoveDone.emit();
        return true;
    }

    void DragonLevel::OnCursorMove(const cml::vector2f& position)
    {
        // Remembered so that a redraw is asked for only when the hovered tile really changed.
        Stein* const before = hovered;
        if (hovered)
            hovered->hover = false;
        hovered = nullptr;
        Engine::ReadWriteLock::SharedScope hold(levelLock);
        SteinDrawer::Entry hit;
        bool found = drawer && drawer->HitTest(hit, position);
        // The board is asked first and the head's own drawer only when nothing was hit there. The
        // other carried tiles are not asked through theirs.
        if (!found && !dragonTiles.empty() && dragonTiles.front()->GetDrawer())
            found = dragonTiles.front()->GetDrawer()->HitTest(hit, position);
        if (found && hit.item->freeAtRest)
        {
            hovered = hit.item->tile;
            hovered->hover = true;
        }
        if (hovered != before)
            boardLooksChanged();
    }

    // ---- cameras ----

    std::shared_ptr<CameraGUISlot> DragonLevel::GetCameraAt(const cml::vector2f& position)
    {
        Engine::ReadWriteLock::SharedScope hold(levelLock);
        // Goes from head to tail, and the first window holding the position wins; anywhere else
        // belongs to the board camera.
        for (const auto& carried : dragonTiles)
            if (const std::shared_ptr<Engine::GUIWindow>& window = carried->GetWindow())
                if (window->GetQuad().Contains(position))
                    return carried->GetCamera();
        return camera;
    }

    std::shared_ptr<CameraGUISlot> DragonLevel::GetCamera()
    {
        return camera;
    }

    std::vector<std::shared_ptr<CameraGUISlot>> DragonLevel::GetCameras()
    {
        Engine::ReadWriteLock::SharedScope hold(levelLock);
        std::vector<std::shared_ptr<CameraGUISlot>> cameras{camera};
        for (const auto& carried : dragonTiles)
            cameras.push_back(carried->GetCamera());
        return cameras;
    }

    // ---- the frame ----

    void DragonLevel::updateImpl(const double& dt)
    {
        if (camera)
            camera->Update(dt);
        if (drawer)
            drawer->Update(dt);
        // During a mix the walk still runs, but with a step of 0, so the dragon stands.
        const float stepDt = mixWait > 0.0f ? 0.0f : static_cast<float>(dt);
        const float size = levelParams->dragonTileSize;
        if (!IsFinished() && !starting())
        {
            // A failed feed settles noMoreTiles, and from then on the chain is shown with its real
            // count and a tail.
            if (dragonTiles.empty() && !noMoreTiles)
                noMoreTiles = !addDragonTile(kBehind, nullptr);
            float frontSpeed = 0.0f;
            float minP = 0.0f;
            {
                Engine::ReadWriteLock::SharedScope hold(levelLock);
                frontSpeed = GetFrontSpeed();
                const float speed = levelParams->dragonSpeed;
                const float firstSpeed = levelParams->dragonSpeedFirstTile[0];
                const bool rigid = onlyFirst();
                const size_t n = dragonTiles.size();
                minP = walk(
                    [&](size_t k, float p) {
                        // A rigid chain moves as one with its last tile, so that tile's speed is
                        // the speed of the whole dragon.
                        if (rigid)
                            return p + (p < size ? firstSpeed : speed) * stepDt;
                        // An entering tile hurries while it has room. With size 0.1 and p at 0.05,
                        // a tile ahead at 0.2 leaves room, but one at 0.12 does not, and the tail
                        // then pushes at the normal speed. The walk goes from the back, so the
                        // tile ahead still has its old progress here.
                        const bool roomAhead = k == 0 || p + size < dragonTiles[k - 1]->progress;
                        const bool front = p < 0.0f || (p < size && (n == 1 || roomAhead));
                        return p + (front ? frontSpeed : speed) * stepDt;
                    },
                    false);
            }
            // The end is tested again because the walk may just have lost the level. The shared
            // hold is over here, as the feed needs it to be.
            if (!dragonTiles.empty() && minP > size && !noMoreTiles && !IsFinished())
            {
                // If one step would cover the gap anyway, the new tile starts right behind the
                // last. With size 0.1, minP 0.104 and a step of 0.01 it starts at 0.004. For a
                // wider gap it starts at 0 and catches up.
                const float start = frontSpeed * stepDt > minP - size ? minP - size : kBehind;
                noMoreTiles = !addDragonTile(start, nullptr);
            }
        }
        {
            Engine::ReadWriteLock::SharedScope hold(levelLock);
            for (const auto& carried : dragonTiles)
                carried->Step(dt);
        }
        {
            // Exclusive, as finished tiles are erased from the list here.
            Engine::ReadWriteLock::ExclusiveScope hold(levelLock);
            for (const auto& carried : leavingTiles)
                carried->Step(dt);
            std::erase_if(leavingTiles, [](const std::shared_ptr<DragonTiles>& carried) { return carried->leftDone; });
        }
        // Kept in a variable so that both lists are moved in each frame: written as one condition
        // with the board first, the stock would be skipped whenever the board had moved.
        const bool boardMoved = moveTiles(tiles, static_cast<float>(dt), tilesAtRest);
        if (moveTiles(dragonStock, static_cast<float>(dt), stockAtRest) || boardMoved)
            updateStoneLists();
        countTime(dt);
    }

    // ---- the end ----

    void DragonLevel::GiveUp()
    {
        if (IsFinished())
            return;
        state = LevelState::LOST;
        endGame(false);
    }

    void DragonLevel::EndLevel(const bool& won)
    {
        if (IsFinished())
            return;
        state = won ? LevelState::WON : LevelState::LOST;
        endGame(won);
    }

    // Callers set the state first, so anyone hearing LevelEnded finds the level finished. A lost
    // level reports 0 points; the last value is the number of tiles left on board and in stock.
    void DragonLevel::endGame(const bool& won)
    {
        const double shown = scoreEnd(won);
        const size_t all = tiles.size() + dragonStock.size();
        size_t removed = 0;
        for (const std::vector<Stein*>* list : {&tiles, &dragonStock})
            for (const Stein* tile : *list)
                removed += tile->removed ? 1 : 0;
        LevelEnded.emit(won ? shown : 0.0, won, static_cast<unsigned long>(all - removed));
    }

    void DragonLevel::Draw()
    {
        if (!boardWindow)
            return;
        showBoardCounts(tiles.size() + dragonStock.size(), removedTiles.size(), foundPairs.size());
    }
}
