/*
 * Loads animations and textures from XML files and strings into AnimationManager objects and
 * checks what comes out: registered names, frames, clones, texture ownership and play driven by
 * the engine's update signal. Textures live in texture managers that the renderer creates and
 * counts, while frame parts keep only weak handles, so the ownership tests compare the renderer's
 * count before and after objects die. Tests that read image files mount the data folders first;
 * the others use animations that need no image. The last test runs without a fixture and needs an
 * engine that has no renderer.
 */
#include "engine/anim/AnimationFixture.h"
#include "engine/engine/core/Error.h"
#include "engine/engine/enums/AnimationEnums.h"
#include "engine/engine/time/Timer.h"
#include "support/BuildPaths.h"
#include "support/MountList.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using Engine::Animation2D;
using Engine::AnimationManager;

namespace
{
    // Widens char by char without decoding, so it suits ASCII paths; a character of several bytes
    // would turn into several wide ones.
    std::wstring AnimationManagerWide(const std::string& path)
    {
        return std::wstring(path.begin(), path.end());
    }
}

// The game's data and the build's drawn sheets are mounted, as the game has them.
class AnimationContent : public AnimationTest
{
protected:
    void SetUp() override
    {
        AnimationTest::SetUp();
        TestSupport::MountList::MountFolder(AnimationManagerWide(TestSupport::BesideTestExecutable(MAHJONGG_DATA_DIR)),
                                            200, true);
        TestSupport::MountList::MountFolder(
            AnimationManagerWide(TestSupport::BesideTestExecutable(MAHJONGG_CONTENT_DIR)), 100, true);
    }

    // The texel of a frame's first part at its top-left corner, a few texels in.
    static Engine::ColorRGBA CornerOf(const Animation2D::Frame& frame)
    {
        // The part holds a weak handle; the locked pointer keeps the texture alive while the texel
        // is read.
        const auto texture = frame.parts[0].texture.lock();
        Engine::ColorRGBA colour;
        // The function returns a value, so a fatal ASSERT can not be used here. A missing texture
        // is recorded as a failure and the untouched colour goes back to the caller.
        EXPECT_NE(texture, nullptr);
        if (texture)
        {
            // Three texels inwards keeps the sample off the edge of the cell: a part with left 97
            // and top 1 is read at (100, 4).
            EXPECT_TRUE(texture->GetTexel(colour, static_cast<int32_t>(frame.parts[0].rect.left) + 3,
                                          static_cast<int32_t>(frame.parts[0].rect.top) + 3));
        }
        return colour;
    }

    TestSupport::MountList mounts;
};

