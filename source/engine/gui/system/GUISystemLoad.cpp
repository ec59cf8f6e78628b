/*
 * Fills a GUI system from an XML node: settings first, then the referenced texture, animation,
 * mesh and nested GUI files, then the two prefab sections, and last the windows. Load drives this
 * order and calls itself through loadFiles for each GUI_FILE, so nested files work on the same
 * managers, shared sets and window count. The shared sets have two slots: slot 0 is emptied by
 * each Load, slot 1 keeps its entries. Later entries can start from a copy of a stored one.
 * Managers the system had created for itself are tracked in lists so that the setters can give
 * them back.
 */
#include "engine/gui/system/GUISystem.h"

#include "engine/anim/ffd/FFD.h"
#include "engine/anim/mesh/AnimatedMeshManager.h"
#include "engine/anim/sprite/AnimationManager.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/core/Error.h"
#include "engine/engine/debug/UnitLog.h"
#include "engine/engine/io/File.h"
#include "engine/engine/xml/XMLFileIdentity.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/animators/GUIWindowAnimator.h"
#include "engine/gui/elements/GUIAnim.h"
#include "engine/gui/elements/GUIFFD.h"
#include "engine/gui/elements/GUIOptionsGoal.h"
#include "engine/gui/elements/GUIShape.h"
#include "engine/gui/elements/GUIText.h"
#include "engine/gui/elements/GUITextures.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/render/IRenderer.h"
#include "engine/render/display/InstalledRenderer.h"
#include "engine/render/texture/BaseTexture.h"
#include "engine/render/texture/SharedTexture.h"
#include "engine/render/texture/TextureManager.h"

#include <algorithm>
#include <functional>

// The GUI system's files: settings, the files a GUI file names, its prefab sections and windows.
namespace Engine
{
    // The log is allocated once, on first use, and never deleted, so code that still runs while
    // the program's static objects are being destroyed can write to it. Initialization of a
    // function-local static is thread-safe in C++, so two threads calling this first at the same
    // time still get one log.
    const UnitLog& GUISystemLog()
    {
        static const UnitLog* const log = new UnitLog(L"GUI", L"Logs\\GUISystem.log");
        return *log;
    }

    namespace
    {
        constexpr uint32_t kGUISystemLoadSlotPriority = 0x7FFFFFFF;
        const wchar_t* const kLoad = L"Engine::GUISystem::Load";

        // One shared-set entry: a copy of the entry PREFAB names loaded over, else made from the
        // element alone; stored under NAME.
        template <typename T, typename Make>
        void loadEntries(const XML::Node& section, const wchar_t* listName, const wchar_t* entryName,
                         std::map<std::wstring, std::shared_ptr<T>>& target,
                         const std::function<std::shared_ptr<T>(const std::wstring&)>& find, const Make& make)
        {
            // A section without this list is normal and leaves the target map untouched.
            const XML::Node* list = section.FindChild(listName);
            if (!list)
                return;
            // Entries are stored one at a time in document order, so an entry that names another
            // one of the same list in PREFAB has to come after it.
            for (const XML::Node* element : list->GetChildren(entryName, false))
            {
                std::shared_ptr<T> prefab;
                std::wstring prefabName;
                // Without a PREFAB attribute the pointer stays null, and make then has to build
                // the entry from the element alone.
                if (element->GetAttributeValue(prefabName, L"PREFAB"))
                    prefab = find(prefabName);
                std::wstring name;
                // An entry without a NAME could never be looked up, so it is dropped before
                // anything is made for it.
                if (!element->GetAttributeValue(name, L"NAME"))
                    continue;
                // A name already in this slot is replaced by the later entry. The right side of
                // the assignment runs first, so if make throws, no empty entry is left under the
                // name.
                target[name] = make(*element, prefab);
            }
        }

        // Needs a non-null prefab, since it is dereferenced at once; the callers test for that.
        // Load then runs on the new object, so what the element does not set keeps the value
        // copied from the prefab. The copy has exactly type T, which is why the animators, held
        // through a base class, go through Clone instead.
        template <typename T>
        std::shared_ptr<T> copyThenLoad(const XML::Node& element, const std::shared_ptr<T>& prefab)
        {
            auto made = std::make_shared<T>(*prefab);
            made->Load(element);
            return made;
        }
    }

    // ---- managers ----

