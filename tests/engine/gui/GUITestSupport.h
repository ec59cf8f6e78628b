/*
 * Turns literals into what GUI tests feed the engine: XML text into a node tree, four edges into a
 * quad.
 */
#pragma once

#include "engine/engine/math/Quad.h"
#include "engine/engine/xml/XMLNode.h"

#include <gtest/gtest.h>

#include <string>

namespace GUITest
{
    inline Engine::XML::Node Parse(const std::wstring& text)
    {
        Engine::XML::Node root;
        /* A failed parse is recorded, yet the test runs on with root. */
        EXPECT_TRUE(root.Deserialize(text, false, true)) << std::string(text.begin(), text.end());
        return root;
    }

    inline Engine::QUAD<float> Rect(float left, float top, float right, float bottom)
    {
        return Engine::QUAD<float>(Engine::RECTANGLE<float>(left, top, right, bottom));
    }
}