// One file holds several forms of definition, and each block below looks at one named animation
// from it. Colours tell which cell of the sheet a frame was cut from, so a wrong rectangle shows
// even where the frame count is right.
TEST_F(AnimationContent, ExampleFileLoadsEveryForm)
{
    AnimationManager manager;
    Engine::XML::Node file;
    ASSERT_TRUE(file.Load(std::wstring(L"Animations/example.anim")));
    manager.Load(file);

    const std::shared_ptr<Animation2D> strip = manager.Get(L"strip");
    ASSERT_NE(strip, nullptr) << "the texture's default animation";
    ASSERT_EQ(strip->frames.size(), 1u);
    EXPECT_EQ(strip->frames[0].width, 128);

    const std::shared_ptr<Animation2D> counter = manager.Get(L"counter");
    ASSERT_NE(counter, nullptr);
    ASSERT_EQ(counter->frames.size(), 5u);
    EXPECT_FALSE(counter->IsPaused());
    EXPECT_TRUE(counter->autoUpdateOnPlay);
    // Frame k must show cell k, which pins the order of cutting as well as the number of cells.
    for (int cell = 0; cell < 5; ++cell)
        EXPECT_EQ(CornerOf(counter->frames[cell]).ToABGR(), CellColour(cell).ToABGR()) << "frame " << cell;

    const std::shared_ptr<Animation2D> countdown = manager.Get(L"countdown");
    ASSERT_NE(countdown, nullptr);
    ASSERT_EQ(countdown->frames.size(), 4u);
    EXPECT_EQ(countdown->playType, static_cast<uint32_t>(Engine::AnimPlayMode::FORWARD_BACKWARD));
    EXPECT_TRUE(countdown->reloadOnClone);
    // Frame 0 is cell 3 here, so the countdown starts at the high end. The bounds fit cells of 32
    // texels with one texel left out on each side: 3 * 32 + 1 = 97 and 4 * 32 - 1 = 127.
    const Engine::RECTANGLE<float>& last = countdown->frames[0].parts[0].rect;
    EXPECT_EQ(last.left, 97.0f);
    EXPECT_EQ(last.right, 127.0f);
    EXPECT_EQ(last.top, 1.0f);
    EXPECT_EQ(last.bottom, 31.0f);
    EXPECT_EQ(CornerOf(countdown->frames[0]).ToABGR(), CellColour(3).ToABGR());

    const std::shared_ptr<Animation2D> rows = manager.Get(L"rows");
    ASSERT_NE(rows, nullptr);
    // The length may lie between 7 and 9, so only the first seven entries are compared. The lower
    // bound must be an ASSERT, as begin() + 7 below is invalid on a shorter order.
    ASSERT_GE(rows->order.size(), 7u);
    ASSERT_LE(rows->order.size(), 9u);
    EXPECT_EQ(std::vector<uint32_t>(rows->order.begin(), rows->order.begin() + 7),
              (std::vector<uint32_t>{0, 1, 0, 0, 1, 0, 1}));
    EXPECT_EQ(CornerOf(rows->frames[0]).ToABGR(), CellColour(2).ToABGR());
    EXPECT_EQ(CornerOf(rows->frames[1]).ToABGR(), CellColour(3).ToABGR());
    EXPECT_LE(rows->position, 2.0f);

    const std::shared_ptr<Animation2D> pair = manager.Get(L"pair");
    ASSERT_NE(pair, nullptr);
    ASSERT_EQ(pair->frames.size(), 1u);
    ASSERT_EQ(pair->frames[0].parts.size(), 2u);
    EXPECT_EQ(CornerOf(pair->frames[0]).ToABGR(), CellColour(0).ToABGR());
    // Comparing the pointers shows that both animations use the same texture object, not two loads
    // of one image.
    EXPECT_EQ(pair->frames[0].parts[1].texture.lock(), strip->frames[0].parts[0].texture.lock());
}

// Names are unique within a manager and the first holder wins. The default animation is registered
// before the ANIMATION_2D elements are read, so the element "strip" with speed 3 comes too late
// and the speed stays 24.
TEST_F(AnimationContent, DefaultAnimationOfATextureComesFirst)
{
    AnimationManager manager;
    manager.Load(
        ParseElement(L"<ANIMATIONS><TEXTURES>"
                     L"<TEXTUR2D NAME=\"strip\" FILE_NAME=\"Animations/strip.png\" CREATE_DEFAULT_ANIMATION=\"1\"/>"
                     L"</TEXTURES>"
                     L"<ANIMATION_2D NAME=\"strip\" ANIMSPEED=\"3\"/>"
                     L"<ANIMATION_2D NAME=\"twice\" ANIMSPEED=\"4\"/>"
                     L"<ANIMATION_2D NAME=\"twice\" ANIMSPEED=\"5\"/>"
                     L"</ANIMATIONS>"));
    ASSERT_NE(manager.Get(L"strip"), nullptr);
    EXPECT_EQ(manager.Get(L"strip")->speed, 24.0f) << "the ANIMATION_2D of the same name is refused";
    EXPECT_EQ(manager.Get(L"strip")->frames.size(), 1u);
    ASSERT_NE(manager.Get(L"twice"), nullptr);
    EXPECT_EQ(manager.Get(L"twice")->speed, 4.0f) << "the first of a name stays";

    // Passing false only asks for the texture manager and does not make one; loading the TEXTURES
    // element has already done so.
    const std::shared_ptr<Engine::Texture2D> texture =
        manager.GetTextureManager(false).lock()->GetTexture2D(L"strip").lock();
    ASSERT_NE(texture, nullptr);
    // The name is taken, so the call reports false and must leave the holder as it was, which the
    // speed of 4 proves.
    EXPECT_FALSE(manager.AddDefaultAnimationFromTexture(L"twice", texture));
    EXPECT_EQ(manager.Get(L"twice")->speed, 4.0f);
    // Creating only builds the animation and hands it to the caller; unlike the Add call above it
    // leaves the registry alone.
    const std::shared_ptr<Animation2D> made = manager.CreateAnimationFromTexture(L"made", texture);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->frames.size(), 1u);
    EXPECT_EQ(manager.Get(L"made"), nullptr) << "not registered";
}

