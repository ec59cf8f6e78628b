/*
 * Fills the particle system's registries from XML and connects the system to the windows it draws
 * in. A document is read in a fixed order, from general properties through textures and animations
 * to the prefabs and the spawn recipes, and each part lands in a map under its name. Particles and
 * spawners later ask these maps by name and get the shared prefab or nothing. Problems in the
 * content go to the log, those that could recur at every step just once for each kind and name.
 */
#include "game/misc/particles/PartikelManager.h"

#include "engine/anim/sprite/AnimationManager.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/core/Error.h"
#include "engine/engine/debug/UnitLog.h"
#include "engine/engine/io/File.h"
#include "engine/engine/time/Timer.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/render/IRenderer.h"
#include "engine/render/sprite/ISprite.h"
#include "engine/render/texture/TextureManager.h"
#include "game/misc/particles/ParticleContent.h"
#include "game/misc/particles/PartikelForceField.h"
#include "game/misc/particles/PartikelSounds.h"
#include "game/misc/particles/PartikelSpawnParams.h"
#include "game/misc/particles/PartikelToSpawn.h"

#include <algorithm>
#include <cmath>

namespace Misc
{
    namespace
    {
        const wchar_t* const kPartikelManagerMethod = L"Misc::PartikelManager::Load";
        constexpr uint32_t kPartikelManagerSlotPriority = 0x7FFFFFFF;

        template <typename T>
        std::shared_ptr<T> Find(const std::map<std::wstring, std::shared_ptr<T>>& prefabs, const std::wstring& name)
        {
            // Looks up without inserting: an unknown name gives null and leaves no empty entry
            // behind, as the map's index operator would.
            const auto found = prefabs.find(name);
            return found == prefabs.end() ? nullptr : found->second;
        }

        // The document an Engine::File element describes; false when none was read.
        bool LoadDescribed(const Engine::XML::Node& description, Engine::XML::Node& document)
        {
            const Engine::File file(description);
            return document.Load(file);
        }
    }

    // The GUI system may be null; FindWindow then asks the engine for its own at each search.
    PartikelManager::PartikelManager(std::shared_ptr<Engine::GUISystem> guiSystem) : guiSystem(std::move(guiSystem))
    {
    }

    PartikelManager::~PartikelManager() = default;

    bool PartikelManager::LoadFile(const std::wstring& path)
    {
        Engine::XML::Node root;
        // A document that cannot be read changes nothing in the manager.
        if (!root.Load(path))
            return false;
        // Has to be a named object: a temporary would end with its own statement, before Load
        // reads the content.
        const PartikelFileScope scope(path);
        Load(root);
        return true;
    }

    void PartikelManager::Load(const Engine::XML::Node& root)
    {
        // Each section is optional, so a document may bring just a few prefabs. Loading several
        // documents in turn adds to the same maps.
        if (const Engine::XML::Node* properties = root.GetChild(L"PROPERTYS", -1, false))
            LoadProperties(*properties);
        LoadTextureFiles(root);
        LoadAnimationFiles(root);
        if (const Engine::XML::Node* prefabs = root.GetChild(L"PREFABS", -1, false))
            LoadPrefabs(*prefabs);
        LoadRecipes(root);
    }

    void PartikelManager::LoadRecipes(const Engine::XML::Node& root)
    {
        for (const Engine::XML::Node* node : root.GetChildren(L"PARTIKEL_TO_SPAWN", false))
        {
            auto recipe = std::make_shared<PartikelToSpawn>(*node);
            // A later recipe of the same name replaces the earlier one, whereas the first particle
            // prefab of a name stays.
            spawnRecipes[recipe->GetName()] = recipe;
        }
    }

    void PartikelManager::LoadProperties(const Engine::XML::Node& properties)
    {
        // The attributes' values are the window paths; their names do not matter. Paths without a
        // window are passed over.
        if (const Engine::XML::Node* windows = properties.GetChild(L"WINDOWS", -1, false))
            for (const Engine::XML::Attribute& attribute : windows->GetAttributes())
                if (std::shared_ptr<Engine::GUIWindow> window = FindWindow(attribute.GetValue()))
                    AddWindow(std::move(window));
        std::wstring text;
        // Read after the list, because AddWindow makes the first window the main one while there
        // is none; the one named here then takes that place.
        if (properties.GetAttributeValue(text, L"WINDOW"))
            if (std::shared_ptr<Engine::GUIWindow> window = FindWindow(text))
                SetMainWindow(std::move(window));
        // Without the attribute the present draw step stays.
        if (properties.GetAttributeValue(text, L"DRAW_ON_STEP"))
            drawStep = Engine::GUIDrawStep::FromString(text);
        properties.GetAttributeValue(useRelativeCoords, L"USE_RELATIV_COORDS");
        LoadTimeStep(properties);
        properties.GetAttributeValue(draw, L"DRAW");
        ReadFloat(kPartikelManagerMethod, properties, L"SPAWN_RATE", spawnRate);
    }

