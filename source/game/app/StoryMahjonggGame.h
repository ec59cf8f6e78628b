#pragma once

#include "engine/engine/core/Signals.h"
#include "engine/engine/enums/InputEnums.h"
#include "engine/engine/math/Vector.h"
#include "game/app/GoalRowStack.h"
#include "game/mahjongg/GameStyle.h"
#include "game/mahjongg/MahjonggEnums.h"

#include <array>
#include <chrono>

#include <cstdint>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <memory>
#include <string>
#include <vector>

namespace Engine
{
    namespace XML
    {
        class Node;
    }
    class GUIWindow;
    class GUIPanel;
    class GUIProgressbar;
    class PostprocessManager;
    class StillFrame;
    class BlendState;
    class Timer;
    class TimerSlot;
    class TimeMeasure;
    class Texture2D;
    class Animation2D;
    class GUIChoosePanel;
    class DisplayModeFullscreen;
    class Cursor;
    class GUICursorEventProcessed;
    class KeyState;
    class ProcessedList;
}

namespace Mahjongg
{
    class BackgroundManager;
    class StonesManager;
    class MahjonggLevelCategories;
    template <typename Manager>
    class ValueChoice;
}

namespace Menues
{
    class Menu;
}

namespace Tutorial
{
    class TutorialManager;
}

namespace Solitaire
{
    class CardGameScreen;
}

namespace Minigames
{
    class Minigamemanager;
}

namespace Stories
{
    class StoryManager;
}

namespace Misc
{
    class BaseProfil;
    class MusicManager;
    template <class T>
    class ProfilManager;
    class PartikelManager;
    class PartikelToSpawn;
    class Unlock;
    template <class P>
    class VolumeSlider;
    template <class P>
    class TutorialSwitch;
    template <class P>
    class LanguageSwitch;
    template <class P>
    class Resolution;
    template <class P>
    class FullscreenWindow;
    class UnlockManager;
    class AchivementManager;
    class Category;
    template <unsigned long N>
    class Map;
    template <unsigned long N>
    class MapItem;
    template <unsigned long N>
    class MapCategorie;
    class SplashScreen;
}

namespace Mahjongg
{
    class BaseLevel;
    class GameMenus;
    class Stein;
    class MahjonggPropertys;
    struct LevelTypeParams;
    template <class P>
    class AutoZoom;
    template <class P>
    class Perspective;
    template <class P>
    class CasualModeValueManagement;

    // The mahjong story game: it owns the game-side managers and screens. The program entry makes
    // it once the engine has started and destroys it after the user configuration is saved; its
    // destructor is where the players' profiles are saved.
    class StoryMahjonggGame : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        StoryMahjonggGame();
        ~StoryMahjonggGame() override;

        StoryMahjonggGame(const StoryMahjonggGame&) = delete;
        StoryMahjonggGame& operator=(const StoryMahjonggGame&) = delete;

        // The fonts, font styles and font files of every "font*.fnt", so that the default font is
        // there for everything that draws text.
        static void LoadFonts();
        // The first file of that name the file systems hold, without a line when there is none:
        // the game starts without the files it can do without.
        static bool LoadOptional(Engine::XML::Node& node, const wchar_t* file);
        // The input controls of every "input*.put".
        static void LoadInput();
        // The cursor's settings of "cursor.cur".
        static void LoadCursor();
        // Every "texte*.lng" in name order into the text manager: the language that the
        // settings or the command line asked for becomes active as its file adds it.
        static void LoadTexts();
        // The start screen of "GUI\start.gui" in the default GUI system; each of its top-level
        // windows is sent ANI_ON, as a menu that opens would.
        void LoadStartScreen();
        // The default GUI system gets the renderer and its sprite drawer.
        static void ConnectGUIDrawing();
        // The top-level windows LoadStartScreen added.
        const std::vector<std::shared_ptr<Engine::GUIWindow>>& GetStartScreen() const { return startScreen; }
        // The post-process manager with the definitions of "postprocess.pp".
        void LoadPostProcesses();
        // The particle manager on the default GUI system with the prefabs of
        // "partikel\partikel.par"; logs how many of each kind it holds.
        void LoadParticles();
        // The mahjong settings of "propertys.cfg", then "default_propertys.cfg" over them, and
        // the tile sets of "Stones\steinsets.xml".
        void LoadMahjonggPropertys();
        // What the log says of the loaded tile sets: each with its number of types, and the active one.
        static std::wstring DescribeSteinSets(const MahjonggPropertys& settings);

        // Until the menus take the start screen over, its "QUIT" button ends the program with 0,
        // as the game's exit event does.
        int32_t onQuitClicked(Engine::GUIWindow& window, const Engine::CursorAction::Enumeration& action);

        // ---- what the menus ask of the game ----

