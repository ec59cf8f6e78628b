/*
 * Reads the settings of the mahjong rules from XML nodes, registers the tile sets and keeps the
 * numbers that depend on rendering quality. Nodes layer over each other in reading order, so
 * within Load the general keys come before the special ones that refine them. Every change of the
 * active set runs through activate, which switches the sets and then emits the signal; SetQuality
 * emits too when a number moved. Load can activate only a set that LoadSteinSets has already
 * registered, so an ACTUAL_STEINSET read earlier has no effect. The casual mode stands apart from
 * the object as a process-wide flag.
 */
#include "game/mahjongg/MahjonggPropertys.h"

#include "engine/render/display/Display.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/core/Error.h"
#include "engine/engine/debug/Log.h"
#include "engine/engine/io/File.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/render/IRenderer.h"
#include "engine/render/texture/TextureManager.h"
#include "game/mahjongg/MahjonggLog.h"
#include "game/mahjongg/board/SteinSet.h"

#include <algorithm>
#include <atomic>

namespace Mahjongg
{
    namespace
    {
        template <typename T>
        void Read(const Engine::XML::Node& node, const wchar_t* key, T& value)
        {
            node.GetAttributeValue(value, key);
        }

        // Two numbers; a single one serves both, an empty value gives 0 0.
        bool ReadPair(const Engine::XML::Node& node, const wchar_t* key, cml::vector2f& value)
        {
            const Engine::XML::Attribute* attribute = node.GetAttribute(key);
            if (!attribute)
                return false;
            float pair[2];
            attribute->GetValueList(L' ').GetFloat2(pair, false);
            value.set(pair[0], pair[1]);
            return true;
        }

        // The pair key sets both of the named values.
        void ReadPairs(const Engine::XML::Node& node, const wchar_t* key, cml::vector2f& orth,
                       cml::vector2f& perspective)
        {
            // Read into a local first, so that an absent key leaves both targets untouched.
            cml::vector2f both;
            if (!ReadPair(node, key, both))
                return;
            orth = both;
            perspective = both;
        }

        // One or two numbers: the first is the low value, the last the high and the current one.
        template <typename T>
        void ReadList(const Engine::XML::Node& node, const wchar_t* key, QualityValue<T>& value)
        {
            const Engine::XML::Attribute* attribute = node.GetAttribute(key);
            if (!attribute)
                return;
            const Engine::XML::PropertyList list = attribute->GetValueList(L' ');
            // An empty list has no first item to take, so the value keeps what it had.
            if (list.GetItemCount() == 0)
                return;
            // The first number goes to all three fields, then the last one replaces high and
            // current: "5 10" gives low 5, high 10, current 10, and "8" gives 8 throughout.
            // Numbers between the first and the last are ignored.
            value.low = value.high = value.current = list.GetItem(0)->GetValue<T>();
            if (list.GetItemCount() > 1)
                value.high = value.current = list.GetItem(list.GetItemCount() - 1)->GetValue<T>();
        }

        uint32_t AtQuality(const QualityValue<uint32_t>& value, float quality)
        {
            // Computed in floats because high may lie below low, where an unsigned difference
            // would wrap round. Low 10, high 4 and quality 0.5 give -6 * 0.5 + 10 = 7.
            const float low = static_cast<float>(value.low);
            const float high = static_cast<float>(value.high);
            // Between low and high for a quality of 0 to 1, so never negative; the largest
            // numbers round up to 2^32 as floats, beyond what the type holds.
            const float current = (high - low) * quality + low;
            // The cast drops the fraction: 2.5 slices become 2. It is reached only below 2^32,
            // since converting a larger float to this type is undefined.
            return current >= 4294967296.0f ? 0xFFFFFFFFu : static_cast<uint32_t>(current);
        }

        // A null renderer and an Engine::error on the way to it both end in a null manager, so the
        // settings can be constructed without a display.
        std::shared_ptr<Engine::TextureManager> CreateTextureManager()
        {
            try
            {
                Engine::IRenderer* const renderer = Engine::MyEngine::GetInstance()->GetRenderer();
                return renderer ? renderer->CreateTextureManager().lock() : nullptr;
            }
            catch (const Engine::error&)
            {
                // No display yet: the sets load without pictures.
                return nullptr;
            }
        }
    }

    MahjonggPropertys::MahjonggPropertys() : textureManager(CreateTextureManager())
    {
        // The member starts at 100, which the clamp can never produce, so this first call gets
        // past the equality check and computes the current numbers.
        SetQuality(1.0f);
    }

    MahjonggPropertys::~MahjonggPropertys() = default;

