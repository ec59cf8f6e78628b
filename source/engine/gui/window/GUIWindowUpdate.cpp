/*
 * Advances a window by one time step and then its children, handing its visibility down to them.
 * Sleep and hidden-time tests come first and can end the step for the whole subtree. Delayed
 * requests, the running goal blend, animators, textures, FFD, timers and sound follow, leaving
 * changed flags and dirty caches behind before InvalidateFromState is called. Signals sent on the
 * way may start blends or alter the tree, so requests, goal names, mesh instances and the child
 * list are copied before they are used.
 */
#include "engine/gui/window/GUIWindow.h"

#include "engine/anim/ffd/FFDMover.h"
#include "engine/anim/mesh/AnimatedMesh.h"
#include "engine/anim/mesh/AnimatedMeshInstance.h"
#include "engine/anim/sprite/Animation2D.h"
#include "engine/engine/app/FrameStatistics.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/app/StepDue.h"
#include "engine/engine/core/Error.h"
#include "engine/engine/time/Timer.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindowLog.h"
#include "engine/gui/window/SubWindowSnapshot.h"
#include "engine/sound/ISound.h"
#include "engine/sound/SoundPlayAble.h"

#include <algorithm>
#include <cmath>

// The per-frame update of a window and its subtree.
namespace Engine
{
    namespace
    {
        // The sets that updateTextureAnimations advances when only shown animations are wanted, in
        // the order in which they are stepped.
        constexpr std::array<GUITextureState::Enumeration, 4> kShownSets{
            GUITextureState::BACKGROUND, GUITextureState::MARK, GUITextureState::NORMAL, GUITextureState::SHAPE};

        // The window holds the sound weakly, so it may be gone already; there is then nothing to
        // stop and just the reference is cleared.
        void stopSound(std::weak_ptr<ISoundPlayAble>& sound)
        {
            if (const std::shared_ptr<ISoundPlayAble> playing = sound.lock())
                playing->Stop();
            sound.reset();
        }
    }

    // Uses the time measure named in the options, or the one passed in if the name is empty or
    // unknown. The unscaled step divides the speed out again: a delta of 0.02 at speed 2 gives
    // 0.01. At speed 0 the delta is returned as it is.
    void GUIWindow::GetTimeStep(TimeMeasure& time, double& delta, double& unscaledDelta) const
    {
        TimeMeasure* measure = &time;
        // Holds the named measure until the function returns, since measure is just a raw pointer
        // into it.
        std::shared_ptr<TimeMeasure> named;
        if (const std::wstring& name = current.options.GetTime(0); !name.empty())
            if ((named = time.Get(name)))
                measure = named.get();
        delta = measure->GetDelta(false);
        unscaledDelta = measure->speed != 0.0 ? delta / measure->speed : delta;
    }

