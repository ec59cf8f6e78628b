/*
 * Turns a closed contour into triangles with CGAL's constrained Delaunay triangulation. The points
 * go in first, then the contour's edges as constraints, which no triangle may straddle. That also
 * triangulates the hull's notches and the holes, so MarkNesting floods the faces from the outside
 * inward and counts the constraints crossed, and only faces with an odd count are output. The
 * counts live in the faces themselves, so marking has to follow the last insertion.
 */
#include "engine/engine/math/ContourTriangulation.h"

#include <cmath>

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>

namespace Engine
{
    namespace
    {
        using vec2 = cml::vector2f;

        // A constrained Delaunay triangulation whose faces remember how many contour edges lie
        // between them and the outside: odd means inside the contour.
        struct FaceInfo
        {
            // -1 means not yet visited; its remainder is -1, so such a face does not count as
            // inside.
            int nesting = -1;
            bool Inside() const { return nesting % 2 == 1; }
        };

        using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
        using VertexBase = CGAL::Triangulation_vertex_base_2<Kernel>;
        using FaceBaseInfo = CGAL::Triangulation_face_base_with_info_2<FaceInfo, Kernel>;
        using FaceBase = CGAL::Constrained_triangulation_face_base_2<Kernel, FaceBaseInfo>;
        using DataStructure = CGAL::Triangulation_data_structure_2<VertexBase, FaceBase>;
        using CDT = CGAL::Constrained_Delaunay_triangulation_2<Kernel, DataStructure, CGAL::Exact_predicates_tag>;
        using FaceHandle = CDT::Face_handle;

        // Floods the faces reachable from start without crossing a constraint, giving them
        // the nesting level; constrained edges met on the way are queued for the next level.
        void MarkRegion(FaceHandle start, int nesting, std::vector<CDT::Edge>& border, const CDT& cdt)
        {
            std::vector<FaceHandle> pending{start};
            while (!pending.empty())
            {
                const FaceHandle face = pending.back();
                pending.pop_back();
                // A face can be pushed by several neighbours before it is popped, so it is checked
                // again here.
                if (face->info().nesting != -1)
                    continue;
                face->info().nesting = nesting;
                for (int i = 0; i < 3; ++i)
                {
                    const FaceHandle neighbour = face->neighbor(i);
                    if (neighbour->info().nesting != -1)
                        continue;
                    // An edge is named by a face and the index of the opposite corner, the same
                    // index that neighbor takes.
                    if (cdt.is_constrained(CDT::Edge(face, i)))
                        border.emplace_back(face, i);
                    else
                        pending.push_back(neighbour);
                }
            }
        }

        // The queue is worked first in, first out, so each region gets the fewest edges that must
        // be crossed to reach it. In a five-pointed star drawn in one stroke the tips get 1 and
        // the centre 2, so the centre is left out.
        void MarkNesting(const CDT& cdt)
        {
            std::vector<CDT::Edge> border;
            MarkRegion(cdt.infinite_face(), 0, border, cdt);
            for (std::size_t i = 0; i < border.size(); ++i)
            {
                // Copied, because MarkRegion appends to border and may move its storage.
                const CDT::Edge edge = border[i];
                const FaceHandle neighbour = edge.first->neighbor(edge.second);
                if (neighbour->info().nesting == -1)
                    MarkRegion(neighbour, edge.first->info().nesting + 1, border, cdt);
            }
        }

        bool AllFinite(const std::vector<vec2>& points)
        {
            for (const vec2& p : points)
                if (!std::isfinite(p[0]) || !std::isfinite(p[1]))
                    return false;
            return true;
        }

    }

    std::vector<vec2> TriangulateContour(const std::vector<vec2>& contour)
    {
        std::vector<vec2> corners;
        if (contour.size() < 3 || !AllFinite(contour))
            return corners;
        CDT cdt;
        std::vector<CDT::Vertex_handle> vertices;
        vertices.reserve(contour.size());
        // Inserting a point that is already there returns the existing vertex, so vertices keeps
        // one entry per contour point, possibly with repeats.
        for (const vec2& p : contour)
            vertices.push_back(cdt.insert(Kernel::Point_2(static_cast<double>(p[0]), static_cast<double>(p[1]))));
        for (std::size_t i = 0; i < vertices.size(); ++i)
        {
            const CDT::Vertex_handle from = vertices[i];
            const CDT::Vertex_handle to = vertices[(i + 1) % vertices.size()];
            // Repeated neighbours, or a last point equal to the first, would give an edge from a
            // vertex to itself.
            if (from != to)
                cdt.insert_constraint(from, to);
        }
        // With all points on one line there are no triangles, and MarkRegion's walk over three
        // neighbours would not hold.
        if (cdt.dimension() != 2)
            return corners;

        MarkNesting(cdt);
        // A plain square yields two triangles, six corners. CGAL orders each face's vertices
        // counterclockwise, whichever way the contour runs.
        for (const FaceHandle face : cdt.finite_face_handles())
        {
            if (!face->info().Inside())
                continue;
            for (int i = 0; i < 3; ++i)
            {
                const Kernel::Point_2& p = face->vertex(i)->point();
                // Contour points return to float exactly; points made where edges cross are
                // rounded.
                corners.emplace_back(static_cast<float>(p.x()), static_cast<float>(p.y()));
            }
        }
        return corners;
    }
}
