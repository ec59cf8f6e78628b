// GUI element files ("GUI\*.xml"): the GUI system's prefabs (options goal templates, shared anim
// goals, window animators with their programs), then, for a window of that system, every shape
// goal, texture goal, text and tooltip. Shapes are computed, the animators run for a few steps
// and the window's anim goals are blended into each other.
#include "FuzzSupport.h"

#include "engine/input/Cursor.h"
#include "engine/render/display/Display.h"
#include "engine/text/FontManager.h"
#include "engine/text/LanguageManager.h"
#include "engine/text/TextManager.h"
#include "engine/anim/mesh/AnimatedMeshManager.h"
#include "engine/anim/sprite/AnimationManager.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/elements/GUIAnim.h"
#include "engine/gui/elements/GUIOptionsGoal.h"
#include "engine/gui/elements/GUIShape.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/elements/GUIText.h"
#include "engine/gui/elements/GUITextures.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/gui/animators/GUIWindowAnimator.h"

#include <vector>

namespace
{
    // Calls each for the matching children of the section named list, or of the root itself when
    // list is null. A document without that section gives no calls, so every part of the input is
    // optional.
    template <typename Each>
    void forEach(const Engine::XML::Node& root, const wchar_t* list, const wchar_t* element, Each each)
    {
        if (const Engine::XML::Node* section = list ? root.GetChild(list, -1, false) : &root)
            for (const Engine::XML::Node* child : section->GetChildren(element, false))
                each(*child);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::Prepare();
    FuzzSupport::InstallManagers<Engine::Cursor, Engine::LanguageManager, Engine::TextManager, Engine::FontManager,
                                 Engine::Display, Engine::AnimationManager, Engine::AnimatedMesh2D::AnimatedMeshManager,
                                 Engine::GUISystem>();
    Engine::XML::Node root;
    if (!FuzzSupport::ReadDocument(data, size, root))
        return 0;
    using namespace Engine;
    // Locals are destroyed in reverse order, so the system, declared first, outlives the window
    // and the goals that keep a pointer to it.
    GUISystem system;
    // The system holds its managers weakly: they live here.
    const auto meshes = std::make_shared<AnimatedMesh2D::AnimatedMeshManager>();
    const auto animations = std::make_shared<AnimationManager>();
    system.SetAnimatedMeshManager(meshes);
    system.SetAnimationManager(animations);
    {
        // The document's shared sets as the PREFAB section of a GUI file.
        XML::Node section(L"PREFAB");
        // Sections the document lacks are left out. Those found are put under a PREFAB node inside
        // a GUI node, so that system.Load meets them nested as in a whole GUI file. This has to
        // come before the anim goals below, which are fetched from the system by name.
        for (const wchar_t* list : {L"TEXTURE_GOALS", L"SHAPE_GOALS", L"OPTION_GOALS", L"ANIM_GOALS", L"TOOLTIP_PARAMS",
                                    L"FFD_PARAMS", L"TEXT_PARAMS", L"ANIMATORS"})
            if (const XML::Node* found = root.FindChild(list))
                section.AddChild(*found);
        XML::Node gui(L"GUI");
        gui.AddChild(section);
        system.Load(gui);
    }

    // The goals, texts and tooltips below are given this window's address, so it has to stay in
    // place while they are in use.
    GUIWindow window(&system);
    const QUAD<float> screen(RECTANGLE<float>(0.0f, 0.0f, 800.0f, 600.0f));
    forEach(root, L"SHAPE_GOALS", L"SHAPE_GOAL", [&](const XML::Node& element) {
        auto goal = std::make_shared<GUIShapeGoal>(element, &window);
        // Goals are keyed by name: of two with the same name the later one replaces the earlier,
        // and only the later one is computed in the loop below.
        window.GetShapeGoals()[goal->GetName()] = goal;
    });
    for (const auto& [name, goal] : window.GetShapeGoals())
    {
        QUAD<float> out;
        goal->ComputeQuad(out, screen);
    }
    forEach(root, L"TEXTURE_GOALS", L"TEXTURE_GOAL", [&](const XML::Node& element) {
        auto goal = std::make_shared<GUITexturesGoal>(element, &window);
        window.GetTextureGoals()[goal->GetName()] = goal;
    });
    // With a null list the TEXT elements are taken straight from under the root, not from a
    // section.
    forEach(root, nullptr, L"TEXT", [&](const XML::Node& element) {
        GUIText text(&window);
        text.Load(element);
    });
    forEach(root, L"TOOLTIPS", L"TOOLTIP", [&](const XML::Node& element) {
        GUIToolTippParam tooltip(&window);
        tooltip.Load(element);
    });
    // The same ANIMATORS section has already gone to the system as prefabs; here each animator is
    // also created on its own, so that it can be stepped directly. An element that yields no
    // animator is skipped, and the eight steps of 0.125 add up to 1.0.
    forEach(root, L"ANIMATORS", L"ANIMATOR", [&](const XML::Node& element) {
        const std::shared_ptr<GUIWindowAnimator> animator = GUIWindowAnimator::CreateFrom(element, &system);
        if (!animator)
            return;
        for (int step = 0; step < 8; ++step)
            animator->Update(0.125f);
    });

    std::vector<std::wstring> names;
    // Only the name is read from the element here; the goal itself comes from the system, which
    // loaded it with the prefabs. A name the system does not know is passed over.
    forEach(root, L"ANIM_GOALS", L"ANIM_GOAL", [&](const XML::Node& element) {
        std::wstring name;
        element.GetAttributeValue(name, L"NAME");
        const std::shared_ptr<GUIAnimGoal> shared = system.GetAnimGoal(name);
        if (!shared)
            return;
        // The window is set on a copy, so that the goal shared through the system is not itself
        // bound to this window.
        auto goal = std::make_shared<GUIAnimGoal>(*shared);
        goal->SetWindow(&window);
        window.GetAnimGoals()[name] = goal;
        names.push_back(name);
    });
    GUIAnim state;
    // Every ordered pair is blended halfway, a goal with itself included: three names make nine
    // blends. The one state is carried from blend to blend without being reset, and a name
    // declared twice is simply met twice.
    for (const std::wstring& from : names)
        for (const std::wstring& to : names)
        {
            const GUIAnimGoal* a = window.FindAnimGoal(from);
            const GUIAnimGoal* b = window.FindAnimGoal(to);
            if (a && b)
                state.Interpolate(*a, 0.5f, *b, nullptr);
        }
    return 0;
}
