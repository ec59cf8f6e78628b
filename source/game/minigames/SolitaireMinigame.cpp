/*
 * Plays a card game inside a minigame window. Loading only notes the file names and reads the
 * goals; a start fetches the style manager, deals a new game with its camera and drawer, and then
 * listens for the game's end. Cursor events and time steps are passed on to the card manager, and
 * its verdict becomes the minigame's result. A verdict that comes before the minigame is playing
 * waits in pendingVerdict for updateImpl. The card game has to be dropped before it or the style
 * manager is replaced.
 */
#include "game/minigames/SolitaireMinigame.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/core/Error.h"
#include "engine/engine/debug/UnitLog.h"
#include "engine/engine/time/Timer.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/input/Cursor.h"
#include "engine/input/IInput.h"
#include "game/mahjongg/MahjonggEnums.h"
#include "game/minigames/MinigameLog.h"
#include "game/minigames/MinigameWindows.h"
#include "game/misc/profile/Statistik.h"
#include "game/solitaire/game/Drawer.h"
#include "game/solitaire/game/Kartenmanager.h"
#include "game/solitaire/goals/SolitaireLevelGoal.h"
#include "game/solitaire/screen/CardGameScreen.h"
#include "game/solitaire/table/Camera.h"
#include "game/solitaire/table/Style.h"
#include "game/solitaire/table/StyleManager.h"

#include <map>

namespace Minigames
{
    namespace
    {
        constexpr int kCardGameSlotPriority = 0x7FFFFFFF;
        // Without a table window the table is taken as 1024 x 768 pixels.
        const Engine::RECTANGLE<float> kUnplacedTable(0.0f, 0.0f, 1024.0f, 768.0f);
    }

    // Returns the living style manager for the file or reads a new one. It does not return null:
    // if the file cannot be read, a manager loaded from an empty node comes back and loaded is
    // false.
    std::shared_ptr<Solitaire::StyleManager> SolitaireMinigame::SharedStyles(const std::wstring& file, bool& loaded)
    {
        // Every card game of the minigame files names the same style file: its card sets (with
        // their textures) are read once for all of them. One minigame plays at a time, and each
        // start sets the scale it needs.
        struct Kept
        {
            // Held weakly, so the textures go when the last card game lets go of the styles; the
            // next call then finds the pointer expired and reads the file again.
            std::weak_ptr<Solitaire::StyleManager> styles;
            // Kept beside the styles, so a game that shares them learns of a failed load without
            // reading the file itself.
            bool loaded = false;
        };
        static std::map<std::wstring, Kept> kept;
        Kept& entry = kept[file];
        if (std::shared_ptr<Solitaire::StyleManager> styles = entry.styles.lock())
        {
            loaded = entry.loaded;
            return styles;
        }
        Engine::XML::Node root;
        entry.loaded = !file.empty() && root.Load(file);
        // Whatever a failed load may have left in the node is not to reach the styles.
        if (!entry.loaded)
            root.Clear();
        auto styles = std::make_shared<Solitaire::StyleManager>();
        styles->Load(root);
        entry.styles = styles;
        loaded = entry.loaded;
        return styles;
    }

    SolitaireMinigame::SolitaireMinigame(Minigamemanager& owner) : Minigame(owner)
    {
        // The end flights the styles name are the card table's own.
        Solitaire::CardGameScreen::RegisterFlyAnimations();
    }

    SolitaireMinigame::~SolitaireMinigame()
    {
        // The card game's piles listen to the style manager: the game goes first.
        dropGame();
        goals.reset();
        styleManager.reset();
    }

    void SolitaireMinigame::loadGameParamsImpl(const Engine::XML::Node& params)
    {
        params.GetAttributeValue(styleFile, L"STYLE_FILE");
        params.GetAttributeValue(levelFile, L"LEVEL_FILE");
        params.GetAttributeValue(rootWindowName, L"ROOT_WINDOW");
        // Kept for the messages of a later start, when the node itself is no longer at hand.
        paramsPlace = Engine::XML::Location(params);
        // A game on the table still listens to the old style manager. The new one is read at the
        // first start: its card sets make textures, and most card games are never played.
        dropGame();
        styleManager.reset();
        // Only cursor events are asked for here; for drawing, dealGame gives the window to the
        // drawer.
        connectWindow(gameWindowName, params,
                      ConnectTo::ACTION_START | ConnectTo::ACTION_START_DBL | ConnectTo::ACTION_STOP |
                          ConnectTo::ACTION_MOVE);
        goals = std::make_shared<Solitaire::SolitaireLevelGoalList>();
        goals->Load(params, true);
    }

