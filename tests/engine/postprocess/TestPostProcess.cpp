/*
 * Checks the way a post-process runs: what is read from XML, which passes and children draw and in
 * which order, and what is put back afterwards. A test loads a definition from text, runs it
 * through a context and compares the recorder's draws, calls or events with a written-out
 * expectation. Names for inputs and outputs are looked up in the post-process tree and in the
 * shared maps given to the context. Most definitions give each pass its own shader name, which is
 * how a recorded draw is traced back to its pass.
 */
#include "engine/engine/math/Rectangle.h"
#include "engine/postprocess/PostProcess.h"
#include "engine/render/state/RenderStates.h"
#include "engine/render/target/RenderTarget.h"
#include "engine/render/texture/Texture2D.h"
#include "PostProcessFixture.h"

using Engine::Pass;
using Engine::PostProcess;
using Engine::QUAD;
using Engine::RECTANGLE;

namespace
{
    class PostProcessTest : public PostProcessFixture
    {
    protected:
        // Loads a pass on its own, with no post-process around it, so the fields checked come from
        // the pass element alone.
        std::shared_ptr<Pass> LoadPass(const std::wstring& text)
        {
            auto pass = std::make_shared<Pass>();
            pass->Load(Parse(text), nullptr);
            return pass;
        }

        // Gives the effects in the order drawn, across a post-process and its children, since they
        // share one recorder.
        std::vector<std::wstring> EffectsDrawn() const
        {
            std::vector<std::wstring> names;
            for (const auto& draw : recording->draws)
                names.push_back(draw.effect);
            return names;
        }

        // Builds a new context for each run, so nothing kept in a context carries over; the
        // recorder's lists do.
        void Run(PostProcess& postProcess, uint32_t quality = 0xFFFFFFFF,
                 const Engine::PostProcessOutputMap& sharedOutputs = {})
        {
            Engine::PostProcessContext context = Context(sharedOutputs, {}, quality);
            postProcess.Process(context);
        }
    };

    using Bindings = std::vector<std::pair<std::wstring, uint32_t>>;
}

TEST_F(PostProcessTest, PassesReadTheirBindingsAndDrawParameters)
{
    // The text alternates names and slots, each between bars: A with 0, then B with 1.
    EXPECT_EQ(LoadPass(LR"x(<PASS><OUTPUTS>"|A|""|0|""|B|""|1|"</OUTPUTS></PASS>)x")->outputBindings,
              (Bindings{{L"A", 0}, {L"B", 1}}));
    // A name at the end without a slot is dropped, so B gives no binding.
    EXPECT_EQ(LoadPass(LR"x(<PASS><OUTPUTS>"|A|""|0|""|B|"</OUTPUTS></PASS>)x")->outputBindings, (Bindings{{L"A", 0}}));
    // The text list comes first, then the elements in order. An element without NAME is skipped,
    // one without SLOT gets slot 0, and the same name may be bound twice, here A to slots 2 and 1.
    EXPECT_EQ(
        LoadPass(
            LR"x(<PASS><OUTPUTS>"|A|""|2|"<OUTPUT SLOT="3"/><OUTPUT NAME="C"/><OUTPUT NAME="A" SLOT="1"/></OUTPUTS></PASS>)x")
            ->outputBindings,
        (Bindings{{L"A", 2}, {L"C", 0}, {L"A", 1}}));

    const QUAD<float> rect(RECTANGLE<float>(0.25f, 0.5f, 0.75f, 1.0f));
    const auto positioned = LoadPass(
        LR"x(<PASS SHADER="COPY"><DRAW_PARAMS><POSITION L="0.25" T="0.5" R="0.75" B="1"/></DRAW_PARAMS></PASS>)x");
    EXPECT_EQ(positioned->shader, L"COPY");
    EXPECT_TRUE(positioned->ownDrawParams);
    EXPECT_EQ(positioned->position, rect);
    // With POSITION alone, the texture coordinates take the same rectangle. The next pass gives
    // TEXCOORDS as well, and they win.
    EXPECT_EQ(positioned->texCoords, rect);
    const auto retextured = LoadPass(
        LR"x(<PASS><DRAW_PARAMS><POSITION L="0.25" T="0.5" R="0.75" B="1"/><TEXCOORDS L="0" T="0" R="1" B="1"/></DRAW_PARAMS></PASS>)x");
    EXPECT_EQ(retextured->texCoords, Engine::UnitQuad());

    const auto cleared = LoadPass(LR"x(<PASS><DRAW_PARAMS><CLEAR COLOR="FF00FF00"/></DRAW_PARAMS></PASS>)x");
    // A CLEAR element on its own does not count as draw parameters, so such a pass still takes its
    // quad from the post-process.
    EXPECT_FALSE(cleared->ownDrawParams);
    ASSERT_NE(cleared->clear, nullptr);
    EXPECT_TRUE(cleared->clear->clearColor);
    EXPECT_FALSE(cleared->clear->clearDepth);
}

