/*
 * Checks how the input manager keeps its plug-ins and settings, and how the processed-event list
 * accepts or refuses a take. The manager starts on null plug-ins; the tests add FakeMouse objects,
 * whose counters show which calls reached them. FakeParams carries a plug-in's own setting through
 * the same XML node as the manager's settings. Each manager is local to its test, so no plug-in or
 * configured name carries over to the next one.
 */
#include "engine/engine/core/Error.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/input/InputManager.h"

#include "support/ErrorMessage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Engine;
using TestSupport::ErrorMessageOf;

namespace
{
    // The test keeps its own shared pointer to the fake, so it can still read the counters after
    // the manager has dropped the plug-in.
    class FakeMouse : public IMouseInput
    {
    public:
        FakeMouse(const std::wstring& name, InputBaseParams* params, bool initResult = true)
            : IMouseInput(name, params), initResult(initResult)
        {
        }

        bool Init() override
        {
            // Counted before the result is returned, so a start told to fail is counted too.
            ++inits;
            return initResult;
        }
        void Update(const float&) override { ++updates; }
        void Deinit() override { ++deinits; }
        MouseState* GetState(const bool&) override { return &state; }
        uint32_t GetDoubleClickTime() override { return 500; }

        bool initResult;
        int inits = 0;
        int updates = 0;
        int deinits = 0;
        // GetState hands out the address of this member, so the pointer is valid as long as the
        // fake lives.
        NULLMouseState state;
    };

    // Two objects of this type carry the same name, which the save and load test uses to pass
    // settings from one to the other.
    class FakeParams : public IInputParams
    {
    public:
        FakeParams() : IInputParams(L"FakeParams") {}

        void Save(XML::Node& node) const override { node.AddAttribute(XML::Attribute(L"SPEED", speed)); }
        void Load(const XML::Node& node) override { node.GetAttributeValue(speed, L"SPEED"); }

        // Differs from the 7 the test saves, so a 7 in a second object can only have come through
        // Load.
        int speed = 1;
    };
}

TEST(InputManager, StartsWithTheNullPluginsAndNoConfiguredNames)
{
    InputManager manager;
    EXPECT_EQ(manager.GetMouseInput()->GetName(), L"NULLMouseInput");
    EXPECT_EQ(manager.GetKeyInput()->GetName(), L"NULLKeyInput");
    EXPECT_EQ(manager.GetJoyInput()->GetName(), L"NULLJoyInput");
    // The configured names are kept apart from the active plug-ins: a null plug-in is in use while
    // its name is still empty. Init writes the active name back.
    EXPECT_TRUE(manager.GetParams()->mouseInput.empty());
    EXPECT_TRUE(manager.GetParams()->keyInput.empty());
    EXPECT_TRUE(manager.GetParams()->joyInput.empty());
    EXPECT_TRUE(manager.Init());
    EXPECT_EQ(manager.GetParams()->keyInput, L"NULLKeyInput");
}

TEST(InputManager, FirstRealPluginReplacesTheNullOneAndBecomesTheConfiguredOne)
{
    InputManager manager;
    // Matches neither plug-in. The first real one overwrites it, so a name set beforehand does not
    // survive AddMouseInput.
    manager.GetParams()->mouseInput = L"FromConfig";
    auto first = std::make_shared<FakeMouse>(L"First", manager.GetParams());
    auto second = std::make_shared<FakeMouse>(L"Second", manager.GetParams());

    EXPECT_TRUE(manager.AddMouseInput(first));
    EXPECT_EQ(manager.GetMouseInput(), first.get());
    EXPECT_EQ(manager.GetParams()->mouseInput, L"First");

    // Adding succeeds, but neither the active plug-in nor the configured name moves once a real
    // one is in place.
    EXPECT_TRUE(manager.AddMouseInput(second));
    EXPECT_EQ(manager.GetMouseInput(), first.get());
    // A duplicate is judged by name, as this is a new object called First. It raises an error,
    // whereas a null pointer is answered with false.
    EXPECT_EQ(
        ErrorMessageOf([&] { manager.AddMouseInput(std::make_shared<FakeMouse>(L"First", manager.GetParams())); }),
        L"IMouseInput First already exists");
    EXPECT_FALSE(manager.AddMouseInput(nullptr));

    // Every registered plug-in is ticked, the inactive and the null one included.
    manager.Update(0.1f);
    EXPECT_EQ(first->updates, 1);
    EXPECT_EQ(second->updates, 1);

    EXPECT_FALSE(manager.SetMouseInput(L"Unknown", true));
    EXPECT_EQ(manager.GetMouseInput(), first.get());
    // With false as the second argument the call succeeds and the configured name stays First.
    EXPECT_TRUE(manager.SetMouseInput(L"Second", false));
    EXPECT_EQ(manager.GetParams()->mouseInput, L"First");
}

