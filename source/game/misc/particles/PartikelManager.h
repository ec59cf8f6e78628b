#pragma once

#include "engine/engine/core/BaseManagerSharedPtr.h"
#include "engine/engine/enums/GUIElementEnums.h"
#include "engine/engine/math/Interpol.h"
#include "engine/engine/time/ReadWriteLock.h"
#include "game/misc/particles/Partikel.h"
#include "game/misc/particles/PartikelForceField.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Engine
{
    class GUISystem;
    class GUIWindow;
    class TimeMeasure;

    namespace XML
    {
        class Node;
    }
}

namespace Misc
{
    class PartikelForceField;
    class PartikelSounds;
    class PartikelSpawnParams;
    class PartikelToSpawn;

    // One particle system: the prefabs of its particle files (particles in the registry it is,
    // spawn parameters, force fields, sounds, splines and spawn recipes beside it) and the
    // settings of how its particles step and draw.
    class PartikelManager : public Engine::BaseManagerSharedPtr<Partikel>
    {
    public:
        using Spline = Engine::Interpol<2, float>;
        template <typename T>
        using PrefabMap = std::map<std::wstring, std::shared_ptr<T>>;

        // Windows are looked up in guiSystem, or in the engine's default GUI system without one.
        explicit PartikelManager(std::shared_ptr<Engine::GUISystem> guiSystem = nullptr);
        ~PartikelManager() override;
        PartikelManager(const PartikelManager&) = delete;
        PartikelManager& operator=(const PartikelManager&) = delete;

        // One particle file's root: PROPERTYS, every TEXTURE_FILE and ANIMATIONS_FILE, PREFABS.
        // Several files add up; a later spline, sound, spawn parameter or force field replaces an
        // earlier one of its name, while the first particle prefab of a name stays.
        void Load(const Engine::XML::Node& root);
        // Reads the document at path and loads it, naming the file in the warnings about its
        // content. False when no document was read; the XML reader has said why.
        bool LoadFile(const std::wstring& path);

        // The prefab of that name, or none.
        std::shared_ptr<PartikelSpawnParams> GetSpawnParams(const std::wstring& name) const;
        std::shared_ptr<PartikelForceField> GetForceField(const std::wstring& name) const;
        std::shared_ptr<PartikelSounds> GetSound(const std::wstring& name) const;
        std::shared_ptr<Spline> GetSpline(const std::wstring& name) const;
        std::shared_ptr<PartikelToSpawn> GetPartikelToSpawn(const std::wstring& name) const;

        const PrefabMap<PartikelSpawnParams>& GetSpawnParamsPrefabs() const { return spawnParamsPrefabs; }
        const PrefabMap<PartikelForceField>& GetForceFieldPrefabs() const { return forceFieldPrefabs; }
        const PrefabMap<PartikelSounds>& GetSoundPrefabs() const { return soundPrefabs; }
        const PrefabMap<Spline>& GetSplinePrefabs() const { return splinePrefabs; }
        const PrefabMap<PartikelToSpawn>& GetSpawnRecipes() const { return spawnRecipes; }

        // A window to draw in; the first one becomes the main window.
        void AddWindow(std::shared_ptr<Engine::GUIWindow> window);
        // The window whose relative coordinates the particles use; also drawn in.
        void SetMainWindow(std::shared_ptr<Engine::GUIWindow> window);
        const std::shared_ptr<Engine::GUIWindow>& GetMainWindow() const { return mainWindow; }
        const std::set<std::shared_ptr<Engine::GUIWindow>>& GetDrawWindows() const { return drawWindows; }

        // A factor on every particle's emission rate; the card game reads it as an effects switch.
        float& GetSpawnRate() { return spawnRate; }
        double GetTimeStep() const { return timeStep; }
        Engine::GUIDrawStep::Enumeration GetDrawStep() const { return drawStep; }
        bool UsesRelativeCoords() const { return useRelativeCoords; }
        bool IsDrawing() const { return draw; }

        // ---- live particles ----

        // Once per frame: merges the particles added since the last frame, then runs as many
        // fixed steps as the elapsed time holds, each updating every live particle and
        // removing the dead ones.
        void Update(const Engine::TimeMeasure& measure);
        // A started particle joins at the next Update. Refused (false) beyond kMaxParticles live
        // and pending ones. Callable from any thread, also from inside a particle's update.
        bool AddPartikel(std::shared_ptr<Partikel> particle);
        // A clone of the prefab, or none.
        std::shared_ptr<Partikel> ClonePrefab(const std::wstring& name);
        // A clone of a prefab already looked up (see GetPrefabGeneration), or none.
        std::shared_ptr<Partikel> ClonePrefab(const Partikel* prefab);