TEST_F(PostProcessTest, PassesDrawTheirOwnQuadsOrThePostProcessesAndClearFirst)
{
    // FIRST has only a clear and inherits the quad of the post-process, 0 to 0.5 on both axes.
    // SECOND brings its own through USER and draws the full unit quad.
    const auto postProcess = LoadPostProcess(LR"x(<POSTPROCESS NAME="Q">
        <POSITION L="0" T="0" R="0.5" B="0.5"/>
        <PASSES>
          <PASS SHADER="FIRST"><DRAW_PARAMS><CLEAR/></DRAW_PARAMS></PASS>
          <PASS SHADER="SECOND"><DRAW_PARAMS><USER L="0" T="0" R="1" B="1"/></DRAW_PARAMS></PASS>
        </PASSES></POSTPROCESS>)x");
    Run(*postProcess);
    ASSERT_EQ(recording->draws.size(), 2u);
    const QUAD<float> half(RECTANGLE<float>(0.0f, 0.0f, 0.5f, 0.5f));
    EXPECT_EQ(recording->draws[0].position, half);
    EXPECT_EQ(recording->draws[0].texCoords, half);
    EXPECT_EQ(recording->draws[1].position, Engine::UnitQuad());
    const auto clears = recording->Of(L"Clear");
    ASSERT_EQ(clears.size(), 1u);
    // The recorder stamps a clear with the effect in force, so this also shows that the effect was
    // set before the clear.
    EXPECT_EQ(clears[0].name, L"FIRST");
}

TEST_F(PostProcessTest, QualityRangeIsOrderedAndGatesTheWholeTree)
{
    // The bounds are given the wrong way round on purpose; loading swaps them to 2 and 5.
    const auto postProcess = LoadPostProcess(LR"x(<POSTPROCESS NAME="Q" MIN_QUALITY="5" MAX_QUALITY="2">
        <PASSES><PASS SHADER="P"/></PASSES><POSTPROCESS NAME="CHILD"><PASSES><PASS SHADER="C"/></PASSES></POSTPROCESS>
        </POSTPROCESS>)x");
    EXPECT_EQ(postProcess->minQuality, 2u);
    EXPECT_EQ(postProcess->maxQuality, 5u);
    // Both bounds are inclusive: 2 and 5 give two draws, one from the parent and one from the
    // child, while 1 and 6 give none. The child has no range of its own, so it is the parent's
    // range that stops it.
    for (const auto& [quality, draws] :
         std::vector<std::pair<uint32_t, size_t>>{{1, 0}, {2, 2}, {5, 2}, {6, 0}, {0xFFFFFFFF, 0}})
    {
        SCOPED_TRACE(quality);
        // The recorder goes on collecting between runs, so without this the counts would add up
        // over the cases.
        recording->draws.clear();
        Run(*postProcess, quality);
        EXPECT_EQ(recording->draws.size(), draws);
    }
}

