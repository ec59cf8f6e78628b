/*
 * Keeps a sprite animation's place in its play order and tells which frame shows there. Update
 * moves the position by the speed, GetPlayLength and GetShownStep fold that position into an entry
 * of order according to the play type, and the entry is an index into frames. Pause sets the
 * playing state and, when autoUpdateOnPlay is set, also joins or leaves the engine's update
 * signal. Copies share one holder for the texture manager, and the last copy to go hands the
 * manager back to its renderer.
 */
#include "engine/anim/sprite/Animation2D.h"

#include "engine/anim/sprite/AnimationManager.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/core/Error.h"
#include "engine/engine/debug/UnitLog.h"
#include "engine/engine/enums/AnimationEnums.h"
#include "engine/engine/time/Timer.h"
#include "engine/render/IRenderer.h"
#include "engine/render/texture/Texture2D.h"
#include "engine/render/texture/TextureManager.h"

#include <algorithm>
#include <cmath>

namespace Engine
{
    namespace
    {
        // The update slot runs after every connection with a smaller priority.
        constexpr uint32_t kUpdatePriority = 2147483647u;

        bool has(uint32_t playType, AnimPlayMode::Enumeration flag)
        {
            return (playType & static_cast<uint32_t>(flag)) != 0;
        }
    }

    TextureManagerRelease::TextureManagerRelease(std::weak_ptr<TextureManager> manager) : manager(std::move(manager))
    {
        // Before the slots of the managers, whose emptying may let the last holder go.
        if (const std::shared_ptr<TextureManager> held = this->manager.lock(); held && held->GetRenderer())
            held->GetRenderer()->destroyedSignal.connect(this, &TextureManagerRelease::onRendererDestroyed, 0);
    }

    int32_t TextureManagerRelease::onRendererDestroyed()
    {
        // With the pointer empty, the destructor's later Release finds nothing to lock and so
        // makes no call into a renderer that is going away.
        manager.reset();
        return 0;
    }

    void TextureManagerRelease::Release(const std::weak_ptr<TextureManager>& manager)
    {
        // The renderer owns the manager, so a live manager means a live renderer.
        const std::shared_ptr<TextureManager> held = manager.lock();
        if (held && held->GetRenderer())
            held->GetRenderer()->ReleaseTextureManager(manager);
    }

    const UnitLog& Animation2D::Log()
    {
        // Allocated once and never deleted, so objects destroyed during program exit can still
        // write to it.
        static const UnitLog* const log = new UnitLog(L"ANIMATION", L"Logs\\Animation.log");
        return *log;
    }

    Animation2D::Animation2D(const std::wstring& name, AnimationManager* owner) : NamedObject(name), owner(owner)
    {
    }

    Animation2D::Animation2D(const std::wstring& name, std::shared_ptr<Texture2D> texture, AnimationManager* owner)
        : NamedObject(name), owner(owner)
    {
        // Without a texture both lists stay empty: the play length is 0 and GetFrameAt returns
        // null.
        if (!texture)
            return;
        const RECTANGLE<int>& image = texture->GetImageRect();
        const RECTANGLE<float> rect(static_cast<float>(image.left), static_cast<float>(image.top),
                                    static_cast<float>(image.right), static_cast<float>(image.bottom));
        frames.emplace_back(rect, cml::vector2f(0.0f, 0.0f), cml::vector2f(0.0f, 0.0f), texture);
        order.push_back(0);
    }

    Animation2D::Animation2D(const Animation2D& other)
        : NamedObject(other), SigSlot::has_slots<SigSlot::multi_threaded_local>(), textureManager(other.textureManager),
          frames(other.frames), order(other.order), position(other.position), speed(other.speed),
          playing(other.playing), playType(other.playType), definition(other.definition),
          reloadOnClone(other.reloadOnClone), owner(other.owner), autoUpdateOnPlay(other.autoUpdateOnPlay),
          textureManagerRelease(other.textureManagerRelease)
    {
        // Slot connections and signalEnd are not copied, so the copy joins the update signal
        // itself here. Passing !playing leaves the copied state unchanged.
        Pause(!playing);
    }

    Animation2D::~Animation2D() = default;

    Animation2D* Animation2D::Clone() const
    {
        Animation2D* copy = new Animation2D(*this);
        if (copy->reloadOnClone)
        {
            // Load assigns its argument to definition, so it gets a node of its own rather than a
            // reference to that same member. Loading again also draws the random speed and start
            // position anew.
            const XML::Node node(copy->definition);
            copy->Load(node);
        }
        return copy;
    }

    uint32_t Animation2D::GetPlayLength() const
    {
        const uint32_t n = static_cast<uint32_t>(order.size());
        if (!has(playType, AnimPlayMode::FORWARD_BACKWARD))
            return n;
        // A loop shows neither turning point twice: 4 entries play as 0 1 2 3 2 1, which is 6
        // steps. With 2 entries or fewer there is nothing between the turning points to repeat.
        if (has(playType, AnimPlayMode::LOOP))
            return n > 2 ? 2 * n - 2 : n;
        // A single run returns to the first entry: 4 entries play as 0 1 2 3 2 1 0, which is 7
        // steps.
        return n > 1 ? 2 * n - 1 : n;
    }