    void MahjonggPropertys::Load(const Engine::XML::Node& node)
    {
        Read(node, L"USE_HQ_WINDOWRENDERING", useHQWindowRendering);
        Read(node, L"USE_PERSPECTIVE", usePerspective);
        Read(node, L"SHOW_NOT_MOVEABLE", showNotMoveable);
        std::wstring text;
        if (node.GetAttributeValue(text, L"NOT_MOVEABLE_COLOR"))
            notMoveableColor.FromString(text);
        Read(node, L"MAX_MIX_TIME", maxMixTime);
        Read(node, L"MAX_SCALE_WINDOW", maxScaleWindow);
        Read(node, L"MIN_SCALE_WINDOW", minScaleWindow);
        // MAX_SCALE_GES also sets the default, and the default's own key is read afterwards to
        // override it. With 2 for the first key alone both become 2; with 1.5 for the second as
        // well they become 2 and 1.5.
        if (node.GetAttributeValue(maxScaleGes, L"MAX_SCALE_GES"))
            maxScaleGesDefault = maxScaleGes;
        Read(node, L"MAX_SCALE_GES_DEFAULT", maxScaleGesDefault);
        // The shared key has to be read before the _ORTH and _3D keys, or it would overwrite them.
        // EXTRA_SCALE_REL "0.1 0.2" with EXTRA_SCALE_REL_3D "0.3" leaves 0.1 0.2 for orth and 0.3
        // 0.3 for 3D. The two groups below work the same way.
        ReadPairs(node, L"EXTRA_SCALE_REL", extraScaleRelOrth, extraScaleRel3D);
        ReadPair(node, L"EXTRA_SCALE_REL_ORTH", extraScaleRelOrth);
        ReadPair(node, L"EXTRA_SCALE_REL_3D", extraScaleRel3D);
        ReadPairs(node, L"EXTRA_SCALE_ABS", extraScaleAbsOrth, extraScaleAbs3D);
        ReadPair(node, L"EXTRA_SCALE_ABS_ORTH", extraScaleAbsOrth);
        ReadPair(node, L"EXTRA_SCALE_ABS_3D", extraScaleAbs3D);
        ReadPairs(node, L"EXTRA_SCALE_MIN_ABS", extraScaleMinAbsOrth, extraScaleMinAbs3D);
        ReadPair(node, L"EXTRA_SCALE_MIN_ABS_ORTH", extraScaleMinAbsOrth);
        ReadPair(node, L"EXTRA_SCALE_MIN_ABS_3D", extraScaleMinAbs3D);
        Read(node, L"CAN_SET_POSITION", canSetPosition);
        Read(node, L"AUTO_CENTER", autoCenter);
        Read(node, L"DRAGON_ONLY_FIRST", dragonOnlyFirst);
        Read(node, L"IGNORE_BONUS", ignoreBonus);
        Read(node, L"PHARAO_THINK_TIME", pharaoThinkTime);
        Read(node, L"PHARAO_POST_THINK_TIME", pharaoPostThinkTime);
        if (node.GetAttributeValue(text, L"FORCE_AUTO_MIX"))
            forceAutoMix = Engine::TriState::FromString(text);
        if (node.GetAttributeValue(text, L"MIX_MODE"))
            mixMode = MixMode::FromString(text);
        Read(node, L"MIX_SPEED", mixSpeed);
        Read(node, L"MIX_EBENE", mixEbene);
        Read(node, L"CONSTANT_MIX_SPEED", constantMixSpeed);
        Read(node, L"ALTERNATE_MIX", alternateMix);
        Read(node, L"MIX_EBENEN_WAIT", mixEbenenWait);
        Read(node, L"START_WAIT_PAUSE", startWaitPause);
        Read(node, L"START_MOVE_SPEED", startMoveSpeed);
        Read(node, L"START_MOVE_WAIT", startMoveWait);
        Read(node, L"MAX_COMBO_MULTIPLIER", maxComboMultiplier);
        // Every node sets the end of the ramp to its start before it reads the end, so a node that
        // names only the start, or neither, makes the ramp a step at the start. The files the
        // game reads last therefore carry both.
        node.GetAttributeValue(comboStartAt, L"COMBO_START_AT");
        comboEndAt = comboStartAt;
        Read(node, L"COMBO_END_AT", comboEndAt);
        // A name that is not registered yet is ignored and not remembered for later.
        if (node.GetAttributeValue(text, L"ACTUAL_STEINSET"))
            SetSteinSet(text);
        // The keys are built from the names in the enumeration, so index 7 reads POINTS_UNDO. A
        // member added before END gets its key and its place in the array by itself, but needs a
        // default in the header.
        for (int32_t index = 0; index < PointsType::END; ++index)
        {
            const std::wstring key = L"POINTS_" + PointsType::ToString(PointsType::Enumeration(index));
            Read(node, key.c_str(), points[static_cast<size_t>(index)]);
        }
        Read(node, L"MIX_TIPP_UNDO_NEED_POINTS", mixTippUndoNeedPoints);
    }