    TextureManager* GUISystem::GetTextureManager() const
    {
        // A manager set for this system wins over the engine's. Only a weak reference is kept, so
        // once that manager is destroyed the lock fails and the engine's manager is used again.
        // The raw pointer returned carries no ownership: the local shared pointer ends with this
        // call, and the manager lives only as long as its owner elsewhere keeps it.
        if (const std::shared_ptr<TextureManager> own = properties.textureManager.lock())
            return own.get();
        return MyEngine::GetInstance()->GetTextureManager();
    }

    AnimationManager* GUISystem::GetAnimationManager() const
    {
        if (const std::shared_ptr<AnimationManager> own = properties.animationManager.lock())
            return own.get();
        return MyEngine::GetInstance()->GetAnimationManager();
    }

    AnimatedMesh2D::AnimatedMeshManager* GUISystem::GetAnimatedMeshManager() const
    {
        if (const std::shared_ptr<AnimatedMesh2D::AnimatedMeshManager> own = properties.animatedMeshManager.lock())
            return own.get();
        return MyEngine::GetInstance()->GetAnimatedMeshManager();
    }

    // Replaces the manager this system uses. Managers it had created itself are released first;
    // one handed in from outside is merely forgotten, because the created flag is false for it.
    // Null is a valid argument and makes the getter fall back to the engine's manager.
    void GUISystem::SetTextureManager(std::shared_ptr<TextureManager> manager)
    {
        if (properties.textureManagerCreated)
        {
            try
            {
                // The list can hold more than one manager: each load whose settings ask for a new
                // one adds to it, while properties remembers just the latest. Releasing only the
                // current one would leave the earlier ones with the renderer.
                for (const std::weak_ptr<TextureManager>& created : createdTextureManagers)
                    MyEngine::GetInstance()->GetRenderer()->ReleaseTextureManager(created);
            }
            catch (const error&)
            {
                // The renderer is gone, and with it the managers it made.
            }
            createdTextureManagers.clear();
            properties.textureManagerCreated = false;
        }
        properties.textureManager = manager;
    }

    void GUISystem::SetAnimationManager(std::shared_ptr<AnimationManager> manager)
    {
        if (properties.animationManagerCreated)
        {
            // Animation managers are given back to the engine that created them, not to the
            // renderer as the texture managers are.
            for (const std::weak_ptr<AnimationManager>& created : createdAnimationManagers)
                MyEngine::GetInstance()->ReleaseAnimationManager(created);
            createdAnimationManagers.clear();
            properties.animationManagerCreated = false;
        }
        properties.animationManager = manager;
    }

    void GUISystem::SetAnimatedMeshManager(std::shared_ptr<AnimatedMesh2D::AnimatedMeshManager> manager)
    {
        if (properties.animatedMeshManagerCreated)
        {
            for (const std::weak_ptr<AnimatedMesh2D::AnimatedMeshManager>& created : createdMeshManagers)
                MyEngine::GetInstance()->ReleaseAnimatedMeshManager(created);
            createdMeshManagers.clear();
            properties.animatedMeshManagerCreated = false;
        }
        properties.animatedMeshManager = manager;
    }

    void GUISystem::releaseOwnManagers()
    {
        // Passing null both releases what was created and clears the weak reference, so the
        // getters return the engine's managers from here on. Calling this twice does no harm, as
        // the created flags are false the second time.
        SetTextureManager(nullptr);
        SetAnimationManager(nullptr);
        SetAnimatedMeshManager(nullptr);
    }

    // ---- shared sets ----

    std::shared_ptr<GUITexturesGoal> GUISystem::GetTextureGoal(const std::wstring& name) const
    {
        // Like the getters below, this leaves the lookup to the shared set. Since Load empties
        // slot 0 of the sets, a name that came from a TEMPORARY_PREFAB section may no longer be
        // found after the next load, while PREFAB entries stay.
        return textureGoals.Get(name);
    }
    std::shared_ptr<GUIShapeGoal> GUISystem::GetShapeGoal(const std::wstring& name) const
    {
        return shapeGoals.Get(name);
    }
    std::shared_ptr<GUIOptionsGoal> GUISystem::GetOptionGoal(const std::wstring& name) const
    {
        return optionGoals.Get(name);
    }
    std::shared_ptr<GUIAnimGoal> GUISystem::GetAnimGoal(const std::wstring& name) const
    {
        return animGoals.Get(name);
    }
    std::shared_ptr<GUIText> GUISystem::GetTextParam(const std::wstring& name) const
    {
        return textParams.Get(name);
    }
    std::shared_ptr<GUIFFD> GUISystem::GetFFDParam(const std::wstring& name) const
    {
        return ffdParams.Get(name);
    }
    std::shared_ptr<GUIToolTippParam> GUISystem::GetToolTipParam(const std::wstring& name) const
    {
        return toolTipParams.Get(name);
    }
    std::shared_ptr<GUIWindowAnimator> GUISystem::GetAnimator(const std::wstring& name) const
    {
        return animators.Get(name);
    }

