#include "engine/text/TextManager.h"

#include "engine/engine/app/ApplicationParams.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/core/StringHelpers.h"
#include "engine/engine/debug/UnitLog.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/text/LanguageManager.h"

#include <fmt/args.h>
#include <fmt/format.h>
#include <fmt/xchar.h>

#include <algorithm>
#include <string>

namespace Engine
{
    namespace
    {
        const UnitLog& textLog()
        {
            static const UnitLog* const unitLog = new UnitLog(L"TEXTE", L"Logs\\TextManager.log");
            return *unitLog;
        }

        // A variable that refers to itself would otherwise refresh forever.
        constexpr int kMaxRefreshPasses = 16;

        std::wstring joinedContent(const XML::Node& node)
        {
            std::wstring content;
            for (const XML::Property& property : node.GetProperties())
                content += property.GetValue();
            return content;
        }

        std::wstring nameOf(const XML::Node& node)
        {
            std::wstring name;
            node.GetAttributeValue(name, L"NAME");
            return name;
        }
    }

    const std::wstring LanguageText::kVariableKey = L"VARIABLE";

    LanguageText::TextParts::Part::Part(const std::wstring& literal) : value(literal)
    {
    }

    LanguageText::TextParts::Part::Part(const std::wstring& marker, TextManager* manager)
        : isVariable(true), variableName(marker), manager(manager)
    {
        value = manager->GetVariable(marker).GetString();
    }

    bool LanguageText::TextParts::Part::Update()
    {
        if (!isVariable)
            return false;
        std::wstring looked = manager->GetVariable(variableName).GetString();
        if (looked == value)
            return false;
        value = std::move(looked);
        return true;
    }

    LanguageText::TextParts::TextParts(const std::wstring& text, TextManager* manager)
    {
        std::wstring rest = text;
        for (size_t start = rest.find(L"$("); start != std::wstring::npos; start = rest.find(L"$("))
        {
            const size_t close = rest.find(L')', start);
            const std::wstring literal = rest.substr(0, start);
            std::wstring marker;
            if (close == std::wstring::npos)
            {
                marker = rest.substr(start);
                rest.clear();
            }
            else
            {
                marker = rest.substr(start, close - start + 1);
                rest.erase(0, close + 1);
            }
            if (!literal.empty())
                parts.push_back(std::make_shared<Part>(literal));
            if (!marker.empty())
                parts.push_back(std::make_shared<Part>(marker, manager));
        }
        if (!rest.empty())
            parts.push_back(std::make_shared<Part>(rest));
        Rebuild();
    }

    void LanguageText::TextParts::Rebuild()
    {
        resolved.clear();
        for (const auto& part : parts)
            resolved += part->value;
    }

    bool LanguageText::IsVariableId(const std::wstring& id)
    {
        return id.size() >= 3 && id.starts_with(L"$(") && id.ends_with(L")");
    }

    LanguageText::LanguageText(const XML::Node& node, const std::wstring& key, TextManager* manager)
        : NamedObject(node), manager(manager)
    {
        takeKey(key);
        Load(node);
    }

    LanguageText::LanguageText(const std::wstring& id, const std::wstring& key, TextManager* manager)
        : NamedObject(id), manager(manager)
    {
        takeKey(key);
        versions[currentKey] = std::make_shared<TextParts>(std::wstring(), manager);
        lookUpCurrent();
    }

    void LanguageText::takeKey(const std::wstring& key)
    {
        currentKey = key;
        variable = IsVariableId(GetName());
        if (variable)
            currentKey = kVariableKey;
    }

    void LanguageText::Load(const XML::Node& node)
    {
        if (variable)
        {
            versions[kVariableKey] = std::make_shared<TextParts>(joinedContent(node), manager);
        }
        else
        {
            std::wstring language;
            if (node.GetAttributeValue(language, L"LANG"))
            {
                LanguageManager& languages = manager->GetLanguageManager();
                if (languages.AddLanguage(language))
                {
                    const std::shared_ptr<Language>& active = languages.GetActiveLanguage();
                    currentKey = active ? active->GetName() : languages.GetDefaultLanguageName();
                }
                versions[language] = std::make_shared<TextParts>(joinedContent(node), manager);
            }
        }
        lookUpCurrent();
    }

    void LanguageText::SetText(const std::wstring& text)
    {
        versions[currentKey] = std::make_shared<TextParts>(text, manager);
        lookUpCurrent();
        Changed.emit(*this);
    }