        // Every event a menu action throws, by its name.
        int32_t onMenuAction(const std::wstring& event);
        // The menu checks: each may veto the step that raised it (allowed) and has its effects.
        int32_t onDialogResult(const std::wstring& name, bool& allowed);
        // Before a switch: the way to the chapter map first shows a finished chapter's evaluation,
        // then a waiting story or minigame (vetoing the switch), and opens the map on the next
        // level to play; the closing fireworks end there.
        int32_t onMenuChanging(const std::wstring& newMenu, const std::wstring& oldMenu, bool& allow);
        // The screen dims while the window has no focus.
        int32_t onFocusChanged(const bool& hasFocus);
        // A tile-set rule whose unlocks hold switches the player's tile set once.
        int32_t onUnlockChanged(Misc::Unlock& unlock, const bool& unlocked);
        // The closing fireworks while they run; null otherwise.
        const std::shared_ptr<Misc::PartikelToSpawn>& GetPendingParticle() const { return pendingParticle; }
        static constexpr const wchar_t* kFocusWindow = L"FOCUS_DUNKEL";
        static constexpr const wchar_t* kMinimapPanel = L"MINIMAP";
        // After a switch: what the new menu's screen needs.
        int32_t onMenuChanged(const std::wstring& newMenu, const std::wstring& oldMenu);
        // A chapter-map item starts its level; in debug mode held keys set its stars instead.
        int32_t onMapItemClicked(Misc::MapItem<6>& item);
        // The free-play level type the chooser lists (a LevelType value).
        int GetFreeLevelType() const { return freeLevelType; }
        bool IsFirstProfile() const { return firstProfile; }

        // ---- the players' list of "PROFIL" ----
        // One button per player in "PROFILE_PANEL", copies of the casual or the normal prefab in
        // the order the players were made, one under another; a missing panel or prefab leaves
        // the list as it is.
        void fillProfilePanel();
        // The active player's button marked and scrolled into view, the others plain.
        void updateProfilePanel();
        // A press of the primary button makes the button's player active.
        int32_t onProfileButtonAction(Engine::GUIWindow& button, const Engine::CursorAction::Enumeration& action);
        // The chapter map shows the new player's progress at once.
        int32_t onActiveProfilChanged(std::shared_ptr<Misc::BaseProfil> newProfil,
                                      std::shared_ptr<Misc::BaseProfil> oldProfil);
        // The players' buttons in the list's order, each with its player.
        const std::vector<std::pair<std::shared_ptr<Engine::GUIWindow>, std::weak_ptr<Misc::BaseProfil>>>&
        GetProfileButtons() const
        {
            return profileButtons;
        }
        static constexpr const wchar_t* kProfilePanel = L"PROFILE_PANEL";
        static constexpr const wchar_t* kProfilButtonPrefab = L"PROFIL_BUTTON_PREFAB";
        static constexpr const wchar_t* kProfilButtonCasualPrefab = L"PROFIL_BUTTON_CASUAL_PREFAB";
        // The name a player gets who typed none: "PLAYERNAME" with the next number no player bears.
        std::wstring DefaultProfilName() const;
        // The view turns by degrees on every camera of the running level.
        void turnView(float degrees);
        static constexpr float kViewTurnSeconds = 2.0f;
        static constexpr float kViewDistance = 1000.0f;
        // The level's own clock, under the update timer: the pause stops it.
        const std::shared_ptr<Engine::TimerSlot>& GetLevelTimer() const { return levelTimer; }

        // Draws one frame, in the engine's render step: the GUI over mid grey, the post-processes
        // and, in debug mode, the statistics overlay. A frame nothing changed is not drawn again.
        int32_t onRender(Engine::Timer& timer);
        // Clears the frame and draws the GUI and the post-processing into it: whole, or only the
        // part the renderer is clipped to; again for another part of the same frame, whose GUI
        // changes the first part took.
        void drawFrame(const bool& part, const bool& again = false);
        // The game's heartbeat, in the engine's update step: every manager in a fixed order, then
        // the running level with its own step, the head-up display chasing its values, the goal
        // rows, and the way from a level's end to its result.
        int32_t onUpdate(Engine::Timer& timer);
        // Developer keys in debug mode: Shift+F1 switches the sprite batching; Return starts the
        // first waiting minigame.
        int32_t onKey(Engine::KeyState& keys, Engine::VirtualKeyCode::Enumeration key,
                      Engine::ProcessedList& processed);
        // Every primary press anywhere on the screen clicks.
        int32_t onCursorClickSound(Engine::Cursor& cursor, const Engine::CursorAction::Enumeration& action,
                                   Engine::ProcessedList& processed);

        // The rendering quality a frame rate allows: 0 at 20 frames per second or less, 1 at 40 or more.
        static float QualityFromFps(float fps);
        // A played time rounded to the nearest second, as whole minutes and remaining seconds.
        static std::pair<float, float> MinutesAndSeconds(double seconds);
        // Whether the board hides its faces: while the level's clock stands in a pause, or the
        // window has lost its focus, unless the level's own menu holds a focused window, the goals
        // are shown or the level's own strip runs (levelStrip).
        static bool PausedLook(bool levelEnded, bool clockPaused, bool focus, const std::wstring& activeMenu,
                               bool levelStrip);
        // The points the head-up display shows, chasing the level's points.
        double GetShownPoints() const { return shownPoints; }
        bool IsSpriteBatching() const { return spriteBatching; }
        // Seconds from a level's end to its result screen; below 0 while none is pending.
        float GetResultDelay() const { return resultDelay; }
        static constexpr float kResultDelay = 2.0f;

        Misc::MusicManager* GetMusicManager() const { return musicManager.get(); }
        // The players' profiles of "profile.prf" in the save folder, for every component that keeps
        // per-player data.
        const std::shared_ptr<Misc::ProfilManager<Misc::BaseProfil>>& GetProfilManager() const { return profilManager; }
        Misc::PartikelManager* GetPartikelManager() const { return partikelManager.get(); }