// Three objects use the texture manager of "own": the registered animation and two clones. They go
// in the order first clone, registered one, second clone, and the count may drop only at the last.
TEST_F(AnimationContent, ClonesShareTheirTexturesUntilTheLastGoes)
{
    AnimationManager manager;
    manager.Load(ParseElement(L"<ANIMATIONS><ANIMATION_2D NAME=\"own\">"
                              L"<TEXTURES><TEXTUR2D NAME=\"owncells\" FILE_NAME=\"Animations/cells.png\"/></TEXTURES>"
                              L"<FRAMES TEXTUR=\"owncells\"/>"
                              L"</ANIMATION_2D></ANIMATIONS>"));
    ASSERT_NE(manager.Get(L"own"), nullptr);
    // Taken after loading, so the number already includes the texture manager of "own"; cloning
    // must not raise it.
    const size_t loaded = renderer->TextureManagerCount();
    std::shared_ptr<Animation2D> first = manager.CloneAnimation2D(L"own");
    std::shared_ptr<Animation2D> second = manager.CloneAnimation2D(L"own");
    ASSERT_FALSE(second->frames[0].parts[0].texture.expired());

    first.reset();
    EXPECT_FALSE(second->frames[0].parts[0].texture.expired())
        << "the first copy to die keeps the textures of the others";
    EXPECT_FALSE(manager.Get(L"own")->frames[0].parts[0].texture.expired());
    EXPECT_EQ(renderer->TextureManagerCount(), loaded);
    // Removing the name drops the registry's hold, but the second clone still needs the textures
    // and the count stays.
    EXPECT_TRUE(manager.Remove(L"own"));
    EXPECT_EQ(renderer->TextureManagerCount(), loaded);
    second.reset();
    EXPECT_EQ(renderer->TextureManagerCount(), loaded - 1) << "the last one gives the texture manager back";
}

// Definition files can be named by a list, by a child element or by an attribute. Two of the named
// files do not exist, and loading has to pass over them and still take in the others.
TEST_F(AnimationContent, TextureDefinitionFilesFromEveryKey)
{
    TestSupport::TempFolder folder;
    folder.Write("defs/a.tex",
                 "<TEXTURES><TEXTUR2D NAME=\"filecells\" FILE_NAME=\"Animations/cells.png\"/></TEXTURES>");
    folder.Write(
        "defs/b.tex",
        "<TEXTURES><TEXTUR2D NAME=\"filestrip\" FILE_NAME=\"Animations/strip.png\" CREATE_DEFAULT_ANIMATION=\"1\"/></TEXTURES>");
    TestSupport::MountList::MountFolder(folder.Root(), 300, true);

    AnimationManager manager;
    // In the list each path stands between bars inside quotes. The missing entry comes after a
    // good one here, and none.tex after b.tex.
    manager.Load(ParseElement(
        L"<ANIMATIONS><TEXTURE_FILES>\"|defs/a.tex|\" \"|defs/missing.tex|\"</TEXTURE_FILES>"
        L"<TEXTURE_FILE FILE_NAME=\"defs/b.tex\"/><TEXTURE_FILE FILE_NAME=\"defs/none.tex\"/></ANIMATIONS>"));
    const std::shared_ptr<Engine::TextureManager> textures = manager.GetTextureManager(false).lock();
    ASSERT_NE(textures, nullptr);
    EXPECT_FALSE(textures->GetTexture2D(L"filecells").expired());
    EXPECT_FALSE(textures->GetTexture2D(L"filestrip").expired());
    EXPECT_NE(manager.Get(L"filestrip"), nullptr) << "default animations come to the loading manager";

    // An animation's own definitions: the attribute and the child element.
    Animation2D animation(L"", &manager);
    // This animation is never added to the manager. Its own definitions give it a texture manager
    // of its own, and "filecells" now exists in both, so the pointer comparison below shows which
    // one the frames were taken from.
    animation.Load(
        ParseElement(L"<ANIMATION_2D NAME=\"own\" TEXTURE_FILE=\"defs/a.tex\"><TEXTURE_FILE FILE_NAME=\"defs/b.tex\"/>"
                     L"<FRAMES TEXTUR=\"filecells\"/></ANIMATION_2D>"));
    const std::shared_ptr<Engine::TextureManager> own = animation.textureManager.lock();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, textures);
    ASSERT_EQ(animation.frames.size(), 1u);
    EXPECT_EQ(animation.frames[0].parts[0].texture.lock(), own->GetTexture2D(L"filecells").lock())
        << "the own manager is asked first";
    EXPECT_FALSE(own->GetTexture2D(L"filestrip").expired());
    AnimationManager* engineDefault = Engine()->GetAnimationManager();
    EXPECT_NE(engineDefault->Get(L"filestrip"), nullptr)
        << "the animation's own definitions give theirs to the engine's manager";
    // The engine's manager is not a local of this test, so the name added to it is taken out by
    // hand.
    engineDefault->Remove(L"filestrip");
}

