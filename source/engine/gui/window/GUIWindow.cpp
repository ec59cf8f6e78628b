#include "engine/gui/window/GUIWindow.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/elements/GUIOptionsGoal.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/render/sprite/ISprite.h"
#include "engine/gui/animators/GUIWindowAnimator.h"

namespace Engine
{
    GUIWindow::GUIWindow(GUISystem* system) : system(system), text(this), defaultToolTip(this) {}

    GUIWindow::~GUIWindow() = default;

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
            system->SetRedraw(true);
    }

    std::wstring GUIWindow::GetAnimGoalNameInHistory(const int32_t& offset) const
    {
        const int64_t index = int64_t(historyPosition) + offset;
        if (index < 0 || index >= int64_t(history.size()))
            return L"ACTUAL";
        return history[size_t(index)];
    }

    const GUIAnim& GUIWindow::GetAnimInHistory(const int32_t& offset) const
    {
        const GUIAnimGoal* goal = FindAnimGoal(GetAnimGoalNameInHistory(offset));
        return goal ? static_cast<const GUIAnim&>(*goal) : current;
    }

    const GUIShape& GUIWindow::GetShapeInHistory(const int32_t& offset) const
    {
        return *GetAnimInHistory(offset).GetShape(0);
    }

    const GUIOptions& GUIWindow::GetOptionsInHistory(const int32_t& offset) const
    {
        return *GetAnimInHistory(offset).GetOptions(0);
    }

    const GUIAnimGoal* GUIWindow::FindAnimGoal(const std::wstring& name) const
    {
        const auto found = animGoals.find(name);
        return found == animGoals.end() ? nullptr : found->second.get();
    }

    const GUITextures& GUIWindow::GetTexturesInHistory(const int32_t& offset, const GUITextureState::Enumeration& state) const
    {
        return *GetAnimInHistory(offset).GetAni(state, 0);
    }

    const GUITexturesGoal* GUIWindow::FindTextureGoal(const std::wstring& name) const
    {
        const auto found = textureGoals.find(name);
        return found == textureGoals.end() ? nullptr : found->second.get();
    }

    const GUITextures& GUIWindow::GetTextureGoal(const std::wstring& name) const
    {
        const GUITexturesGoal* goal = FindTextureGoal(name);
        return goal ? *goal : GetTextures(GUITextureState::NORMAL);
    }

    const GUIShapeGoal* GUIWindow::FindShapeGoal(const std::wstring& name) const
    {
        const auto found = shapeGoals.find(name);
        return found == shapeGoals.end() ? nullptr : found->second.get();
    }

    const GUIOptionsGoal* GUIWindow::FindOptionsGoal(const std::wstring& name) const
    {
        const auto found = optionsGoals.find(name);
        return found == optionsGoals.end() ? nullptr : found->second.get();
    }

    void GUIWindow::LoadOptionsGoals(const XML::Node& node)
    {
        const XML::Node* goals = node.FindChild(L"OPTION_GOALS");
        if (!goals)
            return;
        bool clear = false;
        if (goals->GetAttributeValue(clear, L"CLEAR") && clear)
            optionsGoals.clear();
        for (const XML::Node* element : goals->GetChildren(L"OPTION_GOAL", false))
        {
            std::wstring name;
            std::wstring prefab;
            bool overwrite = false;
            element->GetAttributeValue(name, L"NAME");
            element->GetAttributeValue(overwrite, L"OVERWRITE");
            const GUIOptionsGoal* source = nullptr;
            if (system && element->GetAttributeValue(prefab, L"PREFAB"))
                source = system->FindOptionsGoalTemplate(prefab);
            if (!source && !overwrite)
                source = FindOptionsGoal(name);
            std::shared_ptr<GUIOptionsGoal> goal;
            if (source)
            {
                goal = std::make_shared<GUIOptionsGoal>(*source);
                goal->SetOwner(this);
                goal->Load(*element);
            }
            else
                goal = std::make_shared<GUIOptionsGoal>(*element, this);
            optionsGoals[goal->GetName()] = goal;
        }
    }

    void GUIWindow::LoadAnimators(const XML::Node& node)
    {
        for (const auto& [list, item] : {std::pair{L"MOVERS", L"MOVER"}, std::pair{L"ANIMATORS", L"ANIMATOR"}})
        {
            const XML::Node* element = node.FindChild(list);
            if (!element)
                continue;
            bool clear = false;
            if (element->GetAttributeValue(clear, L"CLEAR") && clear)
                animators.clear();
            for (const XML::Node* child : element->GetChildren(item, false))
                animators.push_back(GUIWindowAnimator::CreateFrom(*child, system));
        }
    }

    int GUIWindow::UpdateAnimators(const float& dt)
    {
        if (animators.empty() || current.options.GetAnimatorBlendVerh(0) == 0.0f)
            return 0;
        int flags = 0;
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

    void GUIWindow::Invalidate()
    {
        GUIOptions& options = current.options;
        if (options.colorFlag.changed || options.textFlag.changed)
            options.colorFlag.dirty = true;
        if (options.alphaFlag.changed)
            options.alphaFlag.dirty = true;
        if (options.enabledFlag.changed)
            options.enabledFlag.dirty = true;
        if (options.orderFlag.changed && parent)
            parent->current.options.orderFlag.dirty = true;
        for (GUIOptions::ChangeFlag* flag :
             {&options.colorFlag, &options.alphaFlag, &options.orderFlag, &options.enabledFlag, &options.textFlag})
            flag->changed = false;
    }

    void GUIWindow::TransformSpriteVertices(std::vector<SpriteQuad>& quads, const QUAD<float>& area,
                                            const bool& relative) const
    {
        const RECTANGLE<float> bounds = quad.GetBoundingRect();
        const float width = bounds.GetWidth();
        const float height = bounds.GetHeight();
        for (SpriteQuad& sprite : quads)
            for (SpriteVertex& vertex : sprite.vertices)
            {
                cml::vector2f uv = vertex.position;
                if (!relative)
                    uv = cml::vector2f(width > 0.0f ? (uv[0] - bounds.left) / width : 0.0f,
                                       height > 0.0f ? (uv[1] - bounds.top) / height : 0.0f);
                vertex.position = quad.GetPoint(area.GetPoint(uv));
            }
    }

    void GUIWindow::BeginExtraPassColor(ISprite& sprite)
    {
        extraColorSet = false;
        const GUIOptions& options = current.options;
        if (!options.GetSetExtraPassColor(0))
            return;
        const auto& colors = options.GetExtraPassColor(0);
        const auto found = colors.find(sprite.GetPassName());
        if (found == colors.end())
            return;
        sprite.SetExtraColor(previousExtraColor, found->second);
        extraColorSet = true;
    }

    void GUIWindow::EndExtraPassColor(ISprite& sprite)
    {
        if (extraColorSet && current.options.GetResetExtraPassColor(0))
        {
            ColorRGBA ignored;
            sprite.SetExtraColor(ignored, previousExtraColor);
        }
        extraColorSet = false;
    }

    bool GUIWindow::EmitDrawStep(const GUIDrawStep::Enumeration& step)
    {
        bool handled = false;
        drawStepSignal.emit(*this, step, handled);
        return handled;
    }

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
        for (const Entry& entry : entries)
            if (entry.processed)
                return true;
        return false;
    }
}
