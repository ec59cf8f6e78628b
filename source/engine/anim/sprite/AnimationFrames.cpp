/*
 * Builds the frames of a sprite animation, from XML or from a single texture rectangle, and turns
 * a frame into sprite draws. A frame is a box with parts placed inside it, each part showing a
 * rectangle of a texture that it holds weakly. To draw, GetDrawParts picks a frame, lets
 * BuildSpriteQuads make requests against the whole box, and cuts each request against the frame's
 * parts, which gives one draw per request and visible part. Draw and DrawInRect pass those draws
 * on to a sprite or as quads. The XML constructors find textures by name through FindTexture, so
 * the textures have to be loaded before the frames are built.
 */
#include "engine/anim/sprite/Animation2D.h"

#include "engine/anim/sprite/AnimationManager.h"
#include "engine/anim/sprite/AnimationRandom.h"
#include "engine/engine/core/Error.h"
#include "engine/engine/core/StringHelpers.h"
#include "engine/render/IRenderer.h"
#include "engine/render/display/InstalledRenderer.h"
#include "engine/render/sprite/ISprite.h"
#include "engine/render/sprite/SpriteDraw.h"
#include "engine/render/sprite/SpriteDrawParams.h"
#include "engine/render/sprite/SpriteGeometry.h"
#include "engine/render/texture/Texture2D.h"
#include "engine/render/sprite/Transform2D.h"
#include "engine/render/texture/TextureManager.h"

namespace Engine
{
    namespace
    {
        // A texture that is gone counts as scale 1, so callers can divide by the result without
        // asking whether the texture is still alive.
        cml::vector2f scaleOf(const std::weak_ptr<Texture2D>& texture)
        {
            const std::shared_ptr<Texture2D> alive = texture.lock();
            return alive ? cml::vector2f(alive->GetScaleX(), alive->GetScaleY()) : cml::vector2f(1.0f, 1.0f);
        }

        // Up to count blank-separated numbers of an attribute; the missing ones are 0.
        template <typename T, size_t Count>
        void readNumbers(const XML::Node& node, const wchar_t* key, T (&out)[Count])
        {
            std::wstring text;
            node.GetAttributeValue(text, key);
            const std::vector<std::wstring> items = Split(text, L' ');
            // Items past Count are ignored. "3 5" read into four floats gives 3, 5, 0, 0.
            for (size_t i = 0; i < Count; ++i)
                out[i] = i < items.size() ? XML::Property(items[i]).GetValue<T>() : T();
        }

        // A null manager and a name without a live texture both end as an empty pointer, so
        // FindTexture needs one expired() test per place it asks.
        std::weak_ptr<Texture2D> lookIn(TextureManager* manager, const std::wstring& name)
        {
            if (!manager)
                return {};
            std::weak_ptr<Texture2D> found = manager->GetTexture2D(name);
            return found.expired() ? std::weak_ptr<Texture2D>() : found;
        }
    }

    MyMath::RandomizerKISS& AnimationRandom()
    {
        // Made on the first call and never deleted, so it can still be used while other statics
        // are being destroyed. Callers share this one object and its state.
        static MyMath::RandomizerKISS* const random = new MyMath::RandomizerKISS(4294967295u);
        return *random;
    }

    // Asks the animation's own textures first, then the owner's, then the renderer's. The first
    // live match wins, so a name in an earlier place hides the same name in a later one. An
    // Engine::error from the last two places ends as an empty result; the first lookup runs
    // outside the try, so an error there reaches the caller.
    std::weak_ptr<Texture2D> Animation2D::FindTexture(const std::wstring& name, AnimationManager* owner,
                                                      const std::weak_ptr<TextureManager>& ownTextures)
    {
        if (const std::shared_ptr<TextureManager> own = ownTextures.lock())
            if (std::weak_ptr<Texture2D> found = lookIn(own.get(), name); !found.expired())
                return found;
        // Without a renderer there is no third place to ask, and the owner's manager only when it
        // holds one already.
        try
        {
            IRenderer* const renderer = InstalledRenderer();
            if (owner)
            {
                // With a renderer present, this lookup can have a side effect: an owner that has
                // no texture manager yet gets one made.
                const bool create = renderer != nullptr;
                if (const std::shared_ptr<TextureManager> owners = owner->GetTextureManager(create).lock())
                    if (std::weak_ptr<Texture2D> found = lookIn(owners.get(), name); !found.expired())
                        return found;
            }
            return renderer ? lookIn(renderer->GetTextureManager(), name) : std::weak_ptr<Texture2D>();
        }
        catch (const Engine::error&)
        {
            return {};
        }
    }

