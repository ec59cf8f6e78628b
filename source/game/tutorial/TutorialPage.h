#pragma once

#include "engine/engine/core/Object.h"
#include "engine/engine/core/Signals.h"
#include "engine/engine/enums/GUIElementEnums.h"
#include "engine/engine/enums/InputEnums.h"
#include "engine/engine/math/ColorRGBA.h"
#include "engine/engine/math/Quad.h"
#include "engine/engine/math/Rectangle.h"
#include "engine/engine/xml/XMLNode.h"
#include "game/tutorial/TutorialEnums.h"

#include <memory>
#include <string>
#include <vector>

namespace Engine
{
    class Animation2D;
    class GUIWindow;
    class ISprite;
    struct SpriteDrawParams;
}

namespace Tutorial
{
    class IAction;
    class TutorialManager;
    class TutorialPointTo;

    // One step of a strip: its text in the tutorial box, shown after an optional delay, turned by
    // clicks on given windows or by events.
    class TutorialPage : public Engine::NamedObject, public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        using SizeOptions = ChangeFlags;

        // How a click or double click on a window turns the page.
        struct ClickTurn
        {
            std::shared_ptr<Engine::GUIWindow> window;
            Engine::CursorAction::Enumeration action = Engine::CursorAction::ACTION1;
            int priority = -1;
            // A handled click ends the signal's emission.
            bool stopFurtherEmitting = false;
        };

        // The turns of one direction: the guard of the manager's page steps, the event and the clicks.
        struct Turn
        {
            bool canOverride = true;
            bool useEvent = false;
            std::wstring event;
            ClickTurn click;
            ClickTurn doubleClick;
        };

        // Whether the page shows, by what the player's profile holds.
        class ShowCondition
        {
        public:
            ShowCondition(TutorialManager* manager, const Engine::XML::Node& element);
            virtual ~ShowCondition();
            virtual ShowCondition* Clone() const = 0;
            virtual bool IsTrue() const = 0;
            // IsTrue, negated by NOT.
            bool Holds() const { return negate != 0 ? !IsTrue() : IsTrue(); }

        protected:
            ShowCondition(const ShowCondition&) = default;

            int negate = 0;
            TutorialManager* manager;
        };

        // The active player's value of that name equals the given text exactly.
        class ProfilValueShowCondition : public ShowCondition
        {
        public:
            ProfilValueShowCondition(TutorialManager* manager, const Engine::XML::Node& element);
            ShowCondition* Clone() const override;
            bool IsTrue() const override;

        private:
            std::wstring name;
            std::wstring value;
        };

        // A text from a language text or a literal, with up to five parts as its arguments; an
        // empty base joins the parts.
        struct TextPart
        {
            static constexpr size_t kMaxArguments = 5;

            TextPart() = default;
            explicit TextPart(const Engine::XML::Node& element);
            // The composed text; a base whose placeholders do not fit its parts comes back as it is,
            // and fitting is then false.
            std::wstring GetText(bool* fitting = nullptr) const;

            std::wstring textId;
            std::wstring text;
            std::vector<TextPart> parts;
        };

        // A page without settings, for a copy to fill.
        explicit TutorialPage(TutorialManager* manager);
        // Reads a PAGE element; window names are looked up once, in the engine's GUI system.
        TutorialPage(TutorialManager* manager, const Engine::XML::Node& page);
        TutorialPage(const TutorialPage& other);
        TutorialPage& operator=(const TutorialPage&) = delete;
        ~TutorialPage() override;

        TutorialPage* Clone() const override;
        void CopyFrom(const TutorialPage& other);

        // From hidden to waiting out the delay, or straight on to showing.
        virtual void Show();
        // From any state to hidden: the page leaves every window's signals.
        virtual void Hide();
        virtual void Update(const float& dt);
        // Whether a strip shows the page.
        virtual bool CanShow() const;
        // The page is shown, its event of that direction is in use and equals the name.
        bool IsNextPageEvent(const std::wstring& event) const;
        bool IsPrevPageEvent(const std::wstring& event) const;
        // What the strip does with the page when it is stopped while the page is its current one.
        void RunStopActions();

        bool IsShown() const { return shown; }
        // Whether the page has come into view (shown and its delay over).
        bool IsShowing() const { return shown && delayCountdown <= 0.0f; }
        const Turn& GetNextTurn() const { return next; }
        const Turn& GetPrevTurn() const { return prev; }
        const std::wstring& GetTextId() const { return textId; }
        float GetDelay() const { return delay; }
        const std::shared_ptr<Engine::GUIWindow>& GetTextWindow() const { return textWindow; }
        const std::shared_ptr<Engine::GUIWindow>& GetTutorialWindow() const { return tutorialWindow; }
        const std::wstring& GetShowGoal() const { return showGoal; }
        const std::wstring& GetWaitingGoal() const { return waitingGoal; }

        int32_t onClick(Engine::GUIWindow& window, const Engine::CursorAction::Enumeration& action);
        int32_t onDblClick(Engine::GUIWindow& window, const Engine::CursorAction::Enumeration& action);
        int32_t onDarkenDraw(Engine::GUIWindow& window, const Engine::GUIDrawStep::Enumeration& step, bool& handled);
        int32_t onPointTosDraw(Engine::GUIWindow& window, const Engine::GUIDrawStep::Enumeration& step, bool& handled);
        int32_t onPointToChanged();
        // Both draw slots, for a page whose darkening and arrows share their window.
        int32_t onDrawSteps(Engine::GUIWindow& window, const Engine::GUIDrawStep::Enumeration& step, bool& handled);
        int32_t onTutorialParentChanged(Engine::GUIWindow& window);
        int32_t onLanguageChanged(const std::wstring& language);