TEST(InputManager, RemovingTheActivePluginLeavesNoneOfThatKind)
{
    InputManager manager;
    auto mouse = std::make_shared<FakeMouse>(L"Mouse", manager.GetParams());
    manager.AddMouseInput(mouse);
    EXPECT_TRUE(manager.RemoveMouseInput(mouse));

    // There is no fallback to the null mouse, although the last check finds it still registered.
    // Both GetMouseInput and Init raise an error here.
    EXPECT_EQ(ErrorMessageOf([&] { manager.GetMouseInput(); }), L"No MouseInput assigned");
    EXPECT_EQ(ErrorMessageOf([&] { manager.Init(); }), L"No MouseInput Plugin attached!");
    EXPECT_EQ(manager.FindMouseInput(L"NULLMouseInput")->GetName(), L"NULLMouseInput");
}

TEST(InputManager, InitChoosesTheConfiguredPluginAndFailsWithAFailingOne)
{
    InputManager manager;
    auto good = std::make_shared<FakeMouse>(L"Good", manager.GetParams());
    auto bad = std::make_shared<FakeMouse>(L"Bad", manager.GetParams(), false);
    manager.AddMouseInput(good);
    manager.AddMouseInput(bad);

    // A configured name that is not registered keeps the active plug-in.
    manager.GetParams()->mouseInput = L"Missing";
    // Succeeds although Bad is registered and would fail, so the result depends on the plug-in
    // chosen.
    EXPECT_TRUE(manager.Init());
    EXPECT_EQ(manager.GetMouseInput(), good.get());
    EXPECT_EQ(manager.GetParams()->mouseInput, L"Good");
    EXPECT_EQ(bad->deinits, 1);

    manager.GetParams()->mouseInput = L"Bad";
    // The failing plug-in stays active; the manager does not go back to Good and counts as not
    // initialised.
    EXPECT_FALSE(manager.Init());
    EXPECT_EQ(manager.GetMouseInput(), bad.get());
    EXPECT_FALSE(manager.IsInitialised());
}

TEST(InputManager, NullMouseAnswersTheConfiguredDoubleClickTime)
{
    InputManager manager;
    EXPECT_EQ(manager.GetMouseInput()->GetDoubleClickTime(), 250u);
    manager.GetParams()->useSystemDblClickTime = false;
    manager.GetParams()->dblClickTime = 400;
    // No Init runs between the change and this call, so the null mouse reads the settings when
    // asked.
    EXPECT_EQ(manager.GetMouseInput()->GetDoubleClickTime(), 400u);
}

TEST(InputManager, SettingsSurviveSaveAndLoadAndReachLateParameterObjects)
{
    // Declared outside the inner scope so that it outlives the first manager; the second one has
    // nothing but this node to restore from.
    XML::Node saved(L"INPUT");
    {
        InputManager manager;
        auto own = std::make_shared<FakeParams>();
        own->speed = 7;
        manager.GetParams()->AddInputParams(own);
        manager.GetParams()->scanDblClicks = true;
        manager.GetParams()->dblClickTime = 333;
        manager.GetParams()->keyInput = L"Keys";
        manager.Save(saved);
    }

    InputManager restored;
    restored.Load(saved);
    EXPECT_TRUE(restored.GetParams()->scanDblClicks);
    EXPECT_TRUE(restored.GetParams()->useSystemDblClickTime);
    EXPECT_EQ(restored.GetParams()->dblClickTime, 333u);
    EXPECT_EQ(restored.GetParams()->keyInput, L"Keys");

    // Added after Load, so the parameters must hold on to the loaded settings and hand them over
    // in AddInputParams: speed goes from 1 to 7.
    auto late = std::make_shared<FakeParams>();
    restored.GetParams()->AddInputParams(late);
    EXPECT_EQ(late->speed, 7);
    restored.GetParams()->RemoveInputParams(late.get());
    EXPECT_TRUE(restored.GetParams()->inputParams.empty());
}

TEST(ProcessedList, TryProcessTakesAnEventOncePerKey)
{
    ProcessedList list(L"MOUSEDOWN");
    // For CURSOR, two takes with 0 and one with 1 succeed. After that both numbers are refused.
    EXPECT_TRUE(list.TryProcess(L"CURSOR", 0));
    EXPECT_TRUE(list.TryProcess(L"CURSOR", 0));
    EXPECT_TRUE(list.TryProcess(L"CURSOR", 1));
    EXPECT_FALSE(list.TryProcess(L"CURSOR", 0));
    EXPECT_FALSE(list.TryProcess(L"CURSOR", 1));

    // Process takes without a condition and adds one per call, so GUI stands at 2 and a further
    // try with 1 is refused.
    list.Process(L"GUI");
    list.Process(L"GUI");
    EXPECT_EQ(list.GetCount(L"GUI"), 2u);
    EXPECT_FALSE(list.TryProcess(L"GUI", 1));
}
