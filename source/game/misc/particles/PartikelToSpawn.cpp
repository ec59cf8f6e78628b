/*
 * Reads spawn recipes and runs them as a tree. The public spawn methods differ only in the Extra
 * they pack; all of them end in Run, which starts this recipe's own particles and then hands the
 * same managers, active flag and Extra down to the chosen sub-recipes. Each started particle is
 * shared between its manager and the spawned list. That list is what a later inactive run or
 * KillSpawned works on, so the same recipe object must be kept between starting an effect and
 * ending it.
 */
#include "game/misc/particles/PartikelToSpawn.h"

#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/window/GUIWindow.h"
#include "game/misc/particles/ParticleContent.h"
#include "game/misc/particles/ParticleRandom.h"
#include "game/misc/particles/Partikel.h"
#include "game/misc/particles/PartikelManager.h"
#include "game/misc/particles/PartikelSpawnInfo.h"

#include <algorithm>
#include <cstdlib>

namespace Misc
{
    namespace
    {
        const wchar_t* const kPartikelToSpawnMethod = L"Misc::PartikelToSpawn::Load";

        template <typename Add>
        void PartikelToSpawnForEachAttributeValue(const Engine::XML::Node& node, const wchar_t* child, Add add)
        {
            if (const Engine::XML::Node* found = node.GetChild(child, -1, false))
                for (const Engine::XML::Attribute& attribute : found->GetAttributes())
                    add(attribute.GetValue());
        }

        // The list must not be empty, since the remainder would divide by zero; each caller tests
        // that first. A name listed twice is picked about twice as often. The result refers into
        // the list, so it is valid only while the list is unchanged.
        template <typename T>
        const T& PickWithRand(const std::vector<T>& items)
        {
            return items[static_cast<size_t>(std::rand()) % items.size()];
        }
    }

    PartikelToSpawn::PartikelToSpawn() = default;

    PartikelToSpawn::PartikelToSpawn(const Engine::XML::Node& node) : PartikelToSpawn(node, 0)
    {
    }

    PartikelToSpawn::PartikelToSpawn(const Engine::XML::Node& node, int depth)
    {
        Read(node, depth);
    }

    void PartikelToSpawn::Read(const Engine::XML::Node& node, int depth)
    {
        NamedObject::Load(node);
        for (const Engine::XML::Attribute& attribute : node.GetAttributes())
        {
            prefabNames.push_back(attribute.GetValue());
            // Remembered only to keep Run quiet when it picks one of these texts and finds no such
            // prefab. The texts remain in prefabNames and can still be picked.
            if (attribute.GetName() == L"NAME" || attribute.GetName() == L"COUNT" ||
                attribute.GetName() == L"KILL_AT_END" || attribute.GetName() == L"MAX_SPAWN" ||
                attribute.GetName() == L"SET_SPLINES_DIRECT" || attribute.GetName() == L"PROPABILITY")
                settingTexts.insert(attribute.GetValue());
        }
        PartikelToSpawnForEachAttributeValue(node, L"NAME",
                                             [this](const std::wstring& name) { aliasNames.push_back(name); });
        if (const Engine::XML::Node* start = node.GetChild(L"STARTPOS", -1, false))
            startPosition.Load(*start);
        if (const Engine::XML::Node* goal = node.GetChild(L"GOALPOS", -1, false))
            goalPosition.Load(*goal);
        PartikelToSpawnForEachAttributeValue(node, L"SPLINES",
                                             [this](const std::wstring& name) { splineNames.push_back(name); });
        PartikelToSpawnForEachAttributeValue(node, L"WINDOWS",
                                             [this](const std::wstring& name) { windowNames.push_back(name); });
        node.GetAttributeValue(count, L"COUNT");
        node.GetAttributeValue(killAtEnd, L"KILL_AT_END");
        node.GetAttributeValue(maxSubRecipes, L"MAX_SPAWN");
        node.GetAttributeValue(setSplinesDirect, L"SET_SPLINES_DIRECT");
        for (const Engine::XML::Node* child : node.GetChildren(L"PARTIKEL_TO_SPAWN", false))
        {
            // The outermost recipe has depth 0, so the deepest one kept has depth 15, which makes
            // 16 levels. Siblings share the same depth, so the first one refused ends the loop and
            // one warning covers them all.
            if (depth + 1 >= kMaxDepth)
            {
                WarnContent(kPartikelToSpawnMethod, *child,
                            L"sub-recipes nest deeper than " + std::to_wstring(kMaxDepth) + L", ignored");
                break;
            }
            // The probability is written on the sub-recipe's node but read here, as it is kept in
            // the parent's list. A node without one keeps 1.
            float probability = 1.0f;
            ReadFloat(kPartikelToSpawnMethod, *child, L"PROPABILITY", probability);
            // Plain new instead of make_shared, because the constructor that takes a depth is
            // private and make_shared could not call it.
            subRecipes.emplace_back(std::shared_ptr<PartikelToSpawn>(new PartikelToSpawn(*child, depth + 1)),
                                    probability);
        }
        PartikelToSpawnForEachAttributeValue(node, L"SUBS_TO_SPAWN",
                                             [this](const std::wstring& name) { subRecipeNames.push_back(name); });
    }

