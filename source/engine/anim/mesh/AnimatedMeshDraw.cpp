/*
 * Measures a mesh, fits it into a rectangle and turns its faces into textured triangles. Draw runs
 * the whole path: FitToRect derives scale and offset from the bounds and the draw-type flags and
 * has ComputePose move the vertices, then BuildTriangles reads the moved positions, so the steps
 * cannot change places. The fit uses either the bounds of the bind positions or bounds measured
 * from the present pose. Texture coordinates are mapped from the face's own texture into the
 * storage texture around it.
 */
#include "engine/anim/mesh/AnimatedMesh.h"

#include "engine/engine/enums/RenderingEnums.h"
#include "engine/render/texture/Texture2D.h"

#include <algorithm>

namespace Engine::AnimatedMesh2D
{
    namespace
    {
        // Where the free space of an axis goes: after the mesh, before it, or half on each side.
        float Aligned(const float& freeSpace, const uint32_t& drawType)
        {
            // ALIGN_FRONT wins when both flags are set. The free space may be negative when the
            // mesh covers more than the destination; centring then splits the overflow, so -200
            // gives -100.
            if (drawType & SpriteDrawType::ALIGN_FRONT)
                return 0.0f;
            if (drawType & SpriteDrawType::ALIGN_BACK)
                return freeSpace;
            return freeSpace * 0.5f;
        }

        // A flat extent has no scale to fit by: that axis keeps its size.
        float ScaleOf(const float& destination, const float& extent)
        {
            return extent == 0.0f ? 1.0f : destination / extent;
        }

        // When both axes ask for the same aspect rule, only one of them may apply it: the Y axis
        // keeps it when X scales more, else the X axis.
        void OneAxisOnly(uint32_t& fx, uint32_t& fy, const uint32_t& flag, const float& sx, const float& sy)
        {
            // A flag set on one axis alone is left as it is, whichever scale is larger.
            if (!(fx & flag) || !(fy & flag))
                return;
            // When sx is larger the flag is cleared from fy and the X axis keeps it; otherwise,
            // and also for equal scales, the Y axis keeps it. The callers' branches then arrive at
            // the smaller scale for the inside rule and the larger one for the cover rule.
            if (sx > sy)
                fy &= ~flag;
            else
                fx &= ~flag;
        }

        template <typename Point>
        RECTANGLE<float> BoundsOf(const std::set<std::shared_ptr<Vertex>>& vertices, Point point)
        {
            RECTANGLE<float> bounds;
            bool first = true;
            for (const std::shared_ptr<Vertex>& vertex : vertices)
            {
                const cml::vector2f& p = point(*vertex);
                // The first point seeds the rectangle. Starting from a default rectangle could
                // draw in a point that no vertex has: a mesh spanning 5 to 8 might then begin at
                // 0.
                if (first)
                {
                    bounds = RECTANGLE<float>(p[0], p[1], p[0], p[1]);
                    first = false;
                    continue;
                }
                bounds.left = std::min(bounds.left, p[0]);
                bounds.right = std::max(bounds.right, p[0]);
                bounds.top = std::min(bounds.top, p[1]);
                bounds.bottom = std::max(bounds.bottom, p[1]);
            }
            return bounds;
        }
    }

    void AnimatedMesh::UpdateBounds(const bool& bind, const bool& current)
    {
        // Without vertices both bounds keep their previous values.
        if (vertices.empty())
            return;
        if (bind)
            bindBounds =
                BoundsOf(vertices, [](const Vertex& vertex) -> const cml::vector2f& { return vertex.position; });
        if (current)
            currentBounds =
                BoundsOf(vertices, [](const Vertex& vertex) -> const cml::vector2f& { return vertex.current; });
    }

