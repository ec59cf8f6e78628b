#pragma once

#include "engine/engine/core/BaseManagerSharedPtr.h"
#include "engine/engine/core/Object.h"
#include "engine/engine/core/Signals.h"

#include <memory>
#include <string>

namespace Engine
{
    namespace XML
    {
        class Node;
    }

    // One language the texts are shown in, named by its short name ("GER").
    class Language : public NamedObject
    {
    public:
        explicit Language(const std::wstring& name) : NamedObject(name) {}

        // (this language, true) when it becomes active, (this language, false) when it stops.
        SigSlot::signal2<Language&, bool, SigSlot::multi_threaded_local> ActiveChanged;
        bool active = false;
    };

    // Every language the loaded texts mention, and the one they are shown in. A language asked for
    // before any text named it stays pending and becomes active as soon as it is added.
    class LanguageManager : public BaseManagerSharedPtr<Language>
    {
    public:
        LanguageManager();
        ~LanguageManager() override;

        // The LANGUAGE section: ACTIVE_LANGUAGE becomes pending and is activated when known.
        void Load(const XML::Node& node);
        // ACTIVE_LANGUAGE, only while a language is active.
        void Save(XML::Node& node) const;

        bool AddLanguage(const std::wstring& name);
        // False, changing nothing, for a language that is not known.
        bool SetActiveLanguage(const std::wstring& name);
        // Activates now, or keeps the name pending until the language is added.
        bool RequestLanguage(const std::wstring& name);
        bool ActivateNextLanguage(const bool& forward);

        const std::shared_ptr<Language>& GetActiveLanguage() const { return activeLanguage; }
        const std::wstring& GetDefaultLanguageName() const { return defaultLanguageName; }
        const std::wstring& GetPendingLanguageName() const { return pendingLanguageName; }

        // The name of the language just activated.
        SigSlot::signal1<const std::wstring&, SigSlot::multi_threaded_local> LanguageChanged;

    private:
        std::shared_ptr<Language> activeLanguage;
        std::wstring defaultLanguageName = L"GER";
        std::wstring pendingLanguageName;
    };
}
