#include "engine/gui/controls/GUIProgressbar.h"

#include "engine/anim/sprite/Animation2D.h"
#include "engine/engine/enums/AnimationEnums.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindowLog.h"
#include "engine/gui/window/SearchWindowParams.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace Engine
{
    namespace
    {
        void guiProgressbarLogLine(const GUIProgressbar& bar, const std::wstring& text)
        {
            GUIWindowLog().Write(LogLevel::INFO, LogThreshold::L3, L"Engine::GUIProgressbar::Load", L" ID: ",
                                 bar.GetObjectId(), L" ", bar.GetName(), text);
        }

        // A goal of no window that holds the state between two of the window's goals; empty when
        // the window lacks either goal.
        std::shared_ptr<GUIAnimGoal> interpolatedGoal(const GUIWindow& window, const std::wstring& from,
                                                      const std::wstring& to, const float& t)
        {
            if (!window.FindAnimGoal(to))
                return nullptr;
            const std::shared_ptr<GUIAnim> anim = window.GetInterpolatedAnim(from, to, t);
            if (!anim)
                return nullptr;
            auto goal = std::make_shared<GUIAnimGoal>(XML::Node(), nullptr);
            static_cast<GUIAnim&>(*goal) = *anim;
            return goal;
        }
    }

    GUIProgressbar::GUIProgressbar(GUISystem* system) : GUIWindow(system)
    {
        type = GUIWindowType::PROGRESSBAR;
    }

    GUIProgressbar::GUIProgressbar(const GUIProgressbar& src, bool withSubWindows) : GUIWindow(src.GetGUISystem())
    {
        type = GUIWindowType::PROGRESSBAR;
        applyVlg(src, withSubWindows);
    }

    GUIProgressbar::~GUIProgressbar() = default;

    GUIProgressbar* GUIProgressbar::Clone() const
    {
        return new GUIProgressbar(*this, false);
    }

    GUIProgressbar* GUIProgressbar::CloneWithSubWindows() const
    {
        return new GUIProgressbar(*this, true);
    }

    void GUIProgressbar::applyVlg(const GUIProgressbar& src, bool withSubWindows)
    {
        maximum = src.maximum;
        value = src.value;
        goalStops = src.goalStops;
        if (&src != this)
            barNames = src.barNames;
        backgroundFollows = src.backgroundFollows;
        speed = src.speed;
        GUIWindow::applyVlg(src, withSubWindows);
        ApplyProgress(0.0f);
    }

    float GUIProgressbar::GetShownFraction() const
    {
        // A maximum of 0 has no fraction; the bar shows empty rather than dividing by nothing.
        if (maximum == 0.0f)
            return 0.0f;
        const float fraction = value / maximum;
        if (std::isnan(fraction))
            return 0.0f;
        return std::clamp(fraction, 0.0f, 1.0f);
    }

    void GUIProgressbar::Load(const XML::Node& node, bool prefabApplied, GUIWindow* owner)
    {
        guiProgressbarLogLine(*this, L": Loading started!");
        if (const std::shared_ptr<GUIWindow> found = FindLoadPrefab(node, prefabApplied, owner))
        {
            if (const auto* bar = dynamic_cast<const GUIProgressbar*>(found.get()))
                applyVlg(*bar, true);
            else
                GUIWindow::applyVlg(*found, true);
        }
        GUIWindow::Load(node, true, nullptr);
        if (const XML::Node* params = node.FindChild(L"PROGRESSBAR_PARAMS"))
        {
            std::wstring text;
            if (params->GetAttributeValue(text, L"BALKEN"))
                barNames.insert(text);
            params->GetAttributeValue(backgroundFollows, L"SET_BACKGROUND_ANIMATION_TO_PERCENT");
            if (params->GetAttributeValue(text, L"ANIMGOAL_0"))
                goalStops.emplace_back(0.0f, text);
            if (params->GetAttributeValue(text, L"ANIMGOAL_100"))
                goalStops.emplace_back(1.0f, text);
            for (const XML::Node* child : params->GetChildren(L"ANIMGOAL", false))
            {
                float percent = 0.0f;
                std::wstring goal;
                if (child->GetAttributeValue(percent, L"PERCENT") && child->GetAttributeValue(goal, L"ANIMGOAL"))
                    goalStops.emplace_back(percent / 100.0f, goal);
            }
            std::stable_sort(goalStops.begin(), goalStops.end(),
                             [](const GoalStop& a, const GoalStop& b) { return a.first < b.first; });
            if (const XML::Node* bars = params->FindChild(L"BALKEN"))
                bars->GetPropertyValues(barNames);
            params->GetAttributeValue(maximum, L"MAX_VALUE");
            params->GetAttributeValue(value, L"ACT_VALUE");
            params->GetAttributeValue(speed, L"SPEED_MULTIPLIER");
            params->GetAttributeValue(speed, L"SPEED");
            if (params->GetAttributeValue(text, L"PERCENT"))
            {
                std::wistringstream stream(text);
                float fraction = 0.0f;
                stream >> fraction;
                SetPercent(fraction, true);
            }
            else
                SetPercent(GetShownFraction(), true);
        }
        guiProgressbarLogLine(*this, L": Loading finished!");
    }

    void GUIProgressbar::SetPercent(const float& fraction, const bool& immediate)
    {
        const float before = GetShownFraction();
        value = fraction * maximum;
        show(before, immediate);
    }

    void GUIProgressbar::SetValue(const float& newValue, const bool& immediate)
    {
        const float before = GetShownFraction();
        value = std::max(0.0f, std::min(newValue, maximum));
        show(before, immediate);
    }

    void GUIProgressbar::show(const float& before, const bool& immediate)
    {
        if (immediate || speed == 0.0f)
        {
            ApplyProgress(0.0f);
            return;
        }
        const float after = GetShownFraction();
        if (after == before)
            return;
        ApplyProgress(speed / std::fabs(after - before));
    }

    void GUIProgressbar::ApplyProgress(const float& blendSpeed)
    {
        const float f = GetShownFraction();
        if (goalStops.size() >= 2)
            for (size_t i = 1; i < goalStops.size(); ++i)
            {
                const GoalStop& from = goalStops[i - 1];
                const GoalStop& to = goalStops[i];
                if (!(from.first <= f && f <= to.first))
                    continue;
                const float span = to.first - from.first;
                const float t = span > 0.0f ? (f - from.first) / span : 1.0f;
                for (const std::wstring& name : barNames)
                {
                    WindowList bars;
                    FindSubWindows(bars, SearchWindowParams(name, true, true));
                    for (const std::shared_ptr<GUIWindow>& bar : bars)
                    {
                        if (blendSpeed == 0.0f)
                        {
                            bar->SetBlendBetween(from.second, to.second, t, 1.0f);
                            continue;
                        }
                        BlendToAnimGoalParams request(to.second, blendSpeed, 0.0f, GUIDelayDelType::DEL_ALL, false);
                        request.goal = interpolatedGoal(*bar, from.second, to.second, t);
                        if (!request.goal)
                            continue;
                        bar->BlendToAnimGoal(request);
                    }
                }
                break;
            }
        if (backgroundFollows)
            if (const std::shared_ptr<Animation2D>& animation =
                    GetCurrentState().GetTextures(GUITextureState::BACKGROUND).GetAnimation(0))
            {
                const uint32_t n = uint32_t(animation->order.size());
                const uint32_t playType = animation->GetPlayType();
                uint32_t count = n;
                if (playType & AnimPlayMode::FORWARD_BACKWARD)
                {
                    if ((playType & AnimPlayMode::LOOP) && n > 2)
                        count = 2 * n - 2;
                    else if (!(playType & AnimPlayMode::LOOP) && n > 1)
                        count = 2 * n - 1;
                }
                animation->position = animation->WrapPosition(float(count) * f);
            }
        ProgressChanged.emit(*this, f);
    }

    void GUIProgressbar::RemoveAllSubWindows(bool keepParts)
    {
        if (!keepParts)
        {
            GUIWindow::RemoveAllSubWindows(false);
            return;
        }
        for (const std::shared_ptr<GUIWindow>& child : GetSubWindows())
            if (!barNames.count(child->GetName()))
                RemoveSubWindow(child);
    }
}