    void PartikelManager::LoadTimeStep(const Engine::XML::Node& properties)
    {
        // Starts from the present step, which a document without a readable TIME_STEPS leaves
        // untouched.
        double step = timeStep;
        if (!ReadDouble(kPartikelManagerMethod, properties, L"TIME_STEPS", step))
            return;
        // The fixed steps of a frame end only for a positive step; a tiny one would make a
        // single frame run millions of them.
        if (!(step > 0.0))
        {
            WarnContent(kPartikelManagerMethod, properties,
                        L"TIME_STEPS " + std::to_wstring(step) + L" is not positive, kept " +
                            std::to_wstring(timeStep));
            return;
        }
        // Zero and negative steps were turned away above and keep the old value; a positive one
        // that is merely too small is raised to the minimum instead.
        if (step < kMinTimeStep)
        {
            WarnContent(kPartikelManagerMethod, properties,
                        L"TIME_STEPS " + std::to_wstring(step) + L" raised to " + std::to_wstring(kMinTimeStep));
            step = kMinTimeStep;
        }
        // Assigned last, so timeStep holds nothing but a checked value even while the warnings are
        // written.
        timeStep = step;
    }

    void PartikelManager::LoadTextureFiles(const Engine::XML::Node& root)
    {
        for (const Engine::XML::Node* description : root.GetChildren(L"TEXTURE_FILE", false))
        {
            Engine::XML::Node definitions;
            // A description whose file cannot be read costs that file alone; the following ones
            // are still loaded.
            if (!LoadDescribed(*description, definitions))
                continue;
            // Inside the loop, so that an error ends the loading of one document and not of all.
            try
            {
                Engine::TextureManager* textures = Engine::MyEngine::GetInstance()->GetRenderer()->GetTextureManager();
                textures->Load(definitions, nullptr, Engine::TextureManager::GetBaseLoadParams());
            }
            catch (const Engine::error& failure)
            {
                // Without a renderer, as in a tool or a test, there is nothing to load textures into.
                PartikelLog().Write(Engine::LogLevel::INFO, Engine::LogThreshold::L1, kPartikelManagerMethod,
                                    L": the textures of ", definitions.GetName(), L" are not loaded: ",
                                    failure.message);
            }
        }
    }

    void PartikelManager::LoadAnimationFiles(const Engine::XML::Node& root)
    {
        for (const Engine::XML::Node* description : root.GetChildren(L"ANIMATIONS_FILE", false))
        {
            Engine::XML::Node animations;
            if (!LoadDescribed(*description, animations))
                continue;
            // Caught for each document and logged as information, as with the textures: the
            // particles can be loaded without their animations.
            try
            {
                Engine::MyEngine::GetInstance()->GetAnimationManager()->Load(animations);
            }
            catch (const Engine::error& failure)
            {
                PartikelLog().Write(Engine::LogLevel::INFO, Engine::LogThreshold::L1, kPartikelManagerMethod,
                                    L": the animations of ", animations.GetName(), L" are not loaded: ",
                                    failure.message);
            }
        }
    }

    void PartikelManager::LoadPrefabs(const Engine::XML::Node& prefabs)
    {
        // In this order, so that particles find the parts they name by the time they are read.
        if (const Engine::XML::Node* section = prefabs.GetChild(L"SPLINE_PREFABS", -1, false))
            for (const Engine::XML::Node* node : section->GetChildren(L"SPLINE", false))
            {
                auto spline = std::make_shared<Spline>(*node);
                // Stored under the name read from the node; a later spline of that name takes the
                // place of the earlier one. Sounds, spawn parameters and force fields below behave
                // alike.
                splinePrefabs[spline->GetName()] = spline;
            }
        if (const Engine::XML::Node* section = prefabs.GetChild(L"PARTIKELSOUND_PREFABS", -1, false))
            for (const Engine::XML::Node* node : section->GetChildren(L"PARTIKELSOUND", false))
            {
                auto sound = std::make_shared<PartikelSounds>(this);
                // Loaded before it is stored, since the name that serves as its key comes from the
                // node.
                sound->Load(*node);
                soundPrefabs[sound->GetName()] = sound;
            }
        if (const Engine::XML::Node* section = prefabs.GetChild(L"PARTIKELSPAWNPARAMS_PREFABS", -1, false))
            for (const Engine::XML::Node* node : section->GetChildren(L"PARTIKELSPAWNPARAM", false))
            {
                auto params = std::make_shared<PartikelSpawnParams>(*node);
                spawnParamsPrefabs[params->GetName()] = params;
            }
        if (const Engine::XML::Node* section = prefabs.GetChild(L"FORCEFIELD_PREFABS", -1, false))
            for (const Engine::XML::Node* node : section->GetChildren(L"FORCEFIELD", false))
            {
                // A field enters the map only after it has read its node. Within one section its
                // PREFAB can thus name a field listed above it, but not one further down.
                std::shared_ptr<PartikelForceField> field = PartikelForceField::Create(*node, this);
                forceFieldPrefabs[field->GetName()] = field;
            }
        if (const Engine::XML::Node* section = prefabs.GetChild(L"PARTIKEL_PREFABS", -1, false))
            for (const Engine::XML::Node* node : section->GetChildren(L"PARTIKEL", false))
            {
                auto prefab = std::make_shared<Partikel>(this);
                // Read before Add, which needs the name to tell whether the prefab is already
                // there.
                prefab->Load(*node);
                // The first prefab of a name stays.
                Add(prefab);
            }
    }

