/*
 * Decides which string a window or tooltip shows, follows changes of that string, and keeps fonts,
 * styles and draw caches in step with it. A setter stores a mode, connects the matching text
 * manager signals, and raises one change if something differs. The manager's signals come back
 * through two handlers that filter by mode and raise the same change. A change emits TextChanged,
 * lets a window text mark both its draw caches dirty, and then asks the owner for a redraw.
 * GetText computes the string anew on each call, so nothing derived from the manager is stored
 * here.
 */
#include "engine/gui/elements/GUIText.h"

#include "engine/anim/sprite/Animation2D.h"
#include "engine/anim/sprite/AnimationManager.h"
#include "engine/engine/app/FrameStatistics.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/enums/TextEnums.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/engine/xml/XMLProperty.h"
#include "engine/gui/elements/IGUIElementOwner.h"
#include "engine/text/FontManager.h"
#include "engine/text/LanguageManager.h"

#include <algorithm>
#include <functional>
#include <new>
#include <string_view>

namespace Engine
{
    namespace
    {
        // Text objects hear of changes after everything else that listens.
        constexpr uint32_t kListenPriority = 0x7fffffff;
        // CENTER, WORDBREAK and CLIP.
        constexpr int32_t kDefaultTextFlags = 396;

        // Dereferences the engine instance and its text manager unchecked, so both must exist
        // before a text connects, disconnects or is read.
        TextManager& texts()
        {
            return *MyEngine::GetInstance()->GetTextManager();
        }
    }

    // ---- the text source ----

    GUITextTooltipBase::GUITextTooltipBase(IGUIElementOwner* owner) : owner(owner)
    {
    }

    // Memberwise, so unlike the assignment below it takes over the owner pointer too; a copy meant
    // for another window needs SetOwner.
    GUITextTooltipBase::GUITextTooltipBase(const GUITextTooltipBase& other) = default;

    GUITextTooltipBase::~GUITextTooltipBase() = default;

    // Moves the connections along with the state: the old ones are dropped by the old mode, then
    // new ones are made by the copied mode. It raises no change, so TextChanged stays silent and
    // no redraw is requested from here.
    GUITextTooltipBase& GUITextTooltipBase::operator=(const GUITextTooltipBase& other)
    {
        if (this == &other)
            return *this;
        // The states that depend on the text manager. A plain text without references and a text
        // in OWNER mode need no connection.
        const auto listens = [](const GUITextTooltipBase& text) {
            return text.mode == TEXT_ID || text.mode == VARIABLE || (text.mode == PLAIN && text.isTextCombo);
        };
        // Must come before the fields are overwritten, since the test reads the old mode. Done
        // later, a VARIABLE text that takes over a plain one would stay connected.
        if (listens(*this))
            disconnectAll();
        isTextIdCombo = other.isTextIdCombo;
        isTextCombo = other.isTextCombo;
        textId = other.textId;
        text = other.text;
        variable = other.variable;
        mode = other.mode;
        // A variable is announced by VariableChanged, ids and combo texts by TextChanged. A
        // language switch concerns all of them, hence the shared connection below.
        if (mode == VARIABLE)
            connectVariables();
        else if (listens(*this))
            connectTexts();
        if (listens(*this))
            connectLanguage();
        return *this;
    }

    LanguageText& GUITextTooltipBase::languageText(const std::wstring& id)
    {
        return texts().GetText(id);
    }

    // Also called from modes that connected just some of these signals, or none, as when SetText
    // leaves OWNER mode.
    void GUITextTooltipBase::disconnectAll()
    {
        TextManager& manager = texts();
        manager.TextChanged.disconnect(this);
        manager.VariableChanged.disconnect(this);
        manager.GetLanguageManager().LanguageChanged.disconnect(this);
    }

    // Each connect drops an earlier connection to the same signal first, so that a text never
    // hears one change twice.
    void GUITextTooltipBase::connectTexts()
    {
        TextManager& manager = texts();
        manager.TextChanged.disconnect(this);
        manager.TextChanged.connect(this, &GUITextTooltipBase::OnLanguageTextChanged, kListenPriority);
    }

    // Variables share the handler of the language texts; it tells them apart by this object's
    // mode, not by the signal that called.
    void GUITextTooltipBase::connectVariables()
    {
        TextManager& manager = texts();
        manager.VariableChanged.disconnect(this);
        manager.VariableChanged.connect(this, &GUITextTooltipBase::OnLanguageTextChanged, kListenPriority);
    }

