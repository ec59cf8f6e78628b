/*
 * Fills the level-name windows with translated text and moves the tasks panel to whichever side
 * the cursor is not on. tasksShown and tasksOnLeft together select the panel's animation goal.
 * setTasksShown blends the panel in or out on the current side, while updateTasksSide changes the
 * side and carries over whatever goal or blend the panel is in.
 */
#include "game/app/StoryMahjonggGame.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/input/Cursor.h"
#include "engine/render/display/Display.h"
#include "engine/text/TextManager.h"
#include "game/app/ShellWindows.h"
#include "game/mahjongg/categories/MahjonggLevelCategories.h"

// The game object's part for what a level tells beside its board: its name over the board and
// the goals screen, and the story's tasks panel keeping out of the cursor's way.
namespace Mahjongg
{
    namespace
    {
        using ShellWindows::Blend;
        using ShellWindows::SetAtOnce;

        // Gives an empty string both when there is no text manager and when the id is empty, so
        // callers need no checks of their own.
        std::wstring LanguageText(const std::wstring& id)
        {
            Engine::TextManager* texts = Engine::MyEngine::GetInstance()->GetTextManager();
            return texts && !id.empty() ? texts->GetText(id).GetString() : std::wstring();
        }

        // The side a goal name stands for, turned to the other side.
        std::wstring ToSide(std::wstring goal, const bool left)
        {
            const std::wstring from = left ? L"RIGHT" : L"LEFT";
            // The last occurrence is replaced, because the side is a suffix in the goals built
            // here: with left set, ANI_ON_RIGHT becomes ANI_ON_LEFT. A goal without the opposite
            // side's word comes back unchanged.
            const size_t at = goal.rfind(from);
            if (at != std::wstring::npos)
                goal.replace(at, from.size(), left ? L"LEFT" : L"RIGHT");
            return goal;
        }
    }

    void StoryMahjonggGame::showLevelNames(const MahjonggLevelCategories& level)
    {
        const std::wstring name = LanguageText(level.GetTextIdLevel());
        const bool withChapter = !level.GetTextIdChapter().empty();
        const std::wstring chapter = LanguageText(level.GetTextIdChapter());
        // The prefixes pair with levelNameWindows by index, so that container may hold at most two
        // windows and their order matters. For window 0, a level with a chapter uses
        // INGAME_LEVEL_NAME_2 with chapter and name; one without uses INGAME_LEVEL_NAME_1 with the
        // name alone.
        constexpr const wchar_t* kPrefixes[] = {L"INGAME_LEVEL_NAME_", L"ZIELE_LEVEL_NAME_"};
        for (size_t n = 0; n < levelNameWindows.size(); ++n)
        {
            const std::shared_ptr<Engine::GUIWindow>& window = levelNameWindows[n];
            if (!window)
                continue;
            std::wstring text;
            if (withChapter)
                window->GetTextObject().SetTextFromID(text, std::wstring(kPrefixes[n]) + L"2", chapter, name);
            else
                window->GetTextObject().SetTextFromID(text, std::wstring(kPrefixes[n]) + L"1", name);
        }
    }

    void StoryMahjonggGame::setTasksShown(const bool& show)
    {
        // A repeated request returns here, so the blend is not started again.
        if (show == tasksShown)
            return;
        tasksShown = show;
        const std::wstring side = tasksOnLeft ? L"_LEFT" : L"_RIGHT";
        Blend(tasksWindow, (show ? L"ANI_ON" : L"ANI_OFF") + side);
    }

    void StoryMahjonggGame::updateTasksSide()
    {
        if (!tasksWindow)
            return;
        Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
        const Engine::Cursor* cursor = engine->GetCursor();
        if (!cursor || !engine->GetDisplay() || engine->GetDisplay()->GetCurrentMode().width <= 0)
            return;
        const float width = static_cast<float>(engine->GetDisplay()->GetCurrentMode().width);
        const float x = cursor->GetPosition()[0];
        // Between the two marks the panel keeps its side, so that it does not flutter.
        bool left = tasksOnLeft;
        // The sides are crossed on purpose: a cursor far to the right sends the panel left, and
        // the reverse. The marks are fractions of the display width, which is why a width of zero
        // or less was turned away above.
        if (x > kTasksLeftMark * width)
            left = true;
        else if (x < kTasksRightMark * width)
            left = false;
        if (left == tasksOnLeft)
            return;
        // Stored before the panel is touched, and also while it is hidden, so the next
        // setTasksShown picks its goal for the new side.
        tasksOnLeft = left;
        std::wstring from;
        std::wstring to;
        // In mid-blend both ends are turned, so ANI_OFF_RIGHT to ANI_ON_RIGHT becomes ANI_OFF_LEFT
        // to ANI_ON_LEFT. At rest only the current goal is turned, and nothing is set when its
        // name has no side to change.
        if (tasksWindow->IsBlending() && tasksWindow->GetBlendGoalNames(from, to))
            tasksWindow->SwitchBlendGoals(ToSide(from, left), ToSide(to, left));
        else if (const std::wstring goal = ToSide(tasksWindow->GetCurrentGoalName(), left);
                 goal != tasksWindow->GetCurrentGoalName())
            SetAtOnce(tasksWindow, goal);
    }
}