    bool PartikelToSpawn::AnswersTo(const std::wstring& name) const
    {
        return GetName() == name || std::find(aliasNames.begin(), aliasNames.end(), name) != aliasNames.end();
    }

    PartikelManager* PartikelToSpawn::FindManager(const std::vector<PartikelManager*>& managers,
                                                  const std::wstring& prefab)
    {
        // The order of the managers is their priority: when two hold a prefab of the same name,
        // the earlier one provides it.
        for (PartikelManager* manager : managers)
            if (manager && manager->Get(prefab))
                return manager;
        return nullptr;
    }

    void PartikelToSpawn::Spawn(const std::vector<PartikelManager*>& managers, const bool& active)
    {
        Run(managers, active, Extra());
    }

    void PartikelToSpawn::SpawnInWindow(const std::vector<PartikelManager*>& managers, const bool& active,
                                        std::shared_ptr<Engine::GUIWindow> window)
    {
        Run(managers, active, Extra{Variant::WINDOW, std::move(window), nullptr});
    }

    void PartikelToSpawn::SpawnInSubWindow(const std::vector<PartikelManager*>& managers, const bool& active,
                                           std::shared_ptr<Engine::GUIWindow> window)
    {
        Run(managers, active, Extra{Variant::SUB_WINDOW, std::move(window), nullptr});
    }

    void PartikelToSpawn::SpawnAtObject(const std::vector<PartikelManager*>& managers, const bool& active,
                                        std::shared_ptr<PartikelSpawnObject> object)
    {
        Run(managers, active, Extra{Variant::OBJECT, nullptr, std::move(object)});
    }

    // Without killAtEnd the particles are only forgotten and live on by themselves. Every
    // sub-recipe is visited, whether or not the last run took it, and each one decides by its own
    // killAtEnd.
    void PartikelToSpawn::LetGo()
    {
        if (killAtEnd)
            for (const std::shared_ptr<Partikel>& particle : spawned)
                particle->dead = true;
        spawned.clear();
        for (auto& [sub, probability] : subRecipes)
            sub->LetGo();
    }

    // Unlike LetGo this disregards killAtEnd, at every level. It only sets the dead flag and gives
    // up the recipe's share of the particle.
    void PartikelToSpawn::KillSpawned()
    {
        for (const std::shared_ptr<Partikel>& particle : spawned)
            particle->dead = true;
        spawned.clear();
        for (auto& [sub, probability] : subRecipes)
            sub->KillSpawned();
    }