    void GUITextTooltipBase::connectLanguage()
    {
        LanguageManager& languages = texts().GetLanguageManager();
        languages.LanguageChanged.disconnect(this);
        languages.LanguageChanged.connect(this, &GUITextTooltipBase::OnLanguageChanged, kListenPriority);
    }

    // Call this after the new state is stored, because slots of TextChanged may read the text
    // back. The virtual OnTextChanged runs before the redraw request, so a window text has its
    // caches marked dirty by then.
    void GUITextTooltipBase::changedNow()
    {
        ++FrameStatistics::textChanges;
        OnTextChanged();
        requestRedrawForChange();
    }

    void GUITextTooltipBase::RequestRedraw() const
    {
        if (owner)
            owner->RequestRedraw();
    }

    // The signal passes the window by reference, so a text without an owner has nothing to send
    // and stays silent.
    void GUITextTooltipBase::OnTextChanged()
    {
        if (owner)
            TextChanged.emit(*owner->GetOwnerWindow());
    }

    // The keys are applied in a fixed order and a later one wins, whatever their order in the XML:
    // a node with both TEXT and TEXT_ID ends in TEXT_ID mode, with the plain string still stored.
    // Each key that alters something raises its own change.
    void GUITextTooltipBase::Load(const XML::Node& node)
    {
        std::wstring value;
        if (node.GetAttributeValue(value, L"TEXT"))
            SetText(value, false);
        // A TEXT child overrides the attribute of that name, and just its first property is read.
        if (const XML::Node* element = node.FindChild(L"TEXT"))
            if (const XML::Property* first = element->GetProperty(0))
                SetText(first->GetValue(), false);
        if (node.GetAttributeValue(value, L"TEXT_ID"))
            SetTextId(value, false);
        if (node.GetAttributeValue(value, L"VARIABLE"))
            SetVariable(value);
        if (node.GetAttributeValue(value, L"TEXT_ID_COMBO"))
        {
            // The call stores false in isTextIdCombo, so the flag has to be set after it.
            SetTextId(value, false);
            isTextIdCombo = true;
        }
        // A combo text loaded from a file follows language and variable changes as one set in
        // code does.
        if (node.GetAttributeValue(value, L"TEXT_COMBO"))
            SetText(value, true);
        bool flag = false;
        if (node.GetAttributeValue(flag, L"IS_TEXT_ID_COMBO"))
            isTextIdCombo = flag;
        // A plain text goes through SetText again because that makes the connections a combo
        // needs. Clearing the flag just stores it; the handlers test isTextCombo and then ignore
        // what still arrives.
        if (node.GetAttributeValue(flag, L"IS_TEXT_COMBO"))
        {
            if (flag && mode == PLAIN)
                SetText(text, true);
            else
                isTextCombo = flag;
        }
    }

    // Leaves textId and variable alone. FormatText relies on this: it shows its result through
    // here as a plain text and must still find the id on its next call. GetTextSource compares
    // against both as well.
    void GUITextTooltipBase::SetText(const std::wstring& newText, const bool& isCombo)
    {
        // Compared before the members are overwritten; setting the same text again emits nothing
        // and keeps the draw caches.
        const bool changed = mode != PLAIN || newText != text || isCombo != isTextCombo;
        if (mode != PLAIN)
            disconnectAll();
        if (isCombo)
        {
            connectTexts();
            connectLanguage();
        }
        mode = PLAIN;
        isTextCombo = isCombo;
        text = newText;
        if (changed)
            changedNow();
    }

    // The connections are not tied to one id, as the handler compares names. Going from one id to
    // another therefore keeps them, and they are rebuilt only when the mode changes.
    void GUITextTooltipBase::SetTextId(const std::wstring& id, const bool& isCombo)
    {
        const bool changed = mode != TEXT_ID || id != textId || isCombo != isTextIdCombo;
        if (mode != TEXT_ID)
        {
            disconnectAll();
            connectTexts();
            connectLanguage();
        }
        mode = TEXT_ID;
        textId = id;
        isTextIdCombo = isCombo;
        if (changed)
            changedNow();
    }

    void GUITextTooltipBase::SetVariable(const std::wstring& name)
    {
        const bool changed = mode != VARIABLE || name != variable;
        if (mode != VARIABLE)
        {
            disconnectAll();
            connectVariables();
            connectLanguage();
        }
        mode = VARIABLE;
        variable = name;
        if (changed)
            changedNow();
    }

