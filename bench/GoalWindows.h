#pragma once

// What the goal benchmarks share: the language texts and windows that know a goal row's anim goals.
#include "TimeAgainst.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/core/Error.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/elements/GUIAnim.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/text/LanguageManager.h"
#include "engine/text/TextManager.h"

#include <memory>
#include <string>

namespace Bench
{
    // The engine's texts with the language file's texts (read through the mounted files), English active.
    inline void LoadEnglishTexts(const std::wstring& file)
    {
        Engine::MyEngine* engine = Engine::MyEngine::GetInstance();
        try
        {
            engine->GetTextManager();
        }
        catch (const Engine::error&)
        {
            engine->Install(std::make_shared<Engine::LanguageManager>());
            engine->Install(std::make_shared<Engine::TextManager>());
        }
        Engine::XML::Node texts;
        if (texts.Load(file))
            engine->GetTextManager()->Load(texts);
        engine->GetLanguageManager()->SetActiveLanguage(L"ENG");
    }

    inline std::shared_ptr<Engine::GUIWindow> GoalWindow()
    {
        auto window = std::make_shared<Engine::GUIWindow>(nullptr);
        window->SetSharedPtr(window);
        for (const wchar_t* goal : {L"ANI_FULLFILLED", L"ANI_FULLFILLED_NOT_HARD", L"ANI_NOTFULLFILLED",
                                    L"ANI_NOTFULLFILLABLE", L"ANI_ON", L"ANI_OFF"})
            window->GetAnimGoals()[goal] = std::make_shared<Engine::GUIAnimGoal>(
                ParseElement(L"<ANIM_GOAL NAME=\"" + std::wstring(goal) + L"\"/>"), window.get());
        return window;
    }
}
