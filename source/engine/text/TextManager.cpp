#include "engine/text/TextManager.h"

#include "engine/engine/app/ApplicationParams.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/core/StringHelpers.h"
#include "engine/text/LanguageManager.h"

#include <string>

namespace Engine
{
    TextManager::TextManager()
    {
        MyEngine* const engine = MyEngine::GetInstance();
        LanguageManager* const languages = engine->GetLanguageManager();
        currentLanguage = languages->GetDefaultLanguageName();
        languages->LanguageChanged.connect(this, &TextManager::OnLanguageChanged, 0x7FFFFFFF);

        ApplicationParams* const application = engine->GetApplicationParams();
        application->versionChangedSignal.connect(this, &TextManager::OnVersionChanged, 0x7FFFFFFF);
        application->productNameChangedSignal.connect(this, &TextManager::OnProductNameChanged, 0x7FFFFFFF);
        application->savePathChangedSignal.connect(this, &TextManager::OnSavePathChanged, 0x7FFFFFFF);
        OnProductNameChanged(application->GetProductName());
        const ApplicationParams::Version& version = application->GetProductVersion();
        OnVersionChanged(version[0], version[1], version[2], version[3]);
        SetVariable(L"$(APPSAVE_PATH)", application->GetSavePath());
    }

    TextManager::~TextManager() = default;

    std::wstring TextManager::GetVariable(const std::wstring& id) const
    {
        const auto found = variables.find(id);
        return found == variables.end() ? std::wstring() : found->second;
    }

    void TextManager::SetVariable(const std::wstring& id, const std::wstring& value)
    {
        variables[id] = value;
    }

    int32_t TextManager::OnLanguageChanged(const std::wstring& name)
    {
        currentLanguage = name;
        return 0;
    }

    int32_t TextManager::OnProductNameChanged(const std::wstring& name)
    {
        SetVariable(L"$(PRODUCT_NAME)", name);
        SetVariable(L"$(PRODUCT_NAME_UPPER)", ToUpper(name));
        return 0;
    }

    int32_t TextManager::OnSavePathChanged(const APP_SAVE_PATH::Enumeration& /*kind*/, const std::wstring& folder)
    {
        SetVariable(L"$(APPSAVE_PATH)", folder);
        return 0;
    }

    int32_t TextManager::OnVersionChanged(const int32_t& major, const int32_t& minor, const int32_t& build,
                                          const int32_t& revision)
    {
        SetVariable(L"$(VERSION_MAJOR)", std::to_wstring(major));
        SetVariable(L"$(VERSION_MINOR)", std::to_wstring(minor));
        SetVariable(L"$(VERSION_BUILD)", std::to_wstring(build));
        SetVariable(L"$(VERSION_REVISION)", std::to_wstring(revision));
        return 0;
    }
}
