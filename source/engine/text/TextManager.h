#pragma once

#include "engine/engine/core/BaseManagerSharedPtr.h"
#include "engine/engine/core/Object.h"
#include "engine/engine/core/Signals.h"
#include "engine/engine/enums/EngineCoreEnums.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace Engine
{
    class ApplicationParams;
    class IFileSystem;
    class LanguageManager;
    class TextManager;
    struct FileEntry;

    namespace XML
    {
        class Node;
    }

    // One text, by id, with one version per language; it shows the version of its current key.
    // An id enclosed in "$(" and ")" names a variable: one language-independent version under
    // "VARIABLE", which every text that uses the marker shows in its place.
    class LanguageText : public NamedObject
    {
    public:
        // One language version: literal pieces and variable markers, and the string they make.
        class TextParts
        {
        public:
            class Part
            {
            public:
                // A literal piece.
                explicit Part(const std::wstring& literal);
                // A variable marker ("$(NAME)"); the variable is registered at once, its value is
                // taken by the first Update.
                Part(const std::wstring& marker, TextManager* manager);

                // Looks a variable up again and keeps at most room code units of its value (what
                // lies beyond can not show); true when the kept value changed. Literals never
                // change. work grows by the code units looked at.
                bool Update(size_t room, size_t& work);

                bool isVariable = false;
                // The variable's value was longer than the room it had.
                bool truncated = false;
                std::wstring variableName;
                std::wstring value;
                TextManager* manager = nullptr;
            };

            // A marker naming the text itself (owner) stays in it as written.
            TextParts(const std::wstring& text, TextManager* manager, const std::wstring& owner);

            // Updates every part in order, each within the room the parts before it leave; true
            // when any kept value changed.
            bool Update(size_t& work);
            // Joins the parts, cut at kMaxLength; true when it had to cut.
            bool Rebuild();

            std::wstring resolved;
            std::vector<std::shared_ptr<Part>> parts;
        };

        // The most code units a resolved text holds; the rest is cut. Variables that use each
        // other would otherwise double with every use.
        static constexpr size_t kMaxLength = 65536;

        static const std::wstring kVariableKey;

        // The id from NAME; then Load with the node.
        LanguageText(const XML::Node& node, const std::wstring& key, TextManager* manager);
        // One empty version under the key.
        LanguageText(const std::wstring& id, const std::wstring& key, TextManager* manager);

        // Adds or replaces the version the node holds (LANG, or the variable's one). Emits nothing.
        void Load(const XML::Node& node) override;
        // Replaces the version of the current key and emits Changed.
        void SetText(const std::wstring& text);
        // Looks every variable of every version up again; Changed once when any version changed.
        void Refresh();
        // The same, adding the code units looked at to work.
        void Refresh(size_t& work);

        // The current version's string; the fallback string when there is none for the key.
        const std::wstring& GetString() const;
        bool IsVariable() const { return variable; }
        const std::wstring& GetKey() const { return currentKey; }
        // The key whose version is shown; the version is looked up at once.
        void SetKey(const std::wstring& key);
        bool HasVersion(const std::wstring& key) const { return versions.count(key) != 0; }

        static bool IsVariableId(const std::wstring& id);

        // Whether the current key has a version of its own (else the fallback string shows).
        bool HasCurrentVersion() const { return hasCurrent; }

        // One argument of Format, widened: integers to 64 bits, floating point to double, texts
        // to wide strings.
        using FormatArgument = std::variant<int64_t, uint64_t, double, std::wstring>;

        // The current version with its replacement fields ("{}", "{:.2f}") filled by the
        // arguments. Without a version for the current key the fallback string is returned as
        // it is; a version whose fields do not fit the arguments is logged and returned unfilled.
        template <typename... T>
        std::wstring& Format(std::wstring& out, const T&... arguments) const
        {
            const std::vector<FormatArgument> list{ToFormatArgument(arguments)...};
            return FormatList(out, list);
        }
        std::wstring& FormatList(std::wstring& out, const std::vector<FormatArgument>& arguments) const;

        template <typename T>
        static FormatArgument ToFormatArgument(const T& argument)
        {
            if constexpr (std::is_same_v<T, bool>)
                return FormatArgument(int64_t(argument ? 1 : 0));
            else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>)
                return FormatArgument(int64_t(argument));
            else if constexpr (std::is_integral_v<T>)
                return FormatArgument(uint64_t(argument));
            else if constexpr (std::is_floating_point_v<T>)
                return FormatArgument(double(argument));
            else
                return FormatArgument(std::wstring(argument));
        }

        SigSlot::signal1<LanguageText&, SigSlot::multi_threaded_local> Changed;

    private:
        void takeKey(const std::wstring& key);
        void lookUpCurrent();
        std::shared_ptr<TextParts> makeVersion(const std::wstring& text);
        // One line per text, the first time one of its versions is cut.
        void noteCut();

        std::map<std::wstring, std::shared_ptr<TextParts>> versions;
        std::map<std::wstring, std::shared_ptr<TextParts>>::const_iterator current;
        bool hasCurrent = false;
        std::wstring fallback;
        std::wstring currentKey;
        bool variable = false;
        bool cutLogged = false;
        TextManager* manager;
    };

    // The shown strings by text id, in the active language. It keeps the built-in variables
    // ("$(PRODUCT_NAME)", "$(VERSION_MAJOR)", "$(APPSAVE_PATH)" ...) in step with the application
    // parameters, follows the language manager and rebuilds every text when a variable changes.
    class TextManager : public BaseManagerSharedPtr<LanguageText>
    {
    public:
        // The engine's language manager and application parameters.
        TextManager();
        TextManager(LanguageManager& languages, ApplicationParams& application);
        ~TextManager() override;

        // Every TEXT child of a text file's root.
        void Load(const XML::Node& root);
        // Loads the text file a description names (FILE_NAME, as Engine::File reads it), unless
        // this manager read it before: a file named by several loaders is opened once. A file is
        // known by its path within the mounted file systems (case and slashes aside); the memory
        // is forgotten when the mount list changes or texts are removed. The game reads its text
        // files at start-up and writes none, so a file does not change under a remembered name.
        // False when the file could not be read (it is tried again next time).
        bool LoadFile(const XML::Node& description);
        // The same for a file a search found. A later description of its path finds it read;
        // a path found in two mounted folders is read from each.
        bool LoadFile(const FileEntry& entry);

        void Clear() override;
        bool Remove(const std::wstring& name) override;
        bool Remove(std::shared_ptr<LanguageText> text) override;

        // The registered text; an unknown "$(...)" id becomes a new empty variable, any other
        // unknown id gives the shared error text.
        LanguageText& GetText(const std::wstring& id);
        const LanguageText& GetText(const std::wstring& id) const;
        const std::wstring& GetString(const std::wstring& id);
        // The text of that name, made as an empty variable holder when missing.
        LanguageText& GetVariable(const std::wstring& name);
        // Replaces "#(id)" and "$(id)" markers by the texts of those plain ids (a "$(id)" marker by
        // the variable "$(id)" when there is one), also inside the replaced texts. A marker naming an id that is being
        // replaced already stays as it is. The result is cut at LanguageText::kMaxLength; markers nested deeper than
        // kMaxReferenceDepth, or met once kMaxResolveWork code units were put in, stay as written.
        std::wstring ResolveReferences(const std::wstring& text);

        // Refreshes every text until no variable changes, at most kMaxRefreshPasses passes and
        // kMaxRefreshWork code units looked at; texts left over keep their values (one line).
        void RefreshAll();

        static constexpr int kMaxRefreshPasses = 16;
        static constexpr size_t kMaxRefreshWork = size_t(1) << 21;
        static constexpr int kMaxReferenceDepth = 32;
        static constexpr size_t kMaxResolveWork = size_t(1) << 18;

        const std::wstring& GetCurrentLanguage() const { return currentLanguage; }
        LanguageManager& GetLanguageManager() const { return languages; }
        LanguageText& GetErrorText() { return errorText; }

        int32_t OnTextChanged(LanguageText& text);
        int32_t OnLanguageChanged(const std::wstring& name);
        int32_t OnProductNameChanged(const std::wstring& name);
        int32_t OnSavePathChanged(const APP_SAVE_PATH::Enumeration& kind, const std::wstring& folder);
        int32_t OnVersionChanged(const int32_t& major, const int32_t& minor, const int32_t& build,
                                 const int32_t& revision);

        // Emitted for every change of a registered text.
        SigSlot::signal1<LanguageText&, SigSlot::multi_threaded_local> TextChanged;
        // Emitted after a variable changed and every text was refreshed.
        SigSlot::signal1<LanguageText&, SigSlot::multi_threaded_local> VariableChanged;

    private:
        // Null when the id is taken already.
        std::shared_ptr<LanguageText> registerText(std::shared_ptr<LanguageText> text);
        void setVariable(const std::wstring& name, const std::wstring& value);
        std::wstring resolve(const std::wstring& text, std::vector<std::wstring>& chain, size_t& work);

        // Forgets the files read when the mount list changed since they were.
        void checkMounts();
        void forgetFiles();

        LanguageManager& languages;
        LanguageText errorText;
        // The files read, by folded path: through a description, and found in a file system.
        std::set<std::wstring> namesRead;
        std::set<std::pair<std::wstring, const IFileSystem*>> entriesRead;
        uint64_t mountsWhenRead = 0;
        std::wstring currentLanguage;
        // A variable that changes while every text is refreshed asks for one more pass instead of
        // starting a refresh inside the refresh.
        bool refreshing = false;
        bool refreshAgain = false;
    };
}