    std::shared_ptr<GUIWindow>& GUISystem::GetPrefab(std::shared_ptr<GUIWindow>& out, const std::wstring& name) const
    {
        // The result is written to the caller's pointer and the same reference is returned, so a
        // call can be used directly in an expression.
        out = prefabs.Get(name);
        return out;
    }

    // Asks for room for count more windows and books them if granted. The limit covers one
    // outermost load with its nested GUI files together, because the counter is reset only there.
    // CreateWindow calls this before it makes a window, so a refusal costs no allocation.
    bool GUISystem::ReserveWindows(const uint32_t& count, const XML::Node& node)
    {
        // Outside a load nothing is counted, so windows created at run time are not limited here.
        if (loadDepth == 0)
            return true;
        // The sum is made in 64 bits. In 32 bits, 1 window loaded plus a count of 4294967295 would
        // wrap to 0 and pass the test. A refused request is not added, so a smaller one after it
        // may still fit.
        if (windowsLoaded + uint64_t(count) <= kMaxWindowsPerLoad)
        {
            windowsLoaded += count;
            return true;
        }
        // The error is written once per outermost load; otherwise a large file would log a line
        // for each window refused.
        if (!windowLimitLogged)
        {
            windowLimitLogged = true;
            GUISystemLog().Write(LogLevel::ERR, LogThreshold::L0, kLoad, L": more than ", kMaxWindowsPerLoad,
                                 L" windows in one load, further windows refused", XML::Location(node));
        }
        return false;
    }

    // ---- loading ----

