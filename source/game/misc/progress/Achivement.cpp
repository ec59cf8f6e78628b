/*
 * Keeps the player's scores, turns them into medals and shows won medals one after another in a
 * popup. A score change enters through AchivementManager, is passed to the matching achievements
 * and, when it moves the medal, comes back as a signal that can put an entry in the queue. Update
 * must be called regularly, because it starts queued entries and counts down their three states.
 * The scores live in the achievements while playing; the manager copies them into the active
 * profile before a save, on a change of player and when it is destroyed. Locked achievements
 * collect changes in a second, pending value that becomes the real one on unlocking.
 */
#include "game/misc/progress/Achivement.h"

#include "engine/anim/sprite/Animation2D.h"
#include "engine/anim/sprite/AnimationManager.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/io/FileSystems.h"
#include "engine/engine/time/Timer.h"
#include "engine/gui/elements/GUITextures.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/sound/ISound.h"
#include "engine/text/TextManager.h"
#include "game/misc/particles/PartikelManager.h"
#include "game/misc/particles/PartikelToSpawn.h"
#include "game/misc/profile/BaseProfil.h"
#include "game/misc/profile/ExactNumber.h"
#include "game/misc/profile/ProfilManager.h"
#include "game/misc/progress/ProgressLog.h"

#include <algorithm>
#include <sstream>
#include <utility>

namespace Misc
{
    namespace
    {
        // Differs from kBeforeOthersPriority because Init connects two handlers to the same
        // signal: onActiveProfilChanging has to run before onActiveProfilChanged, which clears the
        // flag the first one sets.
        constexpr uint32_t kAchivementSlotPriority = 0x7FFFFFFF;
        // Ahead of every other listener of a change of player, so that the old player's scores
        // are stored before anything of the new player arrives.
        constexpr uint32_t kBeforeOthersPriority = 0x7FFFFFFE;

        // The enumerators double as indexes into the arrays of blend requests, text ids and
        // previews, so they must stay within 0 to kMedals - 1. If kMedals grows without a new
        // entry here, the language fills the rest with zero values and the new medal is not
        // loaded.
        const std::array<AchiveMedal::Enumeration, Achivement::kMedals> kAllMedals{
            AchiveMedal::NONE, AchiveMedal::BRONZE, AchiveMedal::SILBER, AchiveMedal::GOLD};

        // Splits at whitespace, and runs of it count as one gap: "2  5" gives "2" and "5". Blank
        // text gives an empty vector, which the callers test before they use the first word.
        std::vector<std::wstring> Words(const std::wstring& text)
        {
            std::vector<std::wstring> words;
            std::wistringstream in(text);
            std::wstring word;
            while (in >> word)
                words.push_back(word);
            return words;
        }

        // The result is null for an empty name, since many window names are optional; callers have
        // to test it before use.
        std::shared_ptr<Engine::GUIWindow> FindWindow(Engine::GUISystem& gui, const std::wstring& name)
        {
            std::shared_ptr<Engine::GUIWindow> found;
            if (!name.empty())
                gui.GetWindow(found, name);
            return found;
        }

        // Starts a copy: the window marks the request it is handed as used up.
        void Blend(Engine::GUIWindow& window, const Engine::GUIWindow::BlendToAnimGoalParams& stored)
        {
            Engine::GUIWindow::BlendToAnimGoalParams request = stored;
            window.BlendToAnimGoal(request);
        }

        // An empty name means that no sound is configured, and a missing sound system is accepted
        // too, so callers need no checks of their own.
        void PlaySound(const std::wstring& name)
        {
            if (name.empty())
                return;
            if (Engine::ISound* sound = Engine::MyEngine::GetInstance()->GetSound())
                sound->CreatePlayAble(name, 0.0f);
        }

        // The text of a language text id, empty when the id is unknown.
        bool HasText(const std::wstring& id)
        {
            // Also false without a text manager. UpdateTexts asks this first, so windows keep the
            // text they have when a medal has no text id of its own.
            Engine::TextManager* texts = Engine::MyEngine::GetInstance()->GetTextManager();
            return texts && !id.empty() && texts->Get(id);
        }
    }

    // ---- Achivement ----

