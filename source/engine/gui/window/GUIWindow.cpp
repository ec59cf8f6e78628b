/*
 * Builds windows as copies of templates and carries a window's smaller services, from writable
 * goals and animators to the record of a cursor event. A copy goes from CloneShared through Clone
 * or CloneWithSubWindows into the copying constructor and applyVlg, which takes over goals, state,
 * requests and text and then, on request, the subwindows by the same path. Goals that resolve
 * alone stay shared between template and copy until GetShapeGoals or GetOptionsGoals is called;
 * then ownGoals splits them.
 */
#include "engine/gui/window/GUIWindow.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/debug/Log.h"
#include "engine/engine/debug/UnitLog.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/animators/GUIWindowAnimator.h"
#include "engine/gui/elements/GUIOptionsGoal.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/render/sprite/ISprite.h"

#include "engine/gui/window/GUIWindowLog.h"

namespace Engine
{
    // The log is created on first use and never deleted, so a window destroyed during program exit
    // can still write to it.
    const UnitLog& GUIWindowLog()
    {
        static const UnitLog* const log = new UnitLog(L"GUI", L"Logs\\GUIWindow.log");
        return *log;
    }

    GUIWindow::GUIWindow(GUISystem* system) : NamedObject(std::wstring(L"UNNAMED_WINDOW")), text(this), system(system)
    {
    }

    // Listeners are not copied: the slot base and the signals start empty, so whoever watches src
    // must connect to the copy too.
    GUIWindow::GUIWindow(const GUIWindow& src, bool withSubWindows)
        : NamedObject(src), SigSlot::has_slots<SigSlot::multi_threaded_local>(), text(this), system(src.system)
    {
        applyVlg(src, withSubWindows);
    }

    GUIWindow::~GUIWindow()
    {
        // A child kept alive elsewhere must not point at a window that is gone; it keeps its GUI
        // system.
        for (const std::shared_ptr<GUIWindow>& child : subWindows)
            if (child->parent == this)
                child->parent = nullptr;
    }

    const std::shared_ptr<GUIToolTippParam>& GUIWindow::GetDefaultToolTipParam() const
    {
        if (!defaultToolTipParam)
            defaultToolTipParam = std::make_shared<GUIToolTippParam>(const_cast<GUIWindow*>(this));
        return defaultToolTipParam;
    }

    GUIWindow* GUIWindow::Clone() const
    {
        return new GUIWindow(*this, false);
    }

    GUIWindow* GUIWindow::CloneWithSubWindows() const
    {
        return new GUIWindow(*this, true);
    }

    std::shared_ptr<GUIWindow> GUIWindow::CloneShared(const std::shared_ptr<GUIWindow>& window, const bool& deep)
    {
        if (!window)
            return nullptr;
        // The copy is complete, subwindows included, before it learns its own pointer, so
        // GetSharedPtr is empty during the copying.
        std::shared_ptr<GUIWindow> copy(deep ? window->CloneWithSubWindows() : window->Clone());
        copy->SetSharedPtr(copy);
        return copy;
    }

    namespace
    {
        // Copies of the template's goals replace those of the same name and name this window
        // their owner. A goal that answers every value itself is shared, not copied: most windows
        // copied from a template never change its shapes and options.
        template <typename Map, typename Bind>
        void copyGoals(Map& target, const Map& source, const Bind& bind)
        {
            using Goal = typename Map::mapped_type::element_type;
            for (const auto& [name, goal] : source)
            {
                if constexpr (requires(const Goal& kept) { kept.ResolvesAlone(); })
                    if (goal->ResolvesAlone())
                    {
                        // The shared goal keeps the owner it had; binding it here would change it
                        // for the template as well.
                        target[name] = goal;
                        continue;
                    }
                auto copy = std::make_shared<Goal>(*goal);
                bind(*copy);
                target[name] = copy;
            }
        }

