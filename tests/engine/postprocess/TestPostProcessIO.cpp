/*
 * Checks single inputs and outputs apart from a full run: how XML decides their kind and value,
 * which renderer call an input makes, and which target an output binds. The helpers load one
 * element from text, optionally with a holder that resolves prefab names. Inputs are then bound
 * against the recording renderer and read back from its calls, while outputs go to the real render
 * target manager and are read from its current state. Tests that change the display size or the
 * bound targets put them back at their end.
 */
#include "engine/engine/app/Environment.h"
#include "engine/engine/app/MyEngine.h"
#include "support/FakeEnvironmentSource.h"
#include "engine/postprocess/PostProcessIO.h"
#include "engine/render/target/RenderTarget.h"
#include "engine/render/texture/Texture2D.h"
#include "PostProcessFixture.h"

#include <sstream>

using Engine::PostProcessInput;
using Engine::PostProcessInputType;
using Engine::PostProcessOutput;
using Engine::PostProcessOutputType;

namespace
{
    class PostProcessIOTest : public PostProcessFixture
    {
    protected:
        // Without a holder there is nowhere to look up a PREFAB name, so the prefab test passes
        // one and the others leave it out.
        std::shared_ptr<PostProcessInput> Input(const std::wstring& text,
                                                Engine::PostProcessInputHolder* holder = nullptr)
        {
            auto input = std::make_shared<PostProcessInput>();
            input->Load(Parse(text), holder);
            return input;
        }

        std::shared_ptr<PostProcessOutput> Output(const std::wstring& text,
                                                  Engine::PostProcessOutputHolder* holder = nullptr)
        {
            auto output = std::make_shared<PostProcessOutput>();
            output->Load(Parse(text), holder);
            return output;
        }

        // The one call binding the input makes.
        RecordingPostProcessRenderer::Call BindOnce(PostProcessInput& input)
        {
            // Cleared first so that the count of one covers this bind alone.
            recording->calls.clear();
            Engine::PostProcessContext context = Context();
            // No outputs are passed, so an input that names a render target would find it only
            // among the context's extra targets.
            input.Bind({}, context);
            EXPECT_EQ(recording->calls.size(), 1u);
            // The check above does not stop the test, so an empty list gives an empty Call;
            // calling back() on it would be undefined.
            return recording->calls.empty() ? RecordingPostProcessRenderer::Call{} : recording->calls.back();
        }

        // Changes the mode in the display's parameters, which outputs sized relative to the
        // display follow. The caller has to set the old size back.
        void SetResolution(int32_t width, int32_t height)
        {
            Engine::DisplayModeFullscreen& mode = display->GetParams().currentMode;
            mode.width = width;
            mode.height = height;
        }

        // Reads the engine's text for a variable as numbers separated by spaces: "800 600" would
        // give 800 and 600. Reading stops at the first piece that is not a number.
        static std::vector<float> BuiltIn(const std::wstring& name)
        {
            std::wstring text;
            EXPECT_TRUE(Engine::MyEngine::GetInstance()->GetEnvironment()->GetBuiltIn(text, name));
            std::wistringstream stream(text);
            std::vector<float> values;
            float value = 0.0f;
            while (stream >> value)
                values.push_back(value);
            return values;
        }
    };

    // A holder answering from two maps, standing in for a post-process or the manager.
    struct MapHolder : Engine::PostProcessInputOutputHolder
    {
        std::shared_ptr<PostProcessInput> GetInput(const std::wstring& name) override
        {
            // Looks up with find, because the index operator would add an empty entry for an
            // unknown name. The null returned then means that there is no such input.
            const auto found = inputs.find(name);
            return found == inputs.end() ? nullptr : found->second;
        }
        std::shared_ptr<PostProcessOutput> GetOutput(const std::wstring& name) override
        {
            const auto found = outputs.find(name);
            return found == outputs.end() ? nullptr : found->second;
        }
        Engine::PostProcessInputMap inputs;
        Engine::PostProcessOutputMap outputs;
    };
}

