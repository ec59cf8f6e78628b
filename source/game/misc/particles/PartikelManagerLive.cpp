#include "game/misc/particles/PartikelManager.h"

#include "engine/engine/time/Timer.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/render/sprite/ISprite.h"
#include "game/misc/particles/ParticleContent.h"
#include "game/misc/particles/PartikelChanges.h"
#include "game/misc/particles/PartikelForceField.h"

#include "engine/engine/debug/UnitLog.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <typeinfo>

namespace Misc
{
    namespace
    {
        const Engine::QUAD<float> kUnitArea(Engine::RECTANGLE<float>(0.0f, 0.0f, 1.0f, 1.0f));

        // A step walks thousands of particles that lie apart on the heap: the lines it reads first
        // of the one a few places ahead are asked for while this one is stepped.
        constexpr size_t kPrefetchAhead = 4;

        // Recycling serves plain particles: a derived kind carries state of its own.
        bool IsPlainPartikel(const Partikel& particle)
        {
            return typeid(particle) == typeid(Partikel);
        }

        void PrefetchStepLines(const std::vector<std::shared_ptr<Partikel>>& particles, size_t index)
        {
            if (index >= particles.size())
                return;
            // From the step budget to the end of the size record: the front of the object that a
            // step reads, the object's own header left out.
            const Partikel& particle = *particles[index];
            const char* const start = reinterpret_cast<const char*>(&particle.childBudget);
            const char* const end = reinterpret_cast<const char*>(&particle.sizeChange + 1);
            for (const char* line = start; line < end; line += 64)
                __builtin_prefetch(line);
            __builtin_prefetch(end - 1);
        }

        template <typename Change>
        void PrefetchChangeRecord(const Change& change)
        {
            const char* const start = reinterpret_cast<const char*>(&change);
            for (size_t offset = 0; offset < sizeof(Change); offset += 64)
                __builtin_prefetch(start + offset);
            __builtin_prefetch(start + sizeof(Change) - 1);
        }

        // The change records a particle's step advances lie far behind the lines above (a
        // particle is a few kilobytes): they are fetched a little later, once the lines that say
        // which of them move have arrived.
        void PrefetchMovingChanges(const std::vector<std::shared_ptr<Partikel>>& particles, size_t index)
        {
            if (index >= particles.size())
                return;
            const Partikel& particle = *particles[index];
            const uint32_t moving = particle.movingChanges;
            if (moving == 0)
                return;
            ForEachPartikelChange(particle, [moving](const auto& change, PartikelChannel::Enumeration channel) {
                if ((moving & uint32_t(channel)) != 0)
                    PrefetchChangeRecord(change);
            });
        }

        float PartikelManagerLiveLength(const cml::vector2f& v)
        {
            return std::sqrt(v[0] * v[0] + v[1] * v[1]);
        }

        // The direction in radians, as the particles measure their movement angle.
        float Angle(const cml::vector2f& v)
        {
            return Partikel::MovementAngle(v, 0.0f) * 0.017453292f;
        }
    }

    std::vector<std::shared_ptr<Partikel>> PartikelManager::GetLiveParticles()
    {
        Engine::ReadWriteLock::SharedScope hold(liveLock);
        return live;
    }

    size_t PartikelManager::GetPendingCount()
    {
        Engine::ReadWriteLock::SharedScope hold(pendingLock);
        return pending.size();
    }

