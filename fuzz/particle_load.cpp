// Particle files: the document is read into a particle manager as the game reads its particle
// file, then every particle prefab is cloned and its values drawn as a start draws them, its
// spawn parameters picked over its life and the force fields of the clones applied to them all.
// Then every prefab is started and every recipe run in the manager, which runs 120 fixed steps
// and draws once in a window of its own.
#include "FuzzSupport.h"

#include "engine/engine/time/Timer.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "game/misc/particles/ParticleContent.h"
#include "game/misc/particles/Partikel.h"
#include "game/misc/particles/PartikelForceField.h"
#include "game/misc/particles/PartikelManager.h"
#include "game/misc/particles/PartikelSpawnInfo.h"
#include "game/misc/particles/PartikelSpawnParams.h"
#include "game/misc/particles/PartikelToSpawn.h"

#include <memory>
#include <vector>

namespace
{
    // Enough clones to reach every kind of prefab a document mixes, few enough that the fields,
    // which act on every clone, stay quick.
    constexpr size_t kClones = 48;
    constexpr size_t kSpawnParamsPerClone = 16;
    // The fields act on every pair of live particles: the live run stays small.
    constexpr size_t kLiveParticles = 400;
    constexpr int kSteps = 120;
    constexpr size_t kRecipes = 16;

    void RunLive(Misc::PartikelManager& manager, const std::shared_ptr<Engine::GUISystem>& gui)
    {
        manager.SetParticleLimit(kLiveParticles);
        auto window = std::make_shared<Engine::GUIWindow>(gui.get());
        manager.AddWindow(window);
        for (const std::shared_ptr<Misc::Partikel>& prefab : manager.GetAll())
        {
            std::shared_ptr<Misc::Partikel> particle = manager.ClonePrefab(prefab->GetName());
            if (!particle)
                continue;
            particle->Start(Misc::PartikelSpawnInfo());
            if (!manager.AddPartikel(particle))
                break;
        }
        size_t recipes = 0;
        for (const auto& [name, recipe] : manager.GetSpawnRecipes())
        {
            if (recipes++ == kRecipes)
                break;
            recipe->SpawnInWindow({&manager}, true, window);
        }
        const Engine::TimeMeasure step(manager.GetTimeStep(), 0.0);
        for (int i = 0; i < kSteps; ++i)
            manager.Update(step);
        FuzzSupport::Check(manager.GetLiveParticles().size() <= kLiveParticles, "the live particles stay bounded");
        window->EmitDrawStep(manager.GetDrawStep());
        for (const auto& [name, recipe] : manager.GetSpawnRecipes())
            recipe->Spawn({&manager}, false);
    }

    void DrawValues(Misc::Partikel& p)
    {
        for (Misc::RandomVector* source : {&p.forceSource, &p.accelerationSource, &p.speedSource, &p.sizeSource,
                                           &p.rotationCenterSource, &p.positionSource})
        {
            source->Draw();
            source->DrawAt(0.5f);
            source->IsConstant();
        }
        p.color = p.colorSource.Draw();
        for (const Misc::RandomRange* source :
             {&p.rotationSource, &p.rotationSpeedSource, &p.lifetimeSource, &p.ppsSource, &p.massSource,
              &p.restitutionSource, &p.dampingSource, &p.splineForceSource, &p.childrenSource, &p.maxSpeedSource})
            source->Draw();
        p.lifetime = p.lifetimeSource.Draw();
        p.mass = p.massSource.Draw();
        p.restitution = p.restitutionSource.Draw();
        p.size = p.sizeSource.Draw();

        for (auto* change : {&p.forceChange, &p.accelerationChange, &p.speedChange, &p.sizeChange, &p.positionChange})
        {
            change->Reset();
            change->Advance(0.3f);
            change->Advance(5.0f);
            change->GetValue();
        }
        for (auto* change : {&p.rotationChange, &p.rotationSpeedChange})
        {
            change->Reset();
            change->Advance(0.7f);
            change->GetValue();
        }
        p.colorChange.Reset();
        p.colorChange.Advance(0.2f);
        p.colorChange.GetValue();

        for (const float t : {-1.0f, 0.0f, 0.5f, 1.0f, 2.0f})
        {
            p.scaleAtLifeTime.GetValue(t);
            p.colorAtLifeTime.GetValue(t);
        }
        if (p.splineToFollow)
            p.splineToFollow->GetValue(0.5f * p.splineToFollow->length);
    }

    void PickSpawnParams(Misc::Partikel& p, const Misc::PartikelManager& manager)
    {
        for (const std::wstring& name : p.spawnParamNames)
        {
            if (p.activeSpawnParams.size() == kSpawnParamsPerClone)
                break;
            if (const std::shared_ptr<Misc::PartikelSpawnParams> prefab = manager.GetSpawnParams(name))
            {
                std::shared_ptr<Misc::PartikelSpawnParams> params(prefab->Clone());
                params->Reset();
                p.activeSpawnParams.push_back(params);
            }
        }
        for (const float f : {0.0f, 0.25f, 0.5f, 0.95f, 1.0f})
            if (const std::shared_ptr<Misc::PartikelSpawnParams> params = p.PickSpawnParams(f))
                params->spawnedCount += params->spawnCount;
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::Prepare();
    Engine::XML::Node root;
    if (!FuzzSupport::ReadDocument(data, size, root))
        return 0;

    // A GUI system of its own: the windows the file names are looked up without the engine.
    const auto gui = std::make_shared<Engine::GUISystem>();
    Misc::PartikelManager manager(gui);
    {
        const Misc::PartikelFileScope scope(L"input.par");
        manager.Load(root);
    }
    FuzzSupport::Check(manager.GetTimeStep() >= Misc::PartikelManager::kMinTimeStep, "the fixed step ends a frame");

    std::vector<std::shared_ptr<Misc::Partikel>> clones;
    for (const std::shared_ptr<Misc::Partikel>& prefab : manager.GetAll())
    {
        if (clones.size() == kClones)
            break;
        std::shared_ptr<Misc::Partikel> clone(prefab->Clone());
        FuzzSupport::Check(!clone->forceField || clone->forceField->owner == clone.get(), "a clone owns its field");
        DrawValues(*clone);
        PickSpawnParams(*clone, manager);
        clones.push_back(clone);
    }

    Engine::TimeMeasure step(manager.GetTimeStep(), 0.0);
    for (const std::shared_ptr<Misc::Partikel>& clone : clones)
        if (clone->forceField)
        {
            clone->forceField->Reset();
            clone->forceField->Update(step);
            clone->forceField->Apply(clones);
        }
    for (const auto& [name, params] : manager.GetSpawnParamsPrefabs())
    {
        std::unique_ptr<Misc::PartikelSpawnParams> drawn(params->Clone());
        drawn->Reset();
    }
    RunLive(manager, gui);
    return 0;
}