TEST_F(PostProcessTest, ChildrenRunByPriorityAfterTheirParentWithoutPasses)
{
    RecordEvents();
    // Z0 and A0 share a priority and stand against alphabetical order, so the result shows that
    // ties keep the order of definition. M1 is defined last and runs first because -1 is the
    // lowest.
    const auto postProcess = LoadPostProcess(LR"x(<POSTPROCESS NAME="ROOT">
        <POSTPROCESS NAME="Z0" PRIORITY="0"><PASSES><PASS SHADER="Z0"/></PASSES></POSTPROCESS>
        <POSTPROCESS NAME="A0" PRIORITY="0"><PASSES><PASS SHADER="A0"/></PASSES></POSTPROCESS>
        <POSTPROCESS NAME="M1" PRIORITY="-1"><PASSES><PASS SHADER="M1"/></PASSES></POSTPROCESS>
        </POSTPROCESS>)x");
    Run(*postProcess);
    EXPECT_EQ(EffectsDrawn(), (std::vector<std::wstring>{L"M1", L"Z0", L"A0"}));
    // The root has its event around its children and runs no RESET_ALL of its own.
    ASSERT_FALSE(profiler.events.empty());
    EXPECT_EQ(profiler.events.front(), L"+POSTPROCESS ROOT");
    EXPECT_EQ(profiler.events.back(), L"-");
    EXPECT_EQ(profiler.events[1], L"+POSTPROCESS M1");
    // One RESET_ALL for each of the three children, which are the ones with passes.
    EXPECT_EQ(std::count(profiler.events.begin(), profiler.events.end(), L"+RESET_ALL"), 3);
}

TEST_F(PostProcessTest, OnePassEmitsItsEventsInOrder)
{
    const auto postProcess = LoadPostProcess(LR"x(<POSTPROCESS NAME="ONE"><PASSES>
        <PASS SHADER="S"><STATES RESET_BLENDSTATE="1" RESET_DEPTHSTENCILSTATE="1" RESET_RASTERSTATE="1">
          <BLENDSTATE/><DEPTHSTENCILSTATE/><RASTERSTATE/></STATES></PASS>
        </PASSES></POSTPROCESS>)x");
    RecordEvents();
    Run(*postProcess);
    // The post-process and the pass stay open while the steps run inside them, each step closing
    // before the next begins. That makes 30 entries: 2 to open, 24 for the twelve steps, 1 to
    // close the pass, 2 for RESET_ALL and 1 to close the post-process.
    std::vector<std::wstring> expected{L"+POSTPROCESS ONE", L"+S"};
    for (const wchar_t* step :
         {L"UNBIND_ALL_RTS", L"BINDING_RTS", L"APPLY_RT_CHANGES", L"BINDING_INPUTS", L"SET_BLENDSTATE",
          L"SET_DEPTHSTENCILSTATE", L"SET_RASTERIZERSTATE", L"CLEAR_AND_DRAW", L"RESET_BLENDSTATE",
          L"RESET_DEPTHSTENCILSTATE", L"RESET_RASTERIZERSTATE", L"UNBINDING_INPUTS"})
    {
        expected.push_back(std::wstring(L"+") + step);
        expected.push_back(L"-");
    }
    // Closes the pass. RESET_ALL follows outside it but still within the post-process, whose end
    // comes last.
    expected.push_back(L"-");
    expected.push_back(L"+RESET_ALL");
    expected.push_back(L"-");
    expected.push_back(L"-");
    EXPECT_EQ(profiler.events, expected);
}

TEST_F(PostProcessTest, ResetBlendStateRestoresTheOneSavedAtTheStart)
{
    // The renderer hands out a weak pointer; the locked copy keeps the state alive and lets the
    // checks compare by identity.
    const std::shared_ptr<Engine::BlendState> before = renderer->CreateBlendState().lock();
    renderer->SetBlendState(before);
    const auto postProcess = LoadPostProcess(LR"x(<POSTPROCESS NAME="B"><PASSES>
        <PASS SHADER="SETS"><STATES><BLENDSTATE/></STATES></PASS>
        <PASS SHADER="KEEPS"/>
        <PASS SHADER="RESETS"><STATES RESET_BLENDSTATE="1"/></PASS>
        <PASS SHADER="AFTER"/>
        </PASSES></POSTPROCESS>)x");
    Run(*postProcess);
    ASSERT_EQ(recording->draws.size(), 4u);
    EXPECT_NE(recording->draws[0].blend, before);
    // KEEPS names no blend state, so the one from SETS is still in force.
    EXPECT_EQ(recording->draws[1].blend, recording->draws[0].blend);
    // The reset runs after the draw: RESETS itself still draws with the state from SETS, and AFTER
    // is the first to see the saved one again.
    EXPECT_EQ(recording->draws[2].blend, recording->draws[0].blend);
    EXPECT_EQ(recording->draws[3].blend, before);
    EXPECT_EQ(renderer->GetBlendState(), before);
}