    // A text in OWNER mode asks its window, unless it is itself that window's text object or has
    // no owner; both cases fall through to the last branch and yield the stored string.
    std::wstring& GUITextTooltipBase::GetText(std::wstring& out) const
    {
        TextManager& manager = texts();
        if (mode == OWNER && owner && &owner->GetTextObject() != this)
            owner->GetText(out);
        else if (mode == TEXT_ID)
            out = isTextIdCombo ? manager.ResolveReferences(manager.GetText(textId).GetString())
                                : manager.GetText(textId).GetString();
        else if (mode == VARIABLE)
            out = manager.GetVariable(variable).GetString();
        else
            out = isTextCombo ? manager.ResolveReferences(text) : text;
        // Emitted last, so what a slot writes into out is what the caller gets, while the stored
        // text stays as it was. Slots must accept a null window, which is passed when there is no
        // owner.
        TextQuery.emit(owner ? owner->GetOwnerWindow() : nullptr, *this, out);
        return out;
    }

    // Since textId survives SetText, a plain string can still be matched to it. The id is tried
    // first, so it wins a tie, and the answer can change with the language.
    int32_t GUITextTooltipBase::GetTextSource() const
    {
        if (mode != PLAIN)
            return mode;
        TextManager& manager = texts();
        const std::wstring& byId = manager.GetText(textId).GetString();
        // The references are resolved before comparing because GetText shows a combo id in its
        // resolved form.
        if (text == (isTextIdCombo ? manager.ResolveReferences(byId) : byId))
            return TEXT_ID;
        if (text == manager.GetText(variable).GetString())
            return VARIABLE;
        return PLAIN;
    }

    // Serves both TextChanged and VariableChanged. A combo may refer to other texts by name, so it
    // reacts to each change it hears; a plain id or variable reacts only to its own name. With
    // textId A, a change of B is ignored unless the id is a combo.
    int32_t GUITextTooltipBase::OnLanguageTextChanged(LanguageText& changed)
    {
        const std::wstring& name = changed.GetName();
        if ((mode == TEXT_ID && (name == textId || isTextIdCombo)) || (mode == VARIABLE && name == variable) ||
            (mode == PLAIN && isTextCombo))
            changedNow();
        return 0;
    }

    // A language switch names no single text, so there is nothing to filter by except the mode.
    int32_t GUITextTooltipBase::OnLanguageChanged(const std::wstring&)
    {
        if (mode == TEXT_ID || mode == VARIABLE || (mode == PLAIN && isTextCombo))
            changedNow();
        return 0;
    }

    // ---- the window text ----

    GUIText::GUIText(IGUIElementOwner* owner)
        : GUITextTooltipBase(owner), formattedText(L"", RECTANGLE<float>(), kDefaultTextFlags)
    {
    }

    // styleBlendedFor is not taken over and starts negative, so the first UpdateFontStyle of the
    // copy blends its styles afresh.
    GUIText::GUIText(const GUIText& other)
        : GUITextTooltipBase(other), formattedText(other.formattedText.GetRawText(), other.formattedText.GetRectangle(),
                                                   other.formattedText.flags),
          textDrawCaches(other.textDrawCaches), drawCaches(other.drawCaches), cursorPos(other.cursorPos),
          cursorVisible(other.cursorVisible), cursorChar(other.cursorChar), normalStyle(other.normalStyle),
          markStyle(other.markStyle), disabledStyleDerived(other.disabledStyleDerived), allowedChars(other.allowedChars)
    {
        // The font is held weakly. If it is already gone, lock gives null and the copy has no font
        // until SetFont or UseDefaultFontIfNone supplies one.
        formattedText.SetFont(other.formattedText.GetFont().lock());
    }

