#pragma once

#include "engine/engine/core/Signals.h"
#include "engine/engine/math/ColorRGBA.h"
#include "engine/engine/math/Vector.h"
#include "engine/render/sprite/SpriteVertex.h"
#include "engine/text/FontStyle.h"
#include "engine/text/FormattedText.h"
#include "engine/text/TextDrawCache.h"
#include "engine/text/TextManager.h"

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Engine
{
    class Animation2D;
    class GUIWindow;
    class IGUIElementOwner;
    class IFont;
    class LanguageText;

    namespace XML
    {
        class Node;
    }

    // Where a window text or a tooltip takes its text from: a plain string, a language text by
    // id, a text variable, or the owner window's own text. It follows language and text changes.
    class GUITextTooltipBase : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        enum Mode : int32_t
        {
            PLAIN = 0,
            TEXT_ID = 1,
            VARIABLE = 2,
            OWNER = 3
        };

        explicit GUITextTooltipBase(IGUIElementOwner* owner);
        GUITextTooltipBase(const GUITextTooltipBase& other);
        // Takes the source's text and follows what the source follows; the owner, the signals
        // and their connections stay this object's own.
        GUITextTooltipBase& operator=(const GUITextTooltipBase& other);
        ~GUITextTooltipBase() override;

        // TEXT, TEXT_ID, VARIABLE, TEXT_ID_COMBO, TEXT_COMBO, IS_TEXT_ID_COMBO, IS_TEXT_COMBO.
        void Load(const XML::Node& node);

        void SetText(const std::wstring& text, const bool& isCombo);
        void SetTextId(const std::wstring& id, const bool& isCombo);
        void SetVariable(const std::wstring& name);
        // The text to show now; the text-query slots may have changed it.
        std::wstring& GetText(std::wstring& out) const;
        // Which source the shown plain text matches (mode 0), else the mode.
        int32_t GetTextSource() const;
        void SetOwner(IGUIElementOwner* window) { owner = window; }
        IGUIElementOwner* GetOwner() const { return owner; }

        int32_t GetMode() const { return mode; }
        const std::wstring& GetTextId() const { return textId; }
        const std::wstring& GetStoredText() const { return text; }
        const std::wstring& GetVariableName() const { return variable; }
        bool IsTextIdCombo() const { return isTextIdCombo; }
        bool IsTextCombo() const { return isTextCombo; }

        // The window's own language text formatted with the arguments, shown as a plain text;
        // returns the text now shown.
        template <typename... T>
        std::wstring FormatText(std::wstring& out, const T&... arguments)
        {
            return showFormatted(out, textId, arguments...);
        }
        // The same with another text id; the stored id stays.
        template <typename... T>
        std::wstring SetTextFromID(std::wstring& out, const std::wstring& id, const T&... arguments)
        {
            return showFormatted(out, id, arguments...);
        }

        virtual void OnTextChanged();
        int32_t OnLanguageTextChanged(LanguageText& changed);
        int32_t OnLanguageChanged(const std::wstring& language);

        // (owner, this object, the text): a slot may change the text GetText hands out.
        SigSlot::signal3<const GUIWindow*, const GUITextTooltipBase&, std::wstring&, SigSlot::multi_threaded_local>
            TextQuery;
        SigSlot::signal1<GUIWindow&, SigSlot::multi_threaded_local> TextChanged;

    protected:
        // Sets the owner window's GUI system's redraw flag.
        void RequestRedraw() const;
        // What a change of the text asks of the owner: a window's own text, only where it changed.
        virtual void requestRedrawForChange() const { RequestRedraw(); }
        // Shows the owner window's text, listening to nothing.
        void SetOwnerMode() { mode = OWNER; }

        IGUIElementOwner* owner;

    private:
        template <typename... T>
        std::wstring showFormatted(std::wstring& out, const std::wstring& id, const T&... arguments)
        {
            std::wstring formatted;
            languageText(id).Format(formatted, arguments...);
            SetText(formatted, false);
            out = text;
            return out;
        }

        static LanguageText& languageText(const std::wstring& id);
        void disconnectAll();
        void connectTexts();
        void connectVariables();
        void connectLanguage();
        void changedNow();

        bool isTextIdCombo = false;
        bool isTextCombo = false;
        std::wstring textId;
        std::wstring text;
        std::wstring variable;
        int32_t mode = PLAIN;
    };

    // The text a window draws: the source, layout flags, font, the normal, marked and disabled
    // looks, a text cursor for text entry and the drawing caches the window fills.
    class GUIText : public GUITextTooltipBase
    {
    public:
        // What the window keeps of the draws it made of the text for one look.
        struct DrawCache
        {
            bool dirty = true;
            ColorRGBA color{1.0f, 1.0f, 1.0f, 1.0f};
            int32_t frame = -1;
            // The glyphs as placed on the window, and per glyph its letter's raw index: -1 marks
            // the text cursor.
            std::vector<SpriteQuad> quads;
            std::vector<int32_t> markers;
            // The glyphs of the last quads drawn, for telling which places a new text changes.
            // A copy of a cache knows nothing of what its original drew.
            struct Shown
            {
                struct Glyph
                {
                    uint64_t print = 0;
                    RECTANGLE<float> bounds;
                };
                Shown() = default;
                Shown(const Shown&) {}
                Shown& operator=(const Shown&)
                {
                    glyphs.clear();
                    known = false;
                    drawn = false;
                    return *this;
                }
                std::vector<Glyph> glyphs;
                // The glyphs hold what was drawn last.
                bool known = false;
                // The quads were drawn since they were built; only drawing sets it.
                bool drawn = false;
            };
            Shown shown;
        };

        // A print of everything a glyph's quad draws with, and the pixels it covers.
        static uint64_t Print(const SpriteQuad& quad);
        static RECTANGLE<float> Bounds(const SpriteQuad& quad);

        explicit GUIText(IGUIElementOwner* owner);
        GUIText(const GUIText& other);
        // As the copy constructor; the owner and the signals' connections stay.
        GUIText& operator=(const GUIText& other);

        // The base keys, then FLAGS, FONT, the FONTSTYLE keys and ALLOWED_CHARS.
        void Load(const XML::Node& node);

        void SetFont(const std::shared_ptr<IFont>& font);
        // A text that names no font, or whose font is gone, takes the font manager's default
        // font; true when it did.
        bool UseDefaultFontIfNone();
        // t: the window's mark blend, 0 unmarked, 1 fully marked.
        void UpdateFontStyle(const float& t);
        void SetDisabledStyle(const FontStyle& style);
        void SetCursorPos(const int32_t& position);
        void SetCursorVisible(const bool& visible);
        void SetCursorChar(const uint16_t& character);

        void OnTextChanged() override;

        FormattedText& GetFormattedText() { return formattedText; }
        TextDrawCache& GetTextDrawCache(size_t look) { return textDrawCaches[look]; }
        DrawCache& GetDrawCache(size_t look) { return drawCaches[look]; }
        const FontStyle& GetNormalStyle() const { return normalStyle; }
        const FontStyle& GetMarkStyle() const { return markStyle; }
        bool IsDisabledStyleDerived() const { return disabledStyleDerived; }
        const std::set<wchar_t>& GetAllowedChars() const { return allowedChars; }
        int32_t GetCursorPos() const { return cursorPos; }
        bool IsCursorVisible() const { return cursorVisible; }
        uint16_t GetCursorChar() const { return cursorChar; }

    protected:
        void requestRedrawForChange() const override;

    private:
        void markDrawCachesDirty();

        FormattedText formattedText;
        std::array<TextDrawCache, 2> textDrawCaches;
        std::array<DrawCache, 2> drawCaches;
        int32_t cursorPos = -1;
        bool cursorVisible = false;
        uint16_t cursorChar = 124;
        FontStyle normalStyle;
        FontStyle markStyle;
        // The mark blend the enabled look's style was last blended for; negative for none.
        float styleBlendedFor = -1.0f;
        bool disabledStyleDerived = true;
        std::set<wchar_t> allowedChars;
    };

    // The settings of one tooltip of a window and the text it shows.
    class GUIToolTippParam : public GUITextTooltipBase
    {
    public:
        // The window's default tooltip: it shows the window's own text and is off.
        explicit GUIToolTippParam(IGUIElementOwner* owner);
        GUIToolTippParam(const XML::Node& node, IGUIElementOwner* owner);
        GUIToolTippParam(const GUIToolTippParam& other);
        // As the copy constructor; the owner and the signals' connections stay.
        GUIToolTippParam& operator=(const GUIToolTippParam& other);

        // The base keys, then TOOLTIP_ID, ENABLE, WAITTIMER, the default sizes, FIT_TEXT and
        // ANIMATION. A change of ENABLE is announced.
        void Load(const XML::Node& node);

        std::shared_ptr<Animation2D> GetAnimation() const { return animation; }
        void SetAnimation(const std::shared_ptr<Animation2D>& value) { animation = value; }

        // (owner window, new ENABLE) after a load changed it.
        SigSlot::signal2<GUIWindow&, const bool&, SigSlot::multi_threaded_local> EnableChanged;

        double waitTimer = -1.0;
        bool enable = true;
        uint32_t toolTipId = 0;
        cml::vector2f defaultSizeAbsolut{-1.0f, -1.0f};
        cml::vector2f defaultSizeRelativ{-1.0f, -1.0f};
        bool fitText = true;

    private:
        std::shared_ptr<Animation2D> animation;
    };
}
