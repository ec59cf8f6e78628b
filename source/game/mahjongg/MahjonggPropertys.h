#pragma once

#include "engine/engine/core/Signals.h"
#include "engine/engine/enums/FoundationEnums.h"
#include "engine/engine/math/ColorRGBA.h"
#include "engine/engine/math/Vector.h"
#include "game/mahjongg/MahjonggEnums.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Engine
{
    class TextureManager;
    namespace XML
    {
        class Node;
    }
}

namespace Mahjongg
{
    class SteinSet;

    // A number that follows the rendering quality: its value at quality 0, at quality 1, and the
    // value for the quality of the moment.
    template <typename T>
    struct QualityValue
    {
        T low{};
        T high{};
        T current{};
    };

    // The settings of the mahjong rules that every level, tile, drawer and camera reads: rendering
    // switches, the camera's margins and zoom limits, the timing of the start and mix animations,
    // the combo ramp, the pharaoh's think times, the points table, and the tile sets with the
    // active one. The object is also the signal that hands the active set to its listeners
    // whenever it changes (or its quality-dependent numbers do).
    //
    // Keys absent from a node leave their values as they are, so a second file overrides what the
    // first one set and keeps the rest.
    class MahjonggPropertys : public SigSlot::signal1<SteinSet&, SigSlot::multi_threaded_local>
    {
    public:
        // Every default, a texture manager of the renderer for the tile sets (none without a
        // renderer), quality 1.
        MahjonggPropertys();
        ~MahjonggPropertys() override;

        MahjonggPropertys(const MahjonggPropertys&) = delete;
        MahjonggPropertys& operator=(const MahjonggPropertys&) = delete;

        // The settings keys of a "propertys.cfg" node.
        void Load(const Engine::XML::Node& node);
        // Every STEINSET_FILE of the node (the first set of a name stays), then the drawing keys;
        // without an active set the one with the smallest name becomes active.
        void LoadSteinSets(const Engine::XML::Node& node);

        // The active tile set; throws Engine::error "No Steinset set!" while there is none.
        SteinSet* GetSteinSet() const;
        bool HasSteinSet() const { return activeSet != nullptr; }
        // Activates a registered set and announces it; an unknown name changes nothing.
        void SetSteinSet(const std::wstring& name);
        const std::map<std::wstring, std::shared_ptr<SteinSet>>& GetSteinSets() const { return steinSets; }

        // Quality 0 to 1 (anything else is clamped); the quality-dependent numbers follow, and the
        // active set is announced again when one of them changed.
        void SetQuality(float quality);
        float GetQuality() const { return quality; }

        // Perspective on takes the high MAX_SHIFT as the current one, off the low one.
        void ApplyPerspective(const bool& on);

        // Hands the texture manager back to the renderer; the owner calls it when it is torn down.
        void ReleaseTextureManager();
        const std::shared_ptr<Engine::TextureManager>& GetTextureManager() const { return textureManager; }

        // Read by Load.
        bool useHQWindowRendering = true;
        bool usePerspective = true;
        bool showNotMoveable = true;
        Engine::ColorRGBA notMoveableColor{0.75f, 0.75f, 0.75f, 1.0f};
        float maxMixTime = 4.0f;
        float maxScaleWindow = 1.0f;
        float minScaleWindow = 0.5f;
        float maxScaleGes = 1.0f;
        float maxScaleGesDefault = 1.0f;
        cml::vector2f extraScaleRelOrth{0.25f, 0.25f};
        cml::vector2f extraScaleRel3D{0.25f, 0.25f};
        cml::vector2f extraScaleAbsOrth{0.0f, 0.0f};
        cml::vector2f extraScaleAbs3D{0.0f, 0.0f};
        cml::vector2f extraScaleMinAbsOrth{0.0f, 0.0f};
        cml::vector2f extraScaleMinAbs3D{0.0f, 0.0f};
        bool canSetPosition = false;
        bool autoCenter = true;
        bool dragonOnlyFirst = false;
        bool ignoreBonus = false;
        float pharaoThinkTime = 2.0f;
        float pharaoPostThinkTime = 1.0f;
        Engine::TriState::Enumeration forceAutoMix = Engine::TriState::T_NONE;
        MixMode::Enumeration mixMode = MixMode::ALL;
        float mixSpeed = 1.0f;
        float mixEbene = 10.0f;
        bool constantMixSpeed = true;
        bool alternateMix = false;
        float mixEbenenWait = 0.5f;
        float startWaitPause = 3.0f;
        float startMoveSpeed = 1.0f;
        float startMoveWait = 0.5f;
        float maxComboMultiplier = 1.0f;
        uint32_t comboStartAt = 0;
        uint32_t comboEndAt = 0;
        // Indexed by PointsType; its first three indices are the tile kinds.
        std::array<double, PointsType::END> points{10.0, 50.0, 100.0, 1000.0, 500.0, 0.0, 0.1, -50.0, -250.0, -25.0};
        bool mixTippUndoNeedPoints = true;

        // Read by LoadSteinSets.
        float scaleMultEbene = 0.0f;
        // low: perspective off, high: perspective on, current: the one in use.
        QualityValue<float> maxShift{10.0f, 10.0f, 10.0f};
        QualityValue<uint32_t> sliceEveryNPixel{1, 1, 1};
        QualityValue<uint32_t> maxSlices{0, 0, 0};
        QualityValue<uint32_t> minSlices{0, 0, 0};

        // The sums of the current x and y of every tile of the running level, rewritten by its
        // recount.
        cml::vector2f boardSum{0.0f, 0.0f};

        // The most side slices a tile is drawn with.
        static constexpr uint32_t kMaxSlices = 64;

        // The casual mode, one switch for the whole process: written by the player's setting,
        // read by the time goals of the levels. Off at start.
        static void SetCasualMode(const bool& on);
        static bool IsCasualMode();

    private:
        // MAX_SLICES and MIN_SLICES above kMaxSlices and SLICE_EVERY_N_PIXEL 0 are read as the
        // bound, each with one line.
        void boundSlices(const Engine::XML::Node& node);
        void activate(const std::shared_ptr<SteinSet>& set);

        std::map<std::wstring, std::shared_ptr<SteinSet>> steinSets;
        std::shared_ptr<SteinSet> activeSet;
        std::shared_ptr<Engine::TextureManager> textureManager;
        float quality = 100.0f;
    };
}
