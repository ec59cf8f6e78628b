#pragma once

#include "engine/engine/math/Rectangle.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Engine
{
    class GUIWindow;
}

namespace Mahjongg
{
    // The goal rows of one screen (tick and text window per row) stacked by the height their texts
    // take. The content places each row for a text of one line; a goal's text that wraps runs past
    // its row's bottom into the next row, so a row that needs more height takes it and pushes the
    // rows after it down by as much. Rows whose texts all fit one line keep the content's places.
    class GoalRowStack
    {
    public:
        using Row = std::pair<std::shared_ptr<Engine::GUIWindow>, std::shared_ptr<Engine::GUIWindow>>;

        GoalRowStack() = default;
        // Reads the content's places of the rows ("PLACE", relative to their parent) while nothing
        // has moved them yet. A row without a text window, or without a place, ends the stack.
        explicit GoalRowStack(const std::vector<Row>& rows);

        // Places the first `shown` rows after their texts were written. Texts the stack measured
        // last at the same width are not measured again; the rows then stand where they stand.
        void Stack(const std::vector<Row>& rows, const size_t& shown);

        // The height in pixels the window's text takes at the window's width; 0 without a text.
        static float TextHeight(Engine::GUIWindow& window);

    private:
        struct Place
        {
            Engine::RECTANGLE<float> text;
            Engine::RECTANGLE<float> tick;
            bool hasTick = false;
        };

        // Moves the window's "PLACE" to rect, and the window with it when it stands there.
        static void moveTo(Engine::GUIWindow& window, const Engine::RECTANGLE<float>& rect);

        std::vector<Place> places;
        // Per row: the text and width the rows were last stacked for, and the text's height then.
        struct Measured
        {
            std::wstring text;
            float width = 0.0f;
            float height = 0.0f;
        };
        std::vector<Measured> measured;
    };
}
