/*
 * Pins how a two-layer texture set reports, blends and copies its pictures, and how a goal parsed
 * from a TEXTURE_GOAL element works out its layer values. The set tests fill fields by hand, run
 * Blend, the copy constructor or assignment, and then compare pointers, alphas and cache flags.
 * The goal tests build their elements as text and query the getters, which may take a value from
 * the goal itself, from the current state of an owner window or from another goal registered
 * there. The TESSELATION variable is shared by the whole process and influences what a goal reads,
 * so the test that changes it ends by setting it to "0".
 */
#include "engine/gui/GUITestSupport.h"
#include "engine/anim/MeshFixtures.h"

#include "engine/anim/mesh/AnimatedAnimations.h"
#include "engine/anim/mesh/AnimatedMesh.h"
#include "engine/anim/mesh/AnimatedMeshInstance.h"
#include "engine/anim/sprite/Animation2D.h"
#include "engine/engine/app/Environment.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/gui/elements/GUITextures.h"
#include "engine/gui/window/GUIWindow.h"
#include "platform/win32/system/DebugOutput.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Engine;
using Engine::AnimatedMesh2D::AnimatedAnimations;
using Engine::AnimatedMesh2D::AnimatedMesh;
using GUITest::Parse;

namespace
{
    // The draw quad of a fresh set. The goal tests also expect it wherever a quad was neither
    // given nor inherited.
    const QUAD<float> kUnit = GUITest::Rect(0.0f, 0.0f, 1.0f, 1.0f);

    // Tests tell animations apart by pointer, not by name: two calls with the same name still give
    // two different pictures.
    std::shared_ptr<Animation2D> Anim(const std::wstring& name)
    {
        return std::make_shared<Animation2D>(name, nullptr);
    }

    // Fills layer 0 and leaves layer 1 at its defaults. Callers compare animation pointers
    // afterwards, so the set must reach them without going through the copy constructor, which
    // clones the animation.
    GUITextures Set(const std::wstring& name, std::shared_ptr<Animation2D> animation)
    {
        GUITextures set;
        set.SetName(name);
        set.animation[0] = std::move(animation);
        return set;
    }

    // The example mesh, with a rule set that keeps an instance "a" of "swing" playing.
    struct MeshLayer
    {
        std::shared_ptr<AnimatedMesh> mesh = std::make_shared<AnimatedMesh>(nullptr);
        // The rules are not bound to the mesh here. A test calls SetMesh itself, so it can look at
        // the mesh both before and after the rules drive it.
        std::shared_ptr<AnimatedAnimations> rules = std::make_shared<AnimatedAnimations>(Parse(
            LR"(<ANIMATED_ANIMATION NAME="rules"><EFFECT_PLAY EFFECT="PLAY_ADD_INST" PLAY_MODE="LOOP" INSTANCE_PREFAB="swing" INSTANCE_RENAME="a">"|a|"</EFFECT_PLAY></ANIMATED_ANIMATION>)"));

        MeshLayer() { mesh->Load(MeshFixtures::ExampleMeshElement()); }
    };

    // The owner is the window that inherited values are looked up in; it may be null for a goal
    // that inherits nothing.
    std::unique_ptr<GUITexturesGoal> Goal(const std::wstring& attributes, const std::wstring& content, GUIWindow* owner)
    {
        return std::make_unique<GUITexturesGoal>(
            Parse(L"<TEXTURE_GOAL NAME=\"goal\" " + attributes + L">" + content + L"</TEXTURE_GOAL>"), owner);
    }
}

TEST(GUITextures, DefaultSetDrawsNothingOverTheWholeWindow)
{
    const GUITextures set;
    for (uint8_t layer : {0, 1})
    {
        EXPECT_FALSE(set.animation[layer]);
        EXPECT_FALSE(set.animesh[layer]);
        EXPECT_EQ(set.drawQuad[layer], kUnit);
        EXPECT_EQ(set.options[layer].color, ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f));
        // The same value as DrawCache::kNoFrame, written out so that a change of the constant
        // itself is noticed too.
        EXPECT_EQ(set.drawCache[layer].frame, 0xFFFFFFFFu);
    }
    EXPECT_EQ(set.layerAlpha[0], 1.0f);
    EXPECT_EQ(set.layerAlpha[1], 0.0f);
    EXPECT_FALSE(set.secondLayerActive);
    EXPECT_FALSE(set.IsAnimating(0));
}