        // The window's own copy of every goal it shares, and itself the owner of every goal.
        template <typename Map>
        Map& ownGoals(Map& goals, IGUIElementOwner* window)
        {
            for (auto& [name, goal] : goals)
            {
                if (!goal)
                    continue;
                using Goal = typename Map::mapped_type::element_type;
                // A count of 1 means that this map alone holds the goal and may write it in place.
                // With a template and one copy the count is 2: the first to ask takes a new goal,
                // which leaves the other at 1 with the old one.
                if (goal.use_count() > 1)
                    goal = std::make_shared<Goal>(*goal);
                // Also needed without a copy: a goal left over from sharing may still name another
                // window as its owner.
                goal->SetOwner(window);
            }
            return goals;
        }

        // A request's own goal that resolves its parts through the window copied from gets a copy
        // bound to the new window.
        void rebindRequestGoal(GUIWindow::BlendToAnimGoalParams& request, const GUIWindow& from, GUIWindow& to)
        {
            if (!request.goal || request.goal->GetOwner() != &from)
                return;
            request.goal.reset(request.goal->Clone());
            request.goal->SetWindow(&to);
        }
    }

    // The order matters: goals come first, since BlendToAnimGoal looks src's goal up by name among
    // them; the fields this request writes are set again after it; subwindows come last.
    void GUIWindow::applyVlg(const GUIWindow& src, bool withSubWindows)
    {
        GetComponent<Name>()->SetName(src.GetName());
        copyGoals(shapeGoals, src.shapeGoals, [this](GUIShapeGoal& goal) { goal.SetOwner(this); });
        copyGoals(textureGoals, src.textureGoals, [this](GUITexturesGoal& goal) { goal.SetOwner(this); });
        copyGoals(optionsGoals, src.optionsGoals, [this](GUIOptionsGoal& goal) { goal.SetOwner(this); });
        copyGoals(animGoals, src.animGoals, [this](GUIAnimGoal& goal) { goal.SetWindow(this); });
        for (const std::shared_ptr<GUIWindowAnimator>& animator : src.animators)
            animators.push_back(std::shared_ptr<GUIWindowAnimator>(animator->Clone()));
        copyGoals(toolTipParams, src.toolTipParams, [this](GUIToolTippParam& param) { param.SetOwner(this); });
        ownStencilBuffer = src.ownStencilBuffer;
        // Dropped first, so that a template without a default parameter leaves none of the old one
        // behind and GetDefaultToolTipParam makes a new one on demand.
        defaultToolTipParam.reset();
        if (src.defaultToolTipParam)
        {
            defaultToolTipParam = std::make_shared<GUIToolTippParam>(*src.defaultToolTipParam);
            defaultToolTipParam->SetOwner(this);
        }
        noGoalYet = src.noGoalYet;
        // The copied frame caches carry the template's stale flags with them.
        src.settleFrameCaches();
        drawState = src.drawState;
        current = src.current;
        history = src.history;
        historyIndex = src.historyIndex;
        if (!history.empty())
            history.pop_back();
        // Speed 0 sets the goal at once, without a blend, and DEL_ALL removes the requests this
        // window still had waiting. src's waiting requests are taken over only after this removal,
        // or they would be lost.
        BlendToAnimGoalParams atOnce(src.currentGoalName, 0.0f, 0.0f, GUIDelayDelType::DEL_ALL, false);
        BlendToAnimGoal(atOnce);
        currentGoalName = src.currentGoalName;
        // The window counts its own changes instead of taking src's serial, which could by chance
        // equal one that a caller remembered for this window.
        ++goalSerial;
        runningRequest = src.runningRequest;
        blendProgress = src.blendProgress;
        blending = src.blending;
        // A copy made during a blend goes on from where the blend left.
        blendStart.reset();
        if (blending && src.blendStart)
            blendStartState() = *src.blendStart;
        delayedRequests = src.delayedRequests;
        // The copy may outlive the source its requests' goals resolve through.
        rebindRequestGoal(runningRequest, src, *this);
        for (BlendToAnimGoalParams& request : delayedRequests)
            rebindRequestGoal(request, src, *this);
        text = src.text;
        text.SetOwner(this);
        parent = nullptr;
        ffd = src.ffd;
        type = src.type;
        blendingPaused = src.blendingPaused;
        extraPassColorSaved = src.extraPassColorSaved;
        savedExtraPassColor = src.savedExtraPassColor;
        GUIWindowLog().Write(LogLevel::INFO, LogThreshold::L3, L"Engine::GUIWindow::applyVlg", L" ID: ", GetObjectId(),
                             L" ", GetName(), L": Vorlage applied!");
        if (withSubWindows)
        {
            LogIndentScope indent;
            // When the constructor runs this, AddSubWindow is GUIWindow's own version, since no
            // derived part exists yet.
            for (const std::shared_ptr<GUIWindow>& child : src.GetSubWindows())
                AddSubWindow(CloneShared(child, true));
        }
    }