        const std::shared_ptr<TextPart>& GetComposedText() const { return composedText; }
        const std::vector<std::unique_ptr<ShowCondition>>& GetShowConditions() const { return showConditions; }
        const std::vector<std::shared_ptr<TutorialPointTo>>& GetPointTos() const { return pointTos; }
        std::vector<std::shared_ptr<TutorialPointTo>>& GetExtraPointTos() { return extraPointTos; }
        const std::vector<std::shared_ptr<IAction>>& GetShowActions() const { return showActions; }
        const std::vector<std::shared_ptr<IAction>>& GetHideActions() const { return hideActions; }
        const std::vector<std::shared_ptr<IAction>>& GetStopActions() const { return stopActions; }
        // What the last layout chose: the largest free rectangle and the box, on the screen.
        const Engine::RECTANGLE<float>& GetLastFreeRect() const { return lastFreeRect; }
        const Engine::QUAD<float>& GetBoxQuad() const { return boxQuad; }
        bool IsLayoutDirty() const { return layoutDirty; }
        // Whether a shown page changes from frame to frame (a sliding or pulsing arrow).
        bool IsMoving() const;

    protected:
        // The appearance itself, once the delay is over.
        void showNow();
        // Places the tutorial box in the largest free part of its parent, shrunk to its text, and
        // blends it to the show goal.
        void updateLayout(const bool& force);
        // The rectangle the text window's text needs in its font.
        virtual Engine::RECTANGLE<float> measureText();

    private:
        void read(const Engine::XML::Node& page);
        void readTurn(const Engine::XML::Node& element, Turn& turn);
        void connect();
        void disconnect();
        // The page's arrows, then the extra arrows.
        template <class F>
        void forEachPointTo(F&& f) const;
        // The darkening animation's frame into each rectangle.
        void drawDarkening(Engine::ISprite& sprite, const std::vector<Engine::RECTANGLE<float>>& rects,
                           const Engine::SpriteDrawParams& params) const;
        // The goal windows drawn again over the darkening.
        void redrawGoalWindows(bool& handled) const;
        // The composed text into the text window.
        void showComposedText();
        // A click of kind (click or double click) on window with action: the turn it asks for.
        int32_t turn(Engine::GUIWindow& window, const Engine::CursorAction::Enumeration& action,
                     const bool& doubleClick);

        TutorialManager* manager;
        std::wstring textId;
        // Layout settings.
        float extraSizeRel[2] = {0.0f, 0.0f};
        float extraSizeAbs[2] = {0.0f, 0.0f};
        float minSizeRel[2] = {0.0f, 0.0f};
        float sizeRatio = 0.0f;
        SizeOptions::Enumeration sizeOptions = SizeOptions::NONE;
        std::wstring shapeToChange;
        float anchorRel[2] = {0.0f, 0.0f};
        std::wstring showGoal;
        float showSpeed = 0.0f;
        std::wstring waitingGoal;
        float waitingSpeed = 0.0f;
        // The darkening around what the page points at.
        Engine::ColorRGBA darkenColor = Engine::ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f);
        std::shared_ptr<Engine::GUIWindow> darkenWindow;
        Engine::GUIDrawStep::Enumeration darkenStep = Engine::GUIDrawStep::PRE_SUBWINDOWS;
        std::shared_ptr<Engine::Animation2D> darkenAnimation;
        bool useRedraw = false;
        // The last darkening's screen, highlighted areas and free rectangles.
        Engine::RECTANGLE<float> darkenArea{0.0f, 0.0f, 0.0f, 0.0f};
        std::vector<Engine::RECTANGLE<float>> darkenBlocked;
        std::vector<Engine::RECTANGLE<float>> darkenFree;
        std::shared_ptr<Engine::GUIWindow> pointTosWindow;
        Engine::GUIDrawStep::Enumeration pointTosStep = Engine::GUIDrawStep::PRE_SUBWINDOWS;
        std::shared_ptr<Engine::GUIWindow> textWindow;
        std::shared_ptr<Engine::GUIWindow> tutorialWindow;
        std::vector<std::shared_ptr<TutorialPointTo>> pointTos;
        std::vector<std::shared_ptr<TutorialPointTo>> extraPointTos;
        std::vector<std::shared_ptr<IAction>> showActions;
        std::vector<std::shared_ptr<IAction>> hideActions;
        std::vector<std::shared_ptr<IAction>> stopActions;
        bool shown = false;
        Turn next;
        Turn prev;
        // Template names and user data handed to the manager's page-shown signal.
        std::wstring pointToPrefab;
        std::wstring startPrefab;
        std::wstring goalPrefab;
        bool emitShownSignal = false;
        Engine::XML::Node userDataNode;
        Engine::XML::Attribute userDataAttribute = Engine::XML::Attribute(L"USER_DATA");
        Engine::RECTANGLE<float> lastFreeRect{0.0f, 0.0f, 0.0f, 0.0f};
        Engine::QUAD<float> boxQuad{Engine::RECTANGLE<float>(0.0f, 0.0f, 0.0f, 0.0f)};
        bool layoutDirty = false;
        float layoutCountdown = -1.0f;
        float delayCountdown = 0.0f;
        float delay = 0.0f;
        // The parent the page listens to, kept so that it is left even when the box moved.
        Engine::GUIWindow* connectedParent = nullptr;
        // AND over the conditions, else OR; never taken from a template.
        bool allConditions = true;
        std::vector<std::unique_ptr<ShowCondition>> showConditions;
        std::shared_ptr<TextPart> composedText;
        // Where the page was read, for the log.
        std::wstring location;
    };
}