    Achivement::Achivement(AchivementManager* owner, const Engine::XML::Node& element)
        : Engine::NamedObject(element), owner(owner)
    {
        element.GetAttributeValue(defaultValue, L"DEFAULT_VALUE");
        // Both values start equal; they drift apart only through changes made while the
        // achievement is locked, or through loaded values that differ.
        value = pendingValue = defaultValue;
        element.GetAttributeValue(bronze, L"BRONZE");
        element.GetAttributeValue(silber, L"SILBER");
        element.GetAttributeValue(gold, L"GOLD");
        element.GetAttributeValue(sound, L"ACHIVE_SOUND");
        element.GetAttributeValue(showWindow, L"SHOW_ACHIVE_WINDOW");
        element.GetAttributeValue(guiName, L"ACHIVEMENT_GUI_NAME");
        element.GetAttributeValue(windowName, L"ACHIVEMENT_WINDOW_GUI_NAME");
        element.GetAttributeValue(needsUnlockToChange, L"NEEDS_UNLOCK_TO_CHANGE_VALUE");
        if (const Engine::XML::Node* blend = element.FindChild(L"WINDOWS_TO_BLEND"))
        {
            blend->GetPropertyValues(blendWindows);
            for (AchiveMedal::Enumeration medal : kAllMedals)
            {
                // A medal without its own goal node keeps the default request, and UpdateWindows
                // then blends with that one.
                if (const Engine::XML::Node* goal = blend->FindChild(L"BLEND_GOAL_" + AchiveMedal::ToString(medal)))
                    blendRequests[medal] = Engine::GUIWindow::BlendToAnimGoalParams(*goal);
            }
        }
        if (const Engine::XML::Node* texts = element.FindChild(L"WINDOWS_TO_CHANGE_TEXT"))
        {
            texts->GetPropertyValues(textWindows);
            for (AchiveMedal::Enumeration medal : kAllMedals)
                texts->GetAttributeValue(textIds[medal], L"TEXT_ID_" + AchiveMedal::ToString(medal));
        }
        if (const Engine::XML::Node* tips = element.FindChild(L"WINDOWS_TO_CHANGE_TOOLTIPP"))
        {
            tips->GetPropertyValues(tooltipWindows);
            tips->GetAttributeValue(tooltipId, L"TOOLTIP_ID");
            for (AchiveMedal::Enumeration medal : kAllMedals)
                tips->GetAttributeValue(tooltipTextIds[medal], L"TEXT_ID_" + AchiveMedal::ToString(medal));
        }
        if (const Engine::XML::Node* aliases = element.FindChild(L"ALIAS_NAMES"))
            aliases->GetPropertyValues(aliasNames);
        for (AchiveMedal::Enumeration medal : kAllMedals)
        {
            std::wstring animation;
            // A medal without this attribute keeps a null preview, so GetPreview can return null
            // for a valid medal as well.
            if (!element.GetAttributeValue(animation, L"PREVIEW_" + AchiveMedal::ToString(medal)))
                continue;
            if (Engine::AnimationManager* animations = Engine::MyEngine::GetInstance()->GetAnimationManager())
                previews[medal] = animations->CloneAnimation2D(animation);
        }
        if (const Engine::XML::Node* needed = element.FindChild(L"NEEDED_UNLOCK"))
            neededUnlocks.Load(*needed);
        // Without needed unlocks the achievement is open from the start. Otherwise it stays locked
        // until CheckUnlocked runs with an unlock manager present.
        unlocked = neededUnlocks.IsEmpty();
    }

    Achivement::~Achivement() = default;

    // Tests from the highest medal down, so the first threshold reached decides, and reaching it
    // exactly is enough. With thresholds 10, 20 and 30, a score of 25 fails gold and gives SILBER,
    // and 30 gives GOLD.
    AchiveMedal::Enumeration Achivement::MedalOf(const double& score) const
    {
        if (score >= gold)
            return AchiveMedal::GOLD;
        if (score >= silber)
            return AchiveMedal::SILBER;
        if (score >= bronze)
            return AchiveMedal::BRONZE;
        return AchiveMedal::NONE;
    }

    double Achivement::GetNextThreshold() const
    {
        // Gold is the last threshold, so it stays the answer after it has been reached: with 10,
        // 20 and 30, a value of 12 gives 20, while 22 and 35 both give 30.
        if (value >= gold || value >= silber)
            return gold;
        if (value >= bronze)
            return silber;
        return bronze;
    }