    void GUIWindow::Update(TimeMeasure& time, const bool& parentVisible)
    {
        ++FrameStatistics::updatedWindows;
        double delta = 0.0;
        double unscaled = 0.0;
        GetTimeStep(time, delta, unscaled);
        const float dt = float(delta);
        const float dtu = float(unscaled);

        // Zero means asleep, a positive value counts down to sleep, and a negative one never runs
        // out. The step that reaches zero is still carried out: a timer of 0.05 with steps of 0.02
        // gives three updates, and the fourth call returns here.
        if (sleepTimer == 0.0f)
            return;
        if (sleepTimer > 0.0f)
            sleepTimer = std::max(sleepTimer - dt, 0.0f);

        visible = parentVisible && IsShown();
        // Once its time has run out, a hidden window and its whole subtree cost only this test,
        // every frame.
        if (!visible && drawState.invisibleUpdateTime >= 0.0f)
        {
            // A negative time skips this block, so such a window goes on updating while hidden.
            // The step in which the time reaches zero already returns.
            drawState.invisibleUpdateTime = std::max(drawState.invisibleUpdateTime - dt, 0.0f);
            if (drawState.invisibleUpdateTime == 0.0f)
                return;
        }

        // A goal with a shape mark follows the mark blend while the window rests in it. Such goals
        // are rare: without one anywhere, the window's goal is not looked up.
        if (!blending && GUIAnimGoal::AnyUsesShapeMark())
            if (const GUIAnimGoal* goal = FindAnimGoal(currentGoalName); goal && goal->UsesShapeMark())
            {
                const float mark = GetMarkBlend();
                // A negative shapeMarkBlend means that no level has been recorded yet: this step
                // then stores the level and leaves the shape alone. Later steps blend again only
                // when the level differs from the stored one.
                if (shapeMarkBlend >= 0.0f && mark != shapeMarkBlend)
                    if (const GUIShape* shapeMark = goal->GetShapeMark(0))
                    {
                        GUIShape shape = *goal->GetShape(0);
                        shape.Blend(*goal->GetShape(0), *shapeMark, mark);
                        current.SetShape(shape);
                        Invalidate(true, false, false, false, false);
                    }
                shapeMarkBlend = mark;
            }

        if (!blendingPaused)
        {
            // A request's slots may add or remove requests: each one is taken out before it runs,
            // and the walk resumes at the position the removal left.
            for (size_t i = 0; i < delayedRequests.size();)
            {
                delayedRequests[i].delay -= dt;
                if (delayedRequests[i].delay > 0.0f)
                {
                    // Nothing moves while a blend waits: at rest the step comes when it starts.
                    StepDue::Within(delayedRequests[i].delay);
                    ++i;
                    continue;
                }
                // A copy, because the erase below destroys the entry and slots may change the
                // vector while the request runs.
                BlendToAnimGoalParams request = delayedRequests[i];
                delayedRequests.erase(delayedRequests.begin() + std::ptrdiff_t(i));
                request.delay = 0.0f;
                BlendToAnimGoal(request);
            }

            if (blending)
            {
                ++goalSerial;
                // A blend started by a request above takes its first step here, in the same
                // update. With speedMultiplier 2 and dt 0.1, progress grows by 0.2.
                blendProgress += runningRequest.speedMultiplier * dt;
                bool ended = false;
                if (blendProgress >= runningRequest.stopAt)
                {
                    blending = false;
                    // Clamped, so the last step lands exactly on stopAt: from 0.95, a step of 0.2
                    // with stopAt 1 ends at 1, not 1.15.
                    blendProgress = runningRequest.stopAt;
                    ended = true;
                }
                // The power bends the progress into the blend factor: 0.2 with blendPower 2 gives
                // 0.04, a slow start. A power of 1 skips the call to pow.
                const float t = runningRequest.blendPower != 1.0f ? std::pow(blendProgress, runningRequest.blendPower)
                                                                  : blendProgress;
                // A goal carried by the request takes precedence. One known by name is looked up
                // anew in each step, since it may be removed during the blend.
                const GUIAnimGoal* goal =
                    runningRequest.goal ? runningRequest.goal.get() : FindAnimGoal(runningRequest.goalName);
                if (!goal)
                {
                    // The goal was removed while the window blended into it: the blend ends
                    // where the state stands.
                    GUIWindowLog().Write(LogLevel::WARN, LogThreshold::L1, L"Engine::GUIWindow::Update", L" ID: ",
                                         GetObjectId(), L" ", GetName(), L": anim goal ", runningRequest.goalName,
                                         L" is gone, the blend ends here");
                    blending = false;
                    blendProgress = 0.0f;
                    blendStart.reset();
                }
                else
                {
                    // Without a stored start the blend goes from the current state itself.
                    current.Interpolate(blendStart ? *blendStart : current, t, *goal, &text);
                    if (ended)
                    {
                        // Before the signal: a slot may start the next blend, with a start of its own.
                        blendStart.reset();
                        blendProgress = 0.0f;
                        currentGoalName = runningRequest.goalName;
                        GUIWindowLog().Write(LogLevel::DBG, LogThreshold::L3, L"Engine::GUIWindow::Update", L" ID: ",
                                             GetObjectId(), L" ", GetName(), L" ANIMGOAL_REACHED: ", currentGoalName,
                                             L" ", GetQuad().GetBoundingRect().ToString());
                        // A copy, so that the name handed to the slots stays the same even if one
                        // of them changes currentGoalName.
                        const std::wstring reached = currentGoalName;
                        AnimGoalReached.emit(*this, reached);
                    }
                    // A goal that forbids input or focus takes them away while the window blends into it.
                    std::shared_ptr<GUIWindow> ignored;
                    if (drawState.isInput && current.options.GetInputFlags(0) != 0)
                        SetInput(ignored, false);
                    if (drawState.hasFocus && current.options.GetFocusFlags(0) != 0)
                        SetFocus(ignored, false);
                }
            }
        }

        // A blend that brought the window into view in this step changed it while it counted as
        // hidden, which asked for no drawing: a frame drawn in part would leave it out.
        if (!visible && parentVisible && IsShown())
        {
            visible = true;
            RequestRedraw();
        }

        const int animated = UpdateAnimators(dt);
        // Bit 1 of the result reports a change of shape, bit 2 one of colour. The flags are
        // combined with their old value, so a change noted earlier in the step is not lost.
        current.shape.changed = current.shape.changed || (animated & 1);
        current.options.colorFlag.changed = current.options.colorFlag.changed || (animated & 2);

        updateTextureAnimations(dt);

        if (ffd.IsEnabled() && current.options.GetUseFFD(0))
            if (const std::shared_ptr<FFD_Mover> mover = ffd.GetMover())
            {
                // Read before the mover's own step, so moved tells what happened up to here and
                // not what Update below does.
                const bool moved = mover->TakeMoved();
                if (moved && visible)
                {
                    RequestRedraw();
                    Changed.emit(*this);
                }
                if (current.options.GetUseFFDHQ(0))
                    current.shape.changed = current.shape.changed || moved;
                mover->Update(dt);
            }

        // Hold and release times of the actions run in unscaled time, so the speed of the time
        // measure does not shorten or stretch them. The focus and input times below use the scaled
        // step.
        for (size_t action = 0; action < kActionCount; ++action)
            (drawState.pressed[action] ? drawState.holdTime[action] : drawState.releaseTime[action]) += dtu;
        (drawState.hasFocus ? drawState.focusTime : drawState.unfocusedTime) += dt;
        (drawState.isInput ? drawState.inputTime : drawState.nonInputTime) += dt;
        const float blendIn = current.options.GetBlendInTime(0);
        const float markBefore = drawState.markBlendTime;
        if (drawState.hasFocus || drawState.isInput)
        {
            // Rises to the blend-in time and stops there: 0.25 with a step of 0.1 and a limit of
            // 0.3 gives 0.3. Without focus and input it falls to zero, from the value that
            // SetFocus or SetInput converted to the blend-out scale.
            if (blendIn > drawState.markBlendTime)
                drawState.markBlendTime = std::min(drawState.markBlendTime + dt, blendIn);
        }
        else if (drawState.markBlendTime > 0.0f)
            drawState.markBlendTime = std::max(drawState.markBlendTime - dt, 0.0f);
        if (drawState.markBlendTime != markBefore)
        {
            // The mark level goes into the look of the window, so its text and mark caches are
            // marked for renewal on steps where the level moved.
            text.GetDrawCache(0).dirty = true;
            current.aniMark.drawCache.MarkDirty();
            RequestRedraw();
            Changed.emit(*this);
        }

        updateVisibleSound();
        // Placed after the steps above, so the changed flags they set are in place, and before the
        // children are updated.
        InvalidateFromState();

        // The walk runs over a snapshot, because a child's slots may add or remove siblings. A
        // child removed meanwhile is still reached and stays alive until the walk ends; one added
        // now is not part of this walk.
        const SubWindowSnapshot children(*this);
        for (GUIWindow* const* child = children.begin(); child != children.end(); ++child)
        {
            // child[1] is the next entry, fetched ahead while the current child is updated; the
            // test keeps the last child from reading past the end.
            if (child + 1 != children.end())
                SubWindowSnapshot::PrefetchUpdate(*child[1]);
            (*child)->Update(time, visible);
        }
    }

