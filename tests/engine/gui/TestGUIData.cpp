/*
 * Loads the example GUI and language files and checks that goals, animators and texts resolve to
 * the expected values. An ExampleSystem reads the files into one GUISystem, and each test copies
 * the shared goals it needs into a window of its own. A goal may leave values open and take them
 * from that window's current state or from another of its goals, so the tests fill the window
 * first and read the goals afterwards. The text test works without a GUI system, on a TextManager
 * and its languages.
 */
#include "GUITestSupport.h"

#include "engine/engine/app/ApplicationParams.h"
#include "engine/engine/core/StringHelpers.h"
#include "engine/anim/mesh/AnimatedMeshManager.h"
#include "engine/anim/sprite/AnimationManager.h"
#include "engine/gui/elements/GUIAnim.h"
#include "engine/gui/elements/GUIOptionsGoal.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/elements/GUIShape.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/gui/animators/GUIWindowAnimator.h"
#include "engine/text/LanguageManager.h"
#include "engine/text/TextManager.h"
#include "support/BuildPaths.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <initializer_list>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

using namespace Engine;

namespace
{
    XML::Node ReadData(const std::string& file)
    {
        // Binary mode keeps the bytes as they are for the conversion below. A file that cannot be
        // opened arrives there as empty text.
        std::ifstream in(TestSupport::BesideTestExecutable(std::string(MAHJONGG_DATA_DIR) + file), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        XML::Node root;
        // 65001 is the UTF-8 code page; without it the umlauts in the German texts would not
        // survive the widening.
        EXPECT_TRUE(root.Deserialize(ToWide(bytes.str(), 65001), false, true)) << file;
        return root;
    }
}

namespace
{
    // A GUI system that has read example files, with managers of its own (it holds them weakly).
    struct ExampleSystem
    {
        explicit ExampleSystem(std::initializer_list<const char*> files)
        {
            // Both managers are in place before the first Load, so they can be reached while the
            // files are read.
            system.SetAnimatedMeshManager(meshes);
            system.SetAnimationManager(animations);
            for (const char* file : files)
                system.Load(ReadData(file));
        }

        // A window's own copy of a shared set, as a PREFAB entry makes it.
        template <typename Goal, typename Map>
        void Adopt(Map& goals, const std::shared_ptr<Goal>& shared, const std::wstring& name, GUIWindow& window)
        {
            // ASSERT returns from Adopt only, not from the calling test. A missing goal leaves the
            // map without an entry, which is why the tests check the map's size after their loops.
            ASSERT_NE(shared, nullptr) << std::string(name.begin(), name.end());
            // The copy gets the window as its owner; setting that on the shared goal would change
            // it for every other user.
            auto goal = std::make_shared<Goal>(*shared);
            goal->SetOwner(&window);
            goals[name] = goal;
        }