    // Applies the change to pendingValue and copies that to value only when unlocked. An INC of 5
    // on a locked achievement at 0 leaves value at 0 and pendingValue at 5, and CheckUnlocked
    // hands the 5 over later.
    void Achivement::Change(const double& amount, const AchiveChangeType::Enumeration& type)
    {
        // With this option a change made while locked is lost instead of being collected in
        // pendingValue.
        if (needsUnlockToChange && !unlocked)
            return;
        const AchiveMedal::Enumeration oldMedal = GetMedal();
        switch (type)
        {
        case AchiveChangeType::INC:
            pendingValue += amount;
            break;
        case AchiveChangeType::SET:
            pendingValue = amount;
            break;
        case AchiveChangeType::MAXIMIZE:
            // Compares with the pending value, so the best result is also kept while locked: 25
            // against a pending 40 leaves 40.
            pendingValue = std::max(pendingValue, amount);
            break;
        case AchiveChangeType::MINIMIZE:
            pendingValue = std::min(pendingValue, amount);
            break;
        default:
            break;
        }
        if (unlocked)
            value = pendingValue;
        const AchiveMedal::Enumeration newMedal = GetMedal();
        // The texts contain the score and the next threshold, so they need a refresh even though
        // the medal is the same. The windows are not blended again, and neither sound nor signal
        // follows.
        if (newMedal == oldMedal)
        {
            UpdateTexts();
            return;
        }
        medalChanged(newMedal);
    }

    // Acts only on the step from locked to unlocked, where the pending value becomes the real one.
    // Locking again sets the flag but leaves the value as it is, and repeated calls without a
    // change do nothing more.
    void Achivement::CheckUnlocked()
    {
        // Without an unlock manager the flag keeps its last state, so an achievement with needed
        // unlocks stays locked until one is set.
        if (!owner || !owner->GetUnlockManager())
            return;
        const bool now = owner->GetUnlockManager()->CheckNeededUnlocks(neededUnlocks);
        const bool before = unlocked;
        unlocked = now;
        if (now == before || !now)
            return;
        // The medal has to be read before the value is replaced, since everything collected while
        // locked can cross one or several thresholds at once. The signal is then raised a single
        // time, with the final medal.
        const AchiveMedal::Enumeration oldMedal = GetMedal();
        value = pendingValue;
        const AchiveMedal::Enumeration newMedal = GetMedal();
        if (newMedal != oldMedal)
            medalChanged(newMedal);
    }

    // The windows are updated before the signal goes out, so listeners find them already showing
    // the new medal. The manager listens here through onAchivePriv.
    void Achivement::medalChanged(AchiveMedal::Enumeration medal)
    {
        UpdateWindows();
        PlaySound(sound);
        MedalChanged.emit(*this, medal);
    }

    void Achivement::SetGUISystem(std::weak_ptr<Engine::GUISystem> gui)
    {
        // Held weakly, so an achievement does not keep the GUI alive; UpdateWindows and
        // UpdateTexts lock it on each call and do nothing once it is gone.
        guiSystem = std::move(gui);
        UpdateWindows();
    }

    std::shared_ptr<Engine::Animation2D> Achivement::GetPreview(const AchiveMedal::Enumeration& medal) const
    {
        // The medal comes from the caller and is used as an array index, so values outside 0 to
        // kMedals - 1 are turned into null here.
        if (medal < 0 || size_t(medal) >= kMedals)
            return nullptr;
        return previews[medal];
    }

    void Achivement::UpdateWindows()
    {
        const std::shared_ptr<Engine::GUISystem> gui = guiSystem.lock();
        if (!gui)
            return;
        const AchiveMedal::Enumeration medal = GetMedal();
        // Windows are looked up by name on every call, so one that does not exist at the moment is
        // skipped and can be picked up by a later call.
        for (const std::wstring& name : blendWindows)
        {
            if (const std::shared_ptr<Engine::GUIWindow> window = FindWindow(*gui, name))
                Blend(*window, blendRequests[medal]);
        }
        UpdateTexts();
    }