    Animation2D::FramePart::FramePart(const XML::Node& node, AnimationManager* owner,
                                      const std::weak_ptr<Texture2D>& defaultTexture,
                                      const std::weak_ptr<TextureManager>& ownTextures)
        : texture(defaultTexture)
    {
        std::wstring name;
        // A TEXTUR attribute replaces the default texture even when its name is not found. The
        // part then has no texture at all; it does not fall back to the default.
        if (node.GetAttributeValue(name, L"TEXTUR"))
            texture = FindTexture(name, owner, ownTextures);
        float tl[2];
        float rb[2];
        float edges[4];
        readNumbers(node, L"TL", tl);
        readNumbers(node, L"RB", rb);
        readNumbers(node, L"TEX_RECT", edges);
        topLeft = cml::vector2f(tl[0], tl[1]);
        // RB is an offset from the bottom right corner of the frame, not from its top left. In a
        // frame 100 wide, an x of -10 ends the part at 90.
        bottomRight = cml::vector2f(rb[0], rb[1]);
        rect = RECTANGLE<float>(edges[0], edges[1], edges[2], edges[3]);
        // Without a live texture there is no scale to apply, so the numbers stay as they were
        // read.
        if (texture.expired())
            return;
        scale = scaleOf(texture);
        // The file gives pixels of the stored image; the part keeps texels of the loaded texture.
        if (scale[0] != 1.0f)
        {
            rect.left *= scale[0];
            rect.right *= scale[0];
            topLeft[0] *= scale[0];
            bottomRight[0] *= scale[0];
        }
        if (scale[1] != 1.0f)
        {
            rect.top *= scale[1];
            rect.bottom *= scale[1];
            topLeft[1] *= scale[1];
            bottomRight[1] *= scale[1];
        }
    }

    // Takes rect as texels already, so nothing is multiplied here. The scale is read from
    // this->texture because the parameter of the same name has been moved from by then; this needs
    // texture to be declared before scale in FramePart.
    Animation2D::FramePart::FramePart(const RECTANGLE<float>& rect, const cml::vector2f& topLeft,
                                      const cml::vector2f& bottomRight, std::weak_ptr<Texture2D> texture)
        : texture(std::move(texture)), rect(rect), topLeft(topLeft), bottomRight(bottomRight),
          scale(scaleOf(this->texture))
    {
    }

    Animation2D::Frame::Frame(const XML::Node& node, AnimationManager* owner,
                              const std::weak_ptr<TextureManager>& ownTextures)
    {
        uint32_t size[2];
        readNumbers(node, L"FRAME_SIZE", size);
        width = static_cast<int32_t>(size[0]);
        height = static_cast<int32_t>(size[1]);
        // Looked up before the parts are made, since a part without a TEXTUR of its own takes this
        // one.
        std::weak_ptr<Texture2D> defaultTexture;
        std::wstring name;
        if (node.GetAttributeValue(name, L"TEXTUR"))
            defaultTexture = FindTexture(name, owner, ownTextures);
        for (const XML::Node* partNode : node.GetChildren(L"FRAME_PART", false))
            parts.emplace_back(*partNode, owner, defaultTexture, ownTextures);
    }