    void GUISystem::loadProperties(const XML::Node& node)
    {
        // Each setting is written only when its attribute is present, so a file that leaves one
        // out keeps the value from an earlier load. Nested GUI files write to the same properties
        // and can change them for whatever is loaded after them.
        GUISystemProperty& p = properties;
        node.GetAttributeValue(p.setInputWindowOnDblOnly, L"SET_INPUTWINDOW_ON_DBL_ONLY");
        node.GetAttributeValue(p.clickTime, L"CLICK_TIMER");
        float ticks = 0.0f;
        // Ticks are thousandths of the unit clickTime uses: CLICK_TICKS of 250 gives 0.25. Being
        // read second, it wins over CLICK_TIMER when both are given.
        if (node.GetAttributeValue(ticks, L"CLICK_TICKS"))
            p.clickTime = ticks / 1000.0f;
        node.GetAttributeValue(p.useClickTimer, L"USE_CLICK_TIMER");
        node.GetAttributeValue(p.constantFocusCheck, L"CONSTANT_FOCUS_CHECK");
        bool caching = false;
        if (node.GetAttributeValue(caching, L"USE_CACHING"))
            p.cachingMode = caching ? GUICachingMode::CACHE_DRAW_CALLS : GUICachingMode::OFF;
        std::wstring text;
        // CACHING_MODE is read after USE_CACHING and overrides it, as it can name a mode while
        // USE_CACHING only switches between two.
        if (node.GetAttributeValue(text, L"CACHING_MODE"))
            p.cachingMode = GUICachingMode::FromString(text);
        unsigned long after = p.cachingAfter;
        if (node.GetAttributeValue(after, L"CACHING_AFTER"))
            p.cachingAfter = uint32_t(after);
        node.GetAttributeValue(p.sendInputChangeOnChangeOnly, L"SEND_INPUTCHANGE_ON_CHANGE_ONLY");
        if (node.GetAttributeValue(text, L"LAZY_UPDATES"))
            SetLazyUpdates(GUILazyUpdateMode::FromString(text));

        MyEngine* const engine = MyEngine::GetInstance();
        bool all = false;
        // CREATE_NEW_MANAGERS stands for the texture and the animation manager, and wins even if
        // their own attributes say false. The animated mesh manager is created only through its
        // own attribute.
        node.GetAttributeValue(all, L"CREATE_NEW_MANAGERS");
        bool create = false;
        if ((node.GetAttributeValue(create, L"CREATE_NEW_TEXTURE_MANAGER") && create) || all)
        {
            if (IRenderer* const renderer = InstalledRenderer())
            {
                const std::weak_ptr<TextureManager> made = renderer->CreateTextureManager();
                // The renderer may hand back an empty reference. Then nothing is recorded, and the
                // manager in use so far stays in place.
                if (!made.expired())
                {
                    // Three things are kept together: the list entry for the later release, the
                    // reference the getter uses, and the flag that tells SetTextureManager there
                    // is something to release.
                    createdTextureManagers.push_back(made);
                    p.textureManager = made;
                    p.textureManagerCreated = true;
                }
            }
            else
            {
                GUISystemLog().Write(LogLevel::WARN, LogThreshold::L1, kLoad,
                                     L": no renderer to create a texture manager", XML::Location(node));
            }
        }
        create = false;
        if ((node.GetAttributeValue(create, L"CREATE_NEW_ANIMATIONS_MANAGER") && create) || all)
        {
            const std::weak_ptr<AnimationManager> made = engine->CreateAnimationManager();
            createdAnimationManagers.push_back(made);
            p.animationManager = made;
            p.animationManagerCreated = true;
        }
        create = false;
        if (node.GetAttributeValue(create, L"CREATE_NEW_ANIMATIONMESH_MANAGER") && create)
        {
            const std::weak_ptr<AnimatedMesh2D::AnimatedMeshManager> made = engine->CreateAnimatedMeshManager();
            createdMeshManagers.push_back(made);
            p.animatedMeshManager = made;
            p.animatedMeshManagerCreated = true;
        }
        if (const XML::Node* ffd = node.FindChild(L"FFD_PARAMS"))
            FFD::LoadGUISettings(*ffd);
        // A SHARED_FFD_MATRIX child describes the texture itself and takes precedence; the
        // attribute is read only without it and gives a fixed size of 64 by 64.
        if (const XML::Node* matrix = node.FindChild(L"SHARED_FFD_MATRIX"))
            FFD::CreateSharedMatrixTexture(*matrix);
        else
        {
            bool shared = false;
            if (node.GetAttributeValue(shared, L"CREATE_SHARED_FFD_MATRIX") && shared)
                FFD::CreateSharedMatrixTexture(64, 64);
        }
    }

    namespace
    {
        // Whether every texture a file defines is in the manager already, made from the same image.
        bool holdsTexturesOf(TextureManager& manager, const XML::Node& document)
        {
            const std::vector<const XML::Node*> entries = document.GetChildren(L"TEXTUR2D", false);
            // A document without texture entries proves nothing about the manager, so the answer
            // is false and the caller loads it normally.
            if (entries.empty())
                return false;
            for (const XML::Node* entry : entries)
            {
                std::wstring name;
                std::wstring image;
                if (!entry->GetAttributeValue(name, L"NAME") || !entry->GetAttributeValue(image, L"FILE_NAME"))
                    return false;
                const std::shared_ptr<BaseTexture> held = manager.GetBaseTexture(name).lock();
                // One missing or differing texture is enough for the whole file to be loaded. The
                // image names are compared as plain strings, so the same image written with
                // another path or in other letter case counts as different.
                if (!held || held->GetFileName() != image)
                    return false;
            }
            return true;
        }
    }