using AnimationManagerTest = AnimationTest;

// Follows the renderer's count from 0 through creation and replacement back to 0. The inner block
// makes the manager die before the last check.
TEST_F(AnimationManagerTest, TextureManagerIsMadeOnceAndReleased)
{
    {
        AnimationManager manager;
        // With false a missing texture manager stays missing; with true it is made on the first
        // call and the same one comes back on the next.
        EXPECT_TRUE(manager.GetTextureManager(false).expired());
        EXPECT_EQ(renderer->TextureManagerCount(), 0u);
        const std::shared_ptr<Engine::TextureManager> made = manager.GetTextureManager(true).lock();
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(manager.GetTextureManager(true).lock(), made);
        EXPECT_EQ(renderer->TextureManagerCount(), 1u);

        // A second texture manager made by the renderer itself, to be handed over from outside.
        const std::weak_ptr<Engine::TextureManager> handed = renderer->CreateTextureManager();
        // An empty handle is ignored, and setting the one already held changes nothing. Only a
        // different live one replaces it.
        manager.SetTextureManager(std::weak_ptr<Engine::TextureManager>());
        EXPECT_EQ(manager.GetTextureManager(false).lock(), made);
        manager.SetTextureManager(made);
        EXPECT_EQ(manager.GetTextureManager(false).lock(), made);
        manager.SetTextureManager(handed);
        EXPECT_EQ(manager.GetTextureManager(false).lock(), handed.lock());
        // The replaced one is given back here by hand, so the 0 below depends on the manager's
        // destructor giving back the handed one.
        renderer->ReleaseTextureManager(made);
    }
    EXPECT_EQ(renderer->TextureManagerCount(), 0u) << "the manager gives its texture manager back";
}

// The manager outlives its renderer here. It has to let go of its animations and textures when the
// renderer dies, and still work with the next renderer.
TEST_F(AnimationManagerTest, RendererDestructionEmptiesTheManager)
{
    AnimationManager manager;
    ASSERT_FALSE(manager.GetTextureManager(true).expired());
    manager.SetTextureManager(manager.GetTextureManager(false));
    ASSERT_TRUE(manager.Add(std::make_shared<Animation2D>(L"a", &manager)));
    // An animation with a texture manager of its own, which the registry holds last: the
    // renderer on its way out can not be asked to release it.
    manager.Load(ParseElement(L"<ANIMATIONS><ANIMATION_2D NAME=\"own\"><TEXTURES/></ANIMATION_2D></ANIMATIONS>"));
    ASSERT_FALSE(manager.Get(L"own")->textureManager.expired());
    // One belongs to the manager and one to "own", whose empty TEXTURES element is enough to get
    // it a texture manager.
    EXPECT_EQ(renderer->TextureManagerCount(), 2u);
    // Uninstalling comes before the reset, so that the display no longer holds the renderer and
    // dropping the fixture's pointer destroys it.
    ASSERT_TRUE(Engine()->GetDisplay()->UninstallRenderer(renderer));
    renderer.reset();
    EXPECT_TRUE(manager.GetAll().empty());
    EXPECT_TRUE(manager.GetTextureManager(false).expired());

    // The fixture's member is filled again, and the new renderer counts from zero: the 1 below is
    // the texture manager made on demand.
    renderer = std::make_shared<Fakes::Renderer>(&params, Engine());
    ASSERT_TRUE(Engine()->GetDisplay()->InstallRenderer(renderer));
    EXPECT_FALSE(manager.GetTextureManager(true).expired()) << "a new one from the renderer of the time";
    EXPECT_EQ(renderer->TextureManagerCount(), 1u);
}