TEST_F(PostProcessIOTest, InputElementsGiveTheirKindValueAndRendererCall)
{
    struct Case
    {
        const wchar_t* xml;
        PostProcessInputType::Enumeration kind;
        const wchar_t* method;
        std::vector<float> values;
    };
    // With two value attributes, INT is taken before FLOAT. Missing vector components become 0,
    // and a double goes out as a float. A colour is written with alpha first and sent with alpha
    // last: 80FF0000 becomes 1, 0, 0 and 128/255.
    const Case cases[] = {
        {LR"x(<INPUT RESOURCE_NAME="p" BOOL="1"/>)x", PostProcessInputType::BOOL_VALUE, L"SetInt", {1}},
        {LR"x(<INPUT RESOURCE_NAME="p" INT="-7" FLOAT="2"/>)x", PostProcessInputType::INT_VALUE, L"SetInt", {-7}},
        {LR"x(<INPUT RESOURCE_NAME="p" DOUBLE="0.1"/>)x", PostProcessInputType::DOUBLE_VALUE, L"SetFloat", {0.1f}},
        {LR"x(<INPUT RESOURCE_NAME="p" VEC2="3"/>)x", PostProcessInputType::VEC2_VALUE, L"SetVector2", {3, 0}},
        {LR"x(<INPUT RESOURCE_NAME="p" VEC3="1 2"/>)x", PostProcessInputType::VEC3_VALUE, L"SetVector3", {1, 2, 0}},
        {LR"x(<INPUT RESOURCE_NAME="p" COLOR_RGBA="80FF0000"/>)x",
         PostProcessInputType::VEC4_VALUE,
         L"SetVector4",
         {1, 0, 0, 128.0f / 255.0f}},
        // Rows (1, 4, 7), (2, 5, 8), (3, 6, 9): the list fills column by column.
        {LR"x(<INPUT RESOURCE_NAME="p" MAT3x3="1 2 3 4 5 6 7 8 9"/>)x",
         PostProcessInputType::MATRIX3x3_VALUE,
         L"SetMatrix3x3",
         {1, 4, 7, 2, 5, 8, 3, 6, 9}},
        // Entries not given keep the identity.
        {LR"x(<INPUT RESOURCE_NAME="p" MAT4x4="2 3"/>)x",
         PostProcessInputType::MATRIX4x4_VALUE,
         L"SetMatrix4x4",
         {2, 0, 0, 0, 3, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        // A misspelt TYPE reads as 0; a number names its value.
        {LR"x(<INPUT RESOURCE_NAME="p" INT="4" TYPE="FLAOT_VALUE"/>)x",
         PostProcessInputType::BOOL_VALUE,
         L"SetInt",
         {0}},
        {LR"x(<INPUT RESOURCE_NAME="p" FLOAT="2" TYPE="2"/>)x", PostProcessInputType::FLOAT_VALUE, L"SetFloat", {2}},
        // The program's result wins over the variable.
        {LR"x(<INPUT RESOURCE_NAME="p" FLOAT="1" SRC_VALUE_NAME="$(SCREEN_SIZE)"><PROGRAM><COMMANDS>"|2 3 MULTIPLY RETURN|"</COMMANDS></PROGRAM></INPUT>)x",
         PostProcessInputType::FLOAT_VALUE,
         L"SetFloat",
         {6}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::wstring(c.xml));
        const auto input = Input(c.xml);
        EXPECT_EQ(input->kind, c.kind);
        const RecordingPostProcessRenderer::Call call = BindOnce(*input);
        EXPECT_EQ(call.method, c.method);
        EXPECT_EQ(call.name, L"p");
        // Compared without a tolerance, so the expected numbers must be the very same floats, as
        // with 0.1f for the double 0.1.
        EXPECT_EQ(call.values, c.values);
    }
}

TEST_F(PostProcessIOTest, TargetInputsBindTexturesAndClearThemAgain)
{
    // A target name wins over a value; the type number 11 is the original back buffer.
    const auto named = Input(LR"x(<INPUT RESOURCE_NAME="t" RENDER_TARGET_NAME="OWN" FLOAT="2"/>)x");
    EXPECT_EQ(named->kind, PostProcessInputType::RENDER_TARGET);
    const auto scene = Input(LR"x(<INPUT RESOURCE_NAME="t" TYPE="11"/>)x");
    EXPECT_EQ(scene->kind, PostProcessInputType::ORG_BACKBUFFER);

    const auto sceneTexture = renderer->GetOriginalRenderTarget()->GetTexture().lock();
    ASSERT_NE(sceneTexture, nullptr);
    // The texture comes from the context's original back buffer; BindOnce passes no outputs at
    // all.
    EXPECT_EQ(BindOnce(*scene).texture, sceneTexture);

    Engine::PostProcessContext context = Context();
    auto own = Output(LR"x(<OUTPUT NAME="OWN"><RENDER_TARGET_INFO SIZE_REL="0.5"/></OUTPUT>)x");
    recording->calls.clear();
    named->Bind({{L"OWN", own}}, context);
    // UnBind makes a second SetTexture call with a null texture, so the target does not stay set
    // as a shader input after the pass.
    named->UnBind(context);
    ASSERT_EQ(recording->calls.size(), 2u);
    EXPECT_NE(recording->calls[0].texture, nullptr);
    // Read after the bind, which gives an output with its own target the chance to create it at
    // the display's size.
    EXPECT_EQ(recording->calls[0].texture, own->GetTexture());
    EXPECT_EQ(recording->calls[1].texture, nullptr);

    // Not among the outputs, found among the run's extra targets; nowhere, no call at all.
    context.extraRenderTargets[L"OWN"] = renderer->GetOriginalRenderTarget();
    recording->calls.clear();
    named->Bind({}, context);
    ASSERT_EQ(recording->calls.size(), 1u);
    EXPECT_EQ(recording->calls[0].texture, sceneTexture);
    context.extraRenderTargets.clear();
    recording->calls.clear();
    named->Bind({}, context);
    // A target that is found nowhere leaves the parameter as it was; it is not cleared.
    EXPECT_TRUE(recording->calls.empty());

    // A value input leaves its parameter set after the pass.
    const auto value = Input(LR"x(<INPUT RESOURCE_NAME="v" FLOAT="2"/>)x");
    recording->calls.clear();
    value->UnBind(context);
    EXPECT_TRUE(recording->calls.empty());
}

TEST_F(PostProcessIOTest, BuiltInVariablesFollowTheEngine)
{
    // The engine's own live values come with the application library; a source with the display's
    // size stands in for them.
    TestSupport::FakeEnvironmentSource source;
    source.screen = {static_cast<uint32_t>(kWidth), static_cast<uint32_t>(kHeight)};
    // Declared after the source it refers to, so it is destroyed first and the source outlives its
    // use.
    const TestSupport::ScopedEnvironmentSource scoped(source);
    // The starting values, -1 here and 0 0 below, are placeholders that binding must replace with
    // the variable's value.
    const auto time = Input(LR"x(<INPUT RESOURCE_NAME="t" FLOAT="-1" SRC_VALUE_NAME="$(ELAPSED_TIME)"/>)x");
    const auto screen = Input(LR"x(<INPUT RESOURCE_NAME="s" VEC2="0 0" SRC_VALUE_NAME="$(SCREEN_SIZE)"/>)x");
    // The input and the helper read the time one after the other, so equality needs a source whose
    // time does not move between them.
    EXPECT_EQ(BindOnce(*time).values, BuiltIn(L"$(ELAPSED_TIME)"));
    EXPECT_EQ(BindOnce(*screen).values, BuiltIn(L"$(SCREEN_SIZE)"));
    // Compared with the plain constants too, as the check above would also pass if both sides were
    // wrong in the same way.
    EXPECT_EQ(BindOnce(*screen).values, (std::vector<float>{kWidth, kHeight}));

    // A name that is neither a variable nor a built-in keeps the value.
    const auto unknown = Input(LR"x(<INPUT RESOURCE_NAME="u" FLOAT="5" SRC_VALUE_NAME="$(NO_SUCH_VALUE)"/>)x");
    EXPECT_EQ(BindOnce(*unknown).values, std::vector<float>{5});
}

TEST_F(PostProcessIOTest, PrefabsCopyInputsDeeplyAndOutputsWithoutTheirTarget)
{
    MapHolder holder;
    // The value is 0 but the program yields 1 + 1 = 2, so a 2 from the copy proves that its
    // program runs.
    holder.inputs[L"BASE"] = Input(
        LR"x(<INPUT NAME="BASE" RESOURCE_NAME="c" FLOAT="0"><PROGRAM><COMMANDS>"|1 INC RETURN|"</COMMANDS></PROGRAM></INPUT>)x");
    const auto copy = Input(LR"x(<INPUT NAME="COPY" PREFAB="BASE" RESOURCE_NAME="d"/>)x", &holder);
    EXPECT_EQ(copy->GetName(), L"COPY");
    EXPECT_EQ(copy->resourceName, L"d");
    ASSERT_NE(copy->program, nullptr);
    // The copy has its own program and its own machine, so running one input does not touch the
    // state of the other.
    EXPECT_NE(copy->program, holder.inputs[L"BASE"]->program);
    EXPECT_NE(copy->machine, holder.inputs[L"BASE"]->machine);
    EXPECT_EQ(BindOnce(*copy).values, std::vector<float>{2});

    holder.outputs[L"OTHER"] = Output(LR"x(<OUTPUT NAME="OTHER" RENDER_TARGET_NAME="EXTRA"/>)x");
    // The kind is taken over from the prefab, but the name of the extra target is not, so the
    // derived output has to give its own.
    const auto derived = Output(LR"x(<OUTPUT NAME="DERIVED" PREFAB="OTHER"/>)x", &holder);
    EXPECT_EQ(derived->kind, PostProcessOutputType::OTHER_RENDER_TARGET);
    EXPECT_TRUE(derived->renderTargetName.empty());
    // An unknown prefab is passed over.
    EXPECT_EQ(Output(LR"x(<OUTPUT NAME="X" PREFAB="NONE"/>)x", &holder)->kind, PostProcessOutputType::RENDER_TARGET);
}

TEST_F(PostProcessIOTest, OwnTargetsFollowTheDisplayResolution)
{
    struct Case
    {
        const wchar_t* sizeRel;
        int32_t displayWidth, displayHeight;
        uint32_t width, height;
    };
    // One number counts for both axes. Sizes are cut off, not rounded: 0.3 of 1366 is 409.8 and
    // gives 409, and 0.3 of 768 is 230.4 and gives 230.
    const Case cases[] = {
        {L"0.5", 1024, 768, 512, 384},
        {L"0.5", 1280, 720, 640, 360},
        {L"0.3 0.3", 1366, 768, 409, 230},
    };
    // Lives through all the cases, unlike the fresh one, so its target must go from 512 by 384 to
    // 640 by 360 when the display changes.
    const auto output = Output(LR"x(<OUTPUT NAME="HALF"><RENDER_TARGET_INFO SIZE_REL="0.5"/></OUTPUT>)x");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.sizeRel);
        const auto fresh =
            Output(std::wstring(LR"x(<OUTPUT><RENDER_TARGET_INFO SIZE_REL=")x") + c.sizeRel + LR"x("/></OUTPUT>)x");
        SetResolution(c.displayWidth, c.displayHeight);
        for (const auto& each : {fresh, output})
        {
            // The long-lived output has a fixed ratio of 0.5, so the expected sizes of the 0.3
            // case do not apply to it.
            if (each == output && std::wstring(c.sizeRel) != L"0.5")
                continue;
            // Binding is the use that follows the display.
            Engine::PostProcessContext context = Context();
            each->Bind(0, context);
            // Takes the target off again, so that none is still bound when the display size
            // changes or the fresh output goes away.
            renderer->GetRenderTargetManager()->UnBindAll(true);
            ASSERT_NE(each->GetTexture(), nullptr);
            EXPECT_EQ(each->width, c.width);
            EXPECT_EQ(each->height, c.height);
            // The output's own width and height could change without a new target, so the size of
            // the target itself is checked as well.
            const Engine::Texture2DInfo info = each->GetRenderTarget()->GetInfo();
            EXPECT_EQ(info.width, static_cast<int32_t>(c.width));
            EXPECT_EQ(info.height, static_cast<int32_t>(c.height));
        }
    }
    SetResolution(kWidth, kHeight);
}

TEST_F(PostProcessIOTest, OutputsBindWhatTheRunProvides)
{
    Engine::RenderTargetManager* const targets = renderer->GetRenderTargetManager();
    Engine::PostProcessContext context = Context();
    // Starts with nothing bound, so a mask of 0 further down shows that the output bound nothing.
    // It comes after the context, because fetching the original back buffer can itself change the
    // bindings.
    targets->UnBindAll(true);

    // An unknown extra target binds nothing.
    const auto other = Output(LR"x(<OUTPUT NAME="O" RENDER_TARGET_NAME="MISSING"/>)x");
    other->Bind(0, context);
    EXPECT_EQ(other->GetRenderTarget(), nullptr);
    EXPECT_EQ(targets->GetCurrentState()->boundMask, 0u);

    // A misspelt TYPE reads as RENDER_TARGET; ORG_BACKBUFFER binds the run's back buffer.
    EXPECT_EQ(Output(LR"x(<OUTPUT TYPE="ORG_BAKBUFFER"/>)x")->kind, PostProcessOutputType::RENDER_TARGET);
    const auto scene = Output(LR"x(<OUTPUT NAME="S" TYPE="ORG_BACKBUFFER"/>)x");
    // Slot 1 instead of 0 shows that the slot asked for is the one used.
    scene->Bind(1, context);
    EXPECT_EQ(scene->GetRenderTarget(), context.originalBackBuffer);
    EXPECT_EQ(targets->GetCurrentState()->colourTargets[1], context.originalBackBuffer);
    // An output without a target of its own takes its size from the one the run provides.
    EXPECT_EQ(scene->width, static_cast<uint32_t>(kWidth));
    // Binding leaves the change pending with the manager; in a full run a separate step applies
    // it.
    EXPECT_TRUE(targets->IsChangesPending());
    // Drops the target bound above, so the fixture is torn down with nothing bound by this test.
    targets->UnBindAll(true);
}