    GUIWindow::ShapeGoals& GUIWindow::GetShapeGoals()
    {
        // Every call splits off all shared shape goals, even if the caller only reads;
        // FindShapeGoal is the const way to read one.
        return ownGoals(shapeGoals, this);
    }

    GUIWindow::OptionsGoals& GUIWindow::GetOptionsGoals()
    {
        return ownGoals(optionsGoals, this);
    }

    void GUIWindow::SetSharedPtr(std::shared_ptr<GUIWindow> owner)
    {
        if (owner.get() == this)
            self = owner;
    }

    void GUIWindow::SetGUISystem(GUISystem* value)
    {
        system = value;
        for (const std::shared_ptr<GUIWindow>& child : GetSubWindows())
            child->SetGUISystem(value);
    }

    void GUIWindow::DetachGUISystem(GUISystem* value)
    {
        // The argument is not compared with the system in use; it only decides whether the
        // subwindows are detached as well.
        system = nullptr;
        if (!value)
            return;
        for (const std::shared_ptr<GUIWindow>& child : GetSubWindows())
            child->DetachGUISystem(value);
    }

    bool GUIWindow::SetStartGoal(const std::wstring& name)
    {
        const GUIAnimGoal* goal = FindAnimGoal(name);
        if (!goal)
            return false;
        current = goal->ToAnim();
        currentGoalName = name;
        ++goalSerial;
        // Recorded but not executed: the state already stands at the goal, and GetBlendState takes
        // the goal's name from here.
        runningRequest = BlendToAnimGoalParams(name, 1.0f, 0.0f, GUIDelayDelType::DEL_ALL, false);
        noGoalYet = false;
        return true;
    }

    AnimationManager* GUIWindow::GetAnimationManager() const
    {
        return system ? system->GetAnimationManager() : MyEngine::GetInstance()->GetAnimationManager();
    }

    AnimatedMesh2D::AnimatedMeshManager* GUIWindow::GetAnimatedMeshManager() const
    {
        return system ? system->GetAnimatedMeshManager() : MyEngine::GetInstance()->GetAnimatedMeshManager();
    }

    void GUIWindow::RequestRedraw()
    {
        if (system)
            system->NoteWindowChanged(*this);
    }

    void GUIWindow::RequestRedrawWithin(const RECTANGLE<float>& area)
    {
        if (system)
            system->NoteWindowChanged(*this, area);
    }

    void GUIWindow::RequestTextRedraw()
    {
        if (system)
            system->NoteTextChanged(*this);
    }

    int GUIWindow::UpdateAnimators(const float& dt)
    {
        // Only a ratio of exactly 0 stops the animators; at 0.01 each is still updated with the
        // full dt, because the ratio is not passed on.
        if (animators.empty() || current.options.GetAnimatorBlendVerh(0) == 0.0f)
            return 0;
        int flags = 0;
        // The results are joined bit by bit: one animator returning 1 for the quad and one
        // returning 2 for the colour give 3.
        for (const auto& animator : animators)
            flags |= animator->Update(dt);
        return flags;
    }