    void GUIWindow::updateTextureAnimations(const float& dt)
    {
        if (!visible)
            return;
        // Steps one layer of a texture set; the two switches choose the sprite animation, the
        // mesh, or both. A redraw is requested only if something moved, and a hidden window
        // returned before this point.
        const auto advance = [this, &dt](GUITextures& set, const size_t& layer, const bool& animations,
                                         const bool& meshes) {
            if (animations && set.animation[layer] && set.animation[layer]->Update(dt) && visible)
            {
                RequestRedraw();
                Changed.emit(*this);
            }
            if (meshes && set.animesh[layer])
            {
                settleFrameCaches();
                AnimatedMesh2D::AnimatedMesh& mesh = *set.animesh[layer];
                bool playing = false;
                // A copy: an instance's signals may make the rule sets add or remove instances.
                const auto instances = mesh.GetInstances();
                for (const auto& instance : instances)
                {
                    instance->Update(dt);
                    playing = playing || instance->playing;
                }
                // Sent after the instances have moved and before the cache is tested, so a cache
                // that a slot marks dirty here still leads to a redraw.
                mesh.signalUpdated.emit(mesh, dt);
                if (visible && (playing || set.drawCache[layer].dirty))
                {
                    RequestRedraw();
                    Changed.emit(*this);
                }
            }
        };
        if (current.options.GetUpdateOnlyShownAnimations(0))
        {
            // Within a layer the sprite animations of the four sets are stepped before any of
            // their meshes.
            for (size_t layer = 0; layer < 2; ++layer)
            {
                for (const GUITextureState::Enumeration state : kShownSets)
                    advance(current.GetTextures(state), layer, true, false);
                for (const GUITextureState::Enumeration state : kShownSets)
                    advance(current.GetTextures(state), layer, false, true);
            }
            return;
        }
        for (const auto& [name, goal] : textureGoals)
            advance(*goal, 0, true, true);
    }

    // Keeps the sound named for VISIBLE in step with the window's place on screen.
    // visibleSoundName remembers the name last handled, so an unchanged name neither restarts the
    // sound nor creates a second one.
    void GUIWindow::updateVisibleSound()
    {
        const std::wstring& name = current.options.GetSound(GUISoundEvent::VISIBLE, 0);
        bool onScreen = false;
        // Only a window with a sound to start or stop needs its place on screen.
        if (visible && system && (!name.empty() || !visibleSoundName.empty()))
            onScreen = GetQuad().GetBoundingRect().Overlaps(system->GetScreenQuad().GetBoundingRect());
        if (!onScreen)
        {
            stopSound(visibleSound);
            // Forgetting the name lets the sound start again when the window comes back on screen.
            visibleSoundName.clear();
            return;
        }
        if (name == visibleSoundName)
            return;
        // Stored before the sound is created, so a name whose creation fails is not tried again in
        // each step while the window stays on screen.
        visibleSoundName = name;
        stopSound(visibleSound);
        if (name.empty())
            return;
        try
        {
            visibleSound = MyEngine::GetInstance()->GetSound()->CreatePlayAble(name, 0.0f);
        }
        catch (const error&)
        {
            // Without a sound plug-in the window stays silent.
        }
    }
}