    GUIText& GUIText::operator=(const GUIText& other)
    {
        // Needed here although the base checks too: the loop below destroys each cache before
        // copying it, which for the same object would read a destroyed one.
        if (this == &other)
            return *this;
        GUITextTooltipBase::operator=(other);
        formattedText.SetText(other.formattedText.GetRawText());
        formattedText.SetRectangle(other.formattedText.GetRectangle());
        formattedText.flags = other.formattedText.flags;
        formattedText.textColour = other.formattedText.textColour;
        formattedText.scale = other.formattedText.scale;
        formattedText.SetFont(other.formattedText.GetFont().lock());
        // The flags, colour and scale above are written straight into the members, so the layout
        // has to be told that it is out of date.
        formattedText.SetLayoutDirty();
        // A cache is copied as its copy constructor does; it has no assignment of its own.
        for (size_t look = 0; look < textDrawCaches.size(); ++look)
        {
            textDrawCaches[look].~TextDrawCache();
            new (&textDrawCaches[look]) TextDrawCache(other.textDrawCaches[look]);
        }
        drawCaches = other.drawCaches;
        cursorPos = other.cursorPos;
        cursorVisible = other.cursorVisible;
        cursorChar = other.cursorChar;
        normalStyle = other.normalStyle;
        markStyle = other.markStyle;
        // A negative value equals no real mark blend, so the next UpdateFontStyle works from the
        // styles just copied, even when t is the same as before.
        styleBlendedFor = -1.0f;
        disabledStyleDerived = other.disabledStyleDerived;
        allowedChars = other.allowedChars;
        return *this;
    }

    // The general FONTSTYLE is read before the specific keys, so these refine it: FONTSTYLE A with
    // FONTSTYLE_MARK B leaves the normal and disabled looks at A and the marked one at B. Where
    // CopyFontStyle reports failure, the styles stay unchanged.
    void GUIText::Load(const XML::Node& node)
    {
        GUITextTooltipBase::Load(node);
        styleBlendedFor = -1.0f;
        FontManager& fonts = *MyEngine::GetInstance()->GetFontManager();
        std::wstring value;
        if (node.GetAttributeValue(value, L"FLAGS"))
        {
            formattedText.flags = TextAlign::FlagsFromString(value);
            formattedText.SetLayoutDirty();
        }
        // The layout and both looks get the same font, since one places the glyphs that the others
        // draw.
        if (node.GetAttributeValue(value, L"FONT"))
        {
            const std::shared_ptr<IFont> font = fonts.GetFont(value).lock();
            formattedText.SetFont(font);
            for (TextDrawCache& cache : textDrawCaches)
                cache.SetFont(font);
        }
        FontStyle style;
        if (node.GetAttributeValue(value, L"FONTSTYLE") && fonts.CopyFontStyle(style, value))
        {
            normalStyle = style;
            markStyle = style;
            for (TextDrawCache& cache : textDrawCaches)
                cache.SetFontStyle(std::make_shared<FontStyle>(style));
        }
        if (node.GetAttributeValue(value, L"FONTSTYLE_NORMAL") && fonts.CopyFontStyle(style, value))
        {
            normalStyle = style;
            textDrawCaches[0].SetFontStyle(std::make_shared<FontStyle>(style));
        }
        // No cache is touched: the mark style reaches look 0 through the next blend in
        // UpdateFontStyle.
        if (node.GetAttributeValue(value, L"FONTSTYLE_MARK") && fonts.CopyFontStyle(style, value))
            markStyle = style;
        if (node.GetAttributeValue(value, L"FONTSTYLE_DISABLED") && fonts.CopyFontStyle(style, value))
        {
            textDrawCaches[1].SetFontStyle(std::make_shared<FontStyle>(style));
            // Without this, the next UpdateFontStyle would overwrite the style just loaded with
            // that of look 0.
            disabledStyleDerived = false;
        }
        bool separate = false;
        // Read after the style itself, so it has the last word: a false here makes the disabled
        // look derived again even if FONTSTYLE_DISABLED named one.
        if (node.GetAttributeValue(separate, L"FONTSTYLE_DISABLED_SEPERATE"))
            disabledStyleDerived = !separate;
        // Characters are added to those of earlier loads; repeated ones collapse in the set.
        if (const XML::Node* allowed = node.FindChild(L"ALLOWED_CHARS"))
            for (const XML::Property& property : allowed->GetProperties())
                allowedChars.insert(property.GetValue().begin(), property.GetValue().end());
    }

    // Covers both looks because the text, font and cursor are common to them. The old quads stay
    // in place; only the flag tells that they are stale.
    void GUIText::markDrawCachesDirty()
    {
        for (DrawCache& cache : drawCaches)
            cache.dirty = true;
    }

    void GUIText::requestRedrawForChange() const
    {
        if (owner)
            owner->RequestTextRedraw();
    }