    void Achivement::UpdateTexts()
    {
        const std::shared_ptr<Engine::GUISystem> gui = guiSystem.lock();
        if (!gui || (textWindows.empty() && tooltipWindows.empty()))
            return;
        Engine::TextManager* texts = Engine::MyEngine::GetInstance()->GetTextManager();
        if (!texts)
            return;
        const AchiveMedal::Enumeration medal = GetMedal();
        // The medal's name serves as a language text id, so the player sees the translated name
        // inside the text.
        const std::wstring medalText = texts->GetText(AchiveMedal::ToString(medal)).GetString();
        const double next = GetNextThreshold();
        std::wstring shown;
        if (HasText(textIds[medal]))
        {
            for (const std::wstring& name : textWindows)
            {
                if (const std::shared_ptr<Engine::GUIWindow> window = FindWindow(*gui, name))
                    window->GetTextObject().SetTextFromID(shown, textIds[medal], medalText, value, next);
            }
        }
        if (HasText(tooltipTextIds[medal]))
        {
            for (const std::wstring& name : tooltipWindows)
            {
                const std::shared_ptr<Engine::GUIWindow> window = FindWindow(*gui, name);
                if (!window)
                    continue;
                // A window can exist without the tooltip that tooltipId names, in which case it is
                // passed over.
                if (Engine::GUIToolTippParam* tip = window->GetToolTipParam(tooltipId))
                    tip->SetTextFromID(shown, tooltipTextIds[medal], medalText, value, next);
            }
        }
    }

    // Sets the values without touching the windows; setProfil calls UpdateWindows afterwards.
    void Achivement::ResetValues()
    {
        value = pendingValue = defaultValue;
    }

    // Reads one of the two forms SaveValue writes. Data missing from the element leaves the
    // current value alone, which is why setProfil resets first. It refreshes the windows but does
    // not go through medalChanged, so loading a score neither plays the sound nor queues a popup.
    void Achivement::LoadValue(const Engine::XML::Node& element, const bool& byName)
    {
        if (byName)
        {
            std::wstring text;
            if (element.GetAttributeValue(text, GetName()))
            {
                const std::vector<std::wstring> words = Words(text);
                if (!words.empty())
                {
                    value = ReadDouble(words[0]);
                    // The attribute holds value and pending value separated by a space: "12.5 20"
                    // gives 12.5 and 20. With a single word, as in "12.5", both become 12.5.
                    pendingValue = words.size() > 1 ? ReadDouble(words[1]) : value;
                }
            }
        }
        else
        {
            std::wstring text;
            if (element.GetAttributeValue(text, L"VALUE"))
                value = ReadDouble(text);
            if (element.GetAttributeValue(text, L"VALUE_TMP"))
                pendingValue = ReadDouble(text);
        }
        UpdateWindows();
    }

    bool Achivement::SaveValue(Engine::XML::Node& element, const bool& byName) const
    {
        if (byName)
        {
            // Both numbers share one attribute named after the achievement, in the order that
            // LoadValue reads them back.
            element.AddAttribute(
                Engine::XML::Attribute(GetName(), ExactDoubleText(value) + L" " + ExactDoubleText(pendingValue)));
        }
        else
        {
            Engine::XML::Node child(GetName());
            child.AddAttribute(Engine::XML::Attribute(L"VALUE", ExactDoubleText(value)));
            child.AddAttribute(Engine::XML::Attribute(L"VALUE_TMP", ExactDoubleText(pendingValue)));
            element.AddChild(std::move(child));
        }
        return false;
    }

    // ---- ChangeAchivement ----

    void ChangeAchivement::Load(const Engine::XML::Node& element)
    {
        // A missing TYPE keeps the type the object already has.
        std::wstring typeText;
        if (element.GetAttributeValue(typeText, L"TYPE"))
            type = AchiveChangeType::FromString(typeText);
        element.GetAttributeValue(value, L"COUNTER");
        element.GetPropertyValues(names);
        // Every nested change carries its own type, amount and names, and can nest further;
        // AchivementManager::ChangeAchivements walks the same tree. Loading appends to the nested
        // list, so a second call on one object adds to it.
        for (const Engine::XML::Node* child : element.GetChildren(L"CHANGE_ACHIVEMENT", false))
        {
            ChangeAchivement sub;
            sub.Load(*child);
            nested.push_back(std::move(sub));
        }
    }

    // ---- AchivementManager ----

    AchivementManager::AchivementManager(const bool& storeByName) : storeByName(storeByName)
    {
        blendOn.goalName = L"ANI_ON";
        blendOff.goalName = L"ANI_OFF";
    }

    AchivementManager::~AchivementManager()
    {
        // The player's file is written when the last holder of the profiles lets go, which may be
        // after this manager: the scores it leaves in the profile are the ones written.
        updateProfil();
    }