        const std::shared_ptr<Misc::UnlockManager>& GetUnlockManager() const { return unlockManager; }
        const std::shared_ptr<Misc::AchivementManager>& GetAchivementManager() const { return achivementManager; }
        const std::shared_ptr<Misc::Map<6>>& GetMap() const { return chapterMap; }
        // The story scenes of every "story*.str", shown in "STORY_FENSTER"; the level stands
        // still while one is current.
        const std::shared_ptr<Stories::StoryManager>& GetStoryManager() const { return storyManager; }
        const std::shared_ptr<MahjonggPropertys>& GetMahjonggPropertys() const { return mahjonggPropertys; }

        // The settings the start screen has controls for: the two volumes and the tutorial
        // switch follow the active player, the language is chosen by SM_LANGUAGE. The option
        // screens bring the others.
        void CreateSettings();
        Misc::VolumeSlider<Misc::BaseProfil>* GetSoundVolume() const { return soundVolume.get(); }
        Misc::VolumeSlider<Misc::BaseProfil>* GetMusicVolume() const { return musicVolume.get(); }
        Misc::TutorialSwitch<Misc::BaseProfil>* GetTutorialSwitch() const { return tutorialSwitch.get(); }
        Misc::LanguageSwitch<Misc::BaseProfil>* GetLanguageSwitch() const { return languageSwitch.get(); }
        // Null while the renderer has no post-process renderer.
        Engine::PostprocessManager* GetPostprocessManager() const { return postprocessManager.get(); }
        // The level played on the level screen; null while none runs.
        BaseLevel* GetLevel() const { return levelBoard.get(); }
        // Where a click finds the tiles of a pair a careful player takes, in window pixels (a
        // dragon's carried tile: its face's centre); false without a pair.
        bool GetTestPair(cml::vector2f& first, cml::vector2f& second) const;
        // Whether the next render step has to draw its frame.
        Engine::StillFrame* GetStillFrame() const { return stillFrame.get(); }

        // Every half second: moves the textures' clock to the tick count and lets the textures
        // check whether they have been idle long enough to suspend; the rendering quality of a
        // running level follows the frame rate. A tick more than a second late does nothing.
        int32_t onQualityTimer(Engine::TimerSlot& slot, double overshoot);

        static constexpr double kQualityPeriod = 0.5;
        // Textures in this auto-suspend slot are never suspended automatically in the game.
        static constexpr uint32_t kKeptTextureSlot = 0x40000000u;
        // How many players the profile file keeps at most.
        static constexpr uint32_t kMaxProfils = 10;

        // The screen flow; null when no menu file gave a main menu.
        GameMenus* GetGameMenus() const { return gameMenus.get(); }
        // The card games' chooser and table; null without menus.
        Solitaire::CardGameScreen* GetCardGameScreen() const { return cardGameScreen.get(); }

        // ---- levels from the level lists ----

        // The background and tile-set catalogues ("backgrounds*.bg", "Stones*.stn": the first file
        // found of each), following the profiles.
        void LoadBackgrounds();
        void LoadStones();
        // The free-play trees of every "level\categories*.cat" in name order, a later file's tree
        // replacing an earlier one of its type, bound to the profiles; the chooser gets their levels.
        void LoadLevelCategories();
        // Starts the chosen free-play level: fresh run statistics, the level's own background and
        // tile set for the run, the level of its type with its parameters, then its goals screen.
        // False, staying on the free-play screen, when there is no level or it cannot be built.
        bool StartFreeGame();
        // Starts the free-play level of the entry; false, changing nothing, for an empty entry or
        // one whose level cannot be built.
        bool startFreeLevel(const std::shared_ptr<MahjonggLevelCategories>& level);
        // Starts a story level of the entry: its goals screen shows once its board stands.
        bool startLevel(const std::shared_ptr<MahjonggLevelCategories>& level);
        bool IsFreePlay() const { return freePlay; }
        bool AreGoalsShown() const { return goalsShown; }
        // The stars of the last story levels, waiting for their map item.
        unsigned GetPendingMapStars() const { return pendingMapStars; }
        const std::shared_ptr<Misc::MapItem<6>>& GetPendingMapItem() const { return pendingMapItem; }
        // Writes the pending stars into their map item: each star's change of the item's state.
        void commitPendingMapStars();
        // From the result screen back to free play.
        void CloseResultScreen();
        BackgroundManager* GetBackgroundManager() const { return backgroundManager.get(); }
        StonesManager* GetStonesManager() const { return stonesManager.get(); }
        ValueChoice<BackgroundManager>* GetBackgroundChoice() const { return backgroundChoice.get(); }
        ValueChoice<StonesManager>* GetStonesChoice() const { return stonesChoice.get(); }
        // The free-play tree of a level type ("NORMAL", "DRAGON", "PHARAO"); null when none.
        std::shared_ptr<Misc::Category> GetFreeLevels(const std::wstring& type) const;
        // The level being played or just ended; null outside a level.
        const std::shared_ptr<MahjonggLevelCategories>& GetRunningLevel() const { return runningLevel; }
        // The stars of the last result screen.
        int GetLastStars() const { return static_cast<int>(starsEarned); }

        // ---- the game's style and the goal rows ----

