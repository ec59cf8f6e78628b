#pragma once

#include "engine/engine/core/BaseManagerSharedPtr.h"
#include "engine/engine/core/Object.h"
#include "engine/engine/core/Signals.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/window/GUIWindow.h"
#include "game/misc/progress/ProgressEnums.h"
#include "game/misc/progress/Unlock.h"

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Engine
{
    class Animation2D;
    class GUISystem;
    class TimeMeasure;
}

namespace Misc
{
    class AchivementManager;
    class BaseProfil;
    class PartikelManager;
    template <class T>
    class ProfilManager;

    // A named score of the player that earns a medal from its thresholds. While its condition on
    // the unlocks fails, changes go into the pending value only (or nowhere) and the score catches
    // up once the condition holds.
    class Achivement : public Engine::NamedObject
    {
    public:
        static constexpr size_t kMedals = 4;

        Achivement(AchivementManager* owner, const Engine::XML::Node& element);
        ~Achivement() override;

        Achivement(const Achivement&) = delete;
        Achivement& operator=(const Achivement&) = delete;

        // The medal a score earns; a score that compares with nothing earns none.
        AchiveMedal::Enumeration MedalOf(const double& score) const;
        AchiveMedal::Enumeration GetMedal() const { return MedalOf(value); }

        void Change(const double& amount, const AchiveChangeType::Enumeration& type);
        void CheckUnlocked();
        void SetGUISystem(std::weak_ptr<Engine::GUISystem> gui);
        std::shared_ptr<Engine::Animation2D> GetPreview(const AchiveMedal::Enumeration& medal) const;
        void UpdateWindows();
        void UpdateTexts();

        // byName: the attribute named after the achievement holds "value pending" (one number
        // stands for both); otherwise VALUE and VALUE_TMP of the element, each when present.
        void LoadValue(const Engine::XML::Node& element, const bool& byName);
        // byName: appends that attribute; otherwise a child element named after the achievement
        // with VALUE and VALUE_TMP. Both numbers are written so that they read back exactly.
        bool SaveValue(Engine::XML::Node& element, const bool& byName) const;

        // Sets both values, without signals, as a profile change does.
        void ResetValues();

        double GetValue() const { return value; }
        double GetPendingValue() const { return pendingValue; }
        double GetDefaultValue() const { return defaultValue; }
        bool IsUnlocked() const { return unlocked; }
        bool IsShowWindow() const { return showWindow; }
        const std::wstring& GetSound() const { return sound; }
        const std::wstring& GetGUIName() const { return guiName; }
        const std::wstring& GetWindowName() const { return windowName; }
        const std::set<std::wstring>& GetAliasNames() const { return aliasNames; }
        const NeededUnlocks& GetNeededUnlocks() const { return neededUnlocks; }
        // The next score to reach: gold once silver is reached, silver once bronze is.
        double GetNextThreshold() const;

        // (achievement, new medal) whenever the committed score's medal changes.
        SigSlot::signal2<Achivement&, const AchiveMedal::Enumeration&, SigSlot::multi_threaded_local> MedalChanged;

    private:
        void medalChanged(AchiveMedal::Enumeration medal);
        void playSound() const;

        double value = 0.0;
        double pendingValue = 0.0;
        double defaultValue = 0.0;
        double bronze = 0.0;
        double silber = 0.0;
        double gold = 0.0;
        std::weak_ptr<Engine::GUISystem> guiSystem;
        std::vector<std::wstring> blendWindows;
        std::array<Engine::GUIWindow::BlendToAnimGoalParams, kMedals> blendRequests;
        std::vector<std::wstring> textWindows;
        std::array<std::wstring, kMedals> textIds;
        std::vector<std::wstring> tooltipWindows;
        std::array<std::wstring, kMedals> tooltipTextIds;
        uint32_t tooltipId = 0;
        std::array<std::shared_ptr<Engine::Animation2D>, kMedals> previews;
        std::wstring sound;
        std::set<std::wstring> aliasNames;
        std::wstring guiName;
        std::wstring windowName;
        bool showWindow = true;
        AchivementManager* owner;
        NeededUnlocks neededUnlocks;
        bool unlocked = true;
        bool needsUnlockToChange = false;
    };

    // An action on achievements: one change on each named achievement, then the nested actions.
    struct ChangeAchivement
    {
        // TYPE, COUNTER, the text properties as names and CHANGE_ACHIVEMENT children.
        void Load(const Engine::XML::Node& element);

        std::vector<std::wstring> names;
        AchiveChangeType::Enumeration type = AchiveChangeType::INC;
        double value = 1.0;
        std::vector<ChangeAchivement> nested;
    };

    // One pop-up waiting or shown: the achievement, its new medal and what is left of each state.
    struct AchiveQueueEntry
    {
        std::shared_ptr<Achivement> achivement;
        AchiveMedal::Enumeration medal = AchiveMedal::NONE;
        std::vector<float> remaining;
    };

    // The registry of all achievements: applies changes, keeps the scores per player and shows
    // medal changes one after the other in a timed pop-up.
    class AchivementManager : public Engine::BaseManagerSharedPtr<Achivement>
    {
    public:
        explicit AchivementManager(const bool& storeByName = true);
        ~AchivementManager() override;