// A set's draw caches come into being when first written; until then they read as fresh ones.
// A copy takes their content, and a set assigned from one without caches must not keep clean
// caches of its former picture.
TEST(GUITextures, DrawCachesFollowTheSetTheyWereBuiltFor)
{
    GUITextures drawn;
    const GUITextures neverDrawn;
    // At t = 0.5 a blend marks existing caches dirty, but it must not create caches just to mark
    // them.
    drawn.Blend(neverDrawn, neverDrawn, 0.5f);
    EXPECT_FALSE(drawn.drawCache.IsMade()) << "a blend marks nothing";
    // The first write through a non-const set is what makes the caches. Frame and quads get values
    // unlike the defaults, so a lost or kept cache shows up below.
    drawn.drawCache[0].dirty = false;
    drawn.drawCache[0].frame = 3;
    drawn.drawCache[0].quads.resize(2);

    GUITextures copy(drawn);
    EXPECT_FALSE(copy.drawCache[0].dirty);
    EXPECT_EQ(copy.drawCache[0].quads.size(), 2u);
    // Assigning from a set without caches has to reset the ones already made: the clean flag and
    // two quads would otherwise describe a picture the set no longer holds.
    copy = neverDrawn;
    EXPECT_TRUE(copy.drawCache[0].dirty);
    EXPECT_EQ(copy.drawCache[0].frame, GUITextures::DrawCache::kNoFrame);
    EXPECT_TRUE(copy.drawCache[0].quads.empty());

    // The same call as above, but now there are caches to mark, so the dirty flag comes back. The
    // source stays without caches.
    drawn.Blend(neverDrawn, neverDrawn, 1.0f);
    EXPECT_TRUE(drawn.drawCache[0].dirty);
    EXPECT_FALSE(neverDrawn.drawCache.IsMade());
}