        const GameStyle& GetGameStyle() const { return gameStyle; }
        // Per screen (INPROGRESS, AUSWERTUNG, ZIELE, INPROGRESS_INGAME) the rows "GOAL_<screen>_HAKEN_n"
        // and "GOAL_<screen>_TEXT_n", n = 0 to 9, missing windows as empty pointers; the evaluation's
        // "GOAL_AUSWERTUNG_n" beside.
        using GoalRow = std::pair<std::shared_ptr<Engine::GUIWindow>, std::shared_ptr<Engine::GUIWindow>>;
        static constexpr int kGoalScreenRows = 10;
        // The index of the in-game rows, after those of GoalTextMode's screens.
        static constexpr int kInGameRows = 3;
        static std::array<std::vector<GoalRow>, 4> CollectGoalWindows(
            std::vector<std::shared_ptr<Engine::GUIWindow>>& evaluation);
        const std::array<std::vector<GoalRow>, 4>& GetGoalWindows() const { return goalWindows; }
        const std::vector<std::shared_ptr<Engine::GUIWindow>>& GetEvaluationGoalWindows() const
        {
            return evaluationGoalWindows;
        }
        // How long each branding picture shows.
        static constexpr float kBrandingSeconds = 2.0f;

        // ---- the tutorial ----

        // The tutorial manager with every "tutorial*.tut", bound to the menus and the players;
        // it then hears the game's tutorial requests. Needs the menus, the players and the unlocks.
        void CreateTutorial();
        const std::shared_ptr<Tutorial::TutorialManager>& GetTutorialManager() const { return tutorialManager; }
        // The strip a level of these parameters explains: by its type, its goal tiles and its bonus tiles.
        static std::wstring LevelTutorialName(const LevelTypeParams& params);

        // ---- board input, mana and bonuses ----
        float GetMana() const { return targetMana; }
        bool IsManaEnabled() const { return manaEnabled; }
        bool IsResultPending() const { return resultPending; }
        // Bonus n (1 to 4) as its button asks for it. A refusal (no level, a result pending, too
        // little mana, or nothing for the level to do) costs nothing and answers false.
        bool RunBonus(int n);
        // A wheel notch zooms by this factor, blended at this speed.
        static constexpr float kZoomFactor = 1.2f;
        static constexpr float kZoomSpeed = 3.0f;
        // Below this path length a held press on the board selects; beyond it, it drags.
        static constexpr float kDragThreshold = 25.0f;

        // ---- the level result ----
        // The medal cue of a level result by its star bits: none "LOSE", one "SILBER", two
        // "BRONZE", three "GOLD".
        static const wchar_t* MedalCue(unsigned stars);
        // A chapter's rating 0 to 3 from the stars its levels earned of those possible.
        static int RateChapter(unsigned earned, unsigned possible);
        static constexpr float kPointsCountSeconds = 2.5f;
        bool IsCountingPoints() const { return pointsCounting; }

        // ---- a chapter's evaluation ----
        // The story tree of a chapter, by the name of its map category; null when none.
        std::shared_ptr<Misc::Category> GetStoryLevels(const std::wstring& chapter) const;
        // Sums the stars of the chapter's levels on the map, rates them, fills the chapter's
        // statistics texts and switches to its evaluation; a chapter without a story tree or
        // statistics only has its stars put back.
        void showChapterEvaluation(const std::shared_ptr<Misc::MapCategorie<6>>& chapter);
        // The chapter's stars fly in once its evaluation stands.
        void showChapterStars();
        // The last chapter's rating, 0 to 3.
        unsigned GetChapterRating() const { return chapterStars; }
        static constexpr const wchar_t* kChapterEvaluationMenu = L"KAPITEL_AUSWERTUNG";

        // ---- the story's tasks panel "I_AUFGABEN" ----
        // Blends the panel in or out on the side it stands.
        void setTasksShown(const bool& show);
        // Each frame: the panel goes left once the cursor passes kTasksLeftMark of the screen's
        // width, right below kTasksRightMark, and keeps its side between.
        void updateTasksSide();
        bool AreTasksShown() const { return tasksShown; }
        bool AreTasksOnLeft() const { return tasksOnLeft; }
        static constexpr float kTasksLeftMark = 0.625f;
        static constexpr float kTasksRightMark = 0.375f;

        // ---- pictures drawn off screen ----
        // F9 in debug mode while a level runs: a PNG of the board's window in the save folder,
        // named by the local time; a failed write is one line.
        void takeScreenshot();
        // "Screenshot_Ingame_" + year.month.day_hour.minute.second + ".png", without leading zeros.
        static std::wstring ScreenshotName(int year, int month, int day, int hour, int minute, int second);
        // The tile-set preview: the small layout drawn with the current tile set, drawn again only
        // when the name differs from the held picture's; empty when no picture was made.
        void showStonesPreview(std::shared_ptr<Engine::Animation2D>& out, const std::wstring& name);
        // The current tile set's preview in "V_VORSCHAU".
        void showCurrentStonesPreview();
        const std::shared_ptr<Engine::Texture2D>& GetStonesPreview() const { return stonesPreview; }
        static constexpr const wchar_t* kStonesPreviewLayout = L"StonePreview.cfg";
        // The texture goal of a window that shows a drawn picture behind it.
        static constexpr const wchar_t* kPictureGoal = L"PREVIEW";

