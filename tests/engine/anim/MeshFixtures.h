/*
 * Turns XML text into animated meshes and back, so that tests can state their input and expected
 * output as text. Text is parsed into an element, a mesh loads from it, and a saved mesh is
 * serialized again for comparison. The remaining helpers look things up in a loaded mesh or
 * compare points. A helper that fails records a test failure but still returns a value, so the
 * calling test runs on.
 */
#pragma once

#include "engine/anim/mesh/AnimatedMesh.h"
#include "engine/engine/xml/XMLNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

// Small meshes written as XML text, and the example mesh of the game's content.
namespace MeshFixtures
{
    inline Engine::XML::Node Parse(const std::wstring& text)
    {
        Engine::XML::Node node;
        // ASSERT_TRUE would not compile here, since it returns void from a function that has a
        // result.
        EXPECT_TRUE(node.Deserialize(text, false, true)) << std::string(text.begin(), text.end());
        return node;
    }

    // A mesh read from the children of its ANIMATED_MESH element, without a manager: it has no
    // textures to look up.
    inline std::shared_ptr<Engine::AnimatedMesh2D::AnimatedMesh> ReadMesh(const std::wstring& content,
                                                                          const std::wstring& attributes = L"")
    {
        auto mesh = std::make_shared<Engine::AnimatedMesh2D::AnimatedMesh>(nullptr);
        // The attributes follow NAME="test", so they must not hold a second NAME. Both strings are
        // inserted unescaped.
        mesh->Load(Parse(L"<ANIMATED_MESH NAME=\"test\" " + attributes + L">" + content + L"</ANIMATED_MESH>"));
        return mesh;
    }

    inline std::wstring Text(const Engine::XML::Node& node)
    {
        std::wstring out;
        node.Serialize(out, 0, true);
        return out;
    }

    inline std::wstring Written(const Engine::AnimatedMesh2D::AnimatedMesh& mesh)
    {
        Engine::XML::Node node(L"ANIMATED_MESH");
        mesh.Save(node);
        return Text(node);
    }

    // The ANIMATED_MESH element of data/Meshes/Figure.xml.
    inline Engine::XML::Node ExampleMeshElement()
    {
        // The directory macro is joined without a separator, so it must end in a slash.
        std::ifstream file(std::string(MAHJONGG_DATA_DIR) + "Meshes/Figure.xml");
        std::stringstream bytes;
        bytes << file.rdbuf();
        const std::string text = bytes.str();
        EXPECT_FALSE(text.empty()) << "data/Meshes/Figure.xml";
        // Each byte becomes one wide character with no UTF-8 decoding, so only ASCII content
        // arrives unchanged.
        Engine::XML::Node description = Parse(std::wstring(text.begin(), text.end()));
        const Engine::XML::Node* mesh = description.GetChild(L"ANIMATED_MESH", 0, false);
        // Copied out because the parsed document is local and ends with this call.
        return mesh ? *mesh : Engine::XML::Node();
    }

    inline ::testing::AssertionResult Near(const cml::vector2f& point, float x, float y)
    {
        // The tolerance applies to each coordinate separately: 1.0005 matches 1, 1.002 does not. A
        // NaN fails, as both comparisons must hold.
        if (std::abs(point[0] - x) <= 1e-3f && std::abs(point[1] - y) <= 1e-3f)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "(" << point[0] << ", " << point[1] << ") is not (" << x << ", " << y << ")";
    }

    // The mesh's instance of that name, or null.
    inline std::shared_ptr<Engine::AnimatedMesh2D::AnimationInstance> Instance(
        const Engine::AnimatedMesh2D::AnimatedMesh& mesh, const std::wstring& name)
    {
        for (const auto& instance : mesh.GetInstances())
            if (instance->GetName() == name)
                return instance;
        return nullptr;
    }

    // Vertex positions by ID.
    inline cml::vector2f Current(const Engine::AnimatedMesh2D::AnimatedMesh& mesh, uint32_t id)
    {
        const auto vertex = mesh.GetVertexById(id);
        EXPECT_TRUE(vertex) << "vertex " << id;
        return vertex ? vertex->current : cml::vector2f();
    }
}
