// Language-text files: texts in several languages with "$(...)" variables and "#(...)"
// references, read into a text manager of their own; every text is shown, resolved and
// formatted, a variable is set so that every text refreshes, and the language is switched.
#include "FuzzSupport.h"

#include "engine/engine/app/ApplicationParams.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/text/LanguageManager.h"
#include "engine/text/TextManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::Prepare();
    Engine::XML::Node root;
    if (!FuzzSupport::ReadDocument(data, size, root))
        return 0;
    const FuzzSupport::GlobalSettingsGuard settings;
    Engine::LanguageManager languages;
    Engine::ApplicationParams application;
    Engine::TextManager texts(languages, application);
    texts.Load(root);

    const auto check = [&texts] {
        for (const auto& text : texts.GetAll())
        {
            const std::wstring& shown = text->GetString();
            FuzzSupport::Check(shown.size() <= Engine::LanguageText::kMaxLength, "a text is at most the longest text");
            FuzzSupport::Check(texts.ResolveReferences(shown).size() <= Engine::LanguageText::kMaxLength,
                               "a resolved text is at most the longest text");
            std::wstring formatted;
            text->Format(formatted, 7, 2.5, L"word");
        }
    };
    check();
    // Setting a variable refreshes every text that uses it, and what uses those.
    for (const auto& text : texts.GetAll())
    {
        if (text->IsVariable() && !text->GetString().empty())
        {
            text->SetText(L"$(PRODUCT_NAME) " + text->GetString().substr(0, 64));
            break;
        }
    }
    application.productNameChangedSignal.emit(L"Fuzz Product");
    languages.ActivateNextLanguage(true);
    check();
    return 0;
}