    void GUISystem::loadFiles(const XML::Node& node)
    {
        // Runs use on the document behind each reference of the given name, in document order. A
        // file that cannot be loaded is skipped and the remaining ones are still read.
        const auto eachFile = [&node](const wchar_t* name, const auto& use) {
            for (const XML::Node* reference : node.GetChildren(name, false))
            {
                const File file(*reference);
                XML::Node document;
                if (document.Load(file))
                    use(document);
            }
        };
        // The kinds are read in a fixed order, whatever their order in the node: textures,
        // animations, meshes, then GUI files. Both spellings of a reference are accepted, and
        // those with the first spelling are read first.
        for (const wchar_t* name : {L"TEXTURE_FILE", L"TEXTURES_FILE"})
            eachFile(name, [this](const XML::Node& document) {
                const std::shared_ptr<TextureManager> own = properties.textureManager.lock();
                // The manager is looked up anew for each file. InstalledTextureManager can yield
                // null, so the case is tested and logged before the pointer is used.
                TextureManager* const manager = own ? own.get() : InstalledTextureManager();
                if (!manager)
                {
                    GUISystemLog().Write(LogLevel::ERR, LogThreshold::L1, kLoad, L": no texture manager for ",
                                         document.GetFileName());
                    return;
                }
                // Several GUI files include the same texture file into one manager; loading it
                // again would only clash with its own textures.
                try
                {
                    // An error thrown while this file loads is caught below and ends with a log
                    // line, so one bad texture file does not stop the rest of the GUI from
                    // loading.
                    if (!holdsTexturesOf(*manager, document))
                        manager->Load(document, GetAnimationManager(), TextureManager::GetBaseLoadParams());
                }
                catch (const error&)
                {
                    GUISystemLog().Write(LogLevel::ERR, LogThreshold::L1, kLoad, L": no texture manager for ",
                                         document.GetFileName());
                }
            });
        for (const wchar_t* name : {L"ANIMATION_FILE", L"ANIMATIONS_FILE"})
            eachFile(name, [this](const XML::Node& document) { GetAnimationManager()->Load(document); });
        for (const wchar_t* name : {L"ANIMATEDMESH_FILE", L"ANIMATEDMESHES_FILE"})
            eachFile(name, [this](const XML::Node& document) { GetAnimatedMeshManager()->Load(document); });

        for (const XML::Node* reference : node.GetChildren(L"GUI_FILE", false))
        {
            const File file(*reference);
            // Files are compared by identity rather than by the name written in the reference. An
            // identity whose second part is empty cannot be compared, so such a file is read
            // without the check.
            const XML::FileIdentity identity = XML::IdentityOf(file);
            // A file of the chain read again would include itself without end.
            if (!identity.second.empty() &&
                std::find(filesBeingRead.begin(), filesBeingRead.end(), identity) != filesBeingRead.end())
            {
                GUISystemLog().Write(LogLevel::ERR, LogThreshold::L0, kLoad, L": GUI_FILE ", file.GetFileName(),
                                     L" skipped: it includes itself", XML::Location(*reference));
                continue;
            }
            XML::Node document;
            if (!document.Load(file))
                continue;
            // The list holds only the chain of files currently open, not all files read. With A
            // including B and C, and both including D, D is read twice, since it is popped after
            // B; but D including A is skipped. If Load throws, the entry stays behind until the
            // next outermost load clears the list.
            filesBeingRead.push_back(identity);
            Load(document);
            filesBeingRead.pop_back();
        }
    }

