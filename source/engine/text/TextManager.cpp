/*
 * Holds the texts by id, each with one version per language, and keeps the "$(NAME)" variables
 * inside them up to date. A version is split once into literal and variable parts; when a variable
 * changes, its Changed signal reaches OnTextChanged, and RefreshAll lets the texts compare their
 * parts with the current values and rebuild where they differ. ResolveReferences works apart from
 * this and replaces "#(ID)" and "$(ID)" markers in a string on demand. Lengths, nesting and total
 * work are capped, because variables can refer to each other in circles or multiply.
 */
#include "engine/text/TextManager.h"

#include "engine/engine/app/ApplicationParams.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/core/StringHelpers.h"
#include "engine/engine/debug/UnitLog.h"
#include "engine/engine/io/File.h"
#include "engine/engine/io/FileSystems.h"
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
            // Allocated once and not deleted, so it can still be written to while other static
            // objects are being destroyed.
            static const UnitLog* const unitLog = new UnitLog(L"TEXTE", L"Logs\\TextManager.log");
            return *unitLog;
        }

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

    // The key under which a variable stores its single version, in place of a language name.
    const std::wstring LanguageText::kVariableKey = L"VARIABLE";

    LanguageText::TextParts::Part::Part(const std::wstring& literal) : value(literal)
    {
    }

    LanguageText::TextParts::Part::Part(const std::wstring& marker, TextManager* manager)
        : isVariable(true), variableName(marker), manager(manager)
    {
        // Registers the variable as an empty text if it is not known yet, so a text may mention a
        // variable before its definition is loaded. The value itself is fetched by Update.
        manager->GetVariable(marker);
    }

    bool LanguageText::TextParts::Part::Update(size_t room, size_t& work)
    {
        if (!isVariable)
            return false;
        const std::wstring& looked = manager->GetVariable(variableName).GetString();
        // Only what still fits is copied: with room for 10 and a variable of 15 characters, 10 are
        // kept and truncated is set. The extra 1 added to work makes empty variables count too, so
        // that a long chain of them still uses up the budget.
        const size_t kept = std::min(looked.size(), room);
        truncated = looked.size() > room;
        work += kept + 1;
        // Compares with the shortened value, so a change behind the cut does not cause a rebuild.
        if (kept == value.size() && looked.compare(0, kept, value) == 0)
            return false;
        value.assign(looked, 0, kept);
        return true;
    }

    LanguageText::TextParts::TextParts(const std::wstring& text, TextManager* manager, const std::wstring& owner)
    {
        // "Hi $(USER)!" becomes the literal "Hi ", the variable "$(USER)" and the literal "!": the
        // marker starts at 3 and closes at 9, so 7 characters are taken. The marker keeps its
        // brackets, because variables are registered under the full form.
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
            // A text that shows itself would grow without end: its own marker stays as written.
            if (marker == owner)
                parts.push_back(std::make_shared<Part>(marker));
            else if (!marker.empty())
                parts.push_back(std::make_shared<Part>(marker, manager));
        }
        if (!rest.empty())
            parts.push_back(std::make_shared<Part>(rest));
        // Fills the variable parts with their present values, so that the Rebuild that follows in
        // makeVersion has something to join. The work counted here is not charged to any budget.
        size_t work = 0;
        Update(work);
    }

    bool LanguageText::TextParts::Update(size_t& work)
    {
        bool changed = false;
        size_t used = 0;
        for (const auto& part : parts)
        {
            // Each part gets the room the parts before it left over. The inner minimum keeps the
            // unsigned subtraction from wrapping when literals alone exceed kMaxLength, and the
            // call stands left of the || so that no part is skipped once one has changed.
            changed = part->Update(kMaxLength - std::min(used, kMaxLength), work) || changed;
            used += part->value.size();
        }
        return changed;
    }

    bool LanguageText::TextParts::Rebuild()
    {
        // Joins the parts and returns true when something was left out, either because the total
        // reached kMaxLength or because a variable part was already shortened by Update. The
        // resolved text never grows past kMaxLength, so room cannot wrap.
        resolved.clear();
        bool cut = false;
        for (const auto& part : parts)
        {
            const size_t room = kMaxLength - resolved.size();
            if (part->value.size() > room)
            {
                resolved.append(part->value, 0, room);
                return true;
            }
            resolved += part->value;
            cut = cut || part->truncated;
        }
        return cut;
    }

    bool LanguageText::IsVariableId(const std::wstring& id)
    {
        return id.size() >= 3 && id.starts_with(L"$(") && id.ends_with(L")");
    }

    LanguageText::LanguageText(const XML::Node& node, const std::wstring& key, TextManager* manager)
        : NamedObject(node), manager(manager)
    {
        // Has to run before Load, which decides by the variable flag where the content goes.
        takeKey(key);
        Load(node);
    }

    LanguageText::LanguageText(const std::wstring& id, const std::wstring& key, TextManager* manager)
        : NamedObject(id), manager(manager)
    {
        takeKey(key);
        // An empty version is stored at once, so that GetString returns an empty text here and not
        // the fallback.
        versions[currentKey] = makeVersion(std::wstring());
        lookUpCurrent();
    }

    std::shared_ptr<LanguageText::TextParts> LanguageText::makeVersion(const std::wstring& text)
    {
        // The text's own name goes along as the owner, which lets TextParts recognise a marker
        // that refers back to this text.
        auto version = std::make_shared<TextParts>(text, manager, GetName());
        if (version->Rebuild())
            noteCut();
        return version;
    }

    void LanguageText::noteCut()
    {
        // One line per text is enough; a text that stays too long would otherwise be logged again
        // at each rebuild.
        if (cutLogged)
            return;
        cutLogged = true;
        textLog().Write(LogLevel::WARN, LogThreshold::L0, L"Engine::LanguageText", L" ", GetName(), L" cut to ",
                        std::to_wstring(kMaxLength), L" characters: its variables make it longer!");
    }

    void LanguageText::takeKey(const std::wstring& key)
    {
        currentKey = key;
        // A variable ignores the key it was given and uses kVariableKey, so its value is the same
        // in every language.
        variable = IsVariableId(GetName());
        if (variable)
            currentKey = kVariableKey;
    }

    void LanguageText::Load(const XML::Node& node)
    {
        if (variable)
        {
            versions[kVariableKey] = makeVersion(joinedContent(node));
        }
        else
        {
            std::wstring language;
            if (node.GetAttributeValue(language, L"LANG"))
            {
                LanguageManager& languages = manager->GetLanguageManager();
                // True only for a language that was not registered before. Adding it may have
                // switched the active language, and a text still under construction is not in the
                // manager yet and so misses OnLanguageChanged; its key is therefore read again
                // here.
                if (languages.AddLanguage(language))
                {
                    const std::shared_ptr<Language>& active = languages.GetActiveLanguage();
                    currentKey = active ? active->GetName() : languages.GetDefaultLanguageName();
                }
                versions[language] = makeVersion(joinedContent(node));
            }
        }
        // Looked up again because the version just stored may be the one to show.
        lookUpCurrent();
    }

    void LanguageText::SetText(const std::wstring& text)
    {
        // Replaces only the version of the current key; versions in other languages stay. Through
        // Changed the manager learns of it and, for a variable, refreshes the texts that show it.
        versions[currentKey] = makeVersion(text);
        lookUpCurrent();
        Changed.emit(*this);
    }

    void LanguageText::Refresh()
    {
        size_t work = 0;
        Refresh(work);
    }

    void LanguageText::Refresh(size_t& work)
    {
        // Versions in languages not shown now are refreshed too, so a later language switch needs
        // only a lookup. However many versions change, Changed goes out once, after the last of
        // them is rebuilt. The work counter belongs to the caller, which adds it up over many
        // texts.
        bool anyChanged = false;
        for (auto& [key, version] : versions)
        {
            if (!version->Update(work))
                continue;
            if (version->Rebuild())
                noteCut();
            work += version->resolved.size();
            anyChanged = true;
        }
        if (anyChanged)
            Changed.emit(*this);
    }

    const std::wstring& LanguageText::GetString() const
    {
        // The iterator may only be followed while hasCurrent is set; without a version for the
        // current key the fallback is shown. The reference stays bound to the text's own string,
        // so its content changes with the next rebuild.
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
            // The pattern is known only at run time, so fields that do not match the arguments
            // surface here as an exception. "{0} of {1}" with 3 and 10 gives "3 of 10"; with a
            // single argument it throws, and the pattern is shown as it is.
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
        // Has to follow each change of currentKey or of the stored versions, since GetString
        // relies on the iterator kept here.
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

        // The signals report only later changes, so the handlers are called by hand once to create
        // the variables with their starting values.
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
        // A refused text is not connected, so it cannot call back into the manager. Callers have
        // to expect the null result when the id is already taken.
        if (!Add(text))
            return nullptr;
        text->Changed.connect(this, &TextManager::OnTextChanged, 0x7FFFFFFF);
        return text;
    }

    void TextManager::Load(const XML::Node& root)
    {
        for (const XML::Node* node : root.GetChildren(L"TEXT", false))
        {
            const std::wstring id = nameOf(*node);
            if (id.empty())
                continue;
            // Several nodes may share one id, usually one per language: the first creates the
            // text, and a second with another LANG adds its version to the same object.
            if (const std::shared_ptr<LanguageText> known = Get(id))
            {
                known->Load(*node);
                textLog().Write(LogLevel::DBG, LogThreshold::L3, L"Engine::TextManager::Load", L" ", id,
                                L" modified existing LanguageText \"");
                continue;
            }
            if (!registerText(std::make_shared<LanguageText>(*node, currentLanguage, this)))
            {
                // Reading the text registered its id meanwhile: the definition goes to that one.
                if (const std::shared_ptr<LanguageText> known = Get(id))
                    known->Load(*node);
                continue;
            }
            textLog().Write(LogLevel::DBG, LogThreshold::L4, L"Engine::TextManager::Load", L" ", id,
                            L" added to LanguageTexte \"");
        }
    }

    namespace
    {
        // How the file systems match a path: without case, either slash.
        std::wstring filePathKey(const std::wstring& path)
        {
            // "Texts/Menu.XML" and "texts\menu.xml" both give the second form, so a file is
            // recognised however its path is written.
            std::wstring key = ToLower(path);
            std::replace(key.begin(), key.end(), L'/', L'\\');
            return key;
        }
    }

    void TextManager::checkMounts()
    {
        // After a change of the file systems the same path may lead to another file, so the record
        // of what was read no longer holds.
        if (mountsWhenRead != FileSystems::GetGeneration())
            forgetFiles();
        mountsWhenRead = FileSystems::GetGeneration();
    }

    void TextManager::forgetFiles()
    {
        namesRead.clear();
        entriesRead.clear();
    }

    bool TextManager::LoadFile(const XML::Node& description)
    {
        checkMounts();
        std::wstring path;
        const bool named = File::PathNamedBy(description, path);
        // Already read counts as success. A description that names no path cannot be recognised
        // again and is read each time.
        if (named && namesRead.count(filePathKey(path)) != 0)
            return true;
        XML::Node document;
        // A failed read returns before the path is recorded, so a later call tries again.
        if (!document.Load(File(description)))
            return false;
        Load(document);
        if (named)
            namesRead.insert(filePathKey(path));
        return true;
    }

    bool TextManager::LoadFile(const FileEntry& entry)
    {
        checkMounts();
        const std::wstring key = filePathKey(entry.path);
        // With a file system the pair of path and file system decides, so the same path in two
        // file systems is read from both. Without one the path alone decides.
        if (!entry.fileSystem ? namesRead.count(key) != 0 : entriesRead.count({key, entry.fileSystem.get()}) != 0)
            return true;
        XML::Node document;
        if (!document.Load(entry, false))
            return false;
        Load(document);
        // The path is recorded by name as well, so a later load by description skips it. The file
        // system pointer serves only for comparison and keeps nothing alive.
        namesRead.insert(key);
        if (entry.fileSystem)
            entriesRead.emplace(key, entry.fileSystem.get());
        return true;
    }

    void TextManager::Clear()
    {
        BaseManagerSharedPtr::Clear();
        // The texts are gone, so their files must count as unread or loading them again would do
        // nothing.
        forgetFiles();
    }

    bool TextManager::Remove(const std::wstring& name)
    {
        // Which file a text came from is not recorded, so the whole record is dropped and any file
        // can bring the text back.
        forgetFiles();
        return BaseManagerSharedPtr::Remove(name);
    }

    bool TextManager::Remove(std::shared_ptr<LanguageText> text)
    {
        forgetFiles();
        return BaseManagerSharedPtr::Remove(std::move(text));
    }

    LanguageText& TextManager::GetText(const std::wstring& id)
    {
        if (const std::shared_ptr<LanguageText> known = Get(id))
            return *known;
        // An unknown variable is created empty, while any other unknown id gets the one shared
        // errorText. That text is not registered, so language switches do not reach it, and
        // changing it through the returned reference changes what every unknown id shows.
        if (LanguageText::IsVariableId(id))
            return GetVariable(id);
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
        // An empty holder refers to nothing, so nothing can take its id while it is made.
        return *registerText(std::make_shared<LanguageText>(name, LanguageText::kVariableKey, this));
    }

    std::wstring TextManager::ResolveReferences(const std::wstring& text)
    {
        // Chain and work start fresh for each call, so the limits apply to one resolved text and
        // everything nested in it.
        std::vector<std::wstring> chain;
        size_t work = 0;
        std::wstring resolved = resolve(text, chain, work);
        if (resolved.size() > LanguageText::kMaxLength)
            resolved.resize(LanguageText::kMaxLength);
        return resolved;
    }

    std::wstring TextManager::resolve(const std::wstring& text, std::vector<std::wstring>& chain, size_t& work)
    {
        std::wstring resolved = text.substr(0, LanguageText::kMaxLength);
        work += resolved.size() + 1;
        // Every "#(" marker before any "$(" marker. A replacement is resolved on its own, with its
        // id on the chain, so a text that refers back to one being replaced ends there.
        for (const wchar_t* opener : {L"#(", L"$("})
        {
            // In "Hi #(NAME)!" the marker starts at 3 and closes at 9, so the id is the 4
            // characters from 5 and the marker ends at 10. If NAME is "Bob", the text becomes "Hi
            // Bob!" and the search goes on at 6, behind the replacement.
            size_t from = 0;
            for (size_t start = resolved.find(opener, from); start != std::wstring::npos;
                 start = resolved.find(opener, from))
            {
                const size_t close = resolved.find(L')', start);
                const size_t idEnd = close == std::wstring::npos ? resolved.size() : close;
                const size_t markerEnd = close == std::wstring::npos ? resolved.size() : close + 1;
                const std::wstring id = resolved.substr(start + 2, idEnd - start - 2);
                // A marker that is not replaced stays as written and is stepped over, so the loop
                // still moves on. With A as "x#(B)" and B as "y#(A)", resolving "#(A)" finds A on
                // the chain at the second level and ends with "xy#(A)".
                if (std::find(chain.begin(), chain.end(), id) != chain.end() ||
                    chain.size() >= static_cast<size_t>(kMaxReferenceDepth) || work > kMaxResolveWork)
                {
                    from = markerEnd;
                    continue;
                }
                chain.push_back(id);
                // "$(NAME)" shows the variable of that marker when there is one, else the text
                // NAME.
                const std::wstring variableId = std::wstring(L"$(") + id + L")";
                // Get is used and not GetVariable, so an unknown name is not registered as an
                // empty variable and the text of that name can take its place.
                const std::shared_ptr<LanguageText> variableText = opener[0] == L'$' ? Get(variableId) : nullptr;
                std::wstring replacement =
                    resolve(variableText ? variableText->GetString() : GetString(id), chain, work);
                chain.pop_back();
                // Nothing past the most a text shows is kept, so no use of a use can double it further.
                const size_t room = LanguageText::kMaxLength - std::min(start, LanguageText::kMaxLength);
                if (replacement.size() > room)
                    replacement.resize(room);
                // Each replacement moves the rest of the text.
                work += resolved.size() + replacement.size() + 1;
                resolved.replace(start, markerEnd - start, replacement);
                if (resolved.size() > LanguageText::kMaxLength)
                    resolved.resize(LanguageText::kMaxLength);
                from = start + replacement.size();
            }
        }
        return resolved;
    }

    void TextManager::RefreshAll()
    {
        // Refreshing a variable emits Changed, which leads back here through OnTextChanged. The
        // inner call only asks for another pass, so the refresh does not recurse.
        if (refreshing)
        {
            refreshAgain = true;
            return;
        }
        refreshing = true;
        int pass = 0;
        size_t work = 0;
        // One pass may not be enough: if a text is visited before $(A), and $(A) shows the changed
        // $(B), the text still sees the old $(A). The change of $(A) requests a second pass, which
        // corrects the text. Variables that keep changing each other stop at kMaxRefreshPasses,
        // and the work budget runs across the passes.
        do
        {
            refreshAgain = false;
            for (const auto& text : GetAll())
            {
                if (work > kMaxRefreshWork)
                {
                    textLog().Write(LogLevel::WARN, LogThreshold::L0, L"Engine::TextManager::RefreshAll",
                                    L" stopped at ", text->GetName(), L": the variables use each other too much!");
                    // Cleared so that the outer loop ends as well and does not start another pass.
                    refreshAgain = false;
                    break;
                }
                text->Refresh(work);
            }
        } while (refreshAgain && ++pass < kMaxRefreshPasses);
        refreshing = false;
    }

    int32_t TextManager::OnTextChanged(LanguageText& text)
    {
        if (text.IsVariable())
        {
            // Refreshing comes before the signals, so that outside a running refresh listeners
            // read texts that already show the new value.
            RefreshAll();
            VariableChanged.emit(text);
        }
        TextChanged.emit(text);
        return 0;
    }

    int32_t TextManager::OnLanguageChanged(const std::wstring& name)
    {
        currentLanguage = name;
        // Variables are given their own key again and so keep their value. Other texts move to the
        // new language and show the fallback where they have no version for it.
        for (const auto& text : GetAll())
            text->SetKey(text->IsVariable() ? text->GetKey() : name);
        return 0;
    }

    void TextManager::setVariable(const std::wstring& name, const std::wstring& value)
    {
        // The name has to have the form "$(NAME)": only then does GetText create a missing entry,
        // where another unknown name would lead to the shared errorText.
        GetText(name).SetText(value);
    }

    int32_t TextManager::OnProductNameChanged(const std::wstring& name)
    {
        setVariable(L"$(PRODUCT_NAME)", name);
        // Kept as a second variable because a marker can only insert a value, not change its case.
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
        // Each of the four assignments refreshes on its own, so listeners can see steps in
        // between: going from 1.2 to 2.0, a text of major and minor shows "2.2" before "2.0".
        setVariable(L"$(VERSION_MAJOR)", std::to_wstring(major));
        setVariable(L"$(VERSION_MINOR)", std::to_wstring(minor));
        setVariable(L"$(VERSION_BUILD)", std::to_wstring(build));
        setVariable(L"$(VERSION_REVISION)", std::to_wstring(revision));
        return 0;
    }
}
