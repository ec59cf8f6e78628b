#pragma once

#include "engine/engine/core/Object.h"
#include "engine/engine/core/Signals.h"
#include "engine/engine/math/Rectangle.h"
#include "engine/engine/math/Vector.h"
#include "engine/engine/xml/XMLNode.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Engine
{
    class AnimationManager;
    class ISprite;
    class Texture2D;
    class TextureManager;
    class Timer;
    class UnitLog;
    struct SpriteDraw;
    struct SpriteDrawParams;
    struct SpriteQuad;
    struct Transform2D;

    // Gives a texture manager back to its renderer when the last holder lets go. An animation
    // and all its copies share one, so a clone that dies first leaves the others their textures.
    class TextureManagerRelease : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        explicit TextureManagerRelease(std::weak_ptr<TextureManager> manager);
        TextureManagerRelease(const TextureManagerRelease&) = delete;
        TextureManagerRelease& operator=(const TextureManagerRelease&) = delete;
        ~TextureManagerRelease() override { Release(manager); }

        // Asks the renderer that owns the manager to drop it; nothing when it is gone.
        static void Release(const std::weak_ptr<TextureManager>& manager);

        // A renderer being destroyed takes its texture managers along and can not be asked any more.
        int32_t onRendererDestroyed();

    private:
        std::weak_ptr<TextureManager> manager;
    };

    // A named sprite animation: frames made of rectangular pieces of textures, a play order of
    // frame indices, and a position in steps that advances at a speed in steps per second.
    class Animation2D : public NamedObject, public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        // One rectangular piece of a texture inside a frame box.
        struct FramePart
        {
            FramePart() = default;
            // A FRAME_PART element: TEXTUR (else the frame's default texture), TL, RB, TEX_RECT.
            FramePart(const XML::Node& node, AnimationManager* owner, const std::weak_ptr<Texture2D>& defaultTexture,
                      const std::weak_ptr<TextureManager>& ownTextures);
            // Nothing is scaled; the scale is the texture's load scale when it is alive.
            FramePart(const RECTANGLE<float>& rect, const cml::vector2f& topLeft, const cml::vector2f& bottomRight,
                      std::weak_ptr<Texture2D> texture);

            std::weak_ptr<Texture2D> texture;
            // Texels of the loaded texture.
            RECTANGLE<float> rect;
            // Inside the box, from its top-left corner.
            cml::vector2f topLeft{0.0f, 0.0f};
            // From the box's bottom-right corner; negative values lie inside.
            cml::vector2f bottomRight{0.0f, 0.0f};
            cml::vector2f scale{1.0f, 1.0f};
        };

        // A box of width x height pixels of the stored images, filled by its parts in order.
        struct Frame
        {
            Frame() = default;
            // A FRAME element: FRAME_SIZE, TEXTUR and its FRAME_PART children.
            Frame(const XML::Node& node, AnimationManager* owner, const std::weak_ptr<TextureManager>& ownTextures);
            // One part; the box is what the texel rectangle covers at full size, plus the offsets.
            Frame(const RECTANGLE<float>& rect, const cml::vector2f& topLeft, const cml::vector2f& bottomRight,
                  std::weak_ptr<Texture2D> texture);

            std::vector<FramePart> parts;
            int32_t width = 0;
            int32_t height = 0;
        };

        // The visible share of one part for a request given in box pixels: the part's texels
        // that show, how far the draw moves from the request's place (already times the
        // request's scale), and the scale it is drawn with.
        struct PartClip
        {
            const FramePart* part = nullptr;
            RECTANGLE<float> source;
            cml::vector2f move{0.0f, 0.0f};
            cml::vector2f scale{1.0f, 1.0f};
        };

        Animation2D(const std::wstring& name, AnimationManager* owner);
        Animation2D(const std::wstring& name, std::shared_ptr<Texture2D> texture, AnimationManager* owner);
        Animation2D(const Animation2D& other);
        Animation2D& operator=(const Animation2D&) = delete;
        ~Animation2D() override;

        Animation2D* Clone() const override;
        using NamedObject::Save;
        void Load(const XML::Node& node) override;
        virtual const bool& Update(const double& elapsedSeconds);
        virtual bool IsPaused() const { return !playing; }
        virtual void Pause(const bool& pause);
        virtual void Rewind() { position = 0.0f; }
        virtual float GetSpeed() const { return speed; }
        virtual void SetSpeed(const float& value) { speed = value; }
        virtual uint32_t GetPlayType() const { return playType; }
        virtual void SetPlayType(const uint32_t& value) { playType = value; }

        // The frame at the shown step of the position; null without order entries. A position at
        // or beyond the end of the order shows the last entry.
        const Frame* GetCurrentFrame() const;
        const Frame* GetFrameAt(const float& at) const;
        // The position brought into the play length as Update does; 0 without order entries.
        float WrapPosition(const float& p) const;
        void SetPositionRelative(const float& fraction);
        // Steps of one run through the order, by the play type.
        uint32_t GetPlayLength() const;
        // The order position shown at a position.
        uint32_t GetShownStep(const float& at) const;

        // The visible parts of the frame for a request rectangle in box pixels drawn at the
        // request's scale; a part that only touches the request is left out, and so is every
        // part of a frame whose box has no area.
        static std::vector<PartClip> ClipFrameRect(const Frame& frame, const RECTANGLE<float>& request,
                                                   const cml::vector2f& requestScale);

        // The sprite draws of the visible parts for requests whose source rectangles are given in
        // the frame's box pixels: each takes its part's texture and texels, moves right or down
        // past the parts before it (its rotation centre staying on the screen where it was) and
        // divides the part's load scale back out.
        static std::vector<SpriteDraw> ClipFrameParts(const Frame& frame, const std::vector<SpriteDraw>& requests);

        // The sprite draws of the frame shown at step, wrapped by the play type; kCurrentStep
        // takes the current position. An animation without order entries draws nothing.
        void GetDrawParts(std::vector<SpriteDraw>& out, const Transform2D& transform, const SpriteDrawParams& params,
                          const uint32_t& step) const;
        // Appends the quads of GetDrawParts, for callers that draw them themselves.
        void DrawInRect(std::vector<SpriteQuad>& out, const Transform2D& transform, const SpriteDrawParams& params,
                        const uint32_t& step) const;
        // Hands every draw of GetDrawParts to the sprite drawer's back end.
        void Draw(ISprite& sprite, const Transform2D& transform, const SpriteDrawParams& params,
                  const uint32_t& step) const;

        static constexpr uint32_t kCurrentStep = 4294967295u;
        // What one definition may make: frames for a sheet of 64 x 64 cells, and steps of play
        // order for 18 minutes at 60 frames a second. More is cut there with a WAR line.
        static constexpr size_t kMaxFrames = 4096;
        static constexpr size_t kMaxOrderLength = 65536;

        // A texture by name: the animation's own texture manager, the owner's, the engine's.
        static std::weak_ptr<Texture2D> FindTexture(const std::wstring& name, AnimationManager* owner,
                                                    const std::weak_ptr<TextureManager>& ownTextures);

        int32_t onUpdateTimer(Timer& timer);

        static const UnitLog& Log();

        SigSlot::signal1<Animation2D&, SigSlot::multi_threaded_local> signalEnd;
        std::weak_ptr<TextureManager> textureManager;
        std::vector<Frame> frames;
        std::vector<uint32_t> order;
        float position = 0.0f;
        float speed = 24.0f;
        bool playing = false;
        uint32_t playType = 0;
        XML::Node definition;
        bool reloadOnClone = false;
        AnimationManager* owner;
        bool autoUpdateOnPlay = false;
        bool frameChanged = false;

    private:
        // The animation's own texture manager, made when definitions first need one.
        std::shared_ptr<TextureManager> ownTextureManager();
        void loadTextures(const XML::Node& node);
        void cutSheet(const XML::Node& sheet);
        void warnOrderCut(const XML::Node& node) const;

        // Shared with every copy; the last one gives the texture manager back.
        std::shared_ptr<TextureManagerRelease> textureManagerRelease;
    };

    // The play order an ORDER element builds over a source list of values, at most
    // Animation2D::kMaxOrderLength steps; cut, when given, tells whether it had to stop there.
    std::vector<uint32_t> BuildAnimationOrder(const XML::Node& orderNode, const std::vector<uint32_t>& source,
                                              bool* cut = nullptr);
}