    // Loads one prefab section into slot which of every shared set: 0 for TEMPORARY_PREFAB, 1 for
    // PREFAB. Other values are not valid, as it indexes the maps directly.
    void GUISystem::loadSection(const XML::Node& section, const size_t& which)
    {
        const std::wstring& sectionName = section.GetName();
        GUISystemLog().Write(LogLevel::INFO, LogThreshold::L3, kLoad, L": Loading ", sectionName);
        {
            // The scope ends before the closing log line, so only what is logged by the entries is
            // indented.
            LogIndentScope indent;
            loadEntries<GUITexturesGoal>(
                section, L"TEXTURE_GOALS", L"TEXTURE_GOAL", textureGoals.maps[which],
                [this](const std::wstring& name) { return GetTextureGoal(name); },
                [](const XML::Node& element, const std::shared_ptr<GUITexturesGoal>& prefab) {
                    return prefab ? copyThenLoad(element, prefab) : std::make_shared<GUITexturesGoal>(element, nullptr);
                });
            loadEntries<GUIShapeGoal>(
                section, L"SHAPE_GOALS", L"SHAPE_GOAL", shapeGoals.maps[which],
                [this](const std::wstring& name) { return GetShapeGoal(name); },
                [](const XML::Node& element, const std::shared_ptr<GUIShapeGoal>& prefab) {
                    return prefab ? copyThenLoad(element, prefab) : std::make_shared<GUIShapeGoal>(element, nullptr);
                });
            loadEntries<GUIOptionsGoal>(
                section, L"OPTION_GOALS", L"OPTION_GOAL", optionGoals.maps[which],
                [this](const std::wstring& name) { return GetOptionGoal(name); },
                [](const XML::Node& element, const std::shared_ptr<GUIOptionsGoal>& prefab) {
                    return prefab ? copyThenLoad(element, prefab) : std::make_shared<GUIOptionsGoal>(element, nullptr);
                });
            loadEntries<GUIAnimGoal>(
                section, L"ANIM_GOALS", L"ANIM_GOAL", animGoals.maps[which],
                [this](const std::wstring& name) { return GetAnimGoal(name); },
                [](const XML::Node& element, const std::shared_ptr<GUIAnimGoal>& prefab) {
                    return prefab ? copyThenLoad(element, prefab) : std::make_shared<GUIAnimGoal>(element, nullptr);
                });
            loadEntries<GUIToolTippParam>(
                section, L"TOOLTIP_PARAMS", L"TOOLTIP_PARAM", toolTipParams.maps[which],
                [this](const std::wstring& name) { return GetToolTipParam(name); },
                [](const XML::Node& element, const std::shared_ptr<GUIToolTippParam>& prefab) {
                    return prefab ? copyThenLoad(element, prefab)
                                  : std::make_shared<GUIToolTippParam>(element, nullptr);
                });
            loadEntries<GUIFFD>(
                section, L"FFD_PARAMS", L"FFD_PARAM", ffdParams.maps[which],
                [this](const std::wstring& name) { return GetFFDParam(name); },
                [](const XML::Node& element, const std::shared_ptr<GUIFFD>& prefab) {
                    auto made = prefab ? std::make_shared<GUIFFD>(*prefab) : std::make_shared<GUIFFD>();
                    made->Load(element);
                    return made;
                });
            loadEntries<GUIText>(
                section, L"TEXT_PARAMS", L"TEXT_PARAM", textParams.maps[which],
                [this](const std::wstring& name) { return GetTextParam(name); },
                [](const XML::Node& element, const std::shared_ptr<GUIText>& prefab) {
                    // A text in the shared set belongs to no window. A copied one may bring along
                    // the owner of its prefab, so the owner is cleared before Load runs on it.
                    auto made = prefab ? std::make_shared<GUIText>(*prefab) : std::make_shared<GUIText>(nullptr);
                    made->SetOwner(nullptr);
                    made->Load(element);
                    return made;
                });
            loadEntries<GUIWindowAnimator>(
                section, L"ANIMATORS", L"ANIMATOR", animators.maps[which],
                [this](const std::wstring& name) { return GetAnimator(name); },
                [](const XML::Node& element, const std::shared_ptr<GUIWindowAnimator>& prefab) {
                    // Animators are of different derived classes. Create makes one from the
                    // element, and Clone keeps the class of the prefab, where copying through the
                    // base type would lose it.
                    if (!prefab)
                        return GUIWindowAnimator::Create(element);
                    std::shared_ptr<GUIWindowAnimator> made(prefab->Clone());
                    made->Load(element);
                    return made;
                });
            // Prefab windows come after the other sets, so a window that looks up a goal, text or
            // animator of its own section while loading can find it. They count towards the window
            // limit, and a refused one is null and not stored. Two windows of the same name leave
            // the later one.
            for (const XML::Node* element : section.GetChildren(L"WINDOW", false))
                if (const std::shared_ptr<GUIWindow> window = CreateWindow(*element, this, nullptr))
                    prefabs.maps[which][window->GetName()] = window;
        }
        // The number logged is that of the WINDOW elements, including any that were refused.
        GUISystemLog().Write(LogLevel::INFO, LogThreshold::L3, kLoad, L" ", section.GetChildCount(L"WINDOW", false),
                             L" ", sectionName, L" loaded!");
    }

    namespace
    {
        // The step lock and the depth of nested loads, given back however a load ends.
        class LoadScope
        {
        public:
            // The lock is taken before the depth is changed, and the destructor undoes both in
            // reverse, so depth changes only under the lock. A critical section can be entered
            // again by the thread that holds it, which is what lets a nested Load pass.
            LoadScope(CRITICAL_SECTION& lock, uint32_t& depth) : lock(lock), depth(depth)
            {
                EnterCriticalSection(&lock);
                ++depth;
            }
            ~LoadScope()
            {
                --depth;
                LeaveCriticalSection(&lock);
            }
            // A copy would lower the depth and leave the critical section a second time.
            LoadScope(const LoadScope&) = delete;
            LoadScope& operator=(const LoadScope&) = delete;