    bool PartikelManager::AddPartikel(std::shared_ptr<Partikel> particle)
    {
        if (!particle)
            return false;
        Engine::ReadWriteLock::ExclusiveScope hold(pendingLock);
        if (particleCount.load() >= particleLimit)
        {
            const auto now = std::chrono::steady_clock::now();
            if (!capWarned || now - lastCapWarning >= std::chrono::seconds(1))
            {
                capWarned = true;
                lastCapWarning = now;
                PartikelLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0,
                                    L"Misc::PartikelManager::AddPartikel: ", particleLimit, L" particles live; \"",
                                    particle->GetName(), L"\" and more are refused");
            }
            return false;
        }
        ++particleCount;
        pending.push_back(std::move(particle));
        return true;
    }

    std::shared_ptr<Partikel> PartikelManager::TakeRecycled()
    {
        std::lock_guard<std::mutex> hold(recycleLock);
        if (recycled.empty())
            return nullptr;
        std::shared_ptr<Partikel> particle = std::move(recycled.back());
        recycled.pop_back();
        return particle;
    }

    std::shared_ptr<Partikel> PartikelManager::ClonePrefab(const std::wstring& name)
    {
        return ClonePrefab(Get(name).get());
    }

    std::shared_ptr<Partikel> PartikelManager::ClonePrefab(const Partikel* prefab)
    {
        if (!prefab)
            return nullptr;
        if (IsPlainPartikel(*prefab))
            if (std::shared_ptr<Partikel> particle = TakeRecycled())
            {
                particle->Reuse(*prefab);
                return particle;
            }
        return std::shared_ptr<Partikel>(prefab->Clone());
    }

    bool PartikelManager::Add(std::shared_ptr<Partikel> object)
    {
        Engine::Name* const name = object ? object->GetComponent<Engine::Name>() : nullptr;
        if (!BaseManagerSharedPtr::Add(std::move(object)))
            return false;
        // After the registry's own slot, so that the entry has moved when the generation does.
        name->name_changed.connect(this, &PartikelManager::OnPrefabRenamed, 0xFFFFFFFFu);
        ++prefabGeneration;
        return true;
    }

    bool PartikelManager::Remove(const std::wstring& name)
    {
        const bool removed = BaseManagerSharedPtr::Remove(name);
        ++prefabGeneration;
        return removed;
    }

    bool PartikelManager::Remove(std::shared_ptr<Partikel> object)
    {
        const bool removed = BaseManagerSharedPtr::Remove(std::move(object));
        ++prefabGeneration;
        return removed;
    }

    void PartikelManager::Clear()
    {
        BaseManagerSharedPtr::Clear();
        ++prefabGeneration;
    }

    int32_t PartikelManager::OnPrefabRenamed(Engine::Object& /*object*/, const std::wstring& /*oldName*/,
                                             std::wstring& /*newName*/)
    {
        ++prefabGeneration;
        return 0;
    }

    std::shared_ptr<Partikel> PartikelManager::ClonePrefabWithSpline(const std::wstring& name,
                                                                     const std::wstring& spline)
    {
        std::shared_ptr<Partikel> particle = ClonePrefab(name);
        if (!particle)
            return nullptr;
        if (const std::shared_ptr<Spline> prefab = GetSpline(spline))
            particle->SetSplineToFollow(std::make_shared<Spline>(*prefab));
        else
            ReportRunaway(L"spline", spline, L"no such spline prefab, the particle keeps its own path");
        return particle;
    }

    std::shared_ptr<Partikel> PartikelManager::ClonePrefabWithFittedSpline(const std::wstring& name,
                                                                           const std::wstring& spline,
                                                                           const cml::vector2f& start,
                                                                           const cml::vector2f& goal)
    {
        std::shared_ptr<Partikel> particle = ClonePrefab(name);
        if (!particle)
            return nullptr;
        if (const std::shared_ptr<Spline> prefab = GetSpline(spline))
            particle->SetSplineToFollow(FitSpline(*prefab, start, goal));
        else
            ReportRunaway(L"spline", spline, L"no such spline prefab, the particle keeps its own path");
        return particle;
    }

    std::shared_ptr<PartikelManager::Spline> PartikelManager::FitSpline(const Spline& prefab,
                                                                        const cml::vector2f& start,
                                                                        const cml::vector2f& goal)
    {
        auto fitted = std::make_shared<Spline>(prefab);
        fitted->controlPoints.clear();
        if (prefab.controlPoints.empty())
        {
            fitted->Recompute();
            return fitted;
        }
        const cml::vector2f first = prefab.controlPoints.front().data;
        const cml::vector2f last = prefab.controlPoints.back().data;
        const cml::vector2f way = goal - start;
        const float span = PartikelManagerLiveLength(last - first);
        const float distance = PartikelManagerLiveLength(way);
        // A closed prefab has no span to scale by: it keeps its size and is turned towards the
        // goal. A goal at the start collapses the curve onto the start.
        float scale = span > 0.0f ? distance / span : 1.0f;
        if (distance == 0.0f)
            scale = 0.0f;
        const float rotation = distance == 0.0f ? 0.0f : Angle(way) - (span > 0.0f ? Angle(last - first) : 0.0f);
        const float c = std::cos(rotation) * scale;
        const float s = std::sin(rotation) * scale;
        for (const Spline::ControlPoint& key : prefab.controlPoints)
        {
            const cml::vector2f d = key.data - first;
            Spline::ControlPoint moved = key;
            moved.data = start + cml::vector2f(c * d[0] - s * d[1], s * d[0] + c * d[1]);
            fitted->controlPoints.push_back(moved);
        }
        fitted->Recompute();
        return fitted;
    }

    void PartikelManager::Merge()
    {
        Engine::ReadWriteLock::ExclusiveScope holdLive(liveLock);
        Engine::ReadWriteLock::ExclusiveScope holdPending(pendingLock);
        if (pending.empty())
            return;
        // The newcomers are younger than every live particle: sorted among themselves and merged
        // in behind the live ones of their layer, which is what sorting the whole list would give.
        std::stable_sort(pending.begin(), pending.end(), &Partikel::CompareLayer);
        const bool bringsField =
            std::any_of(pending.begin(), pending.end(),
                        [](const std::shared_ptr<Partikel>& particle) { return particle->forceField != nullptr; });
        const size_t before = live.size();
        live.insert(live.end(), std::make_move_iterator(pending.begin()), std::make_move_iterator(pending.end()));
        // The live list keeps its order up to the first place a newcomer lands.
        size_t firstMoved = before;
        if (before != 0 && Partikel::CompareLayer(live[before], live[before - 1]))
        {
            firstMoved = size_t(std::upper_bound(live.begin(), live.begin() + std::ptrdiff_t(before), live[before],
                                                 &Partikel::CompareLayer) -
                                live.begin());
            std::inplace_merge(live.begin(), live.begin() + std::ptrdiff_t(before), live.end(),
                               &Partikel::CompareLayer);
        }
        pending.clear();
        fieldTargets.Refill(live, firstMoved);
        if (bringsField)
            FindFieldOwners();
        for (const std::shared_ptr<Engine::GUIWindow>& window : drawWindows)
            window->RequestRedraw();
    }

    void PartikelManager::FindFieldOwners()
    {
        fieldOwners.clear();
        for (const std::shared_ptr<Partikel>& particle : live)
            if (particle->forceField)
                fieldOwners.push_back(particle.get());
    }

    void PartikelManager::Step(const Engine::TimeMeasure& step)
    {
        // A particle's own step is the last thing that can end it in this step (the fields act
        // before): the dead and the field owners are noted while the particles are at hand.
        dyingIndices.clear();
        nextFieldOwners.clear();
        const float dt = step.GetDeltaF(false);
        {
            Engine::ReadWriteLock::SharedScope hold(liveLock);
            bool pushed = false;
            for (Partikel* owner : fieldOwners)
                if (owner->forceField)
                {
                    owner->forceField->Apply(fieldTargets);
                    pushed = true;
                }
            for (size_t i = 0; i < live.size(); ++i)
            {
                PrefetchStepLines(live, i + 2 * kPrefetchAhead);
                PrefetchMovingChanges(live, i + kPrefetchAhead);
                Partikel& particle = *live[i];
                if (pushed)
                {
                    particle.externalForce += fieldTargets.pushes[i];
                    fieldTargets.pushes[i] = cml::vector2f();
                }
                particle.Update(step, dt);
                fieldTargets.Note(i, particle);
                if (particle.IsDead())
                    dyingIndices.push_back(i);
                else if (particle.forceField)
                    nextFieldOwners.push_back(&particle);
            }
        }
        Engine::ReadWriteLock::ExclusiveScope hold(liveLock);
        fieldOwners.swap(nextFieldOwners);
        if (dyingIndices.empty())
            return;
        std::lock_guard<std::mutex> holdRecycled(recycleLock);
        size_t kept = dyingIndices.front();
        size_t next = 0;
        for (size_t i = kept; i < live.size(); ++i)
        {
            std::shared_ptr<Partikel>& particle = live[i];
            if (next == dyingIndices.size() || dyingIndices[next] != i)
            {
                fieldTargets.Move(i, kept);
                live[kept++] = std::move(particle);
                continue;
            }
            ++next;
            // Held by nobody else: kept for the next clone.
            if (particle.use_count() == 1 && recycled.size() < kMaxRecycled && IsPlainPartikel(*particle))
            {
                particle->Release();
                recycled.push_back(std::move(particle));
            }
        }
        particleCount -= live.size() - kept;
        live.resize(kept);
        fieldTargets.Resize(kept);
    }

    void PartikelManager::Update(const Engine::TimeMeasure& measure)
    {
        // With nothing alive or waiting there is nothing to step, and time spent idle is not
        // caught up when the next particles arrive. The count covers both lists, so an idle
        // manager takes no lock.
        if (particleCount.load() == 0)
        {
            accumulator = 0.0;
            return;
        }
        Merge();
        accumulator += measure.GetDelta(false);
        if (accumulator < timeStep)
            return;
        const Engine::TimeMeasure step(timeStep, 0.0);
        while (accumulator >= timeStep)
        {
            accumulator -= timeStep;
            Step(step);
        }
        // The GUI system redraws only what asks for it: moving particles keep their windows
        // drawn, and the step in which the last ones died clears them.
        for (const std::shared_ptr<Engine::GUIWindow>& window : drawWindows)
            window->RequestRedraw();
    }

    int32_t PartikelManager::OnWindowDraw(Engine::GUIWindow& window, const Engine::GUIDrawStep::Enumeration& step,
                                          bool& /*handled*/)
    {
        if (!draw || step != drawStep)
            return 0;
        Engine::GUIWindow::DrawState& state = window.UpdateDrawState();
        Engine::ColorRGBA tint;
        state.GetColor(tint, Engine::GUIColorFlags::Enumeration(Engine::GUIColorFlags::ONE | Engine::GUIColorFlags::A |
                                                                Engine::GUIColorFlags::USE_ALPHA_VALUE |
                                                                Engine::GUIColorFlags::USE_COLOR_VALUE));
        const Engine::ColorRGBA modulation(1.0f, 1.0f, 1.0f, tint.a);
        const Engine::QUAD<float> quad = state.quad;
        std::vector<Engine::SpriteQuad> quads;
        {
            Engine::ReadWriteLock::SharedScope hold(liveLock);
            for (const std::shared_ptr<Partikel>& particle : live)
                particle->Draw(quads, modulation, window.GetName(), quad);
        }
        if (quads.empty())
            return 0;
        window.TransformSpriteVertices(quads, kUnitArea, false);
        Engine::GUISystem* system = window.GetGUISystem();
        if (Engine::ISprite* sprite = system ? system->GetSprite() : nullptr)
            for (const Engine::SpriteQuad& drawn : quads)
                sprite->DrawQuad(drawn);
        drawnQuadCount += quads.size();
        window.RequestRedraw();
        return 0;
    }
}
