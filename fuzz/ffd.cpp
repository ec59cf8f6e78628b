// FFD records (the GUI system's FFD_PARAMS element, "GUI\FFDRecords.xml"): the global settings
// of the root, then every FFD_PARAM read as a window's deformation record, copied as a window
// copies a template, moved to a new quad, stepped and sampled. The settings are put back after
// each input.
#include "FuzzSupport.h"

#include "engine/anim/ffd/FFD.h"
#include "engine/anim/ffd/FFDMover.h"
#include "engine/gui/elements/GUIFFD.h"
#include "engine/engine/xml/XMLNode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::Prepare();
    Engine::XML::Node root;
    if (!FuzzSupport::ReadDocument(data, size, root))
        return 0;
    const FuzzSupport::GlobalSettingsGuard settings;
    Engine::FFD::LoadGUISettings(root);
    for (const Engine::XML::Node* param : root.GetChildren(L"FFD_PARAM", false))
    {
        Engine::GUIFFD record;
        record.Load(*param);
        const Engine::GUIFFD copy(record);
        const std::shared_ptr<Engine::FFD> grid = copy.GetFFD();
        const std::shared_ptr<Engine::FFD_Mover> mover = copy.GetMover();
        if (!grid || !mover)
            continue;
        const Engine::QUAD<float> goal(Engine::RECTANGLE<float>(10.0f, 20.0f, 310.0f, 220.0f));
        mover->SetGoal(goal, false);
        mover->PickPoints(cml::vector2f(40.0f, 40.0f), 0.5f);
        for (int step = 0; step < 8; ++step)
            mover->Update(1.0 / 30.0);
        mover->ReleasePoints();
        mover->Update(1.0 / 30.0);
        for (const float u : {0.0f, 0.37f, 1.0f, 1.5f})
            grid->MapPoint(cml::vector2f(u, 1.0f - u), Engine::FFD::InterpolMode::DEFAULT);
    }
    return 0;
}
