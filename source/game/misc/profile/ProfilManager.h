#pragma once

#include "engine/engine/core/BaseManagerSharedPtr.h"
#include "engine/engine/core/Signals.h"
#include "engine/engine/xml/XMLNode.h"
#include "game/misc/profile/BaseProfil.h"
#include "game/misc/profile/ProfileLog.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Misc
{
    // What the profile manager is apart from its profile type: the signals every per-player
    // component listens to, and the variables of data shared by all players.
    class BaseProfilManager
    {
    public:
        BaseProfilManager();
        virtual ~BaseProfilManager();

        BaseProfilManager(const BaseProfilManager&) = delete;
        BaseProfilManager& operator=(const BaseProfilManager&) = delete;

        // Takes the root's VARIABLES and its SAVE_COMPRESSED switch, each when present.
        void Load(const Engine::XML::Node& root);
        // The same, taking the VARIABLES over rather than copying them.
        void Load(Engine::XML::Node&& root);

        Engine::XML::Node& GetVariables() { return variables; }
        const Engine::XML::Node& GetVariables() const { return variables; }

        // Whether the profile file is written deflated. Set by reading a file whose root carries
        // SAVE_COMPRESSED; one switch for every manager of the process.
        static bool IsCompressedSaving();
        static void SetCompressedSaving(bool compressed);

        // (new active profile, previous one), after every change; either may be empty.
        SigSlot::signal2<std::shared_ptr<BaseProfil>, std::shared_ptr<BaseProfil>, SigSlot::multi_threaded_local>
            ActiveProfilChanged;
        // After profiles were added (by loading or AddProfil) or deleted.
        SigSlot::signal0<SigSlot::multi_threaded_local> ProfilsChanged;
        // At the start of writing the file, before any profile is written: the moment to bring
        // profile values up to date.
        SigSlot::signal0<SigSlot::multi_threaded_local> BeforeSave;
        // The name of a profile just added by AddProfil.
        SigSlot::signal1<const std::wstring&, SigSlot::multi_threaded_local> ProfilAdded;

    protected:
        Engine::XML::Node variables;
    };

    // How reading the profile file went.
    enum class ProfilFileRead
    {
        // Nothing under the path: the normal first start.
        MISSING,
        // The file is there but is no complete profile file; it has been kept aside.
        DAMAGED,
        // The file is there but could not be opened; it has been left as it is.
        UNREADABLE,
        READ
    };

    // The longest player name a profile file or the screens give a player.
    constexpr size_t kMaxProfilNameLength = 64;

    // Reads the profile file at path into root. A file that is there but does not load, has
    // another root or ends before its root does is copied to path + ".bad" in the writable file
    // system (replacing an older copy) before anything can overwrite it, with one ERR line naming
    // the file. A file that is there but can not be opened is left alone, with one ERR line naming
    // the file and the system's reason. logPrefix starts that line.
    ProfilFileRead ReadProfilFile(const std::wstring& path, Engine::XML::Node& root, const std::wstring& logPrefix);

    // Copies the file at path as it is stored to path + ".bad", replacing an older copy, with one
    // ERR line naming the file, why (a text starting with a blank) and where it was kept.
    void KeepProfilFileAside(const std::wstring& path, const std::wstring& why, const std::wstring& logPrefix);

    // Writes root to path in the first writable file system, deflated when asked; false, with an
    // ERR line naming the file, when it could not be written (the old file then stays).
    bool WriteProfilFile(const std::wstring& path, const Engine::XML::Node& root, bool compressed,
                         const std::wstring& logPrefix);

    // Moves a node into a document as its last child and back when it goes, however it goes.
    class LentVariables
    {
    public:
        LentVariables(Engine::XML::Node& document, Engine::XML::Node& lent)
            : lent(lent), inDocument(&document.AddChild(std::move(lent)))
        {
        }
        // The document must still hold the node, where it was put.
        ~LentVariables() { lent = std::move(*inDocument); }
        LentVariables(const LentVariables&) = delete;
        LentVariables& operator=(const LentVariables&) = delete;

    private:
        Engine::XML::Node& lent;
        Engine::XML::Node* inDocument;
    };

    // Writes profiles into a document as PROFIL children, their variables lent to it, and gives
    // the variables back when it goes.
    template <class T>
    class LentProfilVariables
    {
    public:
        LentProfilVariables(Engine::XML::Node& document, std::vector<std::shared_ptr<T>> lenders)
            : document(document), profils(std::move(lenders))
        {
            for (const std::shared_ptr<T>& profil : profils)
            {
                Engine::XML::Node element(L"PROFIL");
                profil->SaveLendingVariables(element);
                document.AddChild(std::move(element));
            }
        }
        // The PROFIL children are those written, in the same order.
        ~LentProfilVariables()
        {
            const std::vector<Engine::XML::Node*> elements = document.GetChildren(L"PROFIL", true);
            for (size_t i = 0; i < profils.size() && i < elements.size(); ++i)
                profils[i]->TakeBackVariables(*elements[i]);
        }
        LentProfilVariables(const LentProfilVariables&) = delete;
        LentProfilVariables& operator=(const LentProfilVariables&) = delete;

    private:
        Engine::XML::Node& document;
        std::vector<std::shared_ptr<T>> profils;
    };

    // The "Misc::ProfilManager<class T>::" every line of the manager starts with.
    std::wstring ProfilManagerLogPrefix(const std::string& readableProfilType);

    // Every player profile, the active and a temporary one, and the file "profile.prf" that keeps
    // them. With a path the manager reads the file at once and writes it on every change of
    // profiles and when it is destroyed.
    template <class T>
    class ProfilManager : public BaseProfilManager, public Engine::BaseManagerSharedPtr<T>
    {
        using Registry = Engine::BaseManagerSharedPtr<T>;

    public:
        // The second argument is the application's and means nothing to the manager.
        ProfilManager(const uint32_t& maxProfils, const uint32_t& /*unused*/, const std::wstring& path,
                      const bool& elementForm)
            : maxProfils(maxProfils), autoSave(!path.empty()), path(path)
        {
            BaseProfil::SetElementForm(elementForm);
            if (autoSave)
                LoadFromDisc(path);
        }

        ~ProfilManager() override
        {
            if (autoSave)
                SaveToDisc(path);
            Registry::Clear();
            active.reset();
            temporary.reset();
            previous.reset();
        }

        std::shared_ptr<T> GetActiveProfil() const { return active; }
        std::shared_ptr<T> GetTemporaryProfil() const { return temporary; }
        uint32_t GetMaxProfils() const { return maxProfils; }
        size_t GetCount() const { return Registry::GetAll().size(); }
        const std::wstring& GetPath() const { return path; }

        // The registered profiles in the order they were made.
        std::vector<std::shared_ptr<T>> GetProfils() const
        {
            std::vector<std::shared_ptr<T>> profils = Registry::GetAll();
            std::stable_sort(profils.begin(), profils.end(),
                             [](const std::shared_ptr<T>& a, const std::shared_ptr<T>& b) {
                                 return a->GetObjectId() < b->GetObjectId();
                             });
            return profils;
        }

        void SetActiveProfil(const std::shared_ptr<T>& profil)
        {
            if (profil == active)
                return;
            const std::shared_ptr<T> old = active;
            if (old)
                old->Deactivate();
            active = profil;
            if (active)
                active->Activate();
            ProfilLog().Write(Engine::LogLevel::INFO, Engine::LogThreshold::L1, LogPrefix(), L"SetActiveProfil", L" ",
                              active ? active->GetName() : std::wstring(L" No Active Profil Set!"));
            ActiveProfilChanged.emit(active, old);
            // The temporary profile is never written, and neither is its activation; the file
            // being read is not written while it is read.
            if (autoSave && !loading && profil != temporary)
                SaveToDisc(path);
        }

        void SelectProfil(const std::wstring& name)
        {
            if (const std::shared_ptr<T> found = Registry::Get(name))
                SetActiveProfil(found);
        }

        // False when the profile is empty or its name is taken.
        bool AddProfil(const bool& activate, std::shared_ptr<T> profil)
        {
            if (!Registry::Add(profil))
                return false;
            ProfilLog().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L1, LogPrefix(), L"AddProfil", L" ",
                              profil->GetName());
            ProfilsChanged.emit();
            ProfilAdded.emit(profil->GetName());
            if (activate)
                SetActiveProfil(profil);
            return true;
        }

        // Deleting the active profile leaves none active.
        bool DeleteProfil(const std::shared_ptr<T>& profil)
        {
            if (!Registry::Remove(profil))
                return false;
            ProfilLog().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L1, LogPrefix(), L"DeleteProfil");
            ProfilsChanged.emit();
            if (profil == active)
                SetActiveProfil(nullptr);
            if (autoSave)
                SaveToDisc(path);
            return true;
        }

        // Runs a profile that is not stored, remembering the active one; an empty one ends the
        // temporary profile. A second one is refused.
        bool SetTemporaryProfil(std::shared_ptr<T> profil)
        {
            if (!profil)
            {
                RemoveTemporaryProfil();
                return true;
            }
            if (temporary)
            {
                ProfilLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L1, LogPrefix(), L"SetTemporaryProfil",
                                  L" Temporary Profil already set! New will be ignored!");
                return false;
            }
            previous = active;
            temporary = std::move(profil);
            ProfilLog().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L1, LogPrefix(), L"SetTemporaryProfil");
            SetActiveProfil(temporary);
            return true;
        }

        // Stores the temporary profile under name; with activate false the remembered profile
        // becomes active again. False without a temporary profile or when the name is taken.
        bool MakeTemporaryToProfil(const std::wstring& name, const bool& activate)
        {
            if (!temporary || Registry::Get(name))
                return false;
            ProfilLog().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L1, LogPrefix(), L"MakeTemporaryToProfil");
            temporary->SetName(name);
            std::shared_ptr<T> former = std::move(temporary);
            std::shared_ptr<T> formerPrevious = std::move(previous);
            temporary.reset();
            previous.reset();
            if (!AddProfil(activate, former))
            {
                temporary = std::move(former);
                previous = std::move(formerPrevious);
                return false;
            }
            if (!activate)
                SetActiveProfil(formerPrevious);
            if (autoSave)
                SaveToDisc(path);
            return true;
        }

        void RemoveTemporaryProfil()
        {
            if (!temporary)
                return;
            temporary.reset();
            const std::shared_ptr<T> back = std::move(previous);
            previous.reset();
            ProfilLog().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L1, LogPrefix(), L"RemoveTemporaryProfil");
            SetActiveProfil(back);
        }

        // Adds the profiles of the file, up to the most profiles there may be; a name too long is
        // refused (those refused are kept in the file's ".bad" copy), and a profile without a
        // name or with a name already registered gets a made-up one. A missing file changes
        // nothing; a damaged one is kept aside (see ReadProfilFile). A damaged or unreadable file
        // at the manager's own path is never written over while the manager lives: the player's
        // progress is still in there. True when the file was read. Writes nothing.
        bool LoadFromDisc(const std::wstring& filePath)
        {
            Engine::XML::Node root;
            const ProfilFileRead outcome = ReadProfilFile(filePath, root, LogPrefix() + L"LoadFromDisc");
            const bool read = outcome == ProfilFileRead::READ;
            if ((outcome == ProfilFileRead::DAMAGED || outcome == ProfilFileRead::UNREADABLE) && filePath == path)
                keepFile = true;
            if (read)
            {
                const bool before = loading;
                loading = true;
                readProfils(filePath, root);
                loading = before;
            }
            ProfilLog().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L0, LogPrefix(), L"LoadFromDisc");
            return read;
        }

        // Writes every registered profile; false, with an ERR line, when the file could not be
        // written, which leaves the old file as it was.
        bool SaveToDisc(const std::wstring& filePath)
        {
            if (keepFile && filePath == path)
            {
                if (!keptFileTold)
                    ProfilLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0, LogPrefix(), L"SaveToDisc",
                                      L" ", path, L" is kept as it was found: the players are not saved in this run!");
                keptFileTold = true;
                return false;
            }
            // The document is tens of thousands of objects, made in one go.
            const Engine::Object::IdReservation ids(kDocumentObjects);
            Engine::XML::Node root(L"PROFILMANAGER");
            BeforeSave.emit();
            // Every profile's variables are lent to the document while it is written, rather
            // than copied, and go back however the writing ends.
            const LentProfilVariables<T> lentProfils(root, GetProfils());
            // While a temporary profile runs, the one to come back to is recorded.
            const std::shared_ptr<T>& recorded = previous ? previous : active;
            if (recorded)
            {
                if (BaseProfil::IsElementForm())
                    root.AddChild(Engine::XML::Node(L"ACTIVE_PROFIL"))
                        .AddProperty(Engine::XML::Property(recorded->GetName()));
                else
                    root.AddAttribute(Engine::XML::Attribute(L"ACTIVE_PROFIL", recorded->GetName()));
            }
            // Lent to the document while it is written, rather than copied.
            const LentVariables lent(root, variables);
            const bool written = WriteProfilFile(filePath, root, IsCompressedSaving(), LogPrefix() + L"SaveToDisc");
            ProfilLog().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L0, LogPrefix(), L"SaveToDisc");
            return written;
        }

    private:
        static constexpr uint32_t kDocumentObjects = 1u << 16;

        static const std::wstring& LogPrefix()
        {
            static const std::wstring prefix = ProfilManagerLogPrefix(Engine::ComponentDetail::ReadableTypeName<T>());
            return prefix;
        }

        // "Player 2" for 2: the first such name nobody has.
        std::wstring freeGeneratedName() const
        {
            for (size_t number = Registry::GetAll().size() + 1;; ++number)
            {
                std::wstring name = L"Player " + std::to_wstring(number);
                if (!Registry::Get(name))
                    return name;
            }
        }

        // The document is the manager's own: its parts are taken over, not copied.
        void readProfils(const std::wstring& filePath, Engine::XML::Node& root)
        {
            bool added = false;
            bool refused = false;
            const std::vector<Engine::XML::Node*> elements = root.GetChildren(L"PROFIL", false);
            for (size_t index = 0; index < elements.size(); ++index)
            {
                Engine::XML::Node* const element = elements[index];
                const std::wstring where = Engine::XML::Location(*element);
                // Counted by the players read, refused ones too: the work stays bounded.
                if (index >= maxProfils)
                {
                    ProfilLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0, LogPrefix(), L"LoadFromDisc",
                                      L" ", filePath, L": ", std::to_wstring(elements.size() - index),
                                      L" players beyond the most of ", std::to_wstring(maxProfils), L" refused", where);
                    refused = true;
                    break;
                }
                auto profil = std::make_shared<T>();
                // Nameless until the element names it.
                profil->SetName(std::wstring());
                profil->Load(std::move(*element));
                const std::wstring stored = profil->GetName();
                if (stored.size() > kMaxProfilNameLength)
                {
                    ProfilLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0, LogPrefix(), L"LoadFromDisc",
                                      L" ", filePath, L": a player name of ", std::to_wstring(stored.size()),
                                      L" characters refused, the most is ", std::to_wstring(kMaxProfilNameLength),
                                      where);
                    refused = true;
                    continue;
                }
                if (stored.empty() || Registry::Get(stored))
                {
                    const std::wstring generated = freeGeneratedName();
                    ProfilLog().Write(
                        Engine::LogLevel::WARN, Engine::LogThreshold::L0, LogPrefix(), L"LoadFromDisc", L" ", filePath,
                        stored.empty() ? L": a player without a name" : L": a second player \"" + stored + L"\"",
                        L" is named \"", generated, L"\"", where);
                    profil->SetName(generated);
                }
                added = Registry::Add(profil) || added;
            }
            if (refused)
                KeepProfilFileAside(filePath, L" holds players that are not taken", LogPrefix() + L"LoadFromDisc");
            if (added)
                ProfilsChanged.emit();
            BaseProfilManager::Load(std::move(root));

            std::wstring activeName;
            if (BaseProfil::IsElementForm())
            {
                const Engine::XML::Node* stored = root.GetChild(L"ACTIVE_PROFIL", -1, false);
                if (stored && stored->GetPropertyCount() > 0)
                    activeName = stored->GetProperty(0)->GetValue();
            }
            else
            {
                root.GetAttributeValue(activeName, L"ACTIVE_PROFIL");
            }
            if (!activeName.empty())
                SelectProfil(activeName);
        }

        std::shared_ptr<T> active;
        std::shared_ptr<T> temporary;
        std::shared_ptr<T> previous;
        uint32_t maxProfils;
        bool autoSave;
        std::wstring path;
        // The file at path was there but could not be used: it is never written over.
        bool keepFile = false;
        bool keptFileTold = false;
        bool loading = false;
    };

    extern template class ProfilManager<BaseProfil>;
}