    void MahjonggPropertys::LoadSteinSets(const Engine::XML::Node& node)
    {
        for (const Engine::XML::Node* fileNode : node.GetChildren(L"STEINSET_FILE", false))
        {
            const Engine::File file(*fileNode);
            Engine::XML::Node document;
            // The file is named after its path whether it was found or not. A file the XML reader
            // reads in part (it names the file and line where it stopped) gives what it holds.
            if (!document.Load(file))
            {
                ContentLine(Engine::LogLevel::ERR, file.GetName(), *fileNode,
                            L"tile set file could not be read: skipped");
                continue;
            }
            auto set = std::make_shared<SteinSet>(document, textureManager, file.GetName());
            // The name is taken while the pointer still holds the set; the next line moves it into
            // the map.
            const std::wstring name = set->GetName();
            steinSets.emplace(name, std::move(set));
        }
        Read(node, L"SCALEMULTEBENE", scaleMultEbene);
        // This makes the high shift the current one, so ApplyPerspective(false) has to come
        // afterwards to bring in the low one.
        ReadList(node, L"MAX_SHIFT", maxShift);
        ReadList(node, L"SLICE_EVERY_N_PIXEL", sliceEveryNPixel);
        ReadList(node, L"MAX_SLICES", maxSlices);
        ReadList(node, L"MIN_SLICES", minSlices);
        // The bounds follow the three lists they check and come before a set is activated, because
        // activate calls listeners that may read these numbers.
        boundSlices(node);
        // The map is sorted by name, so its first entry is the smallest name. A set that is
        // already active stays when further nodes are loaded.
        if (!activeSet && !steinSets.empty())
            activate(steinSets.begin()->second);
    }

    void MahjonggPropertys::boundSlices(const Engine::XML::Node& node)
    {
        // Every tile is drawn with this many slices at most: a number beyond the bound would
        // make a tile of thousands of quads, and a step of 0 pixels one of infinitely many.
        const auto bound = [&node](QualityValue<uint32_t>& value, const wchar_t* key, uint32_t lowest,
                                   uint32_t highest) {
            bool changed = false;
            // All three fields are clamped before the log line is written, so one key gives one
            // line at most. MAX_SLICES "8 500" becomes low 8, high 64 and current 64, and the line
            // reports 64.
            for (uint32_t* number : {&value.low, &value.high, &value.current})
                if (*number < lowest || *number > highest)
                {
                    *number = std::clamp(*number, lowest, highest);
                    changed = true;
                }
            if (changed)
                MahjonggLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0, key, L" out of range in",
                                    Engine::XML::Location(node), L": read as ", std::to_wstring(value.current));
        };
        bound(maxSlices, L"MAX_SLICES", 0, kMaxSlices);
        bound(minSlices, L"MIN_SLICES", 0, kMaxSlices);
        // The upper bound is the largest value of the type, so only 0 is changed here, to 1.
        bound(sliceEveryNPixel, L"SLICE_EVERY_N_PIXEL", 1, 0xFFFFFFFFu);
    }

    SteinSet* MahjonggPropertys::GetSteinSet() const
    {
        // The pointer returned does not own the set. Sets are never taken out of the map, so it
        // holds as long as this object does.
        if (!activeSet)
            throw Engine::error(L"No Steinset set!");
        return activeSet.get();
    }

    void MahjonggPropertys::SetSteinSet(const std::wstring& name)
    {
        // Naming the set that is already active is not filtered out: it is switched off and on and
        // announced again.
        const auto found = steinSets.find(name);
        if (found != steinSets.end())
            activate(found->second);
    }

    void MahjonggPropertys::activate(const std::shared_ptr<SteinSet>& set)
    {
        // The old set goes off before the new one goes on; if both are the same set, the reverse
        // order would leave it inactive. The signal comes last, so listeners that call GetSteinSet
        // already get the new set.
        if (activeSet)
            activeSet->SetActive(false);
        activeSet = set;
        activeSet->SetActive(true);
        emit(*activeSet);
    }

    void MahjonggPropertys::SetQuality(float newQuality)
    {
        // NaN counts as the lowest quality.
        newQuality = newQuality >= 0.0f ? std::min(newQuality, 1.0f) : 0.0f;
        if (newQuality == quality)
            return;
        quality = newQuality;
        bool changed = false;
        // The maximum shift is left out because it follows the perspective switch, not the
        // quality.
        for (QualityValue<uint32_t>* value : {&sliceEveryNPixel, &maxSlices, &minSlices})
        {
            const uint32_t current = AtQuality(*value, quality);
            // The whole numbers are compared, not the qualities. With low 0 and high 1, going from
            // quality 0.2 to 0.8 gives 0 both times and listeners are not called.
            changed = changed || current != value->current;
            value->current = current;
        }
        if (activeSet && changed)
            emit(*activeSet);
    }

    void MahjonggPropertys::ApplyPerspective(const bool& on)
    {
        usePerspective = on;
        // No signal is emitted here, so listeners do not hear of the new shift through this call.
        maxShift.current = on ? maxShift.high : maxShift.low;
    }

    void MahjonggPropertys::ReleaseTextureManager()
    {
        if (!textureManager)
            return;
        // The renderer is given the manager while the pointer still holds it; the reset afterwards
        // makes a second call return at once.
        if (Engine::IRenderer* const renderer = textureManager->GetRenderer())
            renderer->ReleaseTextureManager(textureManager);
        textureManager.reset();
    }

    namespace
    {
        // Atomic, so that one thread may set the mode while another reads it without a lock.
        std::atomic<bool> casualMode{false};
    }

    void MahjonggPropertys::SetCasualMode(const bool& on)
    {
        casualMode.store(on);
    }

    bool MahjonggPropertys::IsCasualMode()
    {
        return casualMode.load();
    }
}