    void AchivementManager::Load(const Engine::XML::Node& root)
    {
        for (const Engine::XML::Node* element : root.GetChildren(L"ACHIVEMENT", false))
        {
            auto achivement = std::make_shared<Achivement>(this, *element);
            // An achievement that is refused here gets neither GUI nor signal connection and is
            // released at the end of this pass.
            if (!Add(achivement))
                continue;
            achivement->SetGUISystem(guiSystem);
            achivement->MedalChanged.connect(this, &AchivementManager::onAchivePriv, kAchivementSlotPriority);
        }
        if (const Engine::XML::Node* options = root.FindChild(L"ACHIVE_OPTIONS"))
            loadOptions(*options);
        // Passing the same profile again runs the whole reset, load and unlock check for the new
        // achievements too. With no profile yet, it just sets the defaults and checks the unlocks.
        setProfil(profil);
    }

    void AchivementManager::loadOptions(const Engine::XML::Node& options)
    {
        options.GetAttributeValue(guiName, L"ACHIVEMENT_GUI_NAME");
        options.GetAttributeValue(windowName, L"ACHIVEMENT_WINDOW_GUI_NAME");
        options.GetAttributeValue(sound, L"ACHIVE_SOUND");
        options.GetAttributeValue(showOnAchive, L"SHOW_ON_ACHIVE");
        options.GetAttributeValue(autoShow, L"AUTO_SHOW");
        options.GetAttributeValue(partikels, L"PARTIKEL_TO_SPAWN");
        options.GetAttributeValue(partikelsBackground, L"PARTIKEL_TO_SPAWN_BG");
        std::wstring lengths;
        if (options.GetAttributeValue(lengths, L"AUTO_SHOW_STATE_LENGTH"))
        {
            const std::vector<std::wstring> words = Words(lengths);
            if (!words.empty())
            {
                // Missing lengths repeat the last one given: with three states, "2 5" becomes 2,
                // 5, 5. Surplus words are ignored, and a blank attribute leaves the lengths as
                // they were.
                for (size_t index = 0; index < stateLengths.size(); ++index)
                    stateLengths[index] = float(ReadDouble(words[std::min(index, words.size() - 1)]));
            }
        }
        if (const Engine::XML::Node* on = options.FindChild(L"BLEND_ON_ANIMGOAL"))
            blendOn = Engine::GUIWindow::BlendToAnimGoalParams(*on);
        if (const Engine::XML::Node* off = options.FindChild(L"BLEND_OFF_ANIMGOAL"))
            blendOff = Engine::GUIWindow::BlendToAnimGoalParams(*off);
    }

    void AchivementManager::LoadFromFiles(const std::wstring& pattern, const int& sortFlags)
    {
        for (const Engine::FileEntry& entry : Engine::FileSystems::FindFiles(pattern, sortFlags))
        {
            Engine::XML::Node document;
            // A document that cannot be loaded is skipped and the others still count. Options from
            // a later document replace those it names and leave the rest.
            if (document.Load(entry, true))
                Load(document);
        }
    }

    void AchivementManager::Init(std::shared_ptr<ProfilManager<BaseProfil>> profilManager,
                                 std::weak_ptr<Engine::GUISystem> gui, std::shared_ptr<PartikelManager> partikelsIn,
                                 std::shared_ptr<UnlockManager> unlocks)
    {
        // The GUI and the unlock manager are set before the profile is taken over, because
        // setProfil refreshes the windows and ends with the unlock check.
        guiSystem = std::move(gui);
        for (const std::shared_ptr<Achivement>& achivement : GetAll())
            achivement->SetGUISystem(guiSystem);
        partikelManager = std::move(partikelsIn);
        SetUnlockManager(std::move(unlocks));
        if (!profilManager)
            return;
        profilManager->ActiveProfilChanged.connect(this, &AchivementManager::onActiveProfilChanging,
                                                   kBeforeOthersPriority);
        profilManager->ActiveProfilChanged.connect(this, &AchivementManager::onActiveProfilChanged,
                                                   kAchivementSlotPriority);
        // Scores reach the profile only when updateProfil copies them, so without this connection
        // a save would write the state of the last copy.
        profilManager->BeforeSave.connect(this, &AchivementManager::onBeforeSave, kAchivementSlotPriority);
        // A profile may be active already, and it is taken over here directly instead of waiting
        // for the next change of player.
        setProfil(profilManager->GetActiveProfil());
    }

    void AchivementManager::SetUnlockManager(std::shared_ptr<UnlockManager> unlocks)
    {
        // The old manager must let go of this object first, or its lock changes would still arrive
        // here. Passing null is allowed and leaves the achievements' locked state as it is.
        if (unlockManager)
            unlockManager->LockChanged.disconnect(this);
        unlockManager = std::move(unlocks);
        if (!unlockManager)
            return;
        unlockManager->LockChanged.connect(this, &AchivementManager::onLockChanged, kAchivementSlotPriority);
        for (const std::shared_ptr<Achivement>& achivement : GetAll())
            achivement->CheckUnlocked();
    }