    // Reads the level anew, drops the last game, deals and connects the end signal, in that order.
    // Missing files are logged but do not stop the deal, which then works with empty nodes. Only
    // an engine error while dealing leaves the minigame without a card game.
    void SolitaireMinigame::startImpl()
    {
        // Fetched at the first start and kept for later ones, until the parameters are loaded
        // again.
        if (!styleManager)
            styleManager = SharedStyles(styleFile, styleLoaded);
        Engine::XML::Node level;
        const bool levelLoaded = !levelFile.empty() && level.Load(levelFile);
        if (!levelLoaded)
            level.Clear();
        if (!levelLoaded || !styleLoaded)
            MinigameLog().Write(Engine::LogLevel::ERR, Engine::LogThreshold::L0, L"Minigames::SolitaireMinigame",
                                L" \"", GetName(), L"\": the card game's files did not load (STYLE_FILE \"", styleFile,
                                styleLoaded ? L"\" loaded" : L"\" not loaded", L", LEVEL_FILE \"", levelFile,
                                levelLoaded ? L"\" loaded" : L"\" not loaded", L")", paramsPlace);
        // The old manager must be disconnected while cardManager still points to it, so this comes
        // before the deal overwrites the member.
        dropGame();
        pendingVerdict = 0;
        unplayable = false;
        // New for each start and made before the deal, because NewGame and the goals have to count
        // in the same object.
        statistik = std::make_shared<Misc::BaseStatistik>();
        try
        {
            dealGame(level);
        }
        catch (const Engine::error& error)
        {
            // Without a renderer there is no table to draw: the minigame gives up once it plays.
            MinigameLog().Write(Engine::LogLevel::ERR, Engine::LogThreshold::L0, L"Minigames::SolitaireMinigame",
                                L" \"", GetName(), L"\": no card game: ", error.message, paramsPlace);
            // The error may have come halfway through the deal, with some of the parts already
            // made.
            dropGame();
            // Finishing is left to updateImpl, which waits until the minigame is playing.
            unplayable = true;
        }
        goals->SetStatistik(statistik);
        goalWindows = InProgressGoalWindows(guiWindow);
        if (!cardManager)
            return;
        cardManager->GameEnded.connect(this, &SolitaireMinigame::onGameEnd, kCardGameSlotPriority);
        // A deal that offers no move is decided within the deal, before anyone listened.
        if (cardManager->result != 0)
            onGameEnd(cardManager->result > 0, cardManager->GetTotalScore(), cardManager->playTime, 0, 0, 0.0f);
    }

    // Builds the card manager, camera and drawer and deals. The level is loaded before the scale
    // parameter is taken from it, and both scales are set before NewGame lays out the cards. May
    // throw, leaving the members partly set; startImpl cleans up.
    void SolitaireMinigame::dealGame(const Engine::XML::Node& level)
    {
        cardManager = std::make_shared<Solitaire::Kartenmanager>(styleManager);
        cardManager->levelFile = levelFile;
        cardManager->LoadLevel(level, L"", nullptr);
        camera = std::make_shared<Solitaire::Camera>(10.0f, 1.0f);
        // The named window inside the game window, or else the game window itself. Both may be
        // missing; the table is then measured by kUnplacedTable.
        std::shared_ptr<Engine::GUIWindow> root = SubWindow(gameWindow, rootWindowName);
        if (!root)
            root = gameWindow;
        drawer = std::make_shared<Solitaire::Drawer>(7, camera, cardManager, styleManager);
        drawer->SetWindow(root);
        const Engine::RECTANGLE<float> area = root ? root->GetQuad().GetBoundingRect() : kUnplacedTable;
        // The drawer keeps whole pixels.
        const float top = static_cast<float>(static_cast<int>(area.top));
        const float bottom = static_cast<float>(static_cast<int>(area.bottom));
        if (root)
            camera->SetWindow(root);
        // Scale 1 stands for a table 1024 pixels high. A window from 10.7 to 778.9 is cut to 10
        // and 778, so 768 / 1024 gives 0.75. The styles may be shared with other card games, so
        // the scale is set at each deal.
        styleManager->globalScale = (bottom - top) / 1024.0f;
        styleManager->SetScaleParam(cardManager->params.scaleParam);
        cardManager->NewGame(L"", true, {}, {}, 0.0f, camera, statistik, nullptr, nullptr, drawer);
        cardManager->InitStartStatistik();
    }

    void SolitaireMinigame::endImpl()
    {
        // The card game stays until the next start replaces it: its flights may still run.
    }