    void LanguageText::Refresh()
    {
        bool anyChanged = false;
        for (auto& [key, version] : versions)
        {
            bool changed = false;
            for (const auto& part : version->parts)
                changed = part->Update() || changed;
            if (changed)
                version->Rebuild();
            anyChanged = anyChanged || changed;
        }
        if (anyChanged)
            Changed.emit(*this);
    }

    const std::wstring& LanguageText::GetString() const
    {
        return hasCurrent ? current->second->resolved : fallback;
    }

    std::wstring& LanguageText::FormatList(std::wstring& out, const std::vector<FormatArgument>& arguments) const
    {
        if (!hasCurrent)
        {
            out = fallback;
            return out;
        }
        const std::wstring& pattern = current->second->resolved;
        fmt::dynamic_format_arg_store<fmt::wformat_context> store;
        for (const FormatArgument& argument : arguments)
            std::visit([&store](const auto& value) { store.push_back(value); }, argument);
        try
        {
            out = fmt::vformat(fmt::wstring_view(pattern), store);
        }
        catch (const fmt::format_error& error)
        {
            // A translation whose fields do not fit the arguments shows as written.
            const std::string reason = error.what();
            textLog().Write(LogLevel::ERR, LogThreshold::L0, L"Engine::LanguageText::Format", L" ", GetName(), L": ",
                            std::wstring(reason.begin(), reason.end()), L" in \"", pattern, L"\"");
            out = pattern;
        }
        return out;
    }

    void LanguageText::SetKey(const std::wstring& key)
    {
        currentKey = key;
        lookUpCurrent();
    }

    void LanguageText::lookUpCurrent()
    {
        current = versions.find(currentKey);
        hasCurrent = current != versions.end();
    }

    TextManager::TextManager()
        : TextManager(*MyEngine::GetInstance()->GetLanguageManager(), *MyEngine::GetInstance()->GetApplicationParams())
    {
    }

    TextManager::TextManager(LanguageManager& languages, ApplicationParams& application)
        : languages(languages), errorText(L"DEFAULT_ERROR", L"ERROR", this)
    {
        languages.LanguageChanged.connect(this, &TextManager::OnLanguageChanged, 0x7FFFFFFF);
        application.versionChangedSignal.connect(this, &TextManager::OnVersionChanged, 0x7FFFFFFF);
        application.productNameChangedSignal.connect(this, &TextManager::OnProductNameChanged, 0x7FFFFFFF);
        application.savePathChangedSignal.connect(this, &TextManager::OnSavePathChanged, 0x7FFFFFFF);
        const std::shared_ptr<Language>& active = languages.GetActiveLanguage();
        currentLanguage = active ? active->GetName() : languages.GetDefaultLanguageName();

        const ApplicationParams::Version& version = application.GetProductVersion();
        OnVersionChanged(version[0], version[1], version[2], version[3]);
        OnProductNameChanged(application.GetProductName());
        setVariable(L"$(APPSAVE_PATH)", application.GetSavePath());
        setVariable(L"$(WORKING_DIRECTORY)", application.GetWorkingDirectory());
        setVariable(L"$(APP_DIRECTORY)", application.GetApplicationDirectory());
    }

    TextManager::~TextManager()
    {
        // The texts must not call back into a manager that is going.
        for (const auto& text : GetAll())
            text->Changed.disconnect(this);
        Clear();
    }

    std::shared_ptr<LanguageText> TextManager::registerText(std::shared_ptr<LanguageText> text)
    {
        text->Changed.connect(this, &TextManager::OnTextChanged, 0x7FFFFFFF);
        Add(text);
        return text;
    }

    void TextManager::Load(const XML::Node& root)
    {
        for (const XML::Node* node : root.GetChildren(L"TEXT", false))
        {
            const std::wstring id = nameOf(*node);
            if (id.empty())
                continue;
            if (const std::shared_ptr<LanguageText> known = Get(id))
            {
                known->Load(*node);
                textLog().Write(LogLevel::DBG, LogThreshold::L3, L"Engine::TextManager::Load", L" ", id,
                                L" modified existing LanguageText \"");
                continue;
            }
            registerText(std::make_shared<LanguageText>(*node, currentLanguage, this));
            textLog().Write(LogLevel::DBG, LogThreshold::L4, L"Engine::TextManager::Load", L" ", id,
                            L" added to LanguageTexte \"");
        }
    }