        AchivementManager(const AchivementManager&) = delete;
        AchivementManager& operator=(const AchivementManager&) = delete;

        // The ACHIVEMENT children (the first definition of a name wins) and the first
        // ACHIVE_OPTIONS; then reloads the current profile.
        void Load(const Engine::XML::Node& root);
        void LoadFromFiles(const std::wstring& pattern, const int& sortFlags);

        void Init(std::shared_ptr<ProfilManager<BaseProfil>> profilManager, std::weak_ptr<Engine::GUISystem> gui,
                  std::shared_ptr<PartikelManager> partikels, std::shared_ptr<UnlockManager> unlocks);

        bool ChangeAchivement(const std::wstring& name, const double& amount,
                              const AchiveChangeType::Enumeration& type);
        bool ChangeAchivements(const Misc::ChangeAchivement& action);
        // The achievement of that name first, then every one whose aliases hold the name.
        std::vector<std::shared_ptr<Achivement>> FindAchivements(const std::wstring& name) const;

        // Advances the pop-up queue by the measure's step.
        void Update(const Engine::TimeMeasure& time);

        void setProfil(std::shared_ptr<BaseProfil> profil);
        void updateProfil();
        void QueueAchivement(const AchiveMedal::Enumeration& medal, std::vector<float> stateLengths,
                             std::shared_ptr<Achivement> achivement);
        void ClearQueue();
        void ShowAchivementWindow(AchiveQueueEntry& entry, const bool& show);
        void SetUnlockManager(std::shared_ptr<UnlockManager> unlocks);

        int32_t onActiveProfilChanging(std::shared_ptr<BaseProfil> newProfil, std::shared_ptr<BaseProfil> oldProfil);
        int32_t onActiveProfilChanged(std::shared_ptr<BaseProfil> newProfil, std::shared_ptr<BaseProfil> oldProfil);
        int32_t onBeforeSave();
        int32_t onAchivePriv(Achivement& achivement, const AchiveMedal::Enumeration& medal);
        int32_t onLockChanged(Unlock& unlock, const bool& unlocked);

        const std::shared_ptr<UnlockManager>& GetUnlockManager() const { return unlockManager; }
        const std::weak_ptr<Engine::GUISystem>& GetGUISystem() const { return guiSystem; }
        const std::shared_ptr<BaseProfil>& GetProfil() const { return profil; }
        const std::vector<std::shared_ptr<AchiveQueueEntry>>& GetQueue() const { return queue; }
        const std::shared_ptr<AchiveQueueEntry>& GetCurrentEntry() const { return current; }
        const std::vector<float>& GetStateLengths() const { return stateLengths; }
        bool IsShowOnAchive() const { return showOnAchive; }
        bool IsAutoShow() const { return autoShow; }
        const Engine::GUIWindow::BlendToAnimGoalParams& GetBlendOn() const { return blendOn; }
        const Engine::GUIWindow::BlendToAnimGoalParams& GetBlendOff() const { return blendOff; }

        SigSlot::signal2<Achivement&, const AchiveMedal::Enumeration&, SigSlot::multi_threaded_local> MedalChanged;
        // (entry, keep): a slot that sets keep to false takes the entry out again.
        SigSlot::signal2<AchiveQueueEntry&, bool&, SigSlot::multi_threaded_local> EntryQueued;
        SigSlot::signal1<AchiveQueueEntry&, SigSlot::multi_threaded_local> EntryStarted;
        SigSlot::signal3<AchiveQueueEntry&, const unsigned long&, const float&, SigSlot::multi_threaded_local>
            StateStarted;
        SigSlot::signal2<AchiveQueueEntry&, const unsigned long&, SigSlot::multi_threaded_local> StateEnded;
        SigSlot::signal1<AchiveQueueEntry&, SigSlot::multi_threaded_local> EntryEnded;

    private:
        void loadOptions(const Engine::XML::Node& options);
        // State index has just ended in the current entry.
        void stateEnded(const std::shared_ptr<AchiveQueueEntry>& entry, unsigned long index);
        // The pop-up of entry is hidden and the entry's end announced, once.
        void hideEntry(const std::shared_ptr<AchiveQueueEntry>& entry);
        void dropCurrent(const std::shared_ptr<AchiveQueueEntry>& entry);

        std::shared_ptr<BaseProfil> profil;
        std::weak_ptr<Engine::GUISystem> guiSystem;
        std::shared_ptr<PartikelManager> partikelManager;
        std::shared_ptr<UnlockManager> unlockManager;
        std::vector<std::shared_ptr<AchiveQueueEntry>> queue;
        std::shared_ptr<AchiveQueueEntry> current;
        bool currentHidden = false;
        // Between the start of a change of player and the moment the new player is loaded, the
        // unlocks relay the new player's values while the achievements still hold the old one's.
        bool switchingProfil = false;
        std::wstring guiName;
        std::wstring windowName;
        std::wstring partikels;
        std::wstring partikelsBackground;
        Engine::GUIWindow::BlendToAnimGoalParams blendOn;
        Engine::GUIWindow::BlendToAnimGoalParams blendOff;
        std::vector<float> stateLengths{1.0f, 3.0f, 1.0f};
        bool showOnAchive = false;
        bool autoShow = false;
        std::wstring sound;
        bool storeByName;
    };
}