        // The particle registry: a change of what a name stands for (an object added, removed or
        // renamed) moves the generation on, so that a prefab looked up earlier is known stale.
        bool Add(std::shared_ptr<Partikel> object) override;
        bool Remove(const std::wstring& name) override;
        bool Remove(std::shared_ptr<Partikel> object) override;
        void Clear() override;
        uint64_t GetPrefabGeneration() const { return prefabGeneration.load(std::memory_order_acquire); }
        // A clone that follows a copy of the spline prefab, unchanged.
        std::shared_ptr<Partikel> ClonePrefabWithSpline(const std::wstring& name, const std::wstring& spline);
        // A clone that follows the spline prefab fitted to run from start to goal.
        std::shared_ptr<Partikel> ClonePrefabWithFittedSpline(const std::wstring& name, const std::wstring& spline,
                                                              const cml::vector2f& start, const cml::vector2f& goal);
        // A copy of prefab turned, scaled and moved so that it runs from start to goal. A prefab
        // whose ends coincide is moved to start and turned towards goal, unscaled; start equal to
        // goal collapses the curve onto start.
        static std::shared_ptr<Spline> FitSpline(const Spline& prefab, const cml::vector2f& start,
                                                 const cml::vector2f& goal);

        // The draw-step slot of every draw window.
        int32_t OnWindowDraw(Engine::GUIWindow& window, const Engine::GUIDrawStep::Enumeration& step, bool& handled);

        // Copies of the lists, taken under their locks.
        std::vector<std::shared_ptr<Partikel>> GetLiveParticles();
        size_t GetPendingCount();
        double GetAccumulatedTime() const { return accumulator; }
        // Quads handed to the sprite drawers so far.
        uint64_t GetDrawnQuadCount() const { return drawnQuadCount; }

        // A bound for damaged or runaway content, far above what any effect asks for.
        static constexpr size_t kMaxParticles = 20000;
        // A lower bound for the live and pending particles of this manager (tools and fuzzing).
        void SetParticleLimit(const size_t& limit) { particleLimit = std::min(limit, kMaxParticles); }

        // Runaway content at run time (no node to name): one WAR line per kind and name.
        void ReportRunaway(const wchar_t* kind, const std::wstring& name, const std::wstring& message);

        // A reference by name to a prefab that is not there: ignored, and reported once per
        // kind and name.
        void ReportUnknownName(const wchar_t* method, const Engine::XML::Node& node, const wchar_t* kind,
                               const std::wstring& name);

        // The smallest fixed step: a frame never asks for more than a thousand steps a second.
        static constexpr double kMinTimeStep = 0.001;

    private:
        void LoadProperties(const Engine::XML::Node& properties);
        void LoadTimeStep(const Engine::XML::Node& properties);
        void LoadTextureFiles(const Engine::XML::Node& root);
        void LoadAnimationFiles(const Engine::XML::Node& root);
        void LoadPrefabs(const Engine::XML::Node& prefabs);
        void LoadRecipes(const Engine::XML::Node& root);
        void Merge();
        void Step(const Engine::TimeMeasure& step);
        std::shared_ptr<Engine::GUIWindow> FindWindow(const std::wstring& path) const;

        PrefabMap<PartikelSpawnParams> spawnParamsPrefabs;
        PrefabMap<PartikelForceField> forceFieldPrefabs;
        PrefabMap<PartikelSounds> soundPrefabs;
        PrefabMap<Spline> splinePrefabs;
        PrefabMap<PartikelToSpawn> spawnRecipes;

        std::shared_ptr<Engine::GUISystem> guiSystem;
        std::set<std::shared_ptr<Engine::GUIWindow>> drawWindows;
        std::shared_ptr<Engine::GUIWindow> mainWindow;
        double timeStep = 1.0 / 60.0;
        Engine::GUIDrawStep::Enumeration drawStep = Engine::GUIDrawStep::POST_WINDOW;
        bool useRelativeCoords = false;
        bool draw = true;
        float spawnRate = 1.0f;

        // (kind, name) of the unknown names reported so far.
        std::set<std::pair<std::wstring, std::wstring>> reportedNames;
        std::mutex reportLock;

        // Kept sorted by layer, older particles first within a layer (by the layer a particle had
        // when it joined).
        std::vector<std::shared_ptr<Partikel>> live;
        std::vector<std::shared_ptr<Partikel>> pending;
        // Lock order: live before pending.
        Engine::ReadWriteLock liveLock;
        Engine::ReadWriteLock pendingLock;
        std::atomic<size_t> particleCount{0};
        size_t particleLimit = kMaxParticles;
        std::chrono::steady_clock::time_point lastCapWarning{};
        bool capWarned = false;
        double accumulator = 0.0;
        std::atomic<uint64_t> drawnQuadCount{0};

        // The live particles that carry a force field, in the live order: made again by every
        // step and by a merge that brings a field.
        std::vector<Partikel*> fieldOwners;
        // What the fields read of the live particles, slot for slot with the live list: noted by
        // each particle's own step and by the merge that brings it.
        PartikelFieldTargets fieldTargets;
        void FindFieldOwners();
        // A step's notes: the places of the particles that died in it, the owners that live on.
        std::vector<size_t> dyingIndices;
        std::vector<Partikel*> nextFieldOwners;

        // Runs after the registry has moved a renamed prefab's entry.
        int32_t OnPrefabRenamed(Engine::Object& object, const std::wstring& oldName, std::wstring& newName);
        // Starts at 1: a lookup cache of generation 0 was never filled.
        std::atomic<uint64_t> prefabGeneration{1};

        // Dead particles nobody else holds, taken again by ClonePrefab instead of new ones.
        std::shared_ptr<Partikel> TakeRecycled();
        static constexpr size_t kMaxRecycled = 4096;
        std::vector<std::shared_ptr<Partikel>> recycled;
        std::mutex recycleLock;
    };
}