    uint32_t Animation2D::GetShownStep(const float& at) const
    {
        const uint32_t n = static_cast<uint32_t>(order.size());
        const uint32_t t = at > 0.0f ? static_cast<uint32_t>(at) : 0u;
        if (!has(playType, AnimPlayMode::FORWARD_BACKWARD))
            return t;
        if (n <= 1)
            return 0;
        // The forward run shows its own step and later steps are mirrored at the last entry: with
        // n = 4, step 5 shows 2 * 3 - 5 = 1.
        if (t <= n - 1)
            return t;
        // Past the backward run (a position set from outside) the first step shows.
        return t <= 2 * (n - 1) ? 2 * (n - 1) - t : 0;
    }

    const Animation2D::Frame* Animation2D::GetFrameAt(const float& at) const
    {
        if (order.empty())
            return nullptr;
        // START_FRAME may leave the position at the order's end until the next update.
        const uint32_t step = std::min(GetShownStep(at), static_cast<uint32_t>(order.size() - 1));
        // Order entries are not checked when they are stored, so one that names no frame gives
        // null here.
        const uint32_t index = order[step];
        return index < frames.size() ? &frames[index] : nullptr;
    }

    const Animation2D::Frame* Animation2D::GetCurrentFrame() const
    {
        return GetFrameAt(position);
    }

    float Animation2D::WrapPosition(const float& p) const
    {
        const uint32_t length = GetPlayLength();
        if (length == 0)
            return 0.0f;
        const float l = static_cast<float>(length);
        const bool loop = has(playType, AnimPlayMode::LOOP);
        float result = p;
        // Without looping the position stops at the start of the last step: length 6 turns 7.5
        // into 5, while a loop gives 1.5.
        if (result >= l)
            result = loop ? std::fmod(result, l) : l - 1.0f;
        if (result < 0.0f)
        {
            if (!loop)
                return 0.0f;
            // fmod in place of adding the length until it is not negative, which never ends
            // for a huge advance; a remainder that rounds up to the length wraps to 0.
            result = std::fmod(std::fmod(result, l) + l, l);
        }
        return result;
    }

    void Animation2D::SetPositionRelative(const float& fraction)
    {
        // A fraction of 1 equals the full length, so it lands on the last step, or on 0 when
        // looping.
        position = WrapPosition(fraction * static_cast<float>(GetPlayLength()));
    }

    const bool& Animation2D::Update(const double& elapsedSeconds)
    {
        frameChanged = false;
        // Without order entries there is nothing to step through and no end to reach.
        if (!playing || order.empty())
            return frameChanged;
        const float old = position;
        // A negative speed plays backwards, which is why both ends are tested below.
        float p = old + static_cast<float>(elapsedSeconds) * speed;
        const float l = static_cast<float>(GetPlayLength());
        const bool loop = has(playType, AnimPlayMode::LOOP);
        bool ended = false;
        if (p >= l)
        {
            ended = true;
            p = loop ? std::fmod(p, l) : l - 1.0f;
        }
        else if (p < 0.0f)
        {
            ended = true;
            p = loop ? std::fmod(std::fmod(p, l) + l, l) : 0.0f;
        }
        // Stored before the signal goes out, so slots see the new position and one they set
        // themselves is not overwritten. Reaching the end leaves playing as it is.
        position = p;
        if (ended)
            signalEnd.emit(*this);
        // Compares steps, not frames, so two neighbouring order entries with the same frame count
        // as a change. Using p keeps a position set by a signalEnd slot out of the result.
        frameChanged = GetShownStep(old) != GetShownStep(p);
        return frameChanged;
    }

    void Animation2D::Pause(const bool& pause)
    {
        playing = !pause;
        if (!autoUpdateOnPlay)
            return;
        SigSlot::signal1<Timer&, SigSlot::multi_threaded_local>& update = MyEngine::GetInstance()->updateSignal;
        // Disconnecting first keeps a repeated Pause(false) at one connection, so time is not
        // added twice per update.
        update.disconnect(this);
        if (!pause)
            update.connect(this, &Animation2D::onUpdateTimer, kUpdatePriority);
    }

    int32_t Animation2D::onUpdateTimer(Timer& timer)
    {
        // The flag is a public field and may have been cleared while the connection still stands.
        if (autoUpdateOnPlay)
            Update(timer.GetDelta(false));
        return 0;
    }

    std::shared_ptr<TextureManager> Animation2D::ownTextureManager()
    {
        if (std::shared_ptr<TextureManager> held = textureManager.lock())
            return held;
        try
        {
            textureManager = MyEngine::GetInstance()->GetRenderer()->CreateTextureManager();
        }
        catch (const Engine::error&)
        {
            Log().Write(LogLevel::ERR, LogThreshold::L0, L"Engine::Animation2D::Load", L" Animation: ", GetName(),
                        L" no renderer for its textures!");
            // Callers take null as a sign to skip their textures and carry on loading the rest.
            return nullptr;
        }
        textureManagerRelease = std::make_shared<TextureManagerRelease>(textureManager);
        return textureManager.lock();
    }
}