        private:
            CRITICAL_SECTION& lock;
            uint32_t& depth;
        };
    }

    void GUISystem::Load(const XML::Node& node)
    {
        // Update holds the same lock, so no frame step on another thread runs between the settings
        // and the finished windows.
        const LoadScope scope(stepLock, loadDepth);
        const bool outermost = loadDepth == 1;
        if (outermost)
        {
            // State shared by the whole chain of files is reset only here. A nested load that
            // cleared it would lose the record of the files above it and start a fresh window
            // allowance.
            filesBeingRead.clear();
            windowsLoaded = 0;
            windowLimitLogged = false;
            if (const std::wstring& name = node.GetFileName(); !name.empty())
            {
                // The starting file is put in the chain too. If A names itself in a GUI_FILE, the
                // list is already [A] and the reference is skipped at once, rather than after A
                // has been read a second time.
                File file;
                if (file.Open(name))
                    filesBeingRead.push_back(XML::IdentityOf(file));
            }
        }
        // Settings go first because they may create the managers into which loadFiles then loads
        // textures, animations and meshes.
        if (const XML::Node* settings = node.FindChild(L"GUISYSTEMPROPERTY"))
            loadProperties(*settings);
        loadFiles(node);

        // Slot 0 is cleared after the nested files, each of which has filled it with its own
        // temporary entries. An including file therefore does not see the temporary prefabs of the
        // files it includes, only those in slot 1.
        prefabs.maps[0].clear();
        textureGoals.maps[0].clear();
        shapeGoals.maps[0].clear();
        optionGoals.maps[0].clear();
        animGoals.maps[0].clear();
        textParams.maps[0].clear();
        ffdParams.maps[0].clear();
        toolTipParams.maps[0].clear();
        animators.maps[0].clear();
        // The temporary section is loaded before the lasting one, so PREFAB entries can be built
        // from temporary ones.
        if (const XML::Node* section = node.FindChild(L"TEMPORARY_PREFAB"))
            loadSection(*section, 0);
        if (const XML::Node* section = node.FindChild(L"PREFAB"))
            loadSection(*section, 1);

        GUISystemLog().Write(LogLevel::INFO, LogThreshold::L3, kLoad, L": Loading Windows!");
        const std::vector<const XML::Node*> elements = node.GetChildren(L"WINDOW", false);
        {
            LogIndentScope indent;
            for (const XML::Node* element : elements)
            {
                const std::shared_ptr<GUIWindow> window = CreateWindow(*element, this, nullptr);
                if (!window)
                    continue;
                // ADD_THIS_TO can name a window from a nested file or one earlier in this file, as
                // each is added before the next is created. If the path finds nothing, or the
                // target refuses the window, it becomes a top-level window instead.
                std::shared_ptr<GUIWindow> target;
                std::wstring path;
                if (element->GetAttributeValue(path, L"ADD_THIS_TO"))
                    GetWindow(target, path);
                // AddSubWindow announces the change to slots that may search this system's
                // windows: the list is not held while it runs.
                if (!target || !target->AddSubWindow(window))
                    AddTopLevelWindow(window);
            }
        }
        // Sorting waits until the windows are in, so the list is ordered once per Load and not
        // after each addition.
        if (GetTopLevelOrderDirty())
            SortTopLevelWindows();
        GUISystemLog().Write(LogLevel::INFO, LogThreshold::L3, kLoad, L" ", elements.size(), L" Windows loaded!");
        connectSharedTexture();
    }

    void GUISystem::connectSharedTexture()
    {
        const std::shared_ptr<SharedTexture>& shared = FFD::GetSharedMatrixTexture();
        if (!shared)
            return;
        // Load runs this every time, nested loads included. Disconnecting first keeps a single
        // connection per system, so one rebuild of the texture invalidates the windows once.
        shared->rebuiltSignal.disconnect(this);
        shared->rebuiltSignal.connect(this, &GUISystem::onSharedTextureRebuilt, kGUISystemLoadSlotPriority);
        sharedTextureConnected = true;
    }
}
