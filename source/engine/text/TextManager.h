#pragma once

#include "engine/engine/core/Object.h"
#include "engine/engine/core/Signals.h"
#include "engine/engine/enums/EngineCoreEnums.h"

#include <cstdint>
#include <map>
#include <string>

namespace Engine
{
    // The shown strings by text id, in the active language. It keeps the built-in variables
    // ("$(PRODUCT_NAME)", "$(VERSION_MAJOR)", "$(APPSAVE_PATH)" ...) in step with the application
    // parameters and follows the language manager.
    class TextManager : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        TextManager();
        ~TextManager() override;

        // The value of a variable text; empty when there is none.
        std::wstring GetVariable(const std::wstring& id) const;
        void SetVariable(const std::wstring& id, const std::wstring& value);

        const std::wstring& GetCurrentLanguage() const { return currentLanguage; }

        int32_t OnLanguageChanged(const std::wstring& name);
        int32_t OnProductNameChanged(const std::wstring& name);
        int32_t OnSavePathChanged(const APP_SAVE_PATH::Enumeration& kind, const std::wstring& folder);
        int32_t OnVersionChanged(const int32_t& major, const int32_t& minor, const int32_t& build, const int32_t& revision);

    private:
        std::map<std::wstring, std::wstring> variables;
        std::wstring currentLanguage;
    };
}