TEST_F(PostProcessTest, ScreenSizesFollowTheColourOutputsBound)
{
    const auto postProcess = LoadPostProcess(LR"x(<POSTPROCESS NAME="S">
        <OUTPUTS>
          <OUTPUT NAME="DEPTH"><RENDER_TARGET_INFO SIZE_REL="1" DEPTH_STENCIL="1" FORMAT="D24S8_U"/></OUTPUT>
          <OUTPUT NAME="HALF"><RENDER_TARGET_INFO SIZE_REL="0.5"/></OUTPUT>
        </OUTPUTS>
        <PASSES>
          <PASS SHADER="DEPTH_ONLY"><OUTPUTS>"|DEPTH|""|0|"</OUTPUTS></PASS>
          <PASS SHADER="HALF"><OUTPUTS>"|HALF|""|0|"</OUTPUTS></PASS>
          <PASS SHADER="NONE"/>
        </PASSES></POSTPROCESS>)x");
    // An arbitrary size that no target here has, so an unchanged value can be recognised.
    const cml::vector2i untouched(7, 9);
    recording->SetScreenSize(untouched);
    Run(*postProcess);
    ASSERT_EQ(recording->draws.size(), 3u);
    const cml::vector2i full(kWidth, kHeight);
    const cml::vector2i half(kWidth / 2, kHeight / 2);
    // A depth target alone does not set the screen size, so 7 by 9 is still there, while the last
    // size is already the full one.
    EXPECT_EQ(recording->draws[0].screenSize, untouched);
    EXPECT_EQ(recording->draws[0].lastScreenSize, full);
    EXPECT_EQ(recording->draws[1].screenSize, half);
    EXPECT_EQ(recording->draws[1].lastScreenSize, full);
    // NONE binds no output, so the size stays at half. The last size now becomes half too, taken
    // from the pass before it.
    EXPECT_EQ(recording->draws[2].screenSize, half);
    EXPECT_EQ(recording->draws[2].lastScreenSize, half);
}

TEST_F(PostProcessTest, ChildrenSeeTheirParentsOutputsBeforeSharedOnes)
{
    Engine::PostProcessOutputMap shared;
    // X exists both here and in the parent, Y only here. The child must therefore take X from its
    // parent and fall back to the shared map for Y.
    shared[L"X"] = std::make_shared<Engine::PostProcessOutput>();
    shared[L"Y"] = std::make_shared<Engine::PostProcessOutput>();
    const auto postProcess = LoadPostProcess(LR"x(<POSTPROCESS NAME="PARENT">
        <OUTPUTS><OUTPUT NAME="X"><RENDER_TARGET_INFO SIZE_REL="0.25"/></OUTPUT></OUTPUTS>
        <POSTPROCESS NAME="CHILD"><PASSES><PASS SHADER="READ"><INPUTS>
          <INPUT NAME="IX" RESOURCE_NAME="x" RENDER_TARGET_NAME="X"/>
          <INPUT NAME="IY" RESOURCE_NAME="y" RENDER_TARGET_NAME="Y"/>
        </INPUTS></PASS></PASSES></POSTPROCESS>
        </POSTPROCESS>)x");
    Run(*postProcess, 0xFFFFFFFF, shared);
    const auto textures = recording->Of(L"SetTexture");
    // Two inputs give two calls to bind and two to clear. The first two are the binds, in the
    // order of the elements.
    ASSERT_EQ(textures.size(), 4u);
    EXPECT_EQ(textures[0].name, L"x");
    EXPECT_EQ(textures[0].texture, postProcess->outputs.at(L"X")->GetTexture());
    EXPECT_NE(textures[0].texture, shared[L"X"]->GetTexture());
    EXPECT_EQ(textures[1].texture, shared[L"Y"]->GetTexture());
}