TEST(GUITextures, BlendCrossFadesOnlyDifferentPictures)
{
    const auto a = Anim(L"a");
    const auto b = Anim(L"b");
    // Shares the animation of the set it is blended with and differs in its quad and name, so a
    // blend between the two has nothing to cross-fade.
    GUITextures moved = Set(L"moved", a);
    // Held by pointer: a copy would clone the animation.
    const GUITextures toB = Set(L"to", b);
    const GUITextures from = Set(L"from", a);
    moved.drawQuad[0] = GUITest::Rect(0.5f, 0.5f, 1.0f, 1.0f);
    // One blend from "from" to the given set at t, with the expected outcome. For different
    // pictures layer 0 fades out as 1 - t and layer 1 fades in as t: t = 0.25 gives 0.75 and 0.25.
    // At both ends a single opaque layer remains, at t = 1 the target's animation on layer 0. The
    // name changes after the middle: 0.5 still gives "from", 0.51 gives "to".
    struct Case
    {
        const char* what;
        const GUITextures* to;
        float t;
        Animation2D* layer0;
        bool second;
        float alpha0;
        float alpha1;
        std::wstring name;
    } cases[] = {
        {"same picture elsewhere", &moved, 0.5f, a.get(), false, 1.0f, 0.0f, L"from"},
        {"different animation", &toB, 0.25f, a.get(), true, 0.75f, 0.25f, L"from"},
        {"just past half", &toB, 0.51f, a.get(), true, 0.49f, 0.51f, L"to"},
        {"end", &toB, 1.0f, b.get(), false, 1.0f, 0.0f, L"to"},
        {"start", &toB, 0.0f, a.get(), false, 1.0f, 0.0f, L"from"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GUITextures out;
        // Writing the flags creates the caches, so the blend has something to mark. Every row
        // expects both dirty afterwards, even those where one layer is shown.
        out.drawCache[0].dirty = out.drawCache[1].dirty = false;
        out.Blend(from, *c.to, c.t);
        EXPECT_EQ(out.animation[0].get(), c.layer0);
        EXPECT_EQ(out.secondLayerActive, c.second);
        EXPECT_FLOAT_EQ(out.layerAlpha[0], c.alpha0);
        // The alpha1 column counts only in rows that cross-fade; with the second layer off its
        // alpha is not compared.
        if (c.second)
        {
            EXPECT_FLOAT_EQ(out.layerAlpha[1], c.alpha1);
            EXPECT_EQ(out.animation[1].get(), b.get());
        }
        EXPECT_EQ(out.GetName(), c.name);
        EXPECT_TRUE(out.drawCache[0].dirty && out.drawCache[1].dirty);
    }
    // The picture stays, the place moves.
    GUITextures out;
    out.Blend(from, moved, 0.5f);
    // Layer 1 receives the target's quad even though it is not shown when both sets have the same
    // picture.
    EXPECT_EQ(out.drawQuad[1], moved.drawQuad[0]);
}

TEST(GUITextures, ChangeAndMotionFollowFrameAndInstances)
{
    GUITextures set = Set(L"set", Anim(L"a"));
    EXPECT_TRUE(set.IsChanged(0)) << "a new cache is dirty";
    // With the dirty flag cleared and frame 0 noted as drawn, IsChanged has to compare the frame
    // the animation is at. Position 0 matches; position 1 below does not, so the set counts as
    // changed while the flag stays clear.
    set.drawCache[0].dirty = false;
    set.drawCache[0].frame = 0;
    EXPECT_FALSE(set.IsChanged(0));
    EXPECT_FALSE(set.IsAnimating(0));
    set.animation[0]->position = 1.0f;
    EXPECT_TRUE(set.IsChanged(0));
    EXPECT_TRUE(set.IsAnimating(0));

    MeshLayer layer;
    GUITextures meshSet;
    meshSet.animesh[1] = layer.mesh;
    // Clearing the flag shows that the change reported next comes from the mesh and not from a new
    // cache.
    meshSet.drawCache[1].dirty = false;
    EXPECT_TRUE(meshSet.IsChanged(1));
    EXPECT_TRUE(meshSet.IsChanged(1)) << "every call while a mesh is shown";
    EXPECT_FALSE(meshSet.IsAnimating(1)) << "no instance plays";
    // Binding the rules is enough to start instance "a"; no update is needed before the set counts
    // as animating.
    layer.rules->SetMesh(layer.mesh);
    EXPECT_TRUE(meshSet.IsAnimating(1));
}

// A copy's mesh must follow its own rules; a copied rule set left running would ignore the
// binding and never drive the copied mesh.
TEST(GUITextures, CopyOwnsBoundObjectsAssignmentSharesThem)
{
    MeshLayer layer;
    // The source is bound before it is copied, so the copy must rebind its cloned rules to its
    // cloned mesh instead of leaving them on the source's mesh.
    layer.rules->SetMesh(layer.mesh);
    GUITextures source = Set(L"source", Anim(L"a"));
    source.animesh[0] = layer.mesh;
    source.animatedAnimesh[0] = layer.rules;

    const GUITextures copy(source);
    ASSERT_TRUE(copy.animation[0] && copy.animesh[0] && copy.animatedAnimesh[0]);
    EXPECT_NE(copy.animation[0], source.animation[0]);
    EXPECT_NE(copy.animesh[0], source.animesh[0]);
    EXPECT_NE(copy.animatedAnimesh[0], source.animatedAnimesh[0]);
    EXPECT_TRUE(copy.animatedAnimesh[0]->IsRunning());
    EXPECT_EQ(copy.animatedAnimesh[0]->GetMesh(), copy.animesh[0]);
    EXPECT_TRUE(copy.IsAnimating(0)) << "the copied rules started the copied mesh";

    GUITextures assigned;
    // Declaration and assignment are kept apart on purpose: written as one initialisation this
    // would call the copy constructor and clone the three objects instead of sharing them.
    assigned = source;
    EXPECT_EQ(assigned.animation[0], source.animation[0]);
    EXPECT_EQ(assigned.animesh[0], source.animesh[0]);
    EXPECT_EQ(assigned.animatedAnimesh[0], source.animatedAnimesh[0]);
}

TEST(GUITexturesGoal, DefaultInheritDoesNotReachTheDrawQuad)
{
    GUIWindow window;
    // A reference into the window's own state, so the goals below see what is written here. The
    // quad and the 7 differ from the defaults, which makes an inherited value recognisable.
    GUITextures& current = window.GetCurrentState().aniNormal;
    current = Set(L"current", Anim(L"a"));
    current.drawQuad[0] = GUITest::Rect(0.25f, 0.25f, 0.5f, 0.5f);
    current.subdivide[0] = 7;

    const auto goal = Goal(L"", L"<DEFAULT_INHERT USE=\"ACTUAL\"/>", &window);
    EXPECT_EQ(goal->GetDrawQuad(0), kUnit);
    EXPECT_EQ(goal->GetAnimation(0), current.animation[0]);
    EXPECT_EQ(goal->GetSubdivide(0), 7u);

    // A key of the goal makes the value its own again; the inherit element then wins over it.
    const auto own =
        Goal(L"SUBDIVIDE=\"2\"", L"<DEFAULT_INHERT USE=\"ACTUAL\"/><DRAW_QUAD_INHERT USE=\"ACTUAL\"/>", &window);
    // The goal's own key gives 2 and not the inherited 7, although the default rule still covers
    // the other values.
    EXPECT_EQ(own->GetSubdivide(0), 2u);
    EXPECT_EQ(own->GetDrawQuad(0), current.drawQuad[0]);

    // The copy's draw quad is its own, whatever the source's inheritance rule said.
    const GUITexturesGoal copy(*own);
    EXPECT_EQ(copy.GetDrawQuad(0), kUnit);
    EXPECT_EQ(copy.GetSubdivide(0), 2u);
}

TEST(GUITexturesGoal, TextureGoalsInheritFromNormalSets)
{
    GUIWindow window;
    // The sources hold different numbers, so the result tells which one answered: 4 for the normal
    // set, 9 for the mark set, 5 for the named goal.
    window.GetCurrentState().aniNormal.subdivide[0] = 4;
    window.GetCurrentState().aniMark.subdivide[0] = 9;
    window.GetTextureGoals()[L"other"] =
        std::shared_ptr<GUITexturesGoal>(Goal(L"NAME=\"other\" SUBDIVIDE=\"5\"", L"", &window));
    const auto named = Goal(L"", L"<SUBDIVIDE_INHERT USE_FROM=\"other\"/>", &window);
    const auto unknown = Goal(L"", L"<SUBDIVIDE_INHERT USE_FROM=\"missing\"/>", &window);
    const auto last = Goal(L"", L"<SUBDIVIDE_INHERT USE=\"LAST\"/>", &window);
    EXPECT_EQ(named->GetSubdivide(0), 5u);
    EXPECT_EQ(unknown->GetSubdivide(0), 4u) << "an unknown name gives the current NORMAL set";
    EXPECT_EQ(last->GetSubdivide(0), 0u) << "an empty history gives the goal's own value";
    // Compares addresses: an unknown name hands back the current normal set itself, not a copy.
    EXPECT_EQ(&window.GetTextureGoal(L"missing"), &window.GetCurrentState().aniNormal);
}

TEST(GUITexturesGoal, SubdivideWithoutTesselationAppliesUnlessTesselationIsOn)
{
    Environment& environment = *MyEngine::GetInstance()->GetEnvironment();
    // A null tesselation leaves the variable untouched. That row stands first, because the later
    // ones set the variable and nothing removes it again.
    struct Case
    {
        const wchar_t* tesselation;
        uint32_t expected;
    } cases[] = {{nullptr, 3}, {L"0", 3}, {L"1", 0}};
    for (const Case& c : cases)
    {
        if (c.tesselation)
            environment.SetVariable(std::wstring(L"TESSELATION"), std::wstring(c.tesselation));
        const auto goal = Goal(L"SUBDIVIDE_WO_TESSELATION=\"3\"", L"", nullptr);
        EXPECT_EQ(goal->GetSubdivide(0), c.expected) << (c.tesselation ? "TESSELATION set" : "TESSELATION missing");
    }
    // "0" behaves like a missing variable, so SUBDIVIDE_WO_TESSELATION goes on applying in tests
    // that run later, such as the "SOFT" row of the next one.
    environment.SetVariable(std::wstring(L"TESSELATION"), std::wstring(L"0"));
}

TEST(GUITexturesGoal, SubdivisionDeeperThanSixIsReadAsSixWithAWarningNamingTheGoal)
{
    // 6 is the deepest value taken as it is; 7 is the first to be cut. 4000000000 still fits into
    // 32 unsigned bits but would be negative as a signed number, so it must be cut from above as
    // well.
    struct Case
    {
        const wchar_t* attributes;
        uint32_t expected;
        bool warned;
    } cases[] = {
        {L"NAME=\"FINE\" SUBDIVIDE=\"6\"", 6, false},
        {L"NAME=\"DEEP\" SUBDIVIDE=\"7\"", 6, true},
        {L"NAME=\"HUGE\" SUBDIVIDE=\"4000000000\"", 6, true},
        {L"NAME=\"SOFT\" SUBDIVIDE_WO_TESSELATION=\"9\"", 6, true},
    };
    for (const Case& c : cases)
    {
        std::string warnings;
        // The observer writes to a local string by reference and is therefore removed before that
        // string goes out of scope. As it is gone before GetSubdivide is called, the warning has
        // to come from building the goal.
        Platform::SetDebugOutputObserver([&warnings](const std::string& line) {
            if (line.find(" WAR ") != std::string::npos)
                warnings += line;
        });
        const auto goal = Goal(c.attributes, L"", nullptr);
        Platform::SetDebugOutputObserver({});
        EXPECT_EQ(goal->GetSubdivide(0), c.expected);
        const std::wstring name = goal->GetName();
        EXPECT_EQ(warnings.find(std::string(name.begin(), name.end())) != std::string::npos, c.warned) << warnings;
        // The first and last line break are at the same place when there is one line, and both
        // searches give npos when there is none.
        EXPECT_EQ(warnings.find('\n') == warnings.rfind('\n'), true) << "at most one line";
    }
}

TEST(GUITexturesGoal, UnknownNamesLeaveLayerEmptyAndOptionsAreRead)
{
    const auto goal = Goal(L"ANIMATION=\"no such animation\" ANIMESH=\"no such mesh\"",
                           L"<OPTIONS COLORKEY=\"FF808080\"/><DRAW_QUAD L=\"0\" T=\"0\" R=\"1\" B=\"1\"/>"
                           L"<DRAW_QUAD_REL L=\"0.5\" T=\"0\" R=\"1\" B=\"1\"/>",
                           nullptr);
    EXPECT_FALSE(goal->GetAnimation(0));
    EXPECT_FALSE(goal->GetAnimesh(0));
    // 80 in hexadecimal is 128, and 128 / 255 is about 0.502, within the tolerance of 0.01. The
    // leading FF is the alpha, hence exactly 1.
    EXPECT_NEAR(goal->GetOptions(0).color.r, 0.5f, 0.01f);
    EXPECT_EQ(goal->GetOptions(0).color.a, 1.0f);
    EXPECT_EQ(goal->GetDrawQuad(0), GUITest::Rect(0.5f, 0.0f, 1.0f, 1.0f)) << "the relative quad is read last";
}

// A window blends its current set towards goals that may hand that very set back.
TEST(GUITextures, BlendTowardsItselfKeepsBothEnds)
{
    const auto a = Anim(L"a");
    const auto b = Anim(L"b");
    const GUITextures from = Set(L"from", a);
    GUITextures current = Set(L"current", b);
    // The set is written to and read as the target at once. Putting a on layer 0 before b has been
    // saved would lose b, which must end up on layer 1.
    current.Blend(from, current, 0.25f);
    EXPECT_EQ(current.animation[0], a);
    EXPECT_EQ(current.animation[1], b);
    EXPECT_TRUE(current.secondLayerActive);
}
