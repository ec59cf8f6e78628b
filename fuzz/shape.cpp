// Shapes from data files: rectangles (float and integer edges), quads, polygons and splines read
// from the document's root and from each of its first children, whatever their names, then
// queried as their users do (triangulated, measured, sampled).
#include "FuzzSupport.h"

#include "engine/engine/math/Polygon.h"
#include "engine/engine/math/Quad.h"
#include "engine/engine/math/Rectangle.h"
#include "engine/engine/math/Spline.h"
#include "engine/engine/xml/XMLNode.h"

#include <string>
#include <vector>

namespace
{
    // Enough to reach every kind of element a document mixes, few enough for a quick run.
    constexpr size_t kElements = 16;

    void readShapes(const Engine::XML::Node& element)
    {
        Engine::RECTANGLE<float> area(0.0f, 0.0f, 20.0f, 10.0f);
        area.Load(element, true);
        area.ToString();
        area.GetUV(cml::vector2f(1.0f, 2.0f));

        Engine::RECTANGLE<int> pixels(0, 0, 20, 10);
        pixels.Load(element, true);

        Engine::QUAD<float> quad;
        quad.Load(element);
        quad.IsCollapsed();

        Engine::POLYGON<float> polygon;
        polygon.Load(element);
        polygon.GetTriangles();
        polygon.GetArea();
        polygon.GetPerimeter();
        polygon.Contains(cml::vector2f(1.0f, 1.0f));
        polygon.GetBoundingRect();

        Misc::Spline<float> spline(element);
        Misc::SplineControlPoint point;
        for (const float distance : {-1.0f, 0.0f, 0.5f * spline.length, spline.length, spline.length + 1.0f})
            spline.GetPoint(spline.GetParam(distance), point);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::Prepare();
    Engine::XML::Node root;
    if (!FuzzSupport::ReadDocument(data, size, root))
        return 0;

    readShapes(root);
    size_t read = 0;
    for (const Engine::XML::Node* child : root.GetChildren(std::wstring(), false))
    {
        if (read++ == kElements)
            break;
        readShapes(*child);
    }
    return 0;
}
