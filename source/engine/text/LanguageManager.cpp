/*
 * Keeps the registry of languages and switches which of them is active. A switch goes through
 * SetActiveLanguage, which moves the active flag from the old language to the new one, tells the
 * listeners of both, sets the LANGUAGE environment variable and last emits LanguageChanged. A name
 * that is not registered yet waits in pendingLanguageName until AddLanguage registers it and
 * activates it.
 */
#include "engine/text/LanguageManager.h"

#include "engine/engine/app/Environment.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/xml/XMLNode.h"

#include <algorithm>

namespace Engine
{
    namespace
    {
        const std::wstring kActiveLanguageKey = L"ACTIVE_LANGUAGE";
    }

    LanguageManager::LanguageManager() = default;

    LanguageManager::~LanguageManager() = default;

    void LanguageManager::Load(const XML::Node& node)
    {
        std::wstring name;
        if (!node.GetAttributeValue(name, kActiveLanguageKey))
            return;
        pendingLanguageName = name;
        SetActiveLanguage(name);
    }

    void LanguageManager::Save(XML::Node& node) const
    {
        if (activeLanguage)
            node.AddAttribute(XML::Attribute(kActiveLanguageKey, activeLanguage->GetName()));
    }

    bool LanguageManager::AddLanguage(const std::wstring& name)
    {
        if (Get(name))
            return false;
        if (!Add(std::make_shared<Language>(name)))
            return false;
        if (name == pendingLanguageName)
            RequestLanguage(name);
        // The first language added becomes active even while another name is pending, so texts
        // have a language to show from then on.
        if (!activeLanguage)
            SetActiveLanguage(name);
        return true;
    }

    bool LanguageManager::SetActiveLanguage(const std::wstring& name)
    {
        const std::shared_ptr<Language> language = Get(name);
        if (!language)
            return false;
        const std::shared_ptr<Language> previous = activeLanguage;
        // Assigned before the signals go out, so a handler that asks for the active language gets
        // the new one.
        activeLanguage = language;
        if (previous)
        {
            previous->active = false;
            previous->ActiveChanged.emit(*previous, false);
        }
        // Set after the previous one is cleared: activating the active language again clears and
        // sets the same object, which must end up true.
        language->active = true;
        language->ActiveChanged.emit(*language, true);
        MyEngine::GetInstance()->GetEnvironment()->SetVariable(L"LANGUAGE", name);
        LanguageChanged.emit(name);
        return true;
    }

    bool LanguageManager::RequestLanguage(const std::wstring& name)
    {
        pendingLanguageName.clear();
        const bool activated = SetActiveLanguage(name);
        if (!activated)
            pendingLanguageName = name;
        return activated;
    }

    bool LanguageManager::ActivateNextLanguage(const bool& forward)
    {
        std::vector<std::shared_ptr<Language>> languages = GetAll();
        if (!forward)
            std::reverse(languages.begin(), languages.end());
        const auto active =
            std::find_if(languages.begin(), languages.end(), [](const auto& language) { return language->active; });
        if (active == languages.end())
            return false;
        // With A, B, C and B active, forward gives C; backward searches C, B, A and gives A. Past
        // the end it wraps to the first.
        const auto next = std::next(active) == languages.end() ? languages.begin() : std::next(active);
        // The name is copied: activation may change what the registry holds.
        const std::wstring name = (*next)->GetName();
        return RequestLanguage(name);
    }
}