TEST_F(PostProcessTest, NamedInputsComeFromThePostProcessThenTheSharedOnesBeforeOwnInputs)
{
    Engine::PostProcessInputMap shared;
    auto sharedInput = std::make_shared<Engine::PostProcessInput>();
    sharedInput->Load(Parse(LR"x(<INPUT NAME="S" RESOURCE_NAME="shared" FLOAT="1"/>)x"), nullptr);
    shared[L"S"] = sharedInput;
    // The numbers 1, 2 and 3 and the resource names tell the three sources apart. The pass lists S
    // before P, yet P is sent first, because the post-process's inputs go ahead of the shared
    // ones. MISSING makes no call, and the pass's own P is sent in addition to the other P, not
    // instead of it.
    const auto postProcess = LoadPostProcess(LR"x(<POSTPROCESS NAME="N">
        <INPUTS><INPUT NAME="P" RESOURCE_NAME="own" FLOAT="2"/></INPUTS>
        <PASSES><PASS SHADER="X"><INPUTS>"|S|""|P|""|MISSING|"<INPUT NAME="P" RESOURCE_NAME="pass" FLOAT="3"/></INPUTS></PASS></PASSES>
        </POSTPROCESS>)x");
    // Built by hand because Run has no parameter for shared inputs.
    Engine::PostProcessContext context = Context({}, shared);
    postProcess->Process(context);
    const auto floats = recording->Of(L"SetFloat");
    ASSERT_EQ(floats.size(), 3u);
    EXPECT_EQ(floats[0].name, L"own");
    EXPECT_EQ(floats[1].name, L"shared");
    EXPECT_EQ(floats[2].name, L"pass");
}

TEST_F(PostProcessTest, RunsRestoreTheBindingsTheyFound)
{
    Engine::RenderTargetManager* const targets = renderer->GetRenderTargetManager();
    const auto postProcess = LoadPostProcess(LR"x(<POSTPROCESS NAME="R" COPY_TO_ORG_BACKBUFFER="1">
        <OUTPUTS><OUTPUT NAME="O"><RENDER_TARGET_INFO SIZE_REL="1"/></OUTPUT></OUTPUTS>
        <PASSES><PASS SHADER="W"><OUTPUTS>"|O|""|0|"</OUTPUTS></PASS></PASSES></POSTPROCESS>)x");
    // The run's original back buffer stands in for the device's from its first use on.
    Engine::PostProcessContext context = Context();
    // Taken after the context is built, since asking for the original back buffer already changes
    // what is bound. It must be a copy, as the run changes the manager's state.
    const auto before = targets->GetState()->Copy();
    postProcess->Process(context);
    EXPECT_EQ(targets->GetCurrentState()->boundMask, before->boundMask);
    EXPECT_EQ(targets->GetCurrentState()->colourTargets, before->colourTargets);
}

TEST_F(PostProcessTest, ARunWithoutAnOriginalBackBufferReadsAndWritesNone)
{
    // Copying to the original back buffer is switched on with none to copy to, and the run must
    // still get through both passes.
    const auto postProcess = LoadPostProcess(LR"x(<POSTPROCESS NAME="NOFRAME" COPY_TO_ORG_BACKBUFFER="1">
        <OUTPUTS><OUTPUT NAME="FRAME" TYPE="ORG_BACKBUFFER"/><OUTPUT NAME="OWN"><RENDER_TARGET_INFO SIZE_REL="1"/></OUTPUT></OUTPUTS>
        <PASSES>
          <PASS SHADER="A"><INPUTS><INPUT RESOURCE_NAME="scene" TYPE="ORG_BACKBUFFER"/></INPUTS><OUTPUTS>"|FRAME|""|0|"</OUTPUTS></PASS>
          <PASS SHADER="B"><OUTPUTS>"|OWN|""|0|"</OUTPUTS></PASS>
        </PASSES></POSTPROCESS>)x");
    Engine::PostProcessParams params;
    // Both original targets are null here, which Context() cannot give, as it takes them from the
    // renderer.
    Engine::PostProcessContext context(params, recording.get(), {}, {}, nullptr, nullptr);
    postProcess->Process(context);
    EXPECT_EQ(recording->draws.size(), 2u);
    // The parameter is only ever cleared.
    for (const auto& call : recording->Of(L"SetTexture"))
        EXPECT_EQ(call.texture, nullptr);
    // The output keeps no target when the run has no back buffer to offer.
    EXPECT_EQ(postProcess->outputs.at(L"FRAME")->GetRenderTarget(), nullptr);
    // The size of the first pass falls back to the display's.
    EXPECT_EQ(recording->draws[0].lastScreenSize, cml::vector2i(kWidth, kHeight));
}