// GetAnimation2D hands out the registered object itself, while CloneAnimation2D makes an
// independent one. An unknown name gives null from both.
TEST_F(AnimationManagerTest, SharedAndClonedAnimations)
{
    AnimationManager manager;
    manager.Load(ParseElement(
        L"<ANIMATIONS>"
        L"<ANIMATION_2D NAME=\"a\" ANIMSPEED=\"10 20\" RELOAD_ON_CLONE=\"1\"><FRAME FRAME_SIZE=\"1 1\"/><FRAME FRAME_SIZE=\"2 2\"/></ANIMATION_2D>"
        L"<ANIMATION_2D NAME=\"b\" ANIMSPEED=\"10 20\"/>"
        L"</ANIMATIONS>"));
    const std::shared_ptr<Animation2D> a = manager.GetAnimation2D(L"a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(manager.GetAnimation2D(L"a"), a);
    EXPECT_EQ(manager.GetAnimation2D(L"none"), nullptr);
    EXPECT_EQ(manager.CloneAnimation2D(L"none"), nullptr);

    const std::shared_ptr<Animation2D> first = manager.CloneAnimation2D(L"a");
    const std::shared_ptr<Animation2D> second = manager.CloneAnimation2D(L"a");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, a);
    // RELOAD_ON_CLONE reads the definition again, so each clone makes its own draw from "10 20".
    EXPECT_NE(first->speed, a->speed) << "a reloaded clone draws its speed anew";
    EXPECT_NE(first->speed, second->speed);
    // Reloading must replace the copied frames; adding to them would give 4.
    EXPECT_EQ(first->frames.size(), 2u);
    // Play state, position and speed are changed on one clone, then looked for in the other clone
    // and in the registered animation, where none may turn up.
    first->Pause(false);
    first->position = 1.5f;
    first->SetSpeed(99.0f);
    EXPECT_TRUE(second->IsPaused());
    EXPECT_TRUE(a->IsPaused());
    EXPECT_EQ(second->position, 0.0f);
    EXPECT_EQ(a->position, 0.0f);
    EXPECT_NE(a->speed, 99.0f);

    const std::shared_ptr<Animation2D> b = manager.Get(L"b");
    EXPECT_EQ(manager.CloneAnimation2D(L"b")->speed, b->speed) << "without reloading the clone keeps the speed";

    // A registered animation cannot take a name another one holds.
    EXPECT_FALSE(a->SetName(L"b"));
    EXPECT_EQ(a->GetName(), L"a");
    EXPECT_EQ(manager.Get(L"a"), a);
    // A free name is accepted, and the registry then finds the same object under it.
    EXPECT_TRUE(a->SetName(L"c"));
    EXPECT_EQ(manager.Get(L"c"), a);
}

// The speeds 1, 2 and 3 serve as marks: a clone keeps its speed, so it tells which manager
// answered.
TEST_F(AnimationManagerTest, ListsAskByPriority)
{
    AnimationManager* defaultManager = Engine()->GetAnimationManager();
    AnimationManager second;
    AnimationManager first;
    const auto named = [](const wchar_t* name, float speed, AnimationManager* owner) {
        auto animation = std::make_shared<Animation2D>(name, owner);
        animation->speed = speed;
        return animation;
    };
    ASSERT_TRUE(defaultManager->Add(named(L"listed", 1.0f, defaultManager)));
    ASSERT_TRUE(second.Add(named(L"listed", 2.0f, &second)));
    ASSERT_TRUE(second.Add(named(L"onlySecond", 2.0f, &second)));
    ASSERT_TRUE(first.Add(named(L"listed", 3.0f, &first)));

    // True puts the engine's default manager into the list; with false the list starts empty, as
    // checked further down.
    Engine::AnimationManagerList list(true);
    list.Add(&second, 0);
    std::shared_ptr<Animation2D> out;
    ASSERT_NE(list.CloneAnimation2DFromList(out, L"listed"), nullptr);
    EXPECT_EQ(out->speed, 1.0f) << "the default manager came first";
    // The default manager does not know this name, so the search goes on to the next one.
    EXPECT_EQ(list.CloneAnimation2DFromList(out, L"onlySecond")->speed, 2.0f);
    // The lower number is asked earlier: with -1 this manager now comes before the default one,
    // and the answer changes from speed 1 to 3.
    list.Add(&first, -1);
    EXPECT_EQ(list.CloneAnimation2DFromList(out, L"listed")->speed, 3.0f);
    // A miss also clears the out parameter, which still held the clone from the line before.
    EXPECT_EQ(list.CloneAnimation2DFromList(out, L"nowhere"), nullptr);
    EXPECT_EQ(out, nullptr);
    EXPECT_TRUE(Engine::AnimationManagerList(false).GetManagers().empty());
    defaultManager->Remove(L"listed");
}