    Transform AnimatedMesh::GetFitTransform(const RECTANGLE<float>& bounds, const RECTANGLE<float>& destination,
                                            const uint32_t& drawTypeX, const uint32_t& drawTypeY)
    {
        const float w = bounds.right - bounds.left;
        const float h = bounds.bottom - bounds.top;
        const float width = destination.right - destination.left;
        const float height = destination.bottom - destination.top;
        float sx = ScaleOf(width, w);
        float sy = ScaleOf(height, h);
        float ox = 0.0f;
        float oy = 0.0f;
        uint32_t fx = drawTypeX;
        uint32_t fy = drawTypeY;

        // Keeping the aspect inside the destination: the smaller scale wins.
        constexpr uint32_t kInside = SpriteDrawType::USE_STRETCHFAKTOR;
        // Take a mesh of 100 x 50 in a destination of 200 x 200, so sx = 2 and sy = 4. With the
        // flag on both axes Y keeps it, sy becomes 2, and the 100 units left over in height put
        // the mesh 50 down when centred.
        OneAxisOnly(fx, fy, kInside, sx, sy);
        if (fx & kInside)
        {
            // The flagged axis takes over the scale of the other one. If only this axis has the
            // flag, that scale may be the larger, and the free space is then negative.
            sx = sy;
            ox = Aligned(width - w * sx, fx);
        }
        else if (fy & kInside)
        {
            sy = sx;
            oy = Aligned(height - h * sy, fy);
        }

        // Keeping the aspect by covering the destination: the larger scale wins, and the mesh
        // may overflow it on the other axis.
        constexpr uint32_t kCover = SpriteDrawType::USE_STRETCHFAKTOR_INV;
        // The same 100 x 50 mesh in 200 x 200 now gets sx = 4 from the Y axis; it becomes 400
        // wide, and centring shifts it by -100.
        OneAxisOnly(fx, fy, kCover, sx, sy);
        if (fx & kCover)
        {
            // The reverse of the inside rule: here the flagged axis imposes its scale on the other
            // one, and the other one is aligned.
            sy = sx;
            oy = Aligned(height - h * sy, fy);
        }
        else if (fy & kCover)
        {
            sx = sy;
            ox = Aligned(width - w * sx, fx);
        }

        Transform fit;
        // Solves left * sx + position = destination.left + ox, and likewise for Y. With
        // bounds.left = 10, sx = 2, destination.left = 100 and ox = 0 the position is 80, and 10 *
        // 2 + 80 lands on 100.
        fit.position.set(destination.left - bounds.left * sx + ox, destination.top - bounds.top * sy + oy);
        fit.scale.set(sx, sy);
        return fit;
    }

    void AnimatedMesh::FitToRect(const RECTANGLE<float>& destination, const SpriteDrawParams& params,
                                 const bool& animate, const bool& allVertices, const bool& useBindBounds)
    {
        // Bind bounds do not depend on the pose, so one pass is enough, and the fit stays constant
        // while an animation moves the vertices.
        if (useBindBounds)
        {
            ComputePose(GetFitTransform(bindBounds, destination, params.drawTypeX, params.drawTypeY), animate,
                        allVertices);
            return;
        }
        // The current positions carry the previous fit; the bounds to fit by are those of this
        // pose in mesh coordinates, so the mesh is posed untransformed first.
        ComputePose(Transform(), animate, allVertices);
        UpdateBounds(false, true);
        // currentBounds are not measured again after this second pose, so they stay in mesh
        // coordinates and do not describe the fitted positions.
        ComputePose(GetFitTransform(currentBounds, destination, params.drawTypeX, params.drawTypeY), animate,
                    allVertices);
    }

    std::vector<SpriteTriangle>& AnimatedMesh::Draw(std::vector<SpriteTriangle>& out,
                                                    const RECTANGLE<float>& destination, const SpriteDrawParams& params,
                                                    const bool& animate, const bool& allVertices,
                                                    const bool& useBindBounds)
    {
        FitToRect(destination, params, animate, allVertices, useBindBounds);
        BuildTriangles(out, params.color);
        return out;
    }

    void AnimatedMesh::BuildTriangles(std::vector<SpriteTriangle>& out, const ColorRGBA& color) const
    {
        // clear keeps the capacity, so a caller that passes the same vector again can avoid new
        // allocations.
        out.clear();
        const cml::vector4f none;
        for (const std::shared_ptr<Face>& face : faces)
        {
            // The corners are dereferenced below, so a face has to pass this test first. Skipped
            // faces leave no gap, which means a triangle's index need not match its face's index.
            if (!face->IsComplete())
                continue;
            const FaceTextureRect mapped = GetTextureRect(*face);
            SpriteTriangle triangle;
            for (int corner = 0; corner < 3; ++corner)
                triangle.vertices[corner].Set(face->vertices[corner]->current, mapped.Map(face->uv[corner]), color,
                                              true, none, none, mapped.texture);
            triangle.texture = mapped.texture;
            out.push_back(std::move(triangle));
        }
    }

    FaceTextureRect AnimatedMesh::GetTextureRect(const Face& face)
    {
        FaceTextureRect mapped;
        // The part holds its texture weakly. If it was never set or has been released, lock gives
        // an empty pointer, and the face is returned with no texture and the full 0..1 rectangle.
        if (face.texture)
            mapped.texture = face.texture->texture.lock();
        if (!mapped.texture)
            return mapped;
        const RECTANGLE<int> own = mapped.texture->GetImageRect();
        const RECTANGLE<int> storage = mapped.texture->GetStorageRect();
        const float left = static_cast<float>(storage.left);
        const float top = static_cast<float>(storage.top);
        const float width = static_cast<float>(storage.right - storage.left);
        const float height = static_cast<float>(storage.bottom - storage.top);
        // An empty storage rectangle would divide by zero; the texture is then returned with its
        // coordinates unchanged.
        if (width == 0.0f || height == 0.0f)
            return mapped;
        // With a storage 256 wide starting at 0 and an own image from 64 to 128, the rectangle
        // runs from 0.25 to 0.5, and Map turns u = 0.5 into 0.375.
        mapped.rect = RECTANGLE<float>((own.left - left) / width, (own.top - top) / height, (own.right - left) / width,
                                       (own.bottom - top) / height);
        return mapped;
    }
}
