#include "game/app/GoalRowStack.h"

#include "engine/engine/math/Quad.h"
#include "engine/gui/elements/GUIShape.h"
#include "engine/gui/window/GUIWindow.h"

#include <algorithm>
#include <cmath>

namespace Mahjongg
{
    namespace
    {
        const wchar_t* const kGoalRowPlace = L"PLACE";
        // Pixels kept below a text's last line, as a line of one row has.
        constexpr float kGoalRowAir = 4.0f;

        bool ContentPlace(const std::shared_ptr<Engine::GUIWindow>& window, Engine::RECTANGLE<float>& out)
        {
            const Engine::GUIShapeGoal* const place = window ? window->FindShapeGoal(kGoalRowPlace) : nullptr;
            if (!place)
                return false;
            out = place->GetRelativ(0).GetBoundingRect();
            return true;
        }

        // The stack is worked out again from the rows' measured heights whenever a text changes,
        // and that arithmetic lands a few float steps off where a row already stands. Such a
        // move is far below a pixel: it is none, and must not draw the row again.
        constexpr float kSamePlace = 1.0e-5f;

        bool SamePlace(const Engine::RECTANGLE<float>& a, const Engine::RECTANGLE<float>& b)
        {
            return std::abs(a.left - b.left) < kSamePlace && std::abs(a.top - b.top) < kSamePlace &&
                   std::abs(a.right - b.right) < kSamePlace && std::abs(a.bottom - b.bottom) < kSamePlace;
        }

        Engine::RECTANGLE<float> MovedDown(const Engine::RECTANGLE<float>& rect, const float& by)
        {
            return Engine::RECTANGLE<float>(rect.left, rect.top + by, rect.right, rect.bottom + by);
        }
    }

    GoalRowStack::GoalRowStack(const std::vector<Row>& rows)
    {
        for (const Row& row : rows)
        {
            Place place;
            if (!ContentPlace(row.second, place.text))
                break;
            place.hasTick = ContentPlace(row.first, place.tick);
            places.push_back(place);
        }
    }

    float GoalRowStack::TextHeight(Engine::GUIWindow& window)
    {
        std::wstring text;
        window.GetText(text);
        if (text.empty())
            return 0.0f;
        Engine::RECTANGLE<float> extent;
        window.GetTextExtent(extent);
        return std::max(extent.bottom - extent.top, 0.0f);
    }

    void GoalRowStack::moveTo(Engine::GUIWindow& window, const Engine::RECTANGLE<float>& rect)
    {
        Engine::GUIWindow::ShapeGoals& goals = window.GetShapeGoals();
        const auto found = goals.find(kGoalRowPlace);
        if (found == goals.end() || !found->second)
            return;
        const Engine::QUAD<float> quad(rect);
        if (found->second->GetRelativ(0) == quad || SamePlace(found->second->GetRelativ(0).GetBoundingRect(), rect))
            return;
        // A place may be shared with other windows: this window gets one of its own.
        auto own = std::make_shared<Engine::GUIShapeGoal>(*found->second);
        own->SetRelativ(quad);
        found->second = std::move(own);
        // Every goal of a row stands on its place: a resting row moves now, a blending one
        // blends on to the new place.
        window.GetCurrentState().shape.SetRelativ(quad);
        window.InvalidateFromState();
    }

    void GoalRowStack::Stack(const std::vector<Row>& rows, const size_t& shown)
    {
        const size_t count = std::min({rows.size(), places.size(), shown});
        std::vector<Measured> now(count);
        for (size_t i = 0; i < count; ++i)
        {
            rows[i].second->GetText(now[i].text);
            now[i].width =
                rows[i].second->GetQuad().GetBoundingRect().right - rows[i].second->GetQuad().GetBoundingRect().left;
        }
        const auto same = [](const Measured& a, const Measured& b) { return a.text == b.text && a.width == b.width; };
        if (std::equal(measured.begin(), measured.end(), now.begin(), now.end(), same))
            return;
        // Laying a text out to measure it is the dear part: a row that kept its text keeps its height.
        for (size_t i = 0; i < count; ++i)
            now[i].height =
                i < measured.size() && same(measured[i], now[i]) ? measured[i].height : TextHeight(*rows[i].second);
        measured = std::move(now);
        // How far the rows from here on stand below the content's places.
        float down = 0.0f;
        for (size_t i = 0; i < rows.size() && i < places.size(); ++i)
        {
            const Place& place = places[i];
            Engine::GUIWindow& text = *rows[i].second;
            float height = place.text.bottom - place.text.top;
            if (i < count)
            {
                // Pixels to the parent's relative units, through the row's own height as it stands.
                const Engine::RECTANGLE<float> standing = text.GetCurrentState().shape.GetRelativ(0).GetBoundingRect();
                const Engine::RECTANGLE<float> pixels = text.GetQuad().GetBoundingRect();
                const float pixelHeight = pixels.bottom - pixels.top;
                if (pixelHeight > 0.0f)
                {
                    const float perPixel = (standing.bottom - standing.top) / pixelHeight;
                    height = std::max(height, (measured[i].height + kGoalRowAir) * perPixel);
                }
            }
            moveTo(text, Engine::RECTANGLE<float>(place.text.left, place.text.top + down, place.text.right,
                                                  place.text.top + down + height));
            if (place.hasTick && rows[i].first)
                moveTo(*rows[i].first, MovedDown(place.tick, down));
            down += height - (place.text.bottom - place.text.top);
        }
    }
}
