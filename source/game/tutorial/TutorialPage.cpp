/*
 * Builds one tutorial page from its XML element, shows it, keeps its text box clear of what the
 * arrows point at, darkens the rest of the screen and turns pages on clicks. Reading first copies
 * a named template and then lays the page's own elements over it. Show either starts the page at
 * once or leaves it to Update to do so when the delay has run out; only that start connects the
 * arrows and windows. From then on signals drive the page: draw steps paint the darkening and
 * arrows, clicks go to the manager, and moved arrows or a changed parent only mark the layout as
 * due, which Update carries out. Hide cuts those connections and swaps the show actions for the
 * hide actions.
 */
#include "game/tutorial/TutorialPage.h"

#include "engine/anim/sprite/Animation2D.h"
#include "engine/anim/sprite/AnimationManager.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/app/StepDue.h"
#include "engine/engine/core/Error.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/engine/debug/UnitLog.h"
#include "engine/text/TextManager.h"
#include "game/misc/profile/BaseProfil.h"
#include "engine/engine/enums/GUIElementEnums.h"
#include "engine/gui/elements/GUIShape.h"
#include "engine/render/sprite/ISprite.h"
#include "engine/render/sprite/SpriteDraw.h"
#include "engine/render/sprite/SpriteDrawParams.h"
#include "engine/render/sprite/Transform2D.h"
#include "game/tutorial/FreeSpace.h"
#include "game/tutorial/TutorialAction.h"
#include "game/tutorial/TutorialLog.h"
#include "game/tutorial/TutorialManager.h"
#include "game/tutorial/TutorialPoint.h"
#include "game/tutorial/TutorialRead.h"