    LanguageText& TextManager::GetText(const std::wstring& id)
    {
        if (const std::shared_ptr<LanguageText> known = Get(id))
            return *known;
        if (LanguageText::IsVariableId(id))
            return *registerText(std::make_shared<LanguageText>(id, LanguageText::kVariableKey, this));
        return errorText;
    }

    const LanguageText& TextManager::GetText(const std::wstring& id) const
    {
        // Registering a variable changes what the manager holds, not what it shows.
        return const_cast<TextManager*>(this)->GetText(id);
    }

    const std::wstring& TextManager::GetString(const std::wstring& id)
    {
        return GetText(id).GetString();
    }

    LanguageText& TextManager::GetVariable(const std::wstring& name)
    {
        if (const std::shared_ptr<LanguageText> known = Get(name))
            return *known;
        return *registerText(std::make_shared<LanguageText>(name, LanguageText::kVariableKey, this));
    }

    std::wstring TextManager::ResolveReferences(const std::wstring& text)
    {
        std::vector<std::wstring> chain;
        return resolve(text, chain);
    }

    std::wstring TextManager::resolve(const std::wstring& text, std::vector<std::wstring>& chain)
    {
        std::wstring resolved = text;
        // Every "#(" marker before any "$(" marker. A replacement is resolved on its own, with its
        // id on the chain, so a text that refers back to one being replaced ends there.
        for (const wchar_t* opener : {L"#(", L"$("})
        {
            size_t from = 0;
            for (size_t start = resolved.find(opener, from); start != std::wstring::npos;
                 start = resolved.find(opener, from))
            {
                const size_t close = resolved.find(L')', start);
                const size_t idEnd = close == std::wstring::npos ? resolved.size() : close;
                const size_t markerEnd = close == std::wstring::npos ? resolved.size() : close + 1;
                const std::wstring id = resolved.substr(start + 2, idEnd - start - 2);
                if (std::find(chain.begin(), chain.end(), id) != chain.end())
                {
                    from = markerEnd;
                    continue;
                }
                chain.push_back(id);
                // "$(NAME)" shows the variable of that marker when there is one, else the text
                // NAME.
                const std::wstring variableId = std::wstring(L"$(") + id + L")";
                const std::shared_ptr<LanguageText> variableText = opener[0] == L'$' ? Get(variableId) : nullptr;
                const std::wstring replacement = resolve(variableText ? variableText->GetString() : GetString(id), chain);
                chain.pop_back();
                resolved.replace(start, markerEnd - start, replacement);
                from = start + replacement.size();
            }
        }
        return resolved;
    }

    void TextManager::RefreshAll()
    {
        if (refreshing)
        {
            refreshAgain = true;
            return;
        }
        refreshing = true;
        int pass = 0;
        do
        {
            refreshAgain = false;
            for (const auto& text : GetAll())
                text->Refresh();
        } while (refreshAgain && ++pass < kMaxRefreshPasses);
        refreshing = false;
    }

    int32_t TextManager::OnTextChanged(LanguageText& text)
    {
        if (text.IsVariable())
        {
            RefreshAll();
            VariableChanged.emit(text);
        }
        TextChanged.emit(text);
        return 0;
    }

    int32_t TextManager::OnLanguageChanged(const std::wstring& name)
    {
        currentLanguage = name;
        for (const auto& text : GetAll())
            text->SetKey(text->IsVariable() ? text->GetKey() : name);
        return 0;
    }

    void TextManager::setVariable(const std::wstring& name, const std::wstring& value)
    {
        GetText(name).SetText(value);
    }

    int32_t TextManager::OnProductNameChanged(const std::wstring& name)
    {
        setVariable(L"$(PRODUCT_NAME)", name);
        setVariable(L"$(PRODUCT_NAME_UPPER)", ToUpper(name));
        return 0;
    }

    int32_t TextManager::OnSavePathChanged(const APP_SAVE_PATH::Enumeration& /*kind*/, const std::wstring& folder)
    {
        setVariable(L"$(APPSAVE_PATH)", folder);
        return 0;
    }

    int32_t TextManager::OnVersionChanged(const int32_t& major, const int32_t& minor, const int32_t& build,
                                          const int32_t& revision)
    {
        setVariable(L"$(VERSION_MAJOR)", std::to_wstring(major));
        setVariable(L"$(VERSION_MINOR)", std::to_wstring(minor));
        setVariable(L"$(VERSION_BUILD)", std::to_wstring(build));
        setVariable(L"$(VERSION_REVISION)", std::to_wstring(revision));
        return 0;
    }
}