namespace
{
    // Sees where the animation stands when its slot on the update signal runs.
    struct Watcher : SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
        // Keeps a reference, so the animation has to outlive the watcher.
        explicit Watcher(const Animation2D& animation) : animation(animation) {}
        int32_t onUpdate(Engine::Timer&)
        {
            seen = animation.position;
            return 0;
        }
        const Animation2D& animation;
        // No played position is negative, so -1 means that the slot has not run.
        float seen = -1.0f;
    };
}

// Each emit passes a quarter of a second, and at speed 4 that is exactly one step, so positions
// can be counted in emits.
TEST_F(AnimationManagerTest, PlayingAnimationsFollowTheUpdateSignal)
{
    Engine::Timer timer(L"ANIM_TEST_TIMER", false);
    timer.Update(0.25, false);
    auto& update = Engine()->updateSignal;
    const std::wstring frames =
        L"<FRAME FRAME_SIZE=\"1 1\"/><FRAME FRAME_SIZE=\"1 1\"/><FRAME FRAME_SIZE=\"1 1\"/><FRAME FRAME_SIZE=\"1 1\"/>";

    Animation2D animation(L"", nullptr);
    animation.Load(
        ParseElement(L"<ANIMATION_2D ANIMSPEED=\"4\" PLAY_TYPE=\"LOOP\" AUTO_UPDATE_ON_PLAY=\"1\" PLAY=\"1\">" +
                     frames + L"</ANIMATION_2D>"));
    Watcher before(animation);
    Watcher after(animation);
    update.connect(&before, &Watcher::onUpdate, 5);
    // Read as a signed number this priority would be negative and run before 5. Unsigned it runs
    // late, after the animation has moved, so the watcher sees 1 and not 0.
    update.connect(&after, &Watcher::onUpdate, 0x80000000u);
    update.emit(timer);
    EXPECT_FLOAT_EQ(animation.position, 1.0f) << "PLAY joins at once";
    EXPECT_FLOAT_EQ(before.seen, 0.0f);
    EXPECT_FLOAT_EQ(after.seen, 1.0f) << "the priority is unsigned";

    animation.Pause(false);
    // Playing again while already playing must not connect twice; two connections would bring the
    // position to 3 instead of 2.
    animation.Pause(false);
    update.emit(timer);
    EXPECT_FLOAT_EQ(animation.position, 2.0f) << "one connection however often it plays";

    // Cloned at position 2 while playing, so one emit takes both the original and the copy to 3.
    const std::unique_ptr<Animation2D> copy(animation.Clone());
    update.emit(timer);
    EXPECT_FLOAT_EQ(animation.position, 3.0f);
    EXPECT_FLOAT_EQ(copy->position, 3.0f) << "a playing copy follows by itself";

    animation.Pause(true);
    update.emit(timer);
    EXPECT_FLOAT_EQ(animation.position, 3.0f);
    // The copy goes on alone: 3 + 1 = 4 is the length of the loop and wraps to 0.
    EXPECT_FLOAT_EQ(copy->position, 0.0f);

    // Without the switch, playing joins nothing.
    Animation2D manual(L"", nullptr);
    manual.Load(ParseElement(L"<ANIMATION_2D ANIMSPEED=\"4\" PLAY=\"1\">" + frames + L"</ANIMATION_2D>"));
    update.emit(timer);
    EXPECT_FLOAT_EQ(manual.position, 0.0f);
    // The signal belongs to the engine and the watchers to this test, so they are taken off before
    // they go out of scope.
    update.disconnect(&before);
    update.disconnect(&after);
}

// Loading does without textures when there is no renderer, but asking outright for a texture
// manager throws.
TEST(AnimationManagerWithoutRenderer, LoadsWhatNeedsNoTextures)
{
    // The engine is shared by the process, so this also catches a renderer that an earlier test
    // left installed.
    ASSERT_FALSE(Engine::MyEngine::GetInstance()->GetDisplay()->HasRenderer());
    AnimationManager manager;
    EXPECT_NO_THROW(manager.Load(ParseElement(
        L"<ANIMATIONS><TEXTURES/>"
        L"<ANIMATION_2D NAME=\"a\"><TEXTURES/><FRAMES TEXTUR=\"x\"/><FRAME FRAME_SIZE=\"2 2\"/></ANIMATION_2D>"
        L"</ANIMATIONS>")));
    ASSERT_NE(manager.Get(L"a"), nullptr);
    // FRAMES needs texture "x" and adds nothing; the FRAME with a plain size is the one that
    // remains.
    EXPECT_EQ(manager.Get(L"a")->frames.size(), 1u);
    EXPECT_THROW(manager.GetTextureManager(true), Engine::error);
}