#include <fmt/args.h>
#include <fmt/xchar.h>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace Tutorial
{
    namespace
    {
        // Used for the page's slots on language, arrow, draw and parent signals; the click slots
        // take their priority from the XML instead.
        constexpr uint32_t kPageSlotPriority = 0x7FFFFFFF;

        const wchar_t* const kPageWho = L"Tutorial::TutorialPage";

        std::shared_ptr<Engine::GUIWindow> PageWindow(const Engine::XML::Node& element, const wchar_t* key)
        {
            return ReadWindow(element, key, kPageWho);
        }

        // The qualified call reaches the five-argument reader of the namespace around this one.
        // Unqualified, the name lookup would stop at this function and the call would not compile.
        void ReadPair(const Engine::XML::Node& element, const wchar_t* key, float (&pair)[2], const bool& repeat)
        {
            Tutorial::ReadPair(element, key, pair, repeat, kPageWho);
        }

        // Every ACTION child of the list element, made by the actions' factory.
        void ReadActions(TutorialManager* manager, const Engine::XML::Node& page, const wchar_t* list,
                         std::vector<std::shared_ptr<IAction>>& actions)
        {
            // A missing list element leaves the vector as it is, and a present one appends. A page
            // therefore adds its actions to those copied from its template and cannot remove them.
            if (const Engine::XML::Node* element = page.GetChild(list, -1, false))
                for (const Engine::XML::Node* action : element->GetChildren(L"ACTION", false))
                    actions.emplace_back(IAction::Create(manager, *action));
        }

        // Deep copies: each copied page gets arrows and actions of its own, so that connecting,
        // updating or stopping them on one page leaves the template and its other copies alone.
        template <class T>
        std::vector<std::shared_ptr<T>> CloneAll(const std::vector<std::shared_ptr<T>>& from)
        {
            std::vector<std::shared_ptr<T>> copies;
            copies.reserve(from.size());
            for (const std::shared_ptr<T>& item : from)
                copies.emplace_back(item->Clone());
            return copies;
        }

        // Shrinks (grow false) or grows an extent from low to high to n around its centre.
        void FitExtent(float& low, float& high, const float& n, const bool& grow)
        {
            // Half the difference is taken from each side, so the centre stays. Shrinking 0..10 to
            // 4 gives half = 3 and 3..7; growing 3..5 to 6 gives half = -2 and 1..7. An extent
            // that is already small enough, or large enough when growing, is left unchanged.
            const float extent = high - low;
            if (grow ? extent < n : extent > n)
            {
                const float half = (extent - n) * 0.5f;
                low += half;
                high -= half;
            }
        }

        // For divisors: an extent of zero counts as one, so that a collapsed rectangle does not
        // bring infinities or NaN into the layout.
        float NonZero(const float& extent)
        {
            return extent == 0.0f ? 1.0f : extent;
        }

        // Without the attribute the value keeps what it had, be it the default or what a template
        // set.
        template <class Enum>
        void ReadEnum(const Engine::XML::Node& element, const wchar_t* key, typename Enum::Enumeration& value)
        {
            std::wstring text;
            if (element.GetAttributeValue(text, key))
                value = Enum::FromString(text);
        }

        // Without the element, or for each attribute it lacks, the click keeps its earlier
        // setting, so a page can change a single detail of its template's click.
        void ReadClick(const Engine::XML::Node* element, TutorialPage::ClickTurn& click)
        {
            if (!element)
                return;
            if (element->GetAttribute(L"GUIWINDOW"))
                click.window = PageWindow(*element, L"GUIWINDOW");
            ReadEnum<Engine::CursorAction>(*element, L"CURSOR_ACTION", click.action);
            element->GetAttributeValue(click.priority, L"PRIORITY");
            element->GetAttributeValue(click.stopFurtherEmitting, L"STOP_FURTHER_EMITTING");
        }

        // The first of two keys that is given.
        bool ReadEither(const Engine::XML::Node& element, const wchar_t* first, const wchar_t* second,
                        std::wstring& value)
        {
            // The second key is read only when the first is missing, so the first wins where both
            // are given.
            return element.GetAttributeValue(value, first) || element.GetAttributeValue(value, second);
        }
    }

    // ---- show conditions ----

    TutorialPage::ShowCondition::ShowCondition(TutorialManager* manager, const Engine::XML::Node& element)
        : manager(manager)
    {
        element.GetAttributeValue(negate, L"NOT");
    }

    TutorialPage::ShowCondition::~ShowCondition() = default;

    TutorialPage::ProfilValueShowCondition::ProfilValueShowCondition(TutorialManager* manager,
                                                                     const Engine::XML::Node& element)
        : ShowCondition(manager, element)
    {
        element.GetAttributeValue(name, L"NAME");
        element.GetAttributeValue(value, L"VALUE");
    }

    // The caller owns the returned object; CopyFrom puts it into a unique_ptr straight away.
    TutorialPage::ShowCondition* TutorialPage::ProfilValueShowCondition::Clone() const
    {
        return new ProfilValueShowCondition(*this);
    }

    // Without a manager or a profile the comparison is false, whatever value is asked for.
    bool TutorialPage::ProfilValueShowCondition::IsTrue() const
    {
        const std::shared_ptr<Misc::BaseProfil> profil = manager ? manager->GetProfil() : nullptr;
        return profil && profil->GetValue(name) == value;
    }

    // ---- composed texts ----

    TutorialPage::TextPart::TextPart(const Engine::XML::Node& element)
    {
        element.GetAttributeValue(textId, L"TEXT_ID");
        element.GetAttributeValue(text, L"TEXT");
        // The element's children become the arguments, nested to any depth. TEXT children are
        // numbered before TEXT_PART children whatever their order in the file: a TEXT_PART
        // followed by a TEXT makes the TEXT argument 0 and the TEXT_PART argument 1.
        for (const wchar_t* name : {L"TEXT", L"TEXT_PART"})
            for (const Engine::XML::Node* child : element.GetChildren(name, false))
                parts.emplace_back(*child);
    }

    // Takes the text of the id, or else the literal, as a format string and fills it with the
    // texts of the parts, each made by this same method.
    std::wstring TutorialPage::TextPart::GetText(bool* fitting) const
    {
        if (fitting)
            *fitting = true;
        // The literal is the fallback and is replaced only when an id is given and its lookup does
        // not throw.
        std::wstring base = text;
        if (!textId.empty())
        {
            try
            {
                base = Engine::MyEngine::GetInstance()->GetTextManager()->GetString(textId);
            }
            catch (const Engine::error&)
            {
                // No texts in this engine: the literal stands.
            }
        }
        // A text without parts is not sent through the formatter, so braces in it show as they are
        // written.
        if (parts.empty())
            return base;
        // Parts past kMaxArguments are dropped without a message, both when joining and when
        // formatting.
        const size_t used = std::min(parts.size(), kMaxArguments);
        // With no format string there is nowhere to put the parts, so their texts are simply
        // strung together in order.
        if (base.empty())
        {
            std::wstring joined;
            for (size_t i = 0; i < used; ++i)
                joined += parts[i].GetText(fitting);
            return joined;
        }
        // For example, the base "{0} of {1}" with parts that yield "3" and "5" gives "3 of 5". The
        // base comes from data, so its placeholders can only be checked while running; a mismatch
        // throws and is caught below.
        fmt::dynamic_format_arg_store<fmt::wformat_context> arguments;
        for (size_t i = 0; i < used; ++i)
            arguments.push_back(parts[i].GetText(fitting));
        try
        {
            return fmt::vformat(fmt::wstring_view(base), arguments);
        }
        catch (const fmt::format_error&)
        {
            if (fitting)
                *fitting = false;
            // The unfilled text is still shown, placeholders included, so that a wrong translation
            // does not leave the box empty.
            return base;
        }
    }

    TutorialPage::TutorialPage(TutorialManager* manager) : manager(manager)
    {
    }

    TutorialPage::TutorialPage(TutorialManager* manager, const Engine::XML::Node& page)
        : Engine::NamedObject(page), manager(manager), location(Engine::XML::Location(page))
    {
        read(page);
    }

    // The slot base is built afresh instead of being copied: the other page's connections stay its
    // own, and CopyFrom makes the one connection that a copy needs from the start.
    TutorialPage::TutorialPage(const TutorialPage& other)
        : Engine::NamedObject(other), SigSlot::has_slots<SigSlot::multi_threaded_local>(), manager(other.manager)
    {
        CopyFrom(other);
    }

    TutorialPage::~TutorialPage()
    {
        // The language connection goes with the composed text, not with showing, so Hide leaves it
        // in place and it is dropped here.
        if (composedText)
            Engine::MyEngine::GetInstance()->languageChangedSignal.disconnect(this);
    }

    TutorialPage* TutorialPage::Clone() const
    {
        return new TutorialPage(*this);
    }

    // Takes over the settings of another page. Arrows, actions, conditions and the darkening
    // animation are cloned, while windows are shared. The name, the manager, the window
    // connections and the cached layout and darkening rectangles are not touched, which lets
    // read() apply a template to a page that already has its name.
    void TutorialPage::CopyFrom(const TutorialPage& other)
    {
        textId = other.textId;
        for (int i = 0; i < 2; ++i)
        {
            extraSizeRel[i] = other.extraSizeRel[i];
            extraSizeAbs[i] = other.extraSizeAbs[i];
            minSizeRel[i] = other.minSizeRel[i];
            anchorRel[i] = other.anchorRel[i];
        }
        sizeRatio = other.sizeRatio;
        sizeOptions = other.sizeOptions;
        shapeToChange = other.shapeToChange;
        showGoal = other.showGoal;
        showSpeed = other.showSpeed;
        waitingGoal = other.waitingGoal;
        waitingSpeed = other.waitingSpeed;
        darkenColor = other.darkenColor;
        darkenWindow = other.darkenWindow;
        darkenStep = other.darkenStep;
        // Cloned because Update advances it: a shared animation would be stepped once by each page
        // that holds it and run too fast.
        if (other.darkenAnimation)
            darkenAnimation = std::shared_ptr<Engine::Animation2D>(other.darkenAnimation->Clone());
        useRedraw = other.useRedraw;
        pointTosWindow = other.pointTosWindow;
        pointTosStep = other.pointTosStep;
        textWindow = other.textWindow;
        tutorialWindow = other.tutorialWindow;
        pointTos = CloneAll(other.pointTos);
        extraPointTos = CloneAll(other.extraPointTos);
        showActions = CloneAll(other.showActions);
        hideActions = CloneAll(other.hideActions);
        stopActions = CloneAll(other.stopActions);
        shown = other.shown;
        next = other.next;
        prev = other.prev;
        pointToPrefab = other.pointToPrefab;
        startPrefab = other.startPrefab;
        goalPrefab = other.goalPrefab;
        emitShownSignal = other.emitShownSignal;
        userDataNode = other.userDataNode;
        userDataAttribute = other.userDataAttribute;
        delayCountdown = other.delayCountdown;
        delay = other.delay;
        // Must be tested before composedText is overwritten below, since a text already held means
        // that the page is already connected.
        if (other.composedText && !composedText)
            Engine::MyEngine::GetInstance()->languageChangedSignal.connect(this, &TutorialPage::onLanguageChanged,
                                                                           kPageSlotPriority);
        // The text is shared with the other page. That holds because read() replaces it with a new
        // object and does not alter the one it got.
        composedText = other.composedText;
        location = other.location;
        allConditions = other.allConditions;
        showConditions.clear();
        for (const std::unique_ptr<ShowCondition>& condition : other.showConditions)
            showConditions.emplace_back(condition->Clone());
    }

    // The template has to come first, because all that follows is laid over it. Single values
    // replace the template's, arrows and actions are added to its lists, and show conditions start
    // again from nothing.
    void TutorialPage::read(const Engine::XML::Node& page)
    {
        std::wstring prefab;
        if (ReadEither(page, L"PREFAB", L"PAGE", prefab) && manager)
        {
            if (const std::shared_ptr<TutorialPage> found = manager->GetPagePrefab(prefab))
                CopyFrom(*found);
            else
                TutorialLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L1,
                                    L"Tutorial::TutorialPage PREFAB \"", prefab, L"\" names no page template",
                                    Engine::XML::Location(page));
        }
        // The three template names count only together.
        if (ReadEither(page, L"PFEIL_VORLAGE_START", L"PREFAB_START", startPrefab) &&
            ReadEither(page, L"PFEIL_VORLAGE_GOAL", L"PREFAB_GOAL", goalPrefab) &&
            ReadEither(page, L"PFEIL_VORLAGE", L"PREFAB_POINT_TO", pointToPrefab))
            emitShownSignal = true;
        // User data of either kind is reason enough to send the shown signal, even where no arrow
        // templates are named.
        if (const Engine::XML::Node* user = page.GetChild(L"USER_DATA", -1, false))
        {
            userDataNode = *user;
            emitShownSignal = true;
        }
        if (const Engine::XML::Attribute* user = page.GetAttribute(L"USER_DATA"))
        {
            userDataAttribute = *user;
            emitShownSignal = true;
        }
        if (const Engine::XML::Node* darken = page.GetChild(L"DARKEN", -1, false))
        {
            if (darken->GetAttribute(L"DRAW_WHEN_GUIWINDOW_DRAWS"))
                darkenWindow = PageWindow(*darken, L"DRAW_WHEN_GUIWINDOW_DRAWS");
            // Read second, so this window wins when the element names both.
            if (darken->GetAttribute(L"DRAW_ON_GUIWINDOW"))
                darkenWindow = PageWindow(*darken, L"DRAW_ON_GUIWINDOW");
            ReadEnum<Engine::GUIDrawStep>(*darken, L"DRAW_ON_TYPE", darkenStep);
            std::wstring text;
            if (darken->GetAttributeValue(text, L"COLOR"))
                darkenColor.FromString(text);
            if (darken->GetAttributeValue(text, L"ANIMATION"))
                darkenAnimation = CloneAnimation(text);
            darken->GetAttributeValue(useRedraw, L"USE_REDRAW");
        }
        if (const Engine::XML::Node* size = page.GetChild(L"SIZE", -1, false))
        {
            ReadPair(*size, L"EXTRA_SIZE_REL", extraSizeRel, true);
            ReadPair(*size, L"EXTRA_SIZE_ABS", extraSizeAbs, true);
            ReadPair(*size, L"MIN_SIZE_REL", minSizeRel, true);
            std::wstring text;
            if (size->GetAttributeValue(text, L"SIZE_OPTIONS"))
                sizeOptions = SizeOptions::FlagsFromString(text);
            // Width to height, as one number or as two with white space between: "16 9" gives
            // about 1.78 and "1.5" gives 1.5. Text that does not begin with a number leaves the
            // ratio as it was.
            if (size->GetAttributeValue(text, L"SIZE_VERH"))
            {
                std::wistringstream values(text);
                float first = 0.0f;
                float second = 0.0f;
                if (values >> first)
                    sizeRatio = (values >> second) ? first / second : first;
            }
            size->GetAttributeValue(shapeToChange, L"SHAPE_TO_CHANGE");
            ReadPair(*size, L"ANCHOR_REL", anchorRel, false);
        }
        // This element is also where the arrows' window and draw step are set; arrows given
        // outside it are drawn with the same two.
        if (const Engine::XML::Node* arrows = page.GetChild(L"POINT_TOS", -1, false))
        {
            if (arrows->GetAttribute(L"DRAW_WHEN_GUIWINDOW_DRAWS"))
                pointTosWindow = PageWindow(*arrows, L"DRAW_WHEN_GUIWINDOW_DRAWS");
            ReadEnum<Engine::GUIDrawStep>(*arrows, L"DRAW_ON_TYPE", pointTosStep);
            for (const Engine::XML::Node* arrow : arrows->GetChildren(L"POINT_TO", false))
                pointTos.push_back(std::make_shared<TutorialPointTo>(manager, *arrow));
        }
        // Arrows may also stand directly under the page; they follow those of the template and of
        // POINT_TOS in the list.
        for (const Engine::XML::Node* arrow : page.GetChildren(L"POINT_TO", false))
            pointTos.push_back(std::make_shared<TutorialPointTo>(manager, *arrow));
        page.GetAttributeValue(textId, L"TEXT_ID");
        page.GetAttributeValue(delay, L"DELAY");
        // The presence of a TEXT child is what makes the text a composed one.
        if (page.GetChild(L"TEXT", -1, false))
        {
            if (!composedText)
                Engine::MyEngine::GetInstance()->languageChangedSignal.connect(this, &TutorialPage::onLanguageChanged,
                                                                               kPageSlotPriority);
            // Built from the page element itself: the page's own TEXT_ID or TEXT attribute is the
            // format string, and its TEXT and TEXT_PART children are the arguments. A TEXT_ID
            // given in CONTENT does not reach it.
            composedText = std::make_shared<TextPart>(page);
        }
        if (const Engine::XML::Node* content = page.GetChild(L"CONTENT", -1, false))
        {
            if (content->GetAttribute(L"GUIWINDOW_TEXT"))
                textWindow = PageWindow(*content, L"GUIWINDOW_TEXT");
            // Read after the page's own TEXT_ID and therefore overrides it. It has an effect only
            // on a page without a composed text, since showNow prefers that one.
            content->GetAttributeValue(textId, L"TEXT_ID");
            if (content->GetAttribute(L"GUIWINDOW_TUTORIAL"))
                tutorialWindow = PageWindow(*content, L"GUIWINDOW_TUTORIAL");
            content->GetAttributeValue(showGoal, L"BLEND_TO_ANIMGOAL");
            content->GetAttributeValue(showSpeed, L"SPEED");
            content->GetAttributeValue(waitingGoal, L"BLEND_TO_ANIMGOAL_OFF");
            content->GetAttributeValue(waitingSpeed, L"SPEED_OFF");
        }
        ReadActions(manager, page, L"ON_SHOW", showActions);
        ReadActions(manager, page, L"ON_HIDE", hideActions);
        ReadActions(manager, page, L"ON_STOP", stopActions);
        if (const Engine::XML::Node* element = page.GetChild(L"NEXT_PAGE", -1, false))
            readTurn(*element, next);
        if (const Engine::XML::Node* element = page.GetChild(L"PREV_PAGE", -1, false))
            readTurn(*element, prev);
        // The conditions copied from a template are dropped here even when the page lists none, so
        // a template's conditions never carry over to the pages made from it.
        allConditions = true;
        showConditions.clear();
        if (const Engine::XML::Node* conditions = page.GetChild(L"SHOW_CONDITIONS", -1, false))
        {
            // Zero means that one true condition is enough; any other number, or no attribute,
            // asks for all of them.
            int all = 1;
            conditions->GetAttributeValue(all, L"AND");
            allConditions = all != 0;
            for (const Engine::XML::Node* child : conditions->GetChildren(L"PROFIL_VALUE", false))
                showConditions.push_back(std::make_unique<ProfilValueShowCondition>(manager, *child));
        }
    }

    // Naming an event switches it on. USE_EVENT is read afterwards so that it has the last word:
    // EVENT together with USE_EVENT="0" keeps the name but does not react to it.
    void TutorialPage::readTurn(const Engine::XML::Node& element, Turn& turn)
    {
        element.GetAttributeValue(turn.canOverride, L"CAN_OVERRIDE");
        if (element.GetAttributeValue(turn.event, L"EVENT"))
            turn.useEvent = true;
        element.GetAttributeValue(turn.useEvent, L"USE_EVENT");
        ReadClick(element.GetChild(L"ON_CLICK", -1, false), turn.click);
        ReadClick(element.GetChild(L"ON_DBLCLICK", -1, false), turn.doubleClick);
    }

    // The page counts as shown from here on, even while its delay runs. Its next and previous
    // events are therefore answered during the delay, while its clicks are not, as the windows are
    // connected only in showNow.
    void TutorialPage::Show()
    {
        shown = true;
        if (delay <= 0.0f)
        {
            delayCountdown = 0.0f;
            showNow();
            return;
        }
        delayCountdown = delay;
        // While the page waits, its box goes to the waiting goal and its text is emptied, so that
        // the text of the page before does not stand there during the delay.
        if (tutorialWindow)
        {
            Engine::GUIWindow::BlendToAnimGoalParams request(waitingGoal, waitingSpeed, 0.0f,
                                                             Engine::GUIDelayDelType::DEL_ALL, false);
            tutorialWindow->BlendToAnimGoal(request);
        }
        if (textWindow)
            textWindow->GetTextObject().SetText(L"", false);
    }

    // The order matters. The text is set first because the layout measures it. The signal comes
    // next because its slots may add arrows, which the connecting and the layout after it have to
    // include. The actions run before the layout, so it works with whatever windows they have
    // changed.
    void TutorialPage::showNow()
    {
        if (composedText)
            showComposedText();
        else if (textWindow)
            textWindow->GetTextObject().SetTextId(textId, false);
        if (emitShownSignal && manager)
        {
            // Emptied first, or each new showing would add the slots' arrows once more.
            extraPointTos.clear();
            manager->PageShownSignal.emit(*this, extraPointTos, pointToPrefab, startPrefab, goalPrefab, userDataNode,
                                          userDataAttribute);
        }
        for (const std::shared_ptr<IAction>& action : showActions)
            action->Do();
        forEachPointTo([](TutorialPointTo& arrow) { arrow.ConnectWindows(true); });
        connect();
        // Forced, because the free rectangle may be the same as at the last showing while the text
        // is a different one.
        updateLayout(true);
        if (const std::shared_ptr<Engine::GUISystem> gui = Engine::MyEngine::GetInstance()->GetGUISystemPtr().lock())
            gui->SetRedraw(true);
    }

    // Visits the page's own arrows, then those added by slots of the shown signal. Only the latter
    // can be empty, since the page's own are made by read() or cloned. The visitor gets arrows it
    // may change even though this method is const, as the constness ends at the pointers.
    template <class F>
    void TutorialPage::forEachPointTo(F&& f) const
    {
        for (const std::shared_ptr<TutorialPointTo>& arrow : pointTos)
            f(*arrow);
        for (const std::shared_ptr<TutorialPointTo>& arrow : extraPointTos)
            if (arrow)
                f(*arrow);
    }

    bool TutorialPage::IsMoving() const
    {
        bool moving = false;
        forEachPointTo([&moving](const TutorialPointTo& arrow) { moving = moving || arrow.IsMoving(); });
        return moving;
    }

    void TutorialPage::connect()
    {
        // Dropped first, so that showing twice never connects twice.
        disconnect();
        forEachPointTo([this](TutorialPointTo& arrow) {
            arrow.Changed.connect(this, &TutorialPage::onPointToChanged, kPageSlotPriority);
        });
        if (darkenWindow)
            darkenWindow->DrawStep.connect(this, &TutorialPage::onDarkenDraw, kPageSlotPriority);
        if (pointTosWindow)
        {
            // The darkening's window may be the same: the page joins it once for both.
            pointTosWindow->DrawStep.disconnect(this);
            // One combined slot then serves both jobs, in a fixed order.
            if (pointTosWindow == darkenWindow)
                pointTosWindow->DrawStep.connect(this, &TutorialPage::onDrawSteps, kPageSlotPriority);
            else
                pointTosWindow->DrawStep.connect(this, &TutorialPage::onPointTosDraw, kPageSlotPriority);
        }
        for (const Turn* turn : {&next, &prev})
        {
            if (turn->click.window)
            {
                // One window may serve both directions. Dropping the first connection keeps a
                // click from arriving twice, and as the backward turn is handled last, its
                // priority is the one that counts for such a window.
                turn->click.window->Clicked.disconnect(this);
                turn->click.window->Clicked.connect(this, &TutorialPage::onClick,
                                                    static_cast<uint32_t>(turn->click.priority));
            }
            if (turn->doubleClick.window)
            {
                turn->doubleClick.window->DoubleClicked.disconnect(this);
                turn->doubleClick.window->DoubleClicked.connect(this, &TutorialPage::onDblClick,
                                                                static_cast<uint32_t>(turn->doubleClick.priority));
            }
        }
        if (tutorialWindow && tutorialWindow->GetParent())
        {
            // Remembered so that disconnect() leaves the very window that was joined, even if the
            // box has been given another parent by then.
            connectedParent = tutorialWindow->GetParent();
            connectedParent->QuadChanged.connect(this, &TutorialPage::onTutorialParentChanged, kPageSlotPriority);
        }
    }

    // Undoes connect() and may run without it, as it does at the start of every connect(). The
    // language connection is left alone.
    void TutorialPage::disconnect()
    {
        forEachPointTo([this](TutorialPointTo& arrow) { arrow.Changed.disconnect(this); });
        if (darkenWindow)
            darkenWindow->DrawStep.disconnect(this);
        if (pointTosWindow)
            pointTosWindow->DrawStep.disconnect(this);
        for (const Turn* turn : {&next, &prev})
        {
            if (turn->click.window)
                turn->click.window->Clicked.disconnect(this);
            if (turn->doubleClick.window)
                turn->doubleClick.window->DoubleClicked.disconnect(this);
        }
        if (connectedParent)
            connectedParent->QuadChanged.disconnect(this);
        connectedParent = nullptr;
    }

    // Can be called on a page that is not shown: its actions still run, but no redraw is asked
    // for. A page hidden during its delay does not start later, because Update stops at the shown
    // flag and the next Show sets the countdown anew.
    void TutorialPage::Hide()
    {
        const bool wasShown = shown;
        shown = false;
        disconnect();
        // What the showing began is stopped before the hide actions run, so that these have the
        // last word.
        for (const std::shared_ptr<IAction>& action : showActions)
            action->Stop();
        for (const std::shared_ptr<IAction>& action : hideActions)
            action->Do();
        forEachPointTo([](TutorialPointTo& arrow) { arrow.ConnectWindows(false); });
        if (wasShown)
            if (const std::shared_ptr<Engine::GUISystem> gui =
                    Engine::MyEngine::GetInstance()->GetGUISystemPtr().lock())
                gui->SetRedraw(true);
    }

    // Kept apart from Hide, which does not run these: the caller decides whether a page is merely
    // left or the tutorial stops.
    void TutorialPage::RunStopActions()
    {
        for (const std::shared_ptr<IAction>& action : stopActions)
            action->Do();
    }

    // Arrows and the darkening animation advance even while the page is hidden; the delay, the
    // layout and the redraw request are for a shown page only.
    void TutorialPage::Update(const float& dt)
    {
        forEachPointTo([&dt](TutorialPointTo& arrow) { arrow.Update(dt); });
        if (darkenAnimation)
            darkenAnimation->Update(dt);
        if (!shown)
            return;
        if (delayCountdown > 0.0f)
        {
            // With a delay of 0.5 and steps of 0.2 about 0.3 and then 0.1 remain, and the third
            // step starts the page. That step goes on to the layout check below, while the earlier
            // ones end here and tell StepDue how much time is left.
            delayCountdown -= dt;
            if (delayCountdown > 0.0f)
            {
                Engine::StepDue::Within(delayCountdown);
                return;
            }
            delayCountdown = 0.0f;
            showNow();
        }
        if (layoutDirty)
        {
            // The countdown runs only while a layout is due and starts again at 0.2 after each
            // one, so a constantly moving arrow does not cause a layout every frame. With steps of
            // 0.1 it is every second step.
            layoutCountdown -= dt;
            if (layoutCountdown <= 0.0f)
            {
                // Cleared before the layout runs, so that a change signalled in the course of it
                // is kept for the next pass.
                layoutDirty = false;
                layoutCountdown = 0.2f;
                updateLayout(false);
            }
            else
                Engine::StepDue::Within(layoutCountdown);
        }
        // A sliding or pulsing arrow changes the picture every frame; a standing page leaves the
        // screen at rest.
        if (IsMoving())
            if (const std::shared_ptr<Engine::GUISystem> gui =
                    Engine::MyEngine::GetInstance()->GetGUISystemPtr().lock())
                gui->SetRedraw(true);
    }

    // Stops at the first condition that decides. With one true and one false condition the page
    // shows if any suffices and does not if all are needed. An empty list gives allConditions
    // itself, so a page read without conditions can show.
    bool TutorialPage::CanShow() const
    {
        for (const std::unique_ptr<ShowCondition>& condition : showConditions)
        {
            const bool holds = condition->Holds();
            if (allConditions && !holds)
                return false;
            if (!allConditions && holds)
                return true;
        }
        return allConditions;
    }

    // Called when the page starts and again when the language changes; without a text window there
    // is nowhere to put the text.
    void TutorialPage::showComposedText()
    {
        if (!textWindow || !composedText)
            return;
        bool fitting = true;
        textWindow->GetTextObject().SetText(composedText->GetText(&fitting), false);
        if (!fitting)
            TutorialLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L1, L"Tutorial::TutorialPage text \"",
                                composedText->textId, L"\" does not fit its parts and shows as written", location);
    }

    // A composed text is handed to the window as a finished string and has to be put together
    // again in the new language. Pages without one pass a text id instead and have no need of this
    // slot.
    int32_t TutorialPage::onLanguageChanged(const std::wstring& /*language*/)
    {
        if (IsShowing())
            showComposedText();
        return 0;
    }

    bool TutorialPage::IsNextPageEvent(const std::wstring& event) const
    {
        return shown && next.useEvent && next.event == event;
    }

    bool TutorialPage::IsPrevPageEvent(const std::wstring& event) const
    {
        return shown && prev.useEvent && prev.event == event;
    }

    Engine::RECTANGLE<float> TutorialPage::measureText()
    {
        Engine::RECTANGLE<float> extent;
        return textWindow ? textWindow->GetTextExtent(extent) : extent;
    }

    // Finds the largest rectangle of the parent free of the arrows' goals, shrinks it around its
    // centre to what the text needs, grows it to the minimum size and writes the result into the
    // window's shape. boxQuad is in screen coordinates, while the shape and the minimum size are
    // shares of the parent. Without a tutorial window nothing happens.
    void TutorialPage::updateLayout(const bool& force)
    {
        if (!tutorialWindow)
            return;
        using Rect = Engine::RECTANGLE<float>;
        using Quad = Engine::QUAD<float>;
        Engine::GUIWindow* const parent = tutorialWindow->GetParent();
        // A box without a parent is laid out within the whole render area.
        const Rect bounds =
            parent ? parent->GetQuad().GetBoundingRect() : Engine::GUISystem::GetRenderQuad().GetBoundingRect();
        FreeSpace space(bounds);
        forEachPointTo([&space](TutorialPointTo& arrow) { space.AddBlocked(arrow.GetGoalRect(), true); });
        const Rect free = space.GetLargestFreeRect();
        const float width = NonZero(bounds.GetWidth());
        const float height = NonZero(bounds.GetHeight());
        // Screen to parent shares: with the parent's left edge at 100 and a width of 800, x = 500
        // becomes 0.5.
        const auto toRelative = [&](const Quad& quad) {
            const auto relative = [&](const cml::vector2f& p) {
                return cml::vector2f((p[0] - bounds.left) / width, (p[1] - bounds.top) / height);
            };
            return Quad(relative(quad.P0), relative(quad.P1), relative(quad.P2), relative(quad.P3));
        };
        // The box is worked out again only if the free rectangle has changed. A changed text alone
        // does not cause that, so a caller that needs it has to force the pass.
        if (force || free.left != lastFreeRect.left || free.right != lastFreeRect.right ||
            free.top != lastFreeRect.top || free.bottom != lastFreeRect.bottom)
        {
            lastFreeRect = free;
            boxQuad = Quad(free);
            if (textWindow)
            {
                const Rect text = measureText();
                float tw = text.GetWidth();
                float th = text.GetHeight();
                if (sizeRatio > 0.0f)
                {
                    // Gives the text's area the wanted ratio without changing its size: 800 by 50
                    // at a ratio of 4 gives sqrt(4 * 800 * 50) = 400 wide and 400 / 4 = 100 high,
                    // again 40000 in area.
                    const float side = std::sqrt(sizeRatio * tw * th);
                    tw = side;
                    th = side / sizeRatio;
                }
                // A share of the parent, a fixed margin and the text added up: a parent 1000 wide,
                // a share of 0.1, a margin of 20 and a text of 300 need 420.
                const float needWidth = bounds.GetWidth() * extraSizeRel[0] + extraSizeAbs[0] + tw;
                const float needHeight = bounds.GetHeight() * extraSizeRel[1] + extraSizeAbs[1] + th;
                Rect box = boxQuad.GetBoundingRect();
                // Only ever shrinks. If the text needs more than the free rectangle offers, the
                // box stays at the free rectangle and does not cover the arrows' goals.
                FitExtent(box.left, box.right, needWidth, false);
                FitExtent(box.top, box.bottom, needHeight, false);
                boxQuad.FitToRect(box);
            }
            Quad relative = toRelative(boxQuad);
            const Rect before = relative.GetBoundingRect();
            Rect grown = before;
            // The minimum size comes after the shrinking and wins over it, even where the box then
            // reaches past the free rectangle. A box from 0.4 to 0.6 with a minimum of 0.5 becomes
            // 0.25 to 0.75.
            FitExtent(grown.left, grown.right, minSizeRel[0], true);
            FitExtent(grown.top, grown.bottom, minSizeRel[1], true);
            // Carries each corner from the old bounds to the grown ones by its relative place in
            // them: a corner on the left edge has u = 0 and lands on the new left edge.
            const auto map = [&](const cml::vector2f& p) {
                const float u = (p[0] - before.left) / NonZero(before.GetWidth());
                const float v = (p[1] - before.top) / NonZero(before.GetHeight());
                return cml::vector2f(u * grown.GetWidth() + grown.left, v * grown.GetHeight() + grown.top);
            };
            relative = Quad(map(relative.P0), map(relative.P1), map(relative.P2), map(relative.P3));
            const auto toScreen = [&](const cml::vector2f& p) {
                return cml::vector2f(p[0] * bounds.GetWidth() + bounds.left, p[1] * bounds.GetHeight() + bounds.top);
            };
            boxQuad = Quad(toScreen(relative.P0), toScreen(relative.P1), toScreen(relative.P2), toScreen(relative.P3));
        }
        const bool position = (sizeOptions & SizeOptions::CHANGE_POSITION) != 0;
        const bool size = (sizeOptions & SizeOptions::CHANGE_SIZE) != 0;
        // With neither option the window's shape is left alone, and only the blend at the end
        // takes place.
        if (position || size)
        {
            const Quad wanted = toRelative(boxQuad);
            // The shape to change is named in the page. If the window has no goal of that name,
            // the shape it shows at present is changed instead.
            const auto goal = tutorialWindow->GetShapeGoals().find(shapeToChange);
            Engine::GUIShape& shape = goal != tutorialWindow->GetShapeGoals().end() && goal->second
                                          ? *goal->second
                                          : tutorialWindow->GetCurrentState().shape;
            const cml::vector2f anchor(anchorRel[0], anchorRel[1]);
            Quad changed = wanted;
            // With both options the wanted box is taken whole. With only one, the present shape
            // supplies the other half and the anchor is the point that ties the two together.
            if (!(position && size))
            {
                changed = shape.GetRelativ(0);
                Rect target = changed.GetBoundingRect();
                // Position alone: the shape keeps its size and is shifted until its anchor point
                // lies on that of the wanted box.
                if (position)
                    target += wanted.GetPoint(anchor) - changed.GetPoint(anchor);
                else
                {
                    // Size alone: the anchor point stays where it is. With left 0.2, width 0.4,
                    // anchor 0.5 and a wanted width of 0.2, the new left is 0.2 + 0.2 - 0.1 = 0.3
                    // and the right 0.5, so the centre remains at 0.4. The left edge has to be set
                    // before the right one, which is counted from it.
                    const Rect wantedRect = wanted.GetBoundingRect();
                    target.left = target.left + target.GetWidth() * anchor[0] - wantedRect.GetWidth() * anchor[0];
                    target.right = target.left + wantedRect.GetWidth();
                    target.top = target.top + target.GetHeight() * anchor[1] - wantedRect.GetHeight() * anchor[1];
                    target.bottom = target.top + wantedRect.GetHeight();
                }
                changed.FitToRect(target);
            }
            shape.SetRelativ(changed);
            // Needed only where the current state was written directly; changing a named goal
            // leaves the current state as it is.
            if (&shape == &tutorialWindow->GetCurrentState().shape)
                tutorialWindow->InvalidateFromState();
        }
        // Comes last so that the goal already has its new shape. It is requested on every pass,
        // not just at the first showing, so the box also glides to a place found later.
        if (!showGoal.empty())
        {
            Engine::GUIWindow::BlendToAnimGoalParams request(showGoal, showSpeed, 0.0f,
                                                             Engine::GUIDelayDelType::DEL_ALL, false);
            tutorialWindow->BlendToAnimGoal(request);
        }
    }

    int32_t TutorialPage::onClick(Engine::GUIWindow& window, const Engine::CursorAction::Enumeration& action)
    {
        return turn(window, action, false);
    }

    int32_t TutorialPage::onDblClick(Engine::GUIWindow& window, const Engine::CursorAction::Enumeration& action)
    {
        return turn(window, action, true);
    }

    // A window serves the direction it was named for; one that serves both with one action
    // turns forward.
    int32_t TutorialPage::turn(Engine::GUIWindow& window, const Engine::CursorAction::Enumeration& action,
                               const bool& doubleClick)
    {
        // A click may still arrive from a window after the page has been hidden; it then does
        // nothing and does not hold up other receivers.
        if (!manager || !shown)
            return 0;
        const ClickTurn& forward = doubleClick ? next.doubleClick : next.click;
        const ClickTurn& back = doubleClick ? prev.doubleClick : prev.click;
        if (forward.window.get() == &window && forward.action == action)
        {
            // Copied before the turn, because the manager hides this page and may go on to other
            // things; nothing of the page is read after that call.
            const bool stop = forward.stopFurtherEmitting;
            manager->nextPage();
            return stop ? 1 : 0;
        }
        if (back.window.get() == &window && back.action == action)
        {
            const bool stop = back.stopFurtherEmitting;
            manager->prevPage();
            return stop ? 1 : 0;
        }
        return 0;
    }

    // Renders the windows the arrows point at once more, over the darkening. The event is marked
    // as handled even if no arrow has a goal window.
    void TutorialPage::redrawGoalWindows(bool& handled) const
    {
        forEachPointTo([](TutorialPointTo& arrow) {
            if (arrow.GetGoal() && arrow.GetGoal()->GetWindow())
                arrow.GetGoal()->GetWindow()->Render();
        });
        handled = true;
    }

    int32_t TutorialPage::onDarkenDraw(Engine::GUIWindow& window, const Engine::GUIDrawStep::Enumeration& step,
                                       bool& handled)
    {
        // The darkening leaves holes around what the arrows point at; a page without arrows
        // darkens nothing.
        if (step != darkenStep || (pointTos.empty() && extraPointTos.empty()))
            return 0;
        // Brought up to date before its colour is read. The darkening is tinted with that colour,
        // so it fades in and out together with the window it is drawn on.
        window.UpdateDrawState();
        Engine::ColorRGBA color;
        window.GetDrawState().GetColor(color, static_cast<Engine::GUIColorFlags::Enumeration>(
                                                  Engine::GUIColorFlags::USE_COLOR_VALUE |
                                                  Engine::GUIColorFlags::USE_ALPHA_VALUE | Engine::GUIColorFlags::A |
                                                  Engine::GUIColorFlags::ONE));
        color = color * darkenColor;
        const std::shared_ptr<Engine::GUISystem> gui = Engine::MyEngine::GetInstance()->GetGUISystemPtr().lock();
        Engine::ISprite* const sprite = gui ? gui->GetSprite() : nullptr;
        if (!sprite)
            return 0;
        // Kept here and put back at the end, so that the darkening does not change the sprite
        // parameters for whatever the window draws next.
        const Engine::SpriteParam remembered = sprite->GetSpriteParam();
        sprite->Flush();
        if (darkenAnimation && color.a > 0.0f)
        {
            // The free rectangles stay while the screen and the highlighted areas do: a standing
            // page darkens every frame with the rectangles of the first.
            const FreeSpace::Rect area = Engine::GUISystem::GetRenderQuad().GetBoundingRect();
            std::vector<FreeSpace::Rect> blocked;
            // With redrawing on, the list stays empty: the whole screen is darkened without holes,
            // and the goal windows are drawn again on top afterwards.
            if (!useRedraw)
                forEachPointTo([&blocked](TutorialPointTo& arrow) { blocked.push_back(arrow.GetGoalRect()); });
            const auto same = [](const FreeSpace::Rect& a, const FreeSpace::Rect& b) {
                return a.left == b.left && a.right == b.right && a.top == b.top && a.bottom == b.bottom;
            };
            // The comparison with both ends given also covers the number of rectangles, so an
            // added or removed arrow renews the list just as a moved one does.
            if (!same(area, darkenArea) ||
                !std::equal(blocked.begin(), blocked.end(), darkenBlocked.begin(), darkenBlocked.end(), same))
            {
                FreeSpace space(area);
                for (const FreeSpace::Rect& rect : blocked)
                    space.AddBlocked(rect, true);
                darkenFree = space.GetFreeRects(0, false);
                darkenArea = area;
                // Moved only now, since the loop above still reads it; the next draw compares
                // against it.
                darkenBlocked = std::move(blocked);
            }
            Engine::SpriteDrawParams params;
            params.color = color;
            drawDarkening(*sprite, darkenFree, params);
        }
        if (useRedraw)
        {
            // The darkening has to be out before the goal windows render, or it could end up on
            // top of them.
            sprite->Flush();
            redrawGoalWindows(handled);
        }
        Engine::SpriteParam previous;
        sprite->SetSpriteParam(previous, remembered);
        return 0;
    }

    // The frame's pieces are found once, for the unit square, and placed into every rectangle:
    // the rectangles are upright, so a piece only moves and scales with them.
    void TutorialPage::drawDarkening(Engine::ISprite& sprite, const std::vector<Engine::RECTANGLE<float>>& rects,
                                     const Engine::SpriteDrawParams& params) const
    {
        // Kept between calls only for its memory; its contents are made anew for each call.
        thread_local std::vector<Engine::SpriteDraw> unit;
        unit.clear();
        darkenAnimation->GetDrawParts(unit, Engine::Transform2D(Engine::RECTANGLE<float>(0.0f, 0.0f, 1.0f, 1.0f)),
                                      params, Engine::Animation2D::kCurrentStep);
        // Scaling width and height separately is right only for pieces without rotation or skew.
        // As soon as one piece has either, the animation is drawn in full for each rectangle.
        const bool upright = std::all_of(unit.begin(), unit.end(), [](const Engine::SpriteDraw& piece) {
            return piece.angle == 0.0f && piece.skew[0] == 0.0f && piece.skew[1] == 0.0f;
        });
        for (const Engine::RECTANGLE<float>& rect : rects)
        {
            if (!upright)
            {
                darkenAnimation->Draw(sprite, Engine::Transform2D(rect), params, Engine::Animation2D::kCurrentStep);
                continue;
            }
            const float width = rect.GetWidth();
            const float height = rect.GetHeight();
            // Taken by value, because the unit pieces are needed unchanged for the next rectangle.
            // With left 100 and width 200, a piece at 0.5 with scale 1 goes to x = 200 with scale
            // 200.
            for (Engine::SpriteDraw piece : unit)
            {
                piece.position =
                    cml::vector2f(rect.left + piece.position[0] * width, rect.top + piece.position[1] * height);
                piece.scale = cml::vector2f(piece.scale[0] * width, piece.scale[1] * height);
                sprite.drawImpl(piece);
            }
        }
    }

    int32_t TutorialPage::onPointTosDraw(Engine::GUIWindow& window, const Engine::GUIDrawStep::Enumeration& step,
                                         bool& /*handled*/)
    {
        if (step == pointTosStep)
            forEachPointTo([&window](TutorialPointTo& arrow) { arrow.Draw(window); });
        return 0;
    }

    // Each of the two checks the step for itself. When both are set to the same step, this order
    // puts the arrows over the darkening and not under it.
    int32_t TutorialPage::onDrawSteps(Engine::GUIWindow& window, const Engine::GUIDrawStep::Enumeration& step,
                                      bool& handled)
    {
        onDarkenDraw(window, step, handled);
        return onPointTosDraw(window, step, handled);
    }

    // Only marks the layout as due, so that several arrows changing within one frame cost a single
    // layout in Update. Without the continuous check the box stays where it was placed when the
    // page started, unless the parent changes.
    int32_t TutorialPage::onPointToChanged()
    {
        if (sizeOptions & SizeOptions::CONTINUOUS_CHECK)
            layoutDirty = true;
        return 0;
    }

    // Does not depend on the continuous check: the box is placed in shares of the parent and
    // within its bounds, so a change there always calls for a new layout.
    int32_t TutorialPage::onTutorialParentChanged(Engine::GUIWindow& /*window*/)
    {
        layoutDirty = true;
        return 0;
    }
}