        // ---- the free-play chooser and the level pictures ----
        // The chooser lists the levels of the free-play type freeLevelType, in the order they were
        // read, each on a copy of that type's entry prefab; a type without levels leaves the list
        // as it was. The entry the panel shows becomes the active level.
        void fillLevelChooser();
        int32_t onLevelChosen(Engine::GUIChoosePanel& panel, std::shared_ptr<Engine::GUIWindow>& entry,
                              unsigned long index);
        // The active entry in the "LEVEL_A_*" lettering with its board's picture behind it, the
        // others in "LEVEL_I_*".
        void updateLevelChooser();
        // The entry's board drawn with that tile set (the current one for an empty name) as a new
        // one-frame animation; empty when no picture was made. A named tile set is the player's
        // again afterwards.
        void showLevelPreview(std::shared_ptr<Engine::Animation2D>& out, MahjonggLevelCategories* entry,
                              const std::wstring& stonesName);
        // Every picture was made for the old mode: all go, and those on screen are drawn anew by
        // the next frame.
        int32_t onDisplayModeChanged(const Engine::DisplayModeFullscreen& mode);
        // A finished level's lantern shows the level's name and picture in its tooltip.
        int32_t onMapItemFocusChanged(Misc::MapItem<6>& item, const bool& hasFocus);
        // The chooser's entries of its last filling, in the panel's order.
        std::vector<std::shared_ptr<MahjonggLevelCategories>> GetChooserEntries() const;
        // The active level of the free-play tree of freeLevelType; empty when none.
        std::shared_ptr<MahjonggLevelCategories> GetChosenFreeLevel() const;
        // The free-play level of that name becomes the chosen one, the chooser listing its type;
        // false, changing nothing, when no free-play list has it.
        bool ChooseFreeLevel(const std::wstring& name);
        struct LevelPreview
        {
            std::wstring key;
            std::shared_ptr<Engine::Texture2D> picture;
        };
        // The most recently drawn first.
        const std::vector<LevelPreview>& GetLevelPreviewCache() const { return levelPreviewCache; }
        bool ArePreviewsDirty() const { return previewsDirty; }
        static constexpr size_t kLevelPreviewCacheSize = 5;
        // The tooltip of the chapter map's lanterns.
        static constexpr unsigned long kMapToolTipId = 1;

    private:
        struct ChooserLink
        {
            std::weak_ptr<Engine::GUIWindow> window;
            std::shared_ptr<MahjonggLevelCategories> entry;
        };
        std::shared_ptr<Engine::GUIChoosePanel> levelChooserPanel() const;
        // The panel shows the tree's active entry; its selection makes it current.
        void showActiveInChooser();
        // The chooser lists freeLevelType's levels from the first one by name, shown as chosen.
        void startFreeLevelType();
        // On the frame after a display-mode change: the chooser's or the preview screen's picture again.
        void refreshDirtyPictures();
        std::vector<ChooserLink> chooserLinks;
        std::vector<LevelPreview> levelPreviewCache;
        // The keys of pictures whose level could not be built: told once, not tried again.
        std::set<std::wstring> failedPreviews;
        size_t levelPreviewCacheSize = kLevelPreviewCacheSize;
        bool previewsDirty = false;

    public:
        // ---- the options' display and play settings ----
        // The settings whose controls stand on the option pages, made once their menus are loaded.
        void CreateOptionSettings();
        // Whether the page's full-screen choice or resolution differs from the display's mode.
        bool optionsChangeDisplay() const;
        // The confirmation's seconds left, in "USE_RESOLUTION_LABEL".
        int32_t onResolutionCountdown(float secondsLeft);
        // The mode on trial was kept or given up: back past the confirmation (and, when kept, past
        // the options).
        int32_t onResolutionDecided(bool kept);
        void endDisplayModeConfirmation(bool keep);
        Misc::Resolution<Misc::BaseProfil>* GetResolution() const { return resolution.get(); }
        Misc::FullscreenWindow<Misc::BaseProfil>* GetFullscreen() const { return fullscreen.get(); }
        AutoZoom<Misc::BaseProfil>* GetAutoZoom() const { return autoZoom.get(); }
        Perspective<Misc::BaseProfil>* GetPerspective() const { return perspective.get(); }
        CasualModeValueManagement<Misc::BaseProfil>* GetCasualMode() const { return casualMode.get(); }

    private:
        std::unique_ptr<Misc::Resolution<Misc::BaseProfil>> resolution;
        std::unique_ptr<Misc::FullscreenWindow<Misc::BaseProfil>> fullscreen;
        std::unique_ptr<AutoZoom<Misc::BaseProfil>> autoZoom;
        std::unique_ptr<Perspective<Misc::BaseProfil>> perspective;
        std::unique_ptr<CasualModeValueManagement<Misc::BaseProfil>> casualMode;

    private:
        // The frame prefab's copy with a level of the parameters on its "PREVIEW_LEVEL", drawn into
        // a picture of the frame's size; empty when the frame or the level can not be made, with
        // the reason in failure when the level could not be built.
        std::shared_ptr<Engine::Texture2D> drawPreview(const std::wstring& prefabName, LevelTypeParams& params,
                                                       std::wstring& failure);
        static void showPicture(Engine::GUIWindow& window, const std::shared_ptr<Engine::Animation2D>& picture);
        std::shared_ptr<Engine::Texture2D> stonesPreview;
        std::wstring stonesPreviewName;

    private:
        // The level's tutorial when its screen comes, the result's on the result screen.
        int32_t onTutorialMenuChanged(const std::wstring& now, const std::wstring& before);
        // "SHOW_GAME_TUTORIAL" shows the level's tutorial again, "RESET_TUTORIALS" lets every strip show again.
        int32_t onTutorialMenuEvent(const std::wstring& eventName);
        // Whether the level stands still: a tutorial strip is on.
        bool tutorialHoldsLevel() const;
        // The level's own tutorial or one of the bonus strips runs: the board keeps its faces.
        bool levelStripRuns() const;
        // Once the level's screen stands: its tutorial, and the start animation ended under it.
        void startLevelTutorial();
        // Sets the board's paused look for this frame; the tile drawers rebuild on a change.
        void applyPausedLook(BaseLevel& running);
        std::shared_ptr<Tutorial::TutorialManager> tutorialManager;

