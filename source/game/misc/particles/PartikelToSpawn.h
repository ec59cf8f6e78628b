#pragma once

#include "engine/engine/core/Object.h"
#include "game/misc/particles/RandomValues.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Engine
{
    class GUIWindow;

    namespace XML
    {
        class Node;
    }
}

namespace Misc
{
    class Partikel;
    class PartikelManager;
    class PartikelSpawnObject;

    // A spawn recipe: a whole effect started by one name. A run starts count particles of its
    // prefabs (on its splines, between its start and goal positions) and its sub-recipes; a run
    // with active false lets go of what the recipe started, killing it with kill at end.
    class PartikelToSpawn : public Engine::NamedObject
    {
    public:
        PartikelToSpawn();
        // The PARTIKEL_TO_SPAWN reader, sub-recipes included.
        explicit PartikelToSpawn(const Engine::XML::Node& node);

        void Spawn(const std::vector<PartikelManager*>& managers, const bool& active);
        // The particles get window as spawn window.
        void SpawnInWindow(const std::vector<PartikelManager*>& managers, const bool& active,
                           std::shared_ptr<Engine::GUIWindow> window);
        // Each particle gets a subwindow of window, picked among the window names.
        void SpawnInSubWindow(const std::vector<PartikelManager*>& managers, const bool& active,
                              std::shared_ptr<Engine::GUIWindow> window);
        // The particles get object as spawn object.
        void SpawnAtObject(const std::vector<PartikelManager*>& managers, const bool& active,
                           std::shared_ptr<PartikelSpawnObject> object);

        // Kills every particle this recipe and its sub-recipes started, and forgets them.
        void KillSpawned();
        // The name or one of the aliases, exactly.
        bool AnswersTo(const std::wstring& name) const;
        // The first manager whose registry holds the prefab, or none.
        static PartikelManager* FindManager(const std::vector<PartikelManager*>& managers, const std::wstring& prefab);

        std::vector<std::wstring> prefabNames;
        std::vector<std::wstring> windowNames;
        uint32_t count = 1;
        std::vector<std::wstring> splineNames;
        RandomVector startPosition;
        RandomVector goalPosition;
        // What the runs started and the recipe has not let go of; dead ones leave at the next run.
        std::vector<std::shared_ptr<Partikel>> spawned;
        std::vector<std::wstring> aliasNames;
        bool killAtEnd = false;
        uint32_t maxSubRecipes = 0xFFFFFFFFu;
        std::vector<std::pair<std::shared_ptr<PartikelToSpawn>, float>> subRecipes;
        std::vector<std::wstring> subRecipeNames;
        bool setSplinesDirect = false;

        // Sub-recipes nest no deeper than this: a file cannot make a run recurse without end.
        static constexpr int kMaxDepth = 16;

    private:
        enum class Variant
        {
            PLAIN,
            WINDOW,
            SUB_WINDOW,
            OBJECT
        };
        struct Extra
        {
            Variant variant = Variant::PLAIN;
            std::shared_ptr<Engine::GUIWindow> window;
            std::shared_ptr<PartikelSpawnObject> object;
        };

        // The values of the recipe's own settings, which stand among the prefab names.
        std::set<std::wstring> settingTexts;

        PartikelToSpawn(const Engine::XML::Node& node, int depth);
        void Read(const Engine::XML::Node& node, int depth);
        void Run(const std::vector<PartikelManager*>& managers, const bool& active, const Extra& extra);
        void LetGo();
        std::shared_ptr<Partikel> MakeParticle(PartikelManager& manager, const std::wstring& prefab);
    };
}