    // The name can be an achievement's own or an alias, so one call may change several. The result
    // tells whether the name was found, not whether a value changed: a change dropped by a locked
    // achievement still gives true.
    bool AchivementManager::ChangeAchivement(const std::wstring& name, const double& amount,
                                             const AchiveChangeType::Enumeration& type)
    {
        const std::vector<std::shared_ptr<Achivement>> found = FindAchivements(name);
        for (const std::shared_ptr<Achivement>& achivement : found)
            achivement->Change(amount, type);
        return !found.empty();
    }

    bool AchivementManager::ChangeAchivements(const Misc::ChangeAchivement& action)
    {
        bool any = false;
        // The call stands left of the || on purpose: the other way round, the first success would
        // stop the remaining changes from being made.
        for (const std::wstring& name : action.names)
            any = ChangeAchivement(name, action.value, action.type) || any;
        for (const Misc::ChangeAchivement& nested : action.nested)
            any = ChangeAchivements(nested) || any;
        return any;
    }

    std::vector<std::shared_ptr<Achivement>> AchivementManager::FindAchivements(const std::wstring& name) const
    {
        std::vector<std::shared_ptr<Achivement>> found;
        if (std::shared_ptr<Achivement> named = Get(name))
            found.push_back(std::move(named));
        for (const std::shared_ptr<Achivement>& achivement : GetAll())
        {
            if (achivement->GetAliasNames().count(name) != 0)
                found.push_back(achivement);
        }
        return found;
    }

