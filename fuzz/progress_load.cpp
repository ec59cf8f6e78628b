// Progress files: the document is read as an unlock file, an achievement file and a chapter map,
// each into its manager as the game reads them, with two players bound; then the players switch
// (every unlock reloads and every relay re-evaluates the achievements and the map), every map
// item applies the actions of its highest state, the pop-up queue runs and the players switch back.
#include "FuzzSupport.h"

#include "engine/engine/time/Timer.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/system/GUISystem.h"
#include "game/misc/profile/BaseProfil.h"
#include "game/misc/profile/ProfilManager.h"
#include "game/misc/progress/Achivement.h"
#include "game/misc/progress/Map.h"
#include "game/misc/progress/Unlock.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::Prepare();
    Engine::XML::Node root;
    if (!FuzzSupport::ReadDocument(data, size, root))
        return 0;

    auto profils = std::make_shared<Misc::ProfilManager<Misc::BaseProfil>>(10u, 0u, L"", true);
    auto first = std::make_shared<Misc::BaseProfil>(L"first");
    auto second = std::make_shared<Misc::BaseProfil>(L"second");
    // The document's own UNLOCKS and ACHIVEMENTS elements, if any, are what the second player stored.
    for (const wchar_t* stored : {L"UNLOCKS", L"ACHIVEMENTS"})
        if (const Engine::XML::Node* element = root.FindChild(stored))
            second->SetVariable(*element);
    profils->AddProfil(true, first);
    profils->AddProfil(false, second);

    auto gui = std::make_shared<Engine::GUISystem>();
    auto unlocks = std::make_shared<Misc::UnlockManager>(true);
    unlocks->Load(root);
    unlocks->SetProfilManager(profils);
    auto achivements = std::make_shared<Misc::AchivementManager>(true);
    achivements->Load(root);
    achivements->Init(profils, gui, nullptr, unlocks);
    Misc::Map<6> map;
    map.Load(root);
    map.Init(unlocks, gui);

    profils->SetActiveProfil(second);
    for (const auto& item : map.GetItemsSorted())
    {
        item->ChangeUnlock(5);
        FuzzSupport::Check(item->GetState() < 6, "a bound item has been evaluated");
    }
    for (const auto& achivement : achivements->GetAll())
        achivements->ChangeAchivement(achivement->GetName(), 1.0, Misc::AchiveChangeType::INC);
    Engine::TimeMeasure step(0.75, 0.0);
    for (int update = 0; update < 8; ++update)
        achivements->Update(step);
    map.ApplyAllStatesNow();
    profils->SetActiveProfil(first);
    FuzzSupport::Check(!achivements->GetCurrentEntry() && achivements->GetQueue().empty(),
                       "a change of player empties the pop-up queue");
    FuzzSupport::Check(second->GetVariables().FindChild(L"UNLOCKS") != nullptr, "the values were stored");
    return 0;
}