    // Takes the card game apart. Missing parts are skipped, so it can be called before any deal,
    // after a failed one and twice in a row.
    void SolitaireMinigame::dropGame()
    {
        // The drawer is detached from its window and the end signal is cut first, so that nothing
        // calls back into this object while the parts go.
        if (drawer)
            drawer->SetWindow(nullptr);
        if (cardManager)
            cardManager->GameEnded.disconnect(this);
        drawer.reset();
        cardManager.reset();
        camera.reset();
    }

    // Needs the goal list; both callers check for it or run only when it exists.
    void SolitaireMinigame::showGoals()
    {
        goals->Update(goalWindows, 0, 0, false);
    }

    // Settles the verdict or the goals while playing, then steps the card game. The step also runs
    // in other states, so cards in flight go on moving after the end.
    void SolitaireMinigame::updateImpl(const Engine::TimeMeasure& time)
    {
        if (unplayable && state == MinigameState::PLAYING)
        {
            result = GameResult::CANCEL;
            finish();
            return;
        }
        if (!cardManager)
            return;
        if (state == MinigameState::PLAYING)
        {
            // A verdict already given comes before the goals, which are not looked at in that
            // step.
            if (pendingVerdict != 0)
                followVerdict(pendingVerdict > 0);
            else if (goals)
            {
                // The goals are brought up to date before they are asked whether they are
                // fulfilled.
                showGoals();
                if (goals->AreAllFulfilled())
                    cardManager->CheckGameEnd(1);
            }
        }
        // The game may have ended inside the goal check.
        if (!cardManager)
            return;
        const double dt = time.GetDelta(false);
        Engine::Cursor* const cursor = Engine::MyEngine::GetInstance()->GetCursor();
        // Without a cursor the game is stepped as if it stood at (0, 0).
        cardManager->Update(dt, dt, cursor ? cursor->GetPosition() : cml::vector2f(0.0f, 0.0f), false);
    }

    void SolitaireMinigame::onActionStartImpl(Engine::GUIWindow&, Engine::Cursor& cursor,
                                              const Engine::CursorAction::Enumeration& action)
    {
        if (!cardManager)
            return;
        Engine::IMouseInput* const mouse = Engine::MyEngine::GetInstance()->GetMouseInput();
        // 500 is used when there is no mouse input to ask.
        const unsigned long doubleClickTime = mouse ? mouse->GetDoubleClickTime() : 500u;
        // The game may end inside the press.
        const std::shared_ptr<Solitaire::Kartenmanager> playing = cardManager;
        playing->OnActionStart(cursor, static_cast<int>(action), doubleClickTime);
    }

    void SolitaireMinigame::onActionStopImpl(Engine::GUIWindow&, Engine::Cursor& cursor,
                                             const Engine::CursorAction::Enumeration& action)
    {
        // The local pointer keeps the manager alive to the end of the call, even if the game is
        // dropped within it; presses and moves do the same.
        if (const std::shared_ptr<Solitaire::Kartenmanager> playing = cardManager)
            playing->OnActionStop(cursor, static_cast<int>(action));
    }

    void SolitaireMinigame::onCursorMoveImpl(Engine::GUIWindow&, Engine::Cursor& cursor, const cml::vector2f&)
    {
        if (const std::shared_ptr<Solitaire::Kartenmanager> playing = cardManager)
            playing->OnCursorMove(cursor);
    }

    // Turns the card game's end into the minigame's result. It is called by the signal, or
    // directly by startImpl for a deal that is already decided; of the values only won is used.
    int32_t SolitaireMinigame::onGameEnd(const bool& won, const float&, const float&, const unsigned long&,
                                         const unsigned long&, const float&)
    {
        if (!cardManager)
            return 0;
        // Shows the goals once more, so their windows hold the final state and not that of the
        // last step.
        if (goals)
            showGoals();
        result = won ? GameResult::SUCCESS : GameResult::FAIL;
        // Entry 3 holds the flight for a won game, entry 0 the one for a lost game.
        if (const std::shared_ptr<Solitaire::Style> style = styleManager->GetActualStyle())
            cardManager->PlayFlyAnimation(style->endFlyAnimations[won ? 3 : 0]);
        // While playing, the minigame finishes at once. Before that the verdict is kept as 1 or
        // -1: a deal lost during the start stores -1, and the first update in play ends with FAIL.
        // After the end nothing more is stored.
        if (state == MinigameState::PLAYING)
            finish();
        else if (state != MinigameState::ENDED)
            pendingVerdict = won ? 1 : -1;
        return 0;
    }

    void SolitaireMinigame::followVerdict(const bool& won)
    {
        // Cleared before finishing, so the verdict is carried out only once.
        pendingVerdict = 0;
        result = won ? GameResult::SUCCESS : GameResult::FAIL;
        finish();
    }
}
