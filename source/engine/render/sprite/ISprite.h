#pragma once

#include "engine/engine/core/Object.h"
#include "engine/engine/math/ColorRGBA.h"
#include "engine/engine/math/Rectangle.h"
#include "engine/render/sprite/SpriteDraw.h"
#include "engine/render/sprite/SpriteDrawParams.h"
#include "engine/render/sprite/SpriteParam.h"
#include "engine/render/sprite/SpriteVertex.h"
#include "engine/render/sprite/Transform2D.h"

#include <memory>
#include <string>
#include <vector>

namespace Engine
{
    class IRenderer;
    class Texture2D;

    // A draw list the back end recorded, replayed instead of drawing its pieces again.
    class CachedSprites
    {
    public:
        CachedSprites() = default;
        CachedSprites(const CachedSprites&) = delete;
        CachedSprites& operator=(const CachedSprites&) = delete;
        virtual ~CachedSprites() = default;

        virtual bool Draw() = 0;
    };

    // The renderer's 2D drawer, through which everything the game and the GUI draw reaches the
    // screen. This base turns placements into draw records, splits quads into triangles,
    // subdivides triangles, draws points and lines as quads, keeps the render setting and makes
    // the white, dot and checker textures; the back end queues, batches and draws.
    class ISprite : public Object
    {
    public:
        ISprite(const std::wstring& name, IRenderer* renderer);
        ISprite(const ISprite&) = delete;
        ISprite& operator=(const ISprite&) = delete;
        ~ISprite() override;

        // Draws what is queued.
        virtual bool Flush() = 0;
        // Drops what is queued without drawing it.
        virtual bool ClearQueue() = 0;
        // Packs the queued draws into a cached list.
        virtual bool CreateCachedSprites(std::shared_ptr<CachedSprites>& out) = 0;
        // Opens a new cache; false while one is open.
        virtual bool BeginCaching(std::shared_ptr<CachedSprites>& out) = 0;
        // Moves what was queued since BeginCaching into cache, which must be the open one, and
        // closes it; false when nothing was cached.
        virtual bool EndCaching(std::shared_ptr<CachedSprites> cache) = 0;

        // The pieces of the request (BuildSpriteQuads) go to drawImpl one by one. Without a source
        // rectangle the texture's image rectangle is used; without either nothing is drawn.
        virtual bool Draw(std::shared_ptr<Texture2D> texture, const Transform2D& transform,
                          const SpriteDrawParams& params, const RECTANGLE<float>* source = nullptr);
        // Draws or queues one piece.
        virtual bool drawImpl(const SpriteDraw& draw) = 0;

        // Level n splits every triangle into 4^n.
        virtual bool DrawTriangles(const std::vector<SpriteTriangle>& triangles, const unsigned& level = 0);
        virtual bool DrawQuads(const std::vector<SpriteQuad>& quads, const unsigned& level = 0);
        // The triangles (top-left, top-right, bottom-right) and (top-left, bottom-right, bottom-left).
        virtual bool DrawQuad(const SpriteQuad& quad, const unsigned& level = 0);
        virtual bool DrawTriangle(const SpriteTriangle& triangle, const unsigned& level = 0);
        virtual bool DrawTriangle(const SpriteVertex& a, const SpriteVertex& b, const SpriteVertex& c,
                                  std::shared_ptr<Texture2D> texture, const unsigned& level = 0);
        // Draws or queues one triangle.
        virtual bool drawTriangleImpl(const SpriteVertex& a, const SpriteVertex& b, const SpriteVertex& c,
                                      std::shared_ptr<Texture2D> texture) = 0;

        // Squares centred on the vertices, the dot texture when none is given; true.
        virtual bool DrawPoint(const SpriteVertex& vertex, const float& size,
                               std::shared_ptr<Texture2D> texture = nullptr);
        virtual bool DrawPoints(const std::vector<SpriteVertex>& vertices, const float& size,
                                std::shared_ptr<Texture2D> texture = nullptr);
        // A strip of segments, the white texture when none is given. Each segment runs from the
        // start to the end width (a negative end width: the start width) and blends the colours
        // of its ends. Returns false whatever it drew.
        virtual bool DrawLine(const SpriteVertex& a, const SpriteVertex& b, const float& startWidth,
                              std::shared_ptr<Texture2D> texture = nullptr, const float& endWidth = -1.0f);
        virtual bool DrawLines(const std::vector<SpriteVertex>& vertices, const float& startWidth,
                               std::shared_ptr<Texture2D> texture = nullptr, const float& endWidth = -1.0f);

        // Makes the effective setting active.
        virtual void applySpriteParamImpl() = 0;
        // Creates the back end's device resources and sets initialised.
        virtual bool initImpl() = 0;

        // Once the device exists: initImpl, then the white, dot and checker textures.
        bool Init();
        // The setting resolved against the default; when it changes what is drawn, the queue is
        // drawn first with the old one. previous: the current setting before the call.
        void SetSpriteParam(SpriteParam& previous, const SpriteParam& requested);
        // Returns the effective shader kind before the call.
        int SetShader(const int& shader);
        // previous: the effective extra colour before the call.
        void SetExtraColor(ColorRGBA& previous, const ColorRGBA& color);
        void SetDefaultSpriteParam(const SpriteParam& param);

        SpriteParam GetSpriteParam() const { return currentParam; }
        const SpriteParam& GetDefaultSpriteParam() const { return defaultParam; }
        const SpriteParam& GetEffectiveSpriteParam() const { return effectiveParam; }
        std::shared_ptr<Texture2D> GetWhiteTexture() const { return whiteTexture; }
        std::shared_ptr<Texture2D> GetDotTexture() const { return dotTexture; }
        std::shared_ptr<Texture2D> GetCheckerTexture() const { return checkerTexture; }
        IRenderer* GetRenderer() const { return renderer; }
        bool IsInitialised() const { return initialised; }
        const std::wstring& GetPassName() const { return passName; }
        void SetPassName(const std::wstring& name) { passName = name; }

        // requested against fallback: one bit of every FORCE / FORCE_NO pair, the extra colours
        // multiplied, the shader kind pinned under the single-texture switch.
        static SpriteParam Resolve(const SpriteParam& requested, const SpriteParam& fallback);

    protected:
        bool initialised = false;
        SpriteParam defaultParam;
        SpriteParam currentParam;
        SpriteParam effectiveParam;
        IRenderer* renderer;
        std::shared_ptr<Texture2D> whiteTexture;
        std::shared_ptr<Texture2D> dotTexture;
        std::shared_ptr<Texture2D> checkerTexture;
        // Set around a capture between GUI draws; windows pick their extra pass colour by it.
        std::wstring passName;

    private:
        bool subdivide(const SpriteVertex& a, const SpriteVertex& b, const SpriteVertex& c,
                       const std::shared_ptr<Texture2D>& texture, const unsigned& level, const unsigned& depth);
        std::shared_ptr<Texture2D> makeTexture(int size, ColorRGBA (*texel)(int x, int y));
    };
}