    Animation2D::Frame::Frame(const RECTANGLE<float>& rect, const cml::vector2f& topLeft,
                              const cml::vector2f& bottomRight, std::weak_ptr<Texture2D> texture)
    {
        // Has to be read before the texture is moved into the part below; afterwards the scale
        // would come out as 1.
        const cml::vector2f scale = scaleOf(texture);
        parts.emplace_back(rect, topLeft, bottomRight, std::move(texture));
        // Picks the box size that makes the part end exactly bottomRight away from the far edge.
        // With topLeft 2, a rect 64 texels wide, scale 0.5 and bottomRight -3, the width is 2 +
        // 128 + 3 = 133, and the part ends at 133 - 3 = 130, which is 2 + 128. A fraction is cut
        // off by the cast.
        width = static_cast<int32_t>(topLeft[0] + (rect.right - rect.left) / scale[0] - bottomRight[0]);
        height = static_cast<int32_t>(topLeft[1] + (rect.bottom - rect.top) / scale[1] - bottomRight[1]);
    }

    namespace
    {
        // Calls visit with the clip of every part that shows in the request, in part order.
        template <typename Visit>
        void forEachVisiblePart(const Animation2D::Frame& frame, const RECTANGLE<float>& request,
                                const cml::vector2f& requestScale, Visit&& visit)
        {
            const float w = static_cast<float>(frame.width);
            const float h = static_cast<float>(frame.height);
            // A box without area (a FRAME without FRAME_SIZE) has no place to put its parts.
            if (!(w > 0.0f) || !(h > 0.0f))
                return;
            // Request and part edges are both turned into fractions of the box, so they can be
            // compared directly.
            const float requestLeft = request.left / w;
            const float requestRight = request.right / w;
            const float requestTop = request.top / h;
            const float requestBottom = request.bottom / h;
            for (const Animation2D::FramePart& part : frame.parts)
            {
                const float partLeft = part.topLeft[0] / w;
                const float partRight = (part.bottomRight[0] + w) / w;
                const float partTop = part.topLeft[1] / h;
                const float partBottom = (part.bottomRight[1] + h) / h;
                // Parts that merely touch the request are skipped. The strict tests also protect
                // the divisions below: a part is cut only where it has a positive extent, and a
                // move is worked out only where the request has one.
                if (!(partLeft < requestRight && partTop < requestBottom && requestLeft < partRight &&
                      requestTop < partBottom))
                    continue;

                Animation2D::PartClip clip;
                clip.part = &part;
                clip.source = part.rect;
                const float texelWidth = part.rect.right - part.rect.left;
                const float texelHeight = part.rect.bottom - part.rect.top;
                // A part that starts before the request loses texels; one that starts inside it is
                // moved instead. With a box 100 wide, a part filling it with texels 0 to 50 and a
                // request from 25 to 75, the source becomes 12.5 to 37.5. With a part starting at
                // 40, a request from 20 to 80 and a request scale of 2, the move is 0.2 / 0.6 * 60
                // * 2 = 40.
                if (requestLeft > partLeft)
                    clip.source.left = part.rect.left + (requestLeft - partLeft) / (partRight - partLeft) * texelWidth;
                else
                    clip.move[0] = (partLeft - requestLeft) / (requestRight - requestLeft) *
                                   (request.right - request.left) * requestScale[0];
                if (partRight > requestRight)
                    clip.source.right =
                        part.rect.right - (partRight - requestRight) / (partRight - partLeft) * texelWidth;
                if (requestTop > partTop)
                    clip.source.top = part.rect.top + (requestTop - partTop) / (partBottom - partTop) * texelHeight;
                else
                    clip.move[1] = (partTop - requestTop) / (requestBottom - requestTop) *
                                   (request.bottom - request.top) * requestScale[1];
                if (partBottom > requestBottom)
                    clip.source.bottom =
                        part.rect.bottom - (partBottom - requestBottom) / (partBottom - partTop) * texelHeight;
                // Dividing by the part's scale undoes the size change of the loaded texture: at
                // 0.5, 32 texels drawn with scale 2 cover 64 pixels again.
                clip.scale = requestScale;
                if (part.scale[0] != 1.0f)
                    clip.scale[0] /= part.scale[0];
                if (part.scale[1] != 1.0f)
                    clip.scale[1] /= part.scale[1];
                visit(clip);
            }
        }

