/*
 * Runs a hidden-object picture in which each object is a window stepping through a list of anim
 * goals. Loading builds the objects and counters and connects the object windows for clicks;
 * starting finds the windows and puts each object at its first goal. A click goes to the first
 * object that accepts it, which changes its index and its pictures, and then the counters and the
 * win are worked out afresh from all the objects. No tally is stored: an object's index is the
 * only state that says whether it is found.
 */
#include "game/minigames/WimmelMinigame.h"

#include "engine/engine/debug/UnitLog.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/window/GUIWindow.h"
#include "game/minigames/MinigameLog.h"
#include "game/minigames/MinigameWindows.h"
#include "game/misc/particles/PartikelToSpawn.h"

#include <algorithm>

namespace Minigames
{
    // ---- objects ----

    WimmelMinigame::WimmelObjects::WimmelObjects(const Engine::XML::Node& node) : Engine::NamedObject(node)
    {
        node.GetAttributeValue(hidden, L"IS_WIMMELOBJECT");
        node.GetAttributeValue(goalIndex, L"GOAL");
        node.GetAttributeValue(goalWindowName, L"GUI_GOAL");
        node.GetAttributeValue(previewWindowName, L"GUI_PREVIEW");
        node.GetAttributeValue(cycle, L"MODULO");
        node.GetAttributeValue(rightClickStepsBack, L"RIGHT_CLICK_UNDO");
        node.GetAttributeValue(counterName, L"COUNTER");
        node.GetAttributeValue(clickParticles, L"PARTIKEL_ON_FOUND");
        node.GetAttributeValue(clickSound, L"SOUND_ON_FOUND");
        if (const Engine::XML::Node* list = node.FindChild(L"GOALS_TO_FIND"))
        {
            // The default two goals go first, so a GOALS_TO_FIND list replaces them. Without that
            // child the defaults stay, while a child that names nothing leaves the list empty and
            // the object unusable.
            goals.clear();
            list->GetPropertyValues(goals);
        }
        if (const Engine::XML::Node* list = node.FindChild(L"GOALS_PREVIEW"))
        {
            previewGoals.clear();
            list->GetPropertyValues(previewGoals);
        }
        if (goals.empty())
            MinigameLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0,
                                L"Minigames::WimmelMinigame::WimmelObjects", L" object \"", GetName(),
                                L"\" refused: GOALS_TO_FIND names no goal", Engine::XML::Location(node));
        else if (previewGoals.size() < goals.size() && !previewWindowName.empty())
            MinigameLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0,
                                L"Minigames::WimmelMinigame::WimmelObjects", L" object \"", GetName(), L"\": ",
                                previewGoals.size(), L" preview goals for ", goals.size(),
                                L" goals; the preview stays where its list ends", Engine::XML::Location(node));
    }

    void WimmelMinigame::WimmelObjects::show(const float& speed)
    {
        // A negative index would turn into a huge unsigned number here and fail both range tests
        // below.
        const size_t at = static_cast<size_t>(index);
        if (at < goals.size())
            BlendWindow(goalWindow, goals[at], speed);
        // The lists may differ in length: with three goals and two preview goals, index 2 blends
        // the goal window alone and the preview keeps its last picture.
        if (at < previewGoals.size())
            BlendWindow(previewWindow, previewGoals[at], speed);
    }

    void WimmelMinigame::WimmelObjects::Start(const std::shared_ptr<Engine::GUIWindow>& game,
                                              const std::shared_ptr<Engine::GUIWindow>& gui)
    {
        index = 0;
        goalWindow = SubWindow(game, goalWindowName);
        previewWindow = SubWindow(gui, previewWindowName);
        // Speed 0 sets the first pictures without a transition; clicks use speed 1.
        show(0.0f);
    }

    bool WimmelMinigame::WimmelObjects::OnClick(Engine::GUIWindow& window, const bool& back)
    {
        // An object whose window was not found holds a null pointer, which equals no clicked
        // window, so it never takes a click.
        if (goalWindow.get() != &window || goals.empty())
            return false;
        // The number of goals bounds the step, and the object's own two switches tell how a
        // backward click and the ends of the list are treated. The click counts as handled
        // whatever index comes back.
        index = StepState(index, static_cast<int32_t>(goals.size()), back, rightClickStepsBack, cycle);
        show(1.0f);
        return true;
    }

    // ---- counters ----

    WimmelMinigame::Counter::Counter(const Engine::XML::Node& node) : Engine::NamedObject(node)
    {
        node.GetAttributeValue(previewWindowName, L"GUI_PREVIEW");
        node.GetAttributeValue(textWindowName, L"GUI_TEXT");
        node.GetAttributeValue(reverse, L"REVERSE");
        for (const Engine::XML::Node* entry : node.GetChildren(L"GOALS", false))
        {
            // An entry that lacks a key keeps an empty goal name or the count 0.
            std::pair<std::wstring, uint32_t> goal{L"", 0u};
            entry->GetAttributeValue(goal.first, L"GOAL");
            entry->GetAttributeValue(goal.second, L"COUNTER");
            goals.push_back(std::move(goal));
        }
    }

    void WimmelMinigame::Counter::Start(const std::vector<std::shared_ptr<WimmelObjects>>&,
                                        const std::shared_ptr<Engine::GUIWindow>&,
                                        const std::shared_ptr<Engine::GUIWindow>& gui)
    {
        previewWindow = SubWindow(gui, previewWindowName);
        textWindow = SubWindow(gui, textWindowName);
    }

    uint32_t WimmelMinigame::Counter::Show(const std::vector<std::shared_ptr<WimmelObjects>>& objects,
                                           const bool& atOnce)
    {
        uint32_t total = 0;
        uint32_t found = 0;
        for (const std::shared_ptr<WimmelObjects>& object : objects)
        {
            // Objects that aren't hidden can be clicked but never counted; the others belong to
            // the counter whose name they carry.
            if (!object->hidden || object->counterName != GetName())
                continue;
            ++total;
            if (object->IsFound())
                ++found;
        }
        // Found can't exceed total, so the unsigned subtraction doesn't wrap. With five objects
        // and two found, a reversed counter shows 3 and a plain one 2.
        const uint32_t value = reverse ? total - found : found;
        if (textWindow)
        {
            std::wstring shown;
            textWindow->GetTextObject().FormatText(shown, value, total);
        }
        if (!previewWindow)
            return found;
        // Only an exact match changes the preview: with entries for 0 and 3, the value 2 leaves
        // the picture as it was. If two entries have the same count, the first wins.
        const auto entry =
            std::find_if(goals.begin(), goals.end(), [value](const auto& goal) { return goal.second == value; });
        if (entry != goals.end())
            BlendWindow(previewWindow, entry->first, atOnce ? 0.0f : 1.0f);
        // The number found, not the shown value, so the caller's user counters don't depend on the
        // reverse switch.
        return found;
    }

    // ---- the kind ----

    WimmelMinigame::WimmelMinigame(Minigamemanager& owner) : Minigame(owner)
    {
    }

    void WimmelMinigame::loadGameParamsImpl(const Engine::XML::Node& params)
    {
        for (const Engine::XML::Node* element : params.GetChildren(L"WIMMEL_OBJECT", false))
        {
            auto object = std::make_shared<WimmelObjects>(*element);
            // Dropped before a connection is made, so clicks are asked for only on windows of
            // objects that are kept.
            if (!object->IsUsable())
                continue;
            WindowConnection connection;
            connection.windows.emplace_back(object->goalWindowName, Engine::GUIDrawStep::POST_BACKGROUND);
            connection.places.push_back(Engine::XML::Location(*element));
            connection.events = ConnectTo::CLICK;
            windowConnections.push_back(std::move(connection));
            // Moved last, because the connection above still reads the object's window name.
            objects.push_back(std::move(object));
        }
        for (const Engine::XML::Node* element : params.GetChildren(L"COUNTER", false))
            counters.push_back(std::make_shared<Counter>(*element));
    }

    void WimmelMinigame::startImpl()
    {
        for (const std::shared_ptr<WimmelObjects>& object : objects)
            object->Start(gameWindow, guiWindow);
        for (const std::shared_ptr<Counter>& counter : counters)
            counter->Start(objects, gameWindow, guiWindow);
        // Comes after every object has gone back to index 0, since the counters read the objects'
        // present state.
        ShowCounters(true);
    }

    void WimmelMinigame::ShowCounters(const bool& atOnce)
    {
        for (const std::shared_ptr<Counter>& counter : counters)
        {
            const uint32_t found = counter->Show(objects, atOnce);
            for (const std::shared_ptr<UserCounter>& shown : GetUserCounters(counter->GetName()))
                shown->SetValue(static_cast<float>(found));
        }
    }

    void WimmelMinigame::endImpl()
    {
    }

    void WimmelMinigame::onClickImpl(Engine::GUIWindow& window, const Engine::CursorAction::Enumeration& action)
    {
        const bool back = action == Engine::CursorAction::ACTION2;
        // The search itself does the work: OnClick steps the object that accepts the click, and
        // find_if stops there. One click therefore moves at most one object, the earliest loaded
        // if several share a window.
        const auto handler = std::find_if(objects.begin(), objects.end(), [&window, back](const auto& object) {
            return object->OnClick(window, back);
        });
        if (handler == objects.end())
            return;
        const WimmelObjects& object = **handler;
        // An object without its own particle name uses the clicked window's name as the key; the
        // sound below follows the same rule.
        const std::wstring particles = object.clickParticles.empty() ? window.GetName() : object.clickParticles;
        const std::shared_ptr<Engine::GUIWindow> shared = object.goalWindow;
        for (const std::shared_ptr<Misc::PartikelToSpawn>& recipe : GetPartikelToSpawn(particles))
            recipe->SpawnInWindow(partikelManagers, true, shared);
        const std::wstring sound = object.clickSound.empty() ? window.GetName() : object.clickSound;
        for (const std::shared_ptr<SoundToPlay>& entry : GetSoundsToPlay(sound))
            entry->Play(0.0f);
        // Runs after the step, so the counters and the win test see the object's new index.
        CheckProgress();
    }

    void WimmelMinigame::CheckProgress()
    {
        // Found isn't permanent: a further click can step an object off its goal state, so all
        // hidden objects must show theirs at the same moment. Objects that aren't hidden pass at
        // once, and a picture with none hidden is won by the first click an object takes.
        const bool allFound = std::all_of(objects.begin(), objects.end(),
                                          [](const auto& object) { return !object->hidden || object->IsFound(); });
        // Shown before the win is acted on, so the last find still reaches the counters.
        ShowCounters(false);
        if (!allFound)
            return;
        result = GameResult::SUCCESS;
        finish();
    }
}