    std::shared_ptr<Engine::GUIWindow> PartikelManager::FindWindow(const std::wstring& path) const
    {
        // The system given at construction goes before the engine's. A borrowed pointer is enough,
        // as it is used within this call only.
        Engine::GUISystem* system = guiSystem.get();
        if (!system)
        {
            try
            {
                system = Engine::MyEngine::GetInstance()->GetGUISystem();
            }
            catch (const Engine::error&)
            {
                // Without an engine to ask there is no window, and the callers skip the null
                // result.
                return nullptr;
            }
        }
        // Starts as null, and both places that load windows test the result before using it.
        std::shared_ptr<Engine::GUIWindow> window;
        system->GetWindow(window, path);
        return window;
    }

    void PartikelManager::AddWindow(std::shared_ptr<Engine::GUIWindow> window)
    {
        // A window already known is left alone, so that naming it twice in the content does not
        // connect it twice.
        if (!window || drawWindows.count(window))
            return;
        drawWindows.insert(window);
        window->DrawStep.connect(this, &PartikelManager::OnWindowDraw, kPartikelManagerSlotPriority);
        // Moved last, because the set and the connection above still need the pointer. The first
        // window added becomes the main one, later ones do not displace it.
        if (!mainWindow)
            mainWindow = std::move(window);
    }

    void PartikelManager::SetMainWindow(std::shared_ptr<Engine::GUIWindow> window)
    {
        // Null leaves the present main window as it is; it cannot be cleared this way.
        if (!window)
            return;
        // A window already drawn in stays connected once: a second connection would draw every
        // particle twice.
        if (drawWindows.insert(window).second)
            window->DrawStep.connect(this, &PartikelManager::OnWindowDraw, kPartikelManagerSlotPriority);
        mainWindow = std::move(window);
    }

    std::shared_ptr<PartikelSpawnParams> PartikelManager::GetSpawnParams(const std::wstring& name) const
    {
        // Hands out the prefab itself and not a copy. Whoever wants to change it, as a particle
        // counting its children does, has to copy it first.
        return Find(spawnParamsPrefabs, name);
    }

    std::shared_ptr<PartikelForceField> PartikelManager::GetForceField(const std::wstring& name) const
    {
        // The shared prefab again: a change made through this pointer reaches everyone else who
        // looks the name up.
        return Find(forceFieldPrefabs, name);
    }

    std::shared_ptr<PartikelSounds> PartikelManager::GetSound(const std::wstring& name) const
    {
        return Find(soundPrefabs, name);
    }

    std::shared_ptr<PartikelManager::Spline> PartikelManager::GetSpline(const std::wstring& name) const
    {
        return Find(splinePrefabs, name);
    }

    std::shared_ptr<PartikelToSpawn> PartikelManager::GetPartikelToSpawn(const std::wstring& name) const
    {
        // The exact name is tried first, so a recipe that merely answers to a name cannot hide the
        // one that bears it.
        if (std::shared_ptr<PartikelToSpawn> found = Find(spawnRecipes, name))
            return found;
        // Every recipe is asked in the order of the map's keys; if several answer to the name, the
        // first in that order is taken.
        for (const auto& [key, recipe] : spawnRecipes)
            if (recipe->AnswersTo(name))
                return recipe;
        return nullptr;
    }

    void PartikelManager::ReportRunaway(const wchar_t* kind, const std::wstring& name, const std::wstring& message)
    {
        {
            // Held for the set alone and released by the inner block before the log is written, so
            // that other threads reporting meanwhile do not wait for the output.
            const std::lock_guard<std::mutex> hold(reportLock);
            // A pair of kind and name already in the set ends the call. A spawner that hits its
            // limit at every step is therefore logged once, while the same name with another kind
            // is still reported.
            if (!reportedNames.emplace(kind, name).second)
                return;
        }
        PartikelLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0, L"Misc::PartikelManager: ", kind, L" \"",
                            name, L"\": ", message);
    }

    void PartikelManager::ReportUnknownName(const wchar_t* method, const Engine::XML::Node& node, const wchar_t* kind,
                                            const std::wstring& name)
    {
        {
            const std::lock_guard<std::mutex> hold(reportLock);
            // Shares the set with ReportRunaway, so the two stay apart only by their kinds. Of
            // many nodes naming the same missing part, the first is the one the warning points to.
            if (!reportedNames.emplace(kind, name).second)
                return;
        }
        // The message is put together after the test, so repeated reports do not pay for building
        // it.
        WarnContent(method, node, std::wstring(L"no ") + kind + L" \"" + name + L"\", ignored");
    }
}