    void AchivementManager::setProfil(std::shared_ptr<BaseProfil> newProfil)
    {
        // Has to come before the profile is replaced, because the scores in the achievements still
        // belong to the old one.
        updateProfil();
        profil = std::move(newProfil);
        for (const std::shared_ptr<Achivement>& achivement : GetAll())
        {
            // The new profile may hold no entry for some achievements; without the reset those
            // would carry over the previous player's scores.
            achivement->ResetValues();
            achivement->UpdateWindows();
        }
        if (profil)
        {
            AchivementLog().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L4,
                                  L"Misc::AchivementManager::setProfil", L" ", profil->GetName());
            if (const Engine::XML::Node* found = profil->GetVariables().GetChild(L"ACHIVEMENTS", -1, false))
            {
                // Works on a copy, so the loops below do not depend on the profile's own node
                // staying in place while the achievements load and refresh windows.
                const Engine::XML::Node stored = *found;
                if (storeByName)
                {
                    for (const Engine::XML::Attribute& attribute : stored.GetAttributes())
                    {
                        if (const std::shared_ptr<Achivement> achivement = Get(attribute.GetName()))
                            achivement->LoadValue(stored, true);
                    }
                }
                // Child nodes are read whatever storeByName says, so a profile saved in that form
                // still loads after a switch to attributes. If both forms are present, the child
                // wins, because it is read last.
                for (const Engine::XML::Node* child : stored.GetChildren(L"", false))
                {
                    if (const std::shared_ptr<Achivement> achivement = Get(child->GetName()))
                        achivement->LoadValue(*child, false);
                }
            }
        }
        // Comes after all values are loaded, since unlocking copies the pending value. Run
        // earlier, it would hand over the defaults.
        for (const std::shared_ptr<Achivement>& achivement : GetAll())
            achivement->CheckUnlocked();
    }

    void AchivementManager::updateProfil()
    {
        AchivementLog().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L4,
                              L"Misc::AchivementManager::updateProfil");
        if (!profil)
            return;
        // Built from scratch out of the registered achievements, in the form that storeByName
        // selects.
        Engine::XML::Node element(L"ACHIVEMENTS");
        for (const std::shared_ptr<Achivement>& achivement : GetAll())
            achivement->SaveValue(element, storeByName);
        profil->SetVariable(element);
    }

    int32_t AchivementManager::onActiveProfilChanging(std::shared_ptr<BaseProfil> /*newProfil*/,
                                                      std::shared_ptr<BaseProfil> /*oldProfil*/)
    {
        updateProfil();
        switchingProfil = true;
        return 0;
    }

    int32_t AchivementManager::onActiveProfilChanged(std::shared_ptr<BaseProfil> newProfil,
                                                     std::shared_ptr<BaseProfil> /*oldProfil*/)
    {
        AchivementLog().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L4,
                              L"Misc::AchivementManager::onActiveProfilChanged");
        ClearQueue();
        // The old player's scores are stored already and still unchanged; the check at the end of
        // setProfil is the one the new player's unlocks get.
        switchingProfil = false;
        setProfil(std::move(newProfil));
        return 0;
    }

    int32_t AchivementManager::onBeforeSave()
    {
        updateProfil();
        return 0;
    }

    int32_t AchivementManager::onLockChanged(Unlock& /*unlock*/, const bool& /*unlocked*/)
    {
        // During a change of player the achievements still hold the old player's scores. A check
        // now would mix them with the new player's unlocks, and could raise medals for them.
        if (switchingProfil)
            return 0;
        for (const std::shared_ptr<Achivement>& achivement : GetAll())
            achivement->CheckUnlocked();
        return 0;
    }

    int32_t AchivementManager::onAchivePriv(Achivement& achivement, const AchiveMedal::Enumeration& medal)
    {
        AchivementLog().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L4, L"Misc::AchivementManager::onAchivePriv",
                              L" ", achivement.GetName(), L" ", AchiveMedal::ToString(medal));
        // Passed on before the popup options are looked at, so listeners of the manager hear of
        // medals that are not shown as well.
        MedalChanged.emit(achivement, medal);
        if (!showOnAchive || !achivement.IsShowWindow())
            return 0;
        std::shared_ptr<Achivement> registered = Get(achivement.GetName());
        // The queue needs shared ownership but the signal gives only a reference, so the shared
        // pointer is fetched by name. Comparing addresses makes sure that it is the same object.
        if (registered.get() == &achivement)
            QueueAchivement(medal, stateLengths, std::move(registered));
        return 0;
    }

    // The lengths are taken by value because the entry uses them up as countdowns. A null
    // achievement or an empty list queues nothing.
    void AchivementManager::QueueAchivement(const AchiveMedal::Enumeration& medal, std::vector<float> lengths,
                                            std::shared_ptr<Achivement> achivement)
    {
        if (!achivement || lengths.empty())
            return;
        auto entry = std::make_shared<AchiveQueueEntry>();
        entry->achivement = std::move(achivement);
        entry->medal = medal;
        // Fewer lengths than states: the last one given counts for the rest.
        while (lengths.size() < 3)
            lengths.push_back(lengths.back());
        entry->remaining = std::move(lengths);
        queue.push_back(entry);
        bool keep = true;
        // The entry is already in the queue when listeners hear of it, and one that clears keep
        // has it taken out again. It is searched for afresh because a listener may have changed
        // the queue meanwhile.
        EntryQueued.emit(*entry, keep);
        if (!keep)
        {
            const auto found = std::find(queue.begin(), queue.end(), entry);
            if (found != queue.end())
                queue.erase(found);
        }
    }

    // Handles at most one entry per call: it either starts the next one or counts down the first
    // state with time left. The call that starts an entry takes no time off it.
    void AchivementManager::Update(const Engine::TimeMeasure& time)
    {
        if (!current)
        {
            if (queue.empty())
                return;
            const std::shared_ptr<AchiveQueueEntry> entry = queue.front();
            queue.erase(queue.begin());
            current = entry;
            currentHidden = false;
            EntryStarted.emit(*entry);
            for (unsigned long index = 0; index < 3; ++index)
            {
                // A listener may have ended the entry, for example through ClearQueue; its
                // remaining states must then not be announced.
                if (current != entry)
                    return;
                StateStarted.emit(*entry, index, entry->remaining[index]);
                if (index == 0 && autoShow)
                    ShowAchivementWindow(*entry, true);
                if (entry->remaining[index] <= 0.0f)
                    StateEnded.emit(*entry, index);
            }
            return;
        }
        // A copy of the pointer keeps the entry and its countdowns alive when a listener resets
        // current during the signals below.
        const std::shared_ptr<AchiveQueueEntry> entry = current;
        std::vector<float>& remaining = entry->remaining;
        size_t index = 0;
        // Finished states sit at zero or below and are passed over, so the list itself records the
        // progress: with 0, 3 and 1 left, the second state is counted down.
        while (index < 3 && !(remaining[index] > 0.0f))
            ++index;
        if (index == 3)
        {
            // Nothing left to count down: the entry ends here, so the queue moves on.
            hideEntry(entry);
            EntryEnded.emit(*entry);
            dropCurrent(entry);
            return;
        }
        // Time beyond the end of a state is not carried over: with 0.3 left and a step of 0.5, the
        // state ends and the next one still gets its full length.
        remaining[index] -= float(time.GetDelta(false));
        if (remaining[index] > 0.0f)
            return;
        stateEnded(entry, static_cast<unsigned long>(index));
    }

    // Decides what follows a finished state. With lengths 1, 3 and 0.5, the popup is blended off
    // once the second state is over, after 4 units of counted time, and the last 0.5 keeps the
    // next entry waiting while it closes.
    void AchivementManager::stateEnded(const std::shared_ptr<AchiveQueueEntry>& entry, unsigned long index)
    {
        StateEnded.emit(*entry, index);
        // The signal may have led to ClearQueue, which has already closed this entry; going on
        // would act on it twice.
        if (current != entry)
            return;
        switch (index)
        {
        case 0:
            StateStarted.emit(*entry, 1ul, entry->remaining[1]);
            // A state without time ends as soon as it is reached.
            if (current == entry && !(entry->remaining[1] > 0.0f))
                stateEnded(entry, 1);
            break;
        case 1:
            hideEntry(entry);
            break;
        default:
            EntryEnded.emit(*entry);
            dropCurrent(entry);
            break;
        }
    }

    void AchivementManager::hideEntry(const std::shared_ptr<AchiveQueueEntry>& entry)
    {
        if (current != entry || currentHidden)
            return;
        // Set before the signal, so a listener that gets back here does not close the entry a
        // second time. Update clears it again for the next entry.
        currentHidden = true;
        EntryEnded.emit(*entry);
        if (autoShow)
            ShowAchivementWindow(*entry, false);
    }

    void AchivementManager::dropCurrent(const std::shared_ptr<AchiveQueueEntry>& entry)
    {
        // Listeners run just before this call, so current may be empty or another entry by now,
        // and that one must stay.
        if (current == entry)
            current.reset();
    }

    void AchivementManager::ClearQueue()
    {
        queue.clear();
        if (!current)
            return;
        // The local pointer keeps the entry alive while current is already empty, so listeners
        // find no active entry. The popup of the old entry can still be closed with it.
        const std::shared_ptr<AchiveQueueEntry> entry = std::move(current);
        current.reset();
        EntryEnded.emit(*entry);
        if (autoShow)
            ShowAchivementWindow(*entry, false);
    }

    void AchivementManager::ShowAchivementWindow(AchiveQueueEntry& entry, const bool& show)
    {
        const std::shared_ptr<Engine::GUISystem> gui = guiSystem.lock();
        if (!gui || !entry.achivement)
            return;
        const Achivement& achivement = *entry.achivement;
        std::shared_ptr<Engine::GUIWindow> popup = FindWindow(*gui, achivement.GetWindowName());
        std::shared_ptr<Engine::GUIWindow> preview = FindWindow(*gui, achivement.GetGUIName());
        // The manager's popup and preview replace the achievement's as a pair, so a preview window
        // always belongs to the popup that is used. An achievement with its own popup but no
        // preview window therefore shows no preview.
        if (!popup)
        {
            popup = FindWindow(*gui, windowName);
            preview = FindWindow(*gui, guiName);
        }
        if (show)
        {
            if (preview)
                preview->GetCurrentState()
                    .GetTextures(Engine::GUITextureState::BACKGROUND)
                    .SetAnimation(achivement.GetPreview(entry.medal));
            if (popup)
                Blend(*popup, blendOn);
        }
        else if (popup)
        {
            Blend(*popup, blendOff);
        }
        if (partikelManager)
        {
            const std::vector<PartikelManager*> sources{partikelManager.get()};
            // Pairs each particle recipe with its window: the normal one belongs to the preview,
            // the background one to the popup. Both run for showing and for hiding, with the show
            // flag passed on.
            const std::pair<const std::wstring*, std::shared_ptr<Engine::GUIWindow>> spawns[] = {
                {&partikels, preview}, {&partikelsBackground, popup}};
            for (const auto& [recipeName, window] : spawns)
            {
                if (!window || recipeName->empty())
                    continue;
                if (const std::shared_ptr<PartikelToSpawn> recipe = partikelManager->GetPartikelToSpawn(*recipeName))
                    recipe->SpawnInWindow(sources, show, window);
            }
        }
        // This is the manager's sound for the popup, separate from the achievement's own, which
        // medalChanged plays at the moment the medal changes.
        if (show)
            PlaySound(sound);
    }
}