        // Declared before system, so the managers are built first and destroyed last; these
        // pointers are what keeps them alive.
        const std::shared_ptr<AnimatedMesh2D::AnimatedMeshManager> meshes =
            std::make_shared<AnimatedMesh2D::AnimatedMeshManager>();
        const std::shared_ptr<AnimationManager> animations = std::make_shared<AnimationManager>();
        GUISystem system;
    };
}

TEST(GUIData, ExampleShapeGoalsResolve)
{
    ExampleSystem examples({"GUI/elements.xml"});
    // Made after examples and so destroyed before it, which keeps the system pointer valid for the
    // window's whole life.
    GUIWindow window(&examples.system);
    for (const wchar_t* name : {L"DIALOG_OPEN", L"DIALOG_CLOSED", L"BADGE", L"BADGE_PRESSED"})
        examples.Adopt(window.GetShapeGoals(), examples.system.GetShapeGoal(name), name, window);
    ASSERT_EQ(window.GetShapeGoals().size(), 4u);
    for (const wchar_t* name : {L"QUIT_QUESTION", L"PAIRS_LEFT", L"HELLO_PLAYER"})
        EXPECT_NE(examples.system.GetTextParam(name), nullptr);
    ASSERT_NE(examples.system.GetToolTipParam(L"TIME"), nullptr);
    EXPECT_NE(examples.system.GetToolTipParam(L"QUIT"), nullptr);

    // The dialog keeps 4:3 in a screen of another shape.
    QUAD<float> out;
    window.GetShapeGoals()[L"DIALOG_OPEN"]->ComputeQuad(out, GUITest::Rect(0, 0, 800, 600));
    EXPECT_NEAR(out.GetEdgeLength(0) / out.GetEdgeLength(1), 4.0f / 3.0f, 1e-4f);

    // Set after the goals were adopted, to show that open values are looked up when asked for:
    // DIALOG_CLOSED then reports 30, while BADGE_PRESSED keeps its own -12.
    window.GetCurrentState().shape.SetRotation(30.0f);
    const GUIShapeGoal& pressed = *window.GetShapeGoals()[L"BADGE_PRESSED"];
    EXPECT_EQ(pressed.GetRelativ(0), window.GetShapeGoals()[L"BADGE"]->GetRelativ(0));
    EXPECT_EQ(pressed.GetRotation(0), -12.0f) << "no history yet: its own";
    EXPECT_EQ(pressed.GetRotCenter(0), cml::vector2f(0.5f, 0.5f)) << "the current shape's";
    EXPECT_EQ(window.GetShapeGoals()[L"DIALOG_CLOSED"]->GetRotation(0), 30.0f);
}

TEST(GUIData, ExampleTextsFormatInBothLanguages)
{
    LanguageManager languages;
    ApplicationParams application;
    TextManager texts(languages, application);
    texts.Load(ReadData("texte_de.lng"));
    texts.Load(ReadData("texte_en.lng"));
    // Both files are loaded before a language is chosen, and the later switch to ENG needs no
    // reload: GetText follows the active language.
    ASSERT_TRUE(languages.SetActiveLanguage(L"GER"));
    std::wstring out;
    EXPECT_EQ(texts.GetText(L"GUI_PAIRS_LEFT").Format(out, 3, 5), L"3 von 5 Paaren übrig");
    // Anna is passed first but appears last, so the text picks its arguments by position and a
    // translation may reorder them.
    EXPECT_EQ(texts.GetText(L"GUI_SWAP").Format(out, L"Anna", L"Bert"), L"Bert tauscht mit Anna");
    ASSERT_TRUE(languages.SetActiveLanguage(L"ENG"));
    // 12.25 is exact in binary and lies midway between 12.2 and 12.3; the expected text has the
    // even digit.
    EXPECT_EQ(texts.GetText(L"GUI_TIME").Format(out, 12.25f), L"Time: 12.2 s");
    // Has to be set before the text is resolved. The call below follows two levels: the reference
    // to GUI_HELLO_PLAYER, then the player's name inside that text.
    texts.GetVariable(L"$(PLAYER_NAME)").SetText(L"Anna");
    EXPECT_EQ(texts.ResolveReferences(L"#(GUI_HELLO_PLAYER)"), L"Hello, Anna!");
}

TEST(GUIData, PrefabAnimatorsAndButtonLooksLoad)
{
    ExampleSystem examples({"GUI/animators.xml"});
    std::map<std::wstring, std::shared_ptr<GUIWindowAnimator>> prefabs;
    for (const wchar_t* name : {L"DRIFT", L"FLOAT", L"SWING", L"WOBBLE", L"BREATHE", L"JELLY", L"GLOW", L"BLINK",
                                L"HINT", L"MARKED_PULSE", L"SCRIPTED_GLOW"})
        if (const std::shared_ptr<GUIWindowAnimator> prefab = examples.system.GetAnimator(name))
            prefabs[name] = std::shared_ptr<GUIWindowAnimator>(prefab->Clone());
    ASSERT_EQ(prefabs.size(), 11u);
    // Shows that Clone keeps the derived type and does not cut the animator down to its base.
    EXPECT_TRUE(std::dynamic_pointer_cast<GUIWindowColorCatmull>(prefabs[L"BLINK"]));
    EXPECT_EQ(prefabs[L"HINT"]->children.size(), 1u);
    EXPECT_EQ(prefabs[L"MARKED_PULSE"]->optionsBlend.size(), 2u);
    GUIWindowAnimator& scripted = *prefabs[L"SCRIPTED_GLOW"];
    // The loaded value has to be read before Update, since a single step of 1.0 changes it from
    // 0.5 to 1.0.
    EXPECT_FLOAT_EQ(scripted.blend.to, 0.5f);
    scripted.Update(1.0f);
    EXPECT_FLOAT_EQ(scripted.blend.to, 1.0f);

    GUIWindow window(&examples.system);
    for (const wchar_t* name : {L"NORMAL", L"MARKED", L"DISABLED", L"HIDDEN"})
        examples.Adopt(window.GetOptionsGoals(), examples.system.GetOptionGoal(name), name, window);
    ASSERT_EQ(window.GetOptionsGoals().size(), 4u);
    // Set after adoption, so the 3.0 expected below can only come from a lookup at reading time:
    // DISABLED asks NORMAL, which asks the window's current options.
    window.GetCurrentState().options.SetEbene(3.0f);
    const GUIOptionsGoal& disabled = *window.GetOptionsGoals()[L"DISABLED"];
    EXPECT_FALSE(disabled.GetEnabled(0));
    EXPECT_EQ(disabled.GetEbene(0), 3.0f) << "from NORMAL, which takes it from the current options";
    EXPECT_EQ(window.GetOptionsGoals()[L"HIDDEN"]->GetInputFlags(0),
              GUIInputFlags::IGNORE_THIS | GUIInputFlags::IGNORE_SUBS);
    EXPECT_EQ(window.GetOptionsGoals()[L"MARKED"]->GetSound(GUISoundEvent::VISIBLE, 0), L"ButtonMark");
}

// The shared anim goals take the example shape goals, options templates and texture goals.
TEST(GUIData, ExampleAnimGoalsBlendThroughTheirWaypoints)
{
    // Meshes need a renderer for their textures; the example figure's goal stays without one here.
    ExampleSystem examples({"GUI/elements.xml", "GUI/animgoals.xml"});
    GUISystem& system = examples.system;
    GUIWindow window(&system);
    // Shape and texture goals go into the window before the anim goals, which find their parts
    // there by name.
    for (const wchar_t* name : {L"DIALOG_OPEN", L"DIALOG_CLOSED", L"BADGE", L"BADGE_PRESSED"})
        examples.Adopt(window.GetShapeGoals(), system.GetShapeGoal(name), name, window);
    for (const wchar_t* name : {L"COUNTER", L"FIGURE"})
        examples.Adopt(window.GetTextureGoals(), system.GetTextureGoal(name), name, window);
    const GUITexturesGoal& figure = *window.GetTextureGoals()[L"FIGURE"];
    EXPECT_EQ(figure.GetSubdivide(0), 4u);
    EXPECT_EQ(window.GetTextureGoals()[L"COUNTER"]->GetDrawQuad(0), GUITest::Rect(0.5f, 0.0f, 1.0f, 1.0f));

    for (const wchar_t* name : {L"DIALOG_SHOWN", L"DIALOG_HIDDEN", L"BADGE_DOWN"})
    {
        const std::shared_ptr<GUIAnimGoal> shared = system.GetAnimGoal(name);
        ASSERT_NE(shared, nullptr) << std::string(name, name + wcslen(name));
        auto goal = std::make_shared<GUIAnimGoal>(*shared);
        // Anim goals are tied to their window through SetWindow and not SetOwner, so Adopt cannot
        // be used for them.
        goal->SetWindow(&window);
        window.GetAnimGoals()[name] = goal;
    }
    const GUIAnimGoal& shown = *window.FindAnimGoal(L"DIALOG_SHOWN");
    // Compares addresses: the anim goal must lead to the window's own copy of FIGURE, not to the
    // shared one in the system.
    EXPECT_EQ(shown.GetAniNormal(0), &figure);
    EXPECT_FLOAT_EQ(window.FindAnimGoal(L"DIALOG_HIDDEN")->speed, 0.5f);

    // Halfway between the closed dialog's shape and the open one, at the waypoint's look.
    GUIAnim state;
    // At 0.7 the state already bears the name of the goal it moves to, although its rectangle
    // still equals that of DIALOG_CLOSED and its picture is COUNTER's. The name alone therefore
    // does not tell that a blend has finished.
    state.Interpolate(*window.FindAnimGoal(L"DIALOG_HIDDEN"), 0.7f, shown, nullptr);
    EXPECT_EQ(state.shape.GetRelativ(0), window.GetShapeGoals()[L"DIALOG_CLOSED"]->GetRelativ(0));
    EXPECT_EQ(state.aniNormal.animation[0], window.GetTextureGoals()[L"COUNTER"]->GetAnimation(0));
    EXPECT_EQ(state.GetName(), L"DIALOG_SHOWN");
}