    // Without splines the prefab is cloned as it is. Otherwise one spline is picked per particle,
    // and it is either used directly or fitted between a drawn start and goal, so two particles of
    // one run can follow different paths. The result may be null, which Run skips.
    std::shared_ptr<Partikel> PartikelToSpawn::MakeParticle(PartikelManager& manager, const std::wstring& prefab)
    {
        if (splineNames.empty())
            return manager.ClonePrefab(prefab);
        const std::wstring& spline = PickWithRand(splineNames);
        if (setSplinesDirect)
            return manager.ClonePrefabWithSpline(prefab, spline);
        const cml::vector2f goal = goalPosition.Draw();
        const cml::vector2f start = startPosition.Draw();
        return manager.ClonePrefabWithFittedSpline(prefab, spline, start, goal);
    }

    void PartikelToSpawn::Run(const std::vector<PartikelManager*>& managers, const bool& active, const Extra& extra)
    {
        if (!active)
        {
            LetGo();
            return;
        }
        // A recipe run at every match would otherwise hold every particle it ever started.
        std::erase_if(spawned, [](const std::shared_ptr<Partikel>& particle) { return particle->IsDead(); });

        if (!prefabNames.empty())
            for (uint32_t i = 0; i < count; ++i)
            {
                // Picked anew for each particle, so one run can mix prefabs. A pick that leads to
                // no particle still uses up its turn: with a count of 5 and one such pick, 4
                // particles start.
                const std::wstring& prefab = PickWithRand(prefabNames);
                PartikelManager* manager = FindManager(managers, prefab);
                if (!manager)
                {
                    // The texts of the settings are among the names by design: no news there.
                    if (!settingTexts.count(prefab) && !managers.empty() && managers.front())
                        managers.front()->ReportRunaway(L"particle prefab", prefab,
                                                        L"recipe \"" + GetName() + L"\" names no particle \"" + prefab +
                                                            L"\", skipped");
                    continue;
                }
                const std::shared_ptr<Partikel> particle = MakeParticle(*manager, prefab);
                if (!particle)
                    continue;
                const cml::vector2f start = startPosition.Draw();
                particle->Start(PartikelSpawnInfo(start, cml::vector2f(0.0f, 0.0f), cml::vector2f(0.0f, 0.0f), 0.0f));
                // A variant that lacks its window or object falls through all the branches, and
                // the particle is added as in a plain run.
                if (extra.variant == Variant::WINDOW && extra.window)
                    particle->SetSpawnWindow(extra.window);
                else if (extra.variant == Variant::OBJECT && extra.object)
                    particle->SetSpawnObject(extra.object);
                else if (extra.variant == Variant::SUB_WINDOW && extra.window && !windowNames.empty())
                {
                    std::shared_ptr<Engine::GUIWindow> sub;
                    // The window name is picked per particle, so the particles of one run can
                    // spread over several subwindows.
                    extra.window->GetSubWindow(sub, PickWithRand(windowNames));
                    particle->SetSpawnWindow(sub);
                }
                manager->AddPartikel(particle);
                spawned.push_back(particle);
            }

        if (subRecipes.empty())
            return;
        // Counts only the direct sub-recipes of this run. Each nested Run has its own counter and
        // its own limit, so maxSubRecipes does not bound the whole tree.
        uint32_t taken = 0;
        const auto take = [&](PartikelToSpawn& sub) {
            ++taken;
            sub.Run(managers, active, extra);
        };
        if (!subRecipeNames.empty())
        {
            // One name is picked for the whole run, and every sub-recipe that answers to it is
            // taken, up to the limit. Probabilities play no part in this branch.
            const std::wstring& name = PickWithRand(subRecipeNames);
            for (auto& [sub, probability] : subRecipes)
                if (taken < maxSubRecipes && sub->AnswersTo(name))
                    take(*sub);
        }
        else
        {
            // One draw is shared by all sub-recipes, so they are not chosen independently. With a
            // draw of 0.4 and probabilities 0.3, 0.5 and 1, the second and third are taken; with
            // maxSubRecipes at 1 only the second is, as the list order decides.
            const float u = PartikelUnitDraw();
            for (auto& [sub, probability] : subRecipes)
                if (taken < maxSubRecipes && probability >= u)
                    take(*sub);
        }
    }
}