    public:
        // ---- the minigames ----

        // The minigame manager on the game's GUI, menus, unlocks, tutorial and achievements, with
        // the options of every "minigames*.mini". Needs the tutorial manager. The minigames
        // themselves wait: no menu before the story's first level shows one.
        void CreateMinigames();
        // The manager with its minigames loaded.
        const std::shared_ptr<Minigames::Minigamemanager>& GetMinigameManager();

    private:
        // Whether a minigame holds the screen: the level stands still.
        bool minigameHoldsLevel() const;
        // Makes every minigame still waiting.
        void loadMinigames();
        // Once the first menu has taken clicks, the waiting minigames are made one at a time while
        // the screen rests.
        void loadMinigamesAtRest();
        void logMinigamesLoaded() const;
        std::shared_ptr<Minigames::Minigamemanager> minigameManager;
        uint64_t keptFramesAtLastMinigame = 0;

        // During a run: the goal rows every frame, and the level's end once its goals are complete.
        void updateRunningLevel();
        // The running level's part of the frame; step is the update timer's.
        void updateLevelFrame(const float& dt);
        // Sets the text of the window of that name to its language text formatted with the
        // values, unless it shows these values already.
        template <typename... T>
        void showValues(const wchar_t* window, std::vector<float>& shown, const T&... values);
        void countDownResult(const float& step);
        void showInProgressGoals(MahjonggLevelCategories& level, const int& override);
        // The in-game goal rows written again only when what they show may have changed.
        void refreshInProgressGoals(MahjonggLevelCategories& level);
        // Whether a screen's goal rows show the run as it stands with that override; if not,
        // records it as shown, for the caller to write them.
        bool goalRowsCurrent(const MahjonggLevelCategories& level, GoalTextMode::Enumeration screen, int override);
        // Writes the level's goals into the rows of goalWindows[rows] and stacks them by their
        // texts; returns the stars the goals earn.
        int writeGoalRows(MahjonggLevelCategories& level, size_t rows, GoalTextMode::Enumeration mode, int override);
        int32_t onFreeLevelEnd(const double& points, const bool& won, const unsigned long& left);
        int32_t onLevelEnd(const double& points, const bool& won, const unsigned long& left);
        void endLevel(const double& points, const bool& won, bool story);
        void recordStoryStars();
        bool createLevel(const std::shared_ptr<MahjonggLevelCategories>& level, bool free);
        int32_t onLevelFlow(const std::wstring& menu);
        std::shared_ptr<MahjonggLevelCategories> levelEntry;
        bool goalsShown = false;
        std::shared_ptr<Misc::MapItem<6>> pendingMapItem;
        unsigned pendingMapStars = 0;
        int32_t onBonusClicked(Engine::GUIWindow& window, const Engine::CursorAction::Enumeration& action);
        // The evaluation's stars fly in and its points count up once "AUSWERTUNG" stands.
        int32_t onEvaluationFlow(const std::wstring& menu);
        void showEvaluationStars();
        // The three stars "<prefix>1" to "<prefix>3" hidden with their looks chosen by the star
        // bits, and later flying in.
        static void prepareStars(const wchar_t* prefix, unsigned stars);
        static void flyStarsIn(const wchar_t* prefix, unsigned stars);
        void countPoints(const float& dt);
        unsigned starsEarned = 0;
        bool evaluationStarsPending = false;
        bool pointsCounting = false;
        float pointsCountTime = 0.0f;
        float pointsTarget = 0.0f;
        std::vector<float> shownCountText;
        std::map<std::wstring, std::shared_ptr<Misc::Category>> storyCategories;
        std::vector<std::pair<std::shared_ptr<Engine::GUIWindow>, std::weak_ptr<Misc::BaseProfil>>> profileButtons;
        int freeLevelType = 0;
        bool firstProfile = false;
        // A level started while its menu was already on: that menu does not activate again, so
        // the level's flow (its goals screen) runs once the menu is the active one.
        bool levelFlowDue = false;
        // A story level's goals are still to come, or stand: the player's time waits for "Play".
        bool goalsAwaited = false;
        // The evaluation closes on a story level: replayed when lost, else the next one.
        void closeStoryResult();
        // The ended level's board goes, and nothing of its result waits any more.
        void leaveEndedLevel();
        // The profile of the name typed into "NP_NAMENSEINGABE", or of the default name.
        void createProfil(bool& allowed);
        // The options page: its choices filled as it opens; its settings saved with the players.
        void fillOptionChoices();
        // Saves the players' settings; a display mode the page changed is set on trial, and the
        // step gives way to its confirmation.
        void applyOptions(bool& allowed);
        void switchMenu(const std::wstring& menu);
        // A waiting story, else the first minigame of the queue: true when one started.
        bool startWaitingPlay();
        // The chapter map's panel scrolled to the first level with the fewest stars.
        void scrollMinimap();
        void keepMinimapFilled(Engine::GUIPanel& panel);
        // After the closing story, once per player: the fireworks over the chapter map.
        void startOutroFireworks();
        std::shared_ptr<Misc::PartikelToSpawn> pendingParticle;
        unsigned chapterStars = 0;
        // The level's name over the board and on its goals screen, with its chapter's in the story.
        void showLevelNames(const MahjonggLevelCategories& level);
        // The windows of the level's name ("I_NAME", "Z_TITEL"), found once with the mana windows.
        std::array<std::shared_ptr<Engine::GUIWindow>, 2> levelNameWindows;
        // The board's notes, found once with the mana windows: "I_NO_MOVES_LEFT", "I_TEXTBOX" and
        // "I_MOVES_LEFT".
        std::shared_ptr<Engine::GUIWindow> noMovesWindow;
        std::shared_ptr<Engine::GUIWindow> textBoxWindow;
        std::shared_ptr<Engine::GUIWindow> movesLeftWindow;
        // The player's own background and tile set again, after a level's choice for its run.
        void restoreOwnLooks();
        std::shared_ptr<Engine::GUIWindow> tasksWindow;
        bool tasksShown = false;
        bool tasksOnLeft = false;

