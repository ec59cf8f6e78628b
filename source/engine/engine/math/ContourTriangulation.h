#pragma once

#include <vector>

#include "engine/engine/math/Vector.h"

namespace Engine
{
    // The triangles of the region inside a closed contour (the last point joins the first), three
    // corners each. Repeated points merge and crossing edges are split where they cross; a contour
    // without area or with a non-finite point gives none. May throw on a contour the
    // triangulation cannot take.
    //
    // The one place that triangulates: it is built apart from the rest of the engine, as the
    // geometry library it uses wants its own compiler flags and include paths.
    std::vector<cml::vector2f> TriangulateContour(const std::vector<cml::vector2f>& contour);
}