    void GUIWindow::ApplyAnimatorsToQuad(QUAD<float>& target, const QUAD<float>& parentQuad) const
    {
        for (const auto& animator : animators)
            animator->ApplyToQuadAll(target, parentQuad, *this, 1.0f);
    }

    void GUIWindow::ApplyAnimatorsToColor(ColorRGBA& color) const
    {
        for (const auto& animator : animators)
            animator->ApplyToColorAll(color, *this, 1.0f);
    }

    void GUIWindow::BeginExtraPassColor(ISprite& sprite)
    {
        // Cleared before the early returns, so that EndExtraPassColor restores nothing when no
        // colour was set.
        extraPassColorSaved = false;
        const GUIOptions& options = current.options;
        if (!options.GetSetExtraPassColor(0))
            return;
        const auto& colors = options.GetExtraPassColor(0);
        const auto found = colors.find(sprite.GetPassName());
        if (found == colors.end())
            return;
        // The call stores the colour it replaces in savedExtraPassColor. There is one such slot,
        // so each Begin needs its End, with the same sprite, before the next Begin.
        sprite.SetExtraColor(savedExtraPassColor, found->second);
        extraPassColorSaved = true;
    }

    void GUIWindow::EndExtraPassColor(ISprite& sprite)
    {
        if (extraPassColorSaved && current.options.GetResetExtraPassColor(0))
        {
            ColorRGBA ignored;
            sprite.SetExtraColor(ignored, savedExtraPassColor);
        }
        extraPassColorSaved = false;
    }

    bool GUIWindow::EmitDrawStep(const GUIDrawStep::Enumeration& step)
    {
        bool handled = false;
        // All slots write to the same variable: without a slot the answer is false, and a later
        // slot can overwrite an earlier one's.
        DrawStep.emit(*this, step, handled);
        return handled;
    }

    // Reads the caches as they stand, so colour and alpha must be up to date. With colour (0.5,
    // 0.2, 0.8, 0.5), alpha 0.5 and the flags USE_COLOR_VALUE, USE_ALPHA_VALUE and A, source.a
    // becomes 0.25 and out is (0, 0, 0, 0.25); adding ONE gives (1, 1, 1, 0.25).
    ColorRGBA& GUIWindow::DrawState::GetColor(ColorRGBA& out, const GUIColorFlags::Enumeration& flags) const
    {
        const float fill = (flags & GUIColorFlags::ONE) ? 1.0f : 0.0f;
        out = ColorRGBA(fill, fill, fill, fill);
        ColorRGBA source = (flags & GUIColorFlags::USE_COLOR_VALUE) ? color : ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
        if (flags & GUIColorFlags::USE_ALPHA_VALUE)
            source.a *= alpha;
        if (flags & GUIColorFlags::R)
            out.r = source.r;
        if (flags & GUIColorFlags::G)
            out.g = source.g;
        if (flags & GUIColorFlags::B)
            out.b = source.b;
        if (flags & GUIColorFlags::A)
            out.a = source.a;
        return out;
    }

    void GUICursorEventProcessed::Add(std::shared_ptr<GUIWindow> window, const bool& processed)
    {
        // Windows are compared by pointer, and entries keep the order in which windows were first
        // added.
        for (Entry& entry : entries)
            if (entry.window == window)
            {
                entry.processed = entry.processed || processed;
                return;
            }
        entries.push_back({std::move(window), processed});
    }

    bool GUICursorEventProcessed::IsProcessed() const
    {
        // One processed entry is enough; with no entries the event counts as unprocessed.
        for (const Entry& entry : entries)
            if (entry.processed)
                return true;
        return false;
    }
}