        // The board's input and the level's signals, wired anew for every level.
        void connectLevelSignals(BaseLevel& level);
        void resetLevelHud(BaseLevel& level);
        int32_t onBoardCursorAction(Engine::GUIWindow& window, Engine::Cursor& cursor,
                                    const Engine::CursorAction::Enumeration& action,
                                    Engine::GUICursorEventProcessed& processed);
        int32_t onBoardClick(Engine::GUIWindow& window, Engine::Cursor& cursor,
                             const Engine::CursorAction::Enumeration& action,
                             Engine::GUICursorEventProcessed& processed);
        int32_t onBoardCursorMove(Engine::GUIWindow& window, Engine::Cursor& cursor, const cml::vector2f& position,
                                  Engine::GUICursorEventProcessed& processed);
        int32_t onPairRemoved(Stein* first, Stein* second);
        int32_t onNoMatch();
        int32_t onNoMovesChanged(bool noMoves);
        int32_t onMoveCountChanged(int count);
        bool updateManaBottle();
        void updateBonusButtons(const bool& announce, const float& previousMana);
        // The tutorial of bonus n, which the mana has just reached.
        void startReadyTutorial(const size_t& n);
        bool startNotMoveableHighlight();
        void countDownNotMoveable(const float& dt);
        void startManaGlow(const Stein& tile, const std::wstring& spline, const cml::vector2f& goal,
                           Engine::GUIWindow& area);
        BaseLevel* runningBoard() const;
        float targetMana = 0.0f;
        float shownMana = 0.0f;
        bool manaEnabled = false;
        float notMoveableTime = -1.0f;
        float notMoveableDuration = 10.0f;
        float dragDistance = 0.0f;
        cml::vector2f dragOffset = cml::vector2f(0.0f, 0.0f);
        bool resultPending = false;
        // The bonus bars as last shown, so that a frame at rest sets nothing.
        std::array<float, 4> shownBonusFill = {-1.0f, -1.0f, -1.0f, -1.0f};
        // The side panel's mana windows, found once: every pair taken updates them.
        void findManaWindows();
        std::array<std::shared_ptr<Engine::GUIWindow>, 4> bonusWindows;
        // The bonus windows that are bars, or null.
        std::array<Engine::GUIProgressbar*, 4> bonusBars = {};
        // Per bonus, the tutorial manager's reopen serial at which its tutorial was found missing
        // or shown: until the serial moves, a bonus the mana reaches asks for it no more.
        static constexpr uint64_t kReadyTutorialOpen = ~uint64_t(0);
        std::array<uint64_t, 4> readyTutorialClosedAt = {kReadyTutorialOpen, kReadyTutorialOpen, kReadyTutorialOpen,
                                                         kReadyTutorialOpen};
        std::shared_ptr<Engine::GUIWindow> manaBottle;
        std::shared_ptr<Engine::GUIWindow> manaDisplay;
        int32_t onActiveMenuChanged(std::shared_ptr<Menues::Menu> now, std::shared_ptr<Menues::Menu> before);
        // The active menu's name, empty without one; to be read at once, not kept.
        const std::wstring& activeMenuName() const;
        void connectLevelWindows();
        std::unique_ptr<BackgroundManager> backgroundManager;
        std::unique_ptr<StonesManager> stonesManager;
        std::map<std::wstring, std::shared_ptr<Misc::Category>> freeLevels;
        std::unique_ptr<Solitaire::CardGameScreen> cardGameScreen;
        // The options' background and tile-set choices, filled as the options open.
        std::unique_ptr<ValueChoice<BackgroundManager>> backgroundChoice;
        std::unique_ptr<ValueChoice<StonesManager>> stonesChoice;
        std::shared_ptr<MahjonggLevelCategories> runningLevel;
        int resultOverride = 0;