    uint64_t GUIText::Print(const SpriteQuad& quad)
    {
        // The vertices' floats and the texture's address: a glyph whose print is unchanged draws
        // the same pixels.
        static_assert(sizeof(SpriteVertex) == 16 * sizeof(float), "a vertex without padding");
        // Hashes the raw bytes, which is why the assertion above excludes padding: its undefined
        // content would give equal glyphs different prints.
        const size_t vertices = std::hash<std::string_view>{}(
            std::string_view(reinterpret_cast<const char*>(quad.vertices), sizeof(quad.vertices)));
        // The multiplication spreads the texture's hash over the high bits before the two are
        // mixed. As an address goes in, a print is meaningful only within one run.
        return uint64_t(vertices) ^
               (uint64_t(std::hash<const Texture2D*>{}(quad.texture.get())) * 0x9E3779B97F4A7C15ull);
    }

    // Starts from the first vertex rather than from zero, so the origin is not drawn into the box.
    // Corners with x of 10 and 30 and y of 5 and 17 give 10, 5, 30, 17; a rotated quad gets the
    // upright box around it.
    RECTANGLE<float> GUIText::Bounds(const SpriteQuad& quad)
    {
        RECTANGLE<float> bounds(quad.vertices[0].position[0], quad.vertices[0].position[1],
                                quad.vertices[0].position[0], quad.vertices[0].position[1]);
        for (const SpriteVertex& vertex : quad.vertices)
        {
            bounds.left = std::min(bounds.left, vertex.position[0]);
            bounds.top = std::min(bounds.top, vertex.position[1]);
            bounds.right = std::max(bounds.right, vertex.position[0]);
            bounds.bottom = std::max(bounds.bottom, vertex.position[1]);
        }
        return bounds;
    }

    // The caches are marked after the signal, so one that a slot refilled while listening is still
    // rebuilt.
    void GUIText::OnTextChanged()
    {
        GUITextTooltipBase::OnTextChanged();
        markDrawCachesDirty();
    }

    void GUIText::SetFont(const std::shared_ptr<IFont>& font)
    {
        formattedText.SetFont(font);
        for (TextDrawCache& cache : textDrawCaches)
            cache.SetFont(font);
        markDrawCachesDirty();
        RequestRedraw();
    }

    // False has two meanings: the text already has a live font, or no default could be had. A
    // caller that needs a font must therefore check for it after a false.
    bool GUIText::UseDefaultFontIfNone()
    {
        if (!formattedText.GetFont().expired())
            return false;
        FontManager* const fonts = MyEngine::GetInstance()->GetFontManager();
        const std::shared_ptr<IFont> font = fonts ? fonts->GetFont(L"").lock() : nullptr;
        if (!font)
            return false;
        SetFont(font);
        return true;
    }

    void GUIText::UpdateFontStyle(const float& t)
    {
        // Drawing asks every frame: the blend is made again only for another mark blend, and
        // an equal style keeps the cache's prepared draws.
        if (t == styleBlendedFor)
            return;
        // Remembered exactly as given: the calls 0, 0.5, 0.5 blend twice and return early the
        // third time.
        styleBlendedFor = t;
        const std::shared_ptr<FontStyle> blended = FontStyle::Blend(normalStyle, markStyle, t);
        // Blend may yield null, which counts as equal to a style without passes; so an empty look
        // is not set and redrawn again for nothing.
        if (!(blended ? *blended == textDrawCaches[0].GetFontStyle()
                      : textDrawCaches[0].GetFontStyle().GetPassCount() == 0))
        {
            textDrawCaches[0].SetFontStyle(blended);
            RequestRedraw();
            drawCaches[0].dirty = true;
        }
        // Follows the update of look 0, whose style it copies. A derived disabled look thus takes
        // on the mark blend as well.
        if (disabledStyleDerived)
            SetDisabledStyle(textDrawCaches[0].GetFontStyle());
    }

    // Leaves disabledStyleDerived as it is, so while that is set, the next new blend replaces a
    // style given here. Only look 1 is affected, and it gets its own copy of the style.
    void GUIText::SetDisabledStyle(const FontStyle& style)
    {
        if (style == textDrawCaches[1].GetFontStyle())
            return;
        textDrawCaches[1].SetFontStyle(std::make_shared<FontStyle>(style));
        drawCaches[1].dirty = true;
        RequestRedraw();
    }