        void appendClipped(std::vector<SpriteDraw>& out, const Animation2D::Frame& frame,
                           const std::vector<SpriteDraw>& requests)
        {
            for (const SpriteDraw& request : requests)
                forEachVisiblePart(frame, request.source, request.scale, [&](const Animation2D::PartClip& clip) {
                    // Starts as a copy of the request, so whatever is not set below carries over
                    // from it.
                    SpriteDraw& draw = out.emplace_back(request);
                    // The draw shares ownership of the texture for as long as it exists. A part
                    // whose texture is gone still gives a draw, with a null texture.
                    draw.texture = clip.part->texture.lock();
                    draw.source = clip.source;
                    draw.position += clip.move;
                    // Taking the move off the centre keeps position plus centre the same for every
                    // part of a request. Position 100 and centre 16 with a move of 4 become 104
                    // and 12, still 116.
                    draw.centre -= clip.move;
                    draw.scale = clip.scale;
                });
        }
    }

    std::vector<Animation2D::PartClip> Animation2D::ClipFrameRect(const Frame& frame, const RECTANGLE<float>& request,
                                                                  const cml::vector2f& requestScale)
    {
        // Each clip points into frame.parts, so the result is valid only while the frame lives and
        // its parts are not changed.
        std::vector<PartClip> clips;
        forEachVisiblePart(frame, request, requestScale, [&clips](const PartClip& clip) { clips.push_back(clip); });
        return clips;
    }

    // The draws are grouped by request and follow part order within each group.
    std::vector<SpriteDraw> Animation2D::ClipFrameParts(const Frame& frame, const std::vector<SpriteDraw>& requests)
    {
        std::vector<SpriteDraw> out;
        appendClipped(out, frame, requests);
        return out;
    }

    void Animation2D::GetDrawParts(std::vector<SpriteDraw>& out, const Transform2D& transform,
                                   const SpriteDrawParams& params, const uint32_t& step) const
    {
        out.clear();
        // kCurrentStep uses the animation's position as it stands; another step goes through
        // WrapPosition first.
        const Frame* frame = GetFrameAt(step == kCurrentStep ? position : WrapPosition(static_cast<float>(step)));
        // A box without area has nothing to draw (and the builder would refuse it).
        if (!frame || frame->width <= 0 || frame->height <= 0)
            return;
        const RECTANGLE<float> box(0.0f, 0.0f, static_cast<float>(frame->width), static_cast<float>(frame->height));
        // Kept per thread: drawing runs every frame for every animation shown.
        thread_local std::vector<SpriteDraw> requests;
        // Also drops what an earlier call on this thread would leave behind if it ended in an
        // exception.
        requests.clear();
        // The builder gets the first part's texture, or null when there is none; appendClipped
        // then gives each draw the texture of its own part.
        BuildSpriteQuads(requests, transform, params, box,
                         frame->parts.empty() ? nullptr : frame->parts[0].texture.lock());
        appendClipped(out, *frame, requests);
        // The requests hold the first part's texture; it is not kept alive here.
        requests.clear();
    }

    void Animation2D::DrawInRect(std::vector<SpriteQuad>& out, const Transform2D& transform,
                                 const SpriteDrawParams& params, const uint32_t& step) const
    {
        // GetDrawParts clears the vector it fills, so a local one is needed here: quads are added
        // behind those already in out.
        std::vector<SpriteDraw> draws;
        GetDrawParts(draws, transform, params, step);
        for (const SpriteDraw& draw : draws)
            out.push_back(draw.GetQuad());
    }

    void Animation2D::Draw(ISprite& sprite, const Transform2D& transform, const SpriteDrawParams& params,
                           const uint32_t& step) const
    {
        std::vector<SpriteDraw> draws;
        GetDrawParts(draws, transform, params, step);
        // The order is kept, so a later part of the frame is handed to the sprite after an earlier
        // one.
        for (const SpriteDraw& draw : draws)
            sprite.drawImpl(draw);
    }
}