        // ---- the level screen of "GUI\ingame.gui" and the level on it ----
        // Loads the screen into the default GUI system, after the start screen whose textures it
        // uses.
        void loadLevelScreen();
        // The level goes and the screen's windows leave the GUI system.
        void closeLevelScreen();
        // A level of the parameters on the board windows, the screen blended in; false with the
        // reason in error when the screen lacks its windows or the level cannot be built.
        bool buildLevel(LevelTypeParams* params, std::wstring& error);
        // The level goes and its screen is blended out.
        void leaveLevel();
        int32_t onLevelBack(Engine::GUIWindow& window, const Engine::CursorAction::Enumeration& action);
        // Without menus the start screen's "Play" starts the chosen free-play level.
        int32_t onStartScreenPlay(Engine::GUIWindow& window, const Engine::CursorAction::Enumeration& action);
        // The level's own step; an error it raises is logged and the level is dropped.
        void stepLevel(const double& dt);
        // The message of a pharaoh level's end in "I_TEXTBOX", closed by a click.
        int32_t onTextBox(bool shown, TextBoxReason::Enumeration reason);
        int32_t onTextBoxClick(Engine::GUIWindow& window, const Engine::CursorAction::Enumeration& action);
        bool getDragonTestPair(cml::vector2f& board, cml::vector2f& carried) const;
        std::vector<std::shared_ptr<Engine::GUIWindow>> levelScreenWindows;
        std::unique_ptr<BaseLevel> levelBoard;
        // The moves changed since the test pair was last told (debug mode).
        bool testPairStale = false;
        std::unique_ptr<Misc::VolumeSlider<Misc::BaseProfil>> soundVolume;
        std::unique_ptr<Misc::VolumeSlider<Misc::BaseProfil>> musicVolume;
        std::unique_ptr<Misc::TutorialSwitch<Misc::BaseProfil>> tutorialSwitch;
        std::unique_ptr<Misc::LanguageSwitch<Misc::BaseProfil>> languageSwitch;
        std::unique_ptr<Misc::MusicManager> musicManager;
        std::vector<std::shared_ptr<Engine::GUIWindow>> startScreen;
        std::shared_ptr<Misc::ProfilManager<Misc::BaseProfil>> profilManager;
        std::shared_ptr<Engine::TimerSlot> qualityTimer;
        std::unique_ptr<Engine::PostprocessManager> postprocessManager;
        std::unique_ptr<Engine::StillFrame> stillFrame;
        // The kept and the part frames counted at the last quality tick.
        uint64_t keptAtQualityTick = 0;
        uint64_t partsAtQualityTick = 0;
        uint64_t drawnAtQualityTick = 0;
        // The first tick goes over every texture, whatever an earlier game's checks left behind.
        bool texturesChecked = false;
        // The start loads and frees far more than any later screen change, and only that is worth
        // giving back: a level or a minigame fills the returned pages again at once, and the
        // faults come back in its next build.
        bool heapReturnedAfterStart = false;
        // The worker giving the heap back, until a quality tick finds it done: its milliseconds.
        std::future<double> heapReturning;
        // Gives the freed heap back once, when the first screen after the start rests (settled: it
        // kept every frame since the last tick).
        void returnHeapOnceSettled(bool settled);
        std::unique_ptr<Misc::PartikelManager> partikelManager;
        // ---- particles' frame ----
        // The window of "GUI\partikel.gui" the particles live in, and the measure "PARTIKEL"
        // under the update timer by which they step, its step bounded by kPartikelMaxStep.
        std::vector<std::shared_ptr<Engine::GUIWindow>> partikelWindows;
        std::shared_ptr<Engine::TimeMeasure> partikelTime;
        static constexpr double kPartikelMaxStep = 0.1;
        std::shared_ptr<MahjonggPropertys> mahjonggPropertys;
        bool postProcessedFrameLogged = false;
        // Made by the renderer with the first frame; the renderer keeps it.
        std::weak_ptr<Engine::BlendState> overlayBlend;
        std::shared_ptr<Misc::UnlockManager> unlockManager;
        std::shared_ptr<Misc::AchivementManager> achivementManager;
        std::shared_ptr<Misc::Map<6>> chapterMap;
        std::shared_ptr<Stories::StoryManager> storyManager;

        // The screen flow; without it the start screen shows by itself.
        std::unique_ptr<GameMenus> gameMenus;
        std::shared_ptr<Engine::TimerSlot> levelTimer;
        std::shared_ptr<Engine::TimerSlot> noFocusTimer;
        bool spriteBatching = true;
        bool freePlay = false;
        double shownPoints = 0.0;
        float resultDelay = -1.0f;
        // What the head-up display's windows show, so that a value at rest is not set again.
        std::vector<float> shownPointsText;
        std::vector<float> shownComboText;
        std::vector<float> shownTimeText;
        // What a screen's goal rows were written from (by GoalTextMode: in progress, result,
        // goals): the run's values as the rows show them and the result's override, then the
        // language. Empty when the rows are to be written again.
        struct ShownGoalRows
        {
            std::vector<double> values;
            const void* language = nullptr;
        };
        std::array<ShownGoalRows, 3> shownGoalRows;
        bool interactiveLogged = false;
        // When the level being started was asked for, until its first frame is presented.
        std::optional<std::chrono::steady_clock::time_point> levelAskedAt;
        // The process's page faults then: a start that must fault the heap in again shows there.
        long levelAskedFaults = 0;
        double updateMaxStepBefore = -1.0;
        std::weak_ptr<Engine::Texture2D> cursorTexture;
        GameStyle gameStyle;
        std::array<std::vector<GoalRow>, 4> goalWindows;
        // Per screen of goalWindows, its rows stacked by their texts' heights.
        std::array<GoalRowStack, 4> goalRowStacks;
        std::vector<std::shared_ptr<Engine::GUIWindow>> evaluationGoalWindows;

        void StartMenus();
        // The splash of "splash.spl"; none without a renderer.
        static std::unique_ptr<Misc::SplashScreen> OpenSplash();
        void LoadCursorTexture();
        void LoadAchivements();
        void LoadGameStyle();
        static std::shared_ptr<Engine::GUIWindow> FindWindow(const std::wstring& path);
    };
}