    // The cursor is one of the glyphs in the cached quads, so moving it means rebuilding them. The
    // position is stored without being checked against the text's length.
    void GUIText::SetCursorPos(const int32_t& position)
    {
        if (cursorPos == position)
            return;
        cursorPos = position;
        markDrawCachesDirty();
        RequestRedraw();
    }

    void GUIText::SetCursorVisible(const bool& visible)
    {
        if (cursorVisible == visible)
            return;
        cursorVisible = visible;
        markDrawCachesDirty();
        RequestRedraw();
    }

    void GUIText::SetCursorChar(const uint16_t& character)
    {
        if (cursorChar == character)
            return;
        cursorChar = character;
        markDrawCachesDirty();
        RequestRedraw();
    }

    // ---- tooltips ----

    GUIToolTippParam::GUIToolTippParam(IGUIElementOwner* owner) : GUITextTooltipBase(owner), enable(false)
    {
        // Sets the mode directly, without a change or a connection. Unlike this constructor, the
        // one below starts from the member default, with the tooltip enabled.
        SetOwnerMode();
    }

    // If the node turns ENABLE off, Load emits EnableChanged during construction, when no slot can
    // be connected yet. The creator must read enable itself.
    GUIToolTippParam::GUIToolTippParam(const XML::Node& node, IGUIElementOwner* owner) : GUITextTooltipBase(owner)
    {
        Load(node);
    }

    // The animation is cloned so that two tooltips do not advance the same object. EnableChanged
    // is not copied and starts without listeners.
    GUIToolTippParam::GUIToolTippParam(const GUIToolTippParam& other)
        : GUITextTooltipBase(other), waitTimer(other.waitTimer), enable(other.enable), toolTipId(other.toolTipId),
          defaultSizeAbsolut(other.defaultSizeAbsolut), defaultSizeRelativ(other.defaultSizeRelativ),
          fitText(other.fitText),
          animation(other.animation ? std::shared_ptr<Animation2D>(other.animation->Clone()) : nullptr)
    {
    }

    // Stores enable without emitting EnableChanged; only Load announces a change.
    GUIToolTippParam& GUIToolTippParam::operator=(const GUIToolTippParam& other)
    {
        if (this == &other)
            return *this;
        GUITextTooltipBase::operator=(other);
        waitTimer = other.waitTimer;
        enable = other.enable;
        toolTipId = other.toolTipId;
        defaultSizeAbsolut = other.defaultSizeAbsolut;
        defaultSizeRelativ = other.defaultSizeRelativ;
        fitText = other.fitText;
        animation = other.animation ? std::shared_ptr<Animation2D>(other.animation->Clone()) : nullptr;
        return *this;
    }

    void GUIToolTippParam::Load(const XML::Node& node)
    {
        GUITextTooltipBase::Load(node);
        // Taken before the keys are read, so that the end of Load can tell whether ENABLE really
        // changed.
        const bool wasEnabled = enable;
        node.GetAttributeValue(toolTipId, L"TOOLTIP_ID");
        node.GetAttributeValue(enable, L"ENABLE");
        node.GetAttributeValue(waitTimer, L"WAITTIMER");
        float size[2];
        if (const XML::Attribute* attribute = node.GetAttribute(L"DEFAULT_SIZE_RELATIV"))
        {
            attribute->GetValueList(L' ').GetFloat2(size, false);
            defaultSizeRelativ = cml::vector2f(size[0], size[1]);
        }
        if (const XML::Attribute* attribute = node.GetAttribute(L"DEFAULT_SIZE_ABSOLUT"))
        {
            attribute->GetValueList(L' ').GetFloat2(size, false);
            defaultSizeAbsolut = cml::vector2f(size[0], size[1]);
        }
        node.GetAttributeValue(fitText, L"FIT_TEXT");
        std::wstring name;
        if (node.GetAttributeValue(name, L"ANIMATION"))
        {
            // The owner's manager is preferred, and the engine's serves a tooltip without an
            // owner. Without the key, the current animation stays.
            AnimationManager* manager =
                owner ? owner->GetAnimationManager() : MyEngine::GetInstance()->GetAnimationManager();
            animation = manager->CloneAnimation2D(name);
        }
        // Emitted last, so a listener finds the size, text and animation settings already loaded.
        // The window goes by reference, so nothing is sent without an owner.
        if (enable != wasEnabled && owner)
            EnableChanged.emit(*owner->GetOwnerWindow(), enable);
    }
}
