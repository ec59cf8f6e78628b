/*
 * Checks what text a window shows and whom it tells when that text changes. A text comes from a
 * language id, a plain string or a variable, may be rewritten by a query slot, and is used by
 * tooltips as well. The fixture connects a recording listener to a window's text and reads the
 * result back through the window. Language texts and font styles live in the managers of the
 * engine instance and outlast a single test, so the active language has to be restored after each
 * one.
 */
#include "engine/gui/GUITestSupport.h"

#include "engine/anim/sprite/Animation2D.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/enums/TextEnums.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/elements/GUIText.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/text/FontManager.h"
#include "engine/text/LanguageManager.h"
#include "engine/text/TextManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Engine;
using GUITest::Parse;

namespace
{
    // Records who announced what, so tests can count calls as well as check the sender. The
    // has_slots base ends the connections when the listener is destroyed.
    class Listener : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        int32_t onTextChanged(GUIWindow& window)
        {
            windows.push_back(&window);
            return 0;
        }

        int32_t onEnableChanged(GUIWindow& window, const bool& enable)
        {
            windows.push_back(&window);
            enables.push_back(enable);
            return 0;
        }

        // Receives the text by reference and extends it in place, so the caller sees the added
        // mark. One mark per query also makes a doubled query visible.
        int32_t onQuery(const GUIWindow*, const GUITextTooltipBase&, std::wstring& text)
        {
            text += L"!";
            return 0;
        }

        std::vector<GUIWindow*> windows;
        std::vector<bool> enables;
    };

    // Texts of the engine's text manager, in German unless a test switches; each test leaves
    // German active.
    class WindowText : public ::testing::Test
    {
    protected:
        // Runs once before the first test of the suite, as the texts go into a manager shared by
        // all of them. The quote and bar pairs enclose the value and are not shown; the braces are
        // places for later formatting.
        static void SetUpTestSuite()
        {
            XML::Node root = Parse(L"<TEXTE>"
                                   L"<TEXT NAME=\"GUI_TEST_HELLO\" LANG=\"GER\">\"|Hallo|\"</TEXT>"
                                   L"<TEXT NAME=\"GUI_TEST_HELLO\" LANG=\"ENG\">\"|Hello|\"</TEXT>"
                                   L"<TEXT NAME=\"GUI_TEST_SCORE\" LANG=\"GER\">\"|{} von {}|\"</TEXT>"
                                   L"<TEXT NAME=\"GUI_TEST_SCORE\" LANG=\"ENG\">\"|{} of {}|\"</TEXT>"
                                   L"</TEXTE>");
            texts().Load(root);
        }

        void SetUp() override
        {
            // The language is set before the signal is connected, so this switch is not recorded.
            ASSERT_TRUE(languages().SetActiveLanguage(L"GER"));
            text().TextChanged.connect(&listener, &Listener::onTextChanged);
        }

        void TearDown() override { languages().SetActiveLanguage(L"GER"); }

        static TextManager& texts() { return *MyEngine::GetInstance()->GetTextManager(); }
        static LanguageManager& languages() { return texts().GetLanguageManager(); }
        GUIText& text() { return window.GetTextObject(); }
        std::wstring shown() const
        {
            std::wstring out;
            // GetText answers with the string it was given; returning by value copies it before
            // the local one goes away.
            return window.GetText(out);
        }

        // The order of the members matters: the window keeps a pointer to the system, so the
        // system is built first and destroyed last.
        GUISystem system;
        GUIWindow window{&system};
        Listener listener;
    };
}

TEST_F(WindowText, ATextIdFollowsTheLanguage)
{
    text().Load(Parse(L"<TEXT TEXT_ID=\"GUI_TEST_HELLO\"/>"));
    EXPECT_EQ(shown(), L"Hallo");
    // Loading may already have announced the text. Clearing here leaves just what the language
    // switch causes.
    listener.windows.clear();
    ASSERT_TRUE(languages().SetActiveLanguage(L"ENG"));
    EXPECT_EQ(shown(), L"Hello");
    ASSERT_FALSE(listener.windows.empty());
    EXPECT_EQ(listener.windows.front(), &window);
}

TEST_F(WindowText, SetTextAnnouncesOnlyAChange)
{
    // Lowers the flag first, so that the later checks show which SetText raised it. Setting an
    // empty text on a still empty window counts as no change.
    system.SetRedraw(false);
    text().SetText(L"", false);
    EXPECT_TRUE(listener.windows.empty());
    EXPECT_FALSE(system.GetRedraw());

    text().SetText(L"neu", false);
    EXPECT_EQ(listener.windows, std::vector<GUIWindow*>{&window});
    EXPECT_TRUE(system.GetRedraw());
    EXPECT_TRUE(text().GetDrawCache(0).dirty);
}

TEST_F(WindowText, APlainTextStopsFollowingTheLanguageUnlessCombo)
{
    for (const bool combo : {false, true})
    {
        // Sets up the link to the language text that the following SetText either drops or, as a
        // combo, keeps.
        text().SetTextId(L"GUI_TEST_HELLO", false);
        text().SetText(L"fest", combo);
        listener.windows.clear();
        languages().SetActiveLanguage(L"ENG");
        // Back in German the text would look the same either way, so the record of calls tells
        // whether the window still listens. The shown text is "fest" in both rounds.
        languages().SetActiveLanguage(L"GER");
        EXPECT_EQ(listener.windows.empty(), !combo) << combo;
        EXPECT_EQ(shown(), L"fest");
    }
}

TEST_F(WindowText, ComboTextsResolveVariablesAndFollowThem)
{
    // Both file forms connect the text as SetText with isCombo does.
    for (const wchar_t* xml : {L"<TEXT TEXT=\"Hallo $(GUI_TEST_PLAYER)\" IS_TEXT_COMBO=\"1\"/>",
                               L"<TEXT TEXT_COMBO=\"Hallo $(GUI_TEST_PLAYER)\"/>"})
    {
        // A new window and listener for each form, so no connection from the first round can help
        // the second one pass.
        GUIWindow other(&system);
        Listener heard;
        other.GetTextObject().TextChanged.connect(&heard, &Listener::onTextChanged);
        other.GetTextObject().Load(Parse(xml));
        // The variable is set after the text was loaded, so the marker has to be resolved when the
        // text is read or when the variable announces itself. Its key includes the dollar sign and
        // brackets.
        texts().GetText(L"$(GUI_TEST_PLAYER)").SetText(L"Anna");
        std::wstring out;
        EXPECT_EQ(other.GetText(out), L"Hallo Anna") << xml;
        heard.windows.clear();
        texts().GetText(L"$(GUI_TEST_PLAYER)").SetText(L"Bert");
        EXPECT_EQ(other.GetText(out), L"Hallo Bert") << xml;
        EXPECT_FALSE(heard.windows.empty()) << xml;
    }

    // Without the flag the markers stay.
    text().SetText(L"Hallo $(GUI_TEST_PLAYER)", false);
    EXPECT_EQ(shown(), L"Hallo $(GUI_TEST_PLAYER)");
}

TEST_F(WindowText, AQuerySlotChangesWhatEveryCallerGetsAndTooltipsShowTheWindowText)
{
    text().SetText(L"Text", false);
    text().TextQuery.connect(&listener, &Listener::onQuery);
    EXPECT_EQ(shown(), L"Text!");
    std::wstring out;
    // The default tooltip takes its text from the window and passes the query once: a second pass
    // would give two marks.
    EXPECT_EQ(window.GetDefaultToolTipParam()->GetText(out), L"Text!");
    EXPECT_EQ(window.GetDefaultToolTipParam()->GetMode(), GUITextTooltipBase::OWNER);
    EXPECT_FALSE(window.GetDefaultToolTipParam()->enable);

    // A tooltip of its own without any text does not borrow the window's. It is enabled although
    // ENABLE is not written, unlike the window's default tooltip.
    GUIToolTippParam empty(Parse(L"<TOOLTIP TOOLTIP_ID=\"3\" WAITTIMER=\"0\"/>"), &window);
    EXPECT_EQ(empty.GetText(out), L"");
    EXPECT_EQ(empty.toolTipId, 3u);
    EXPECT_EQ(empty.waitTimer, 0.0);
    EXPECT_TRUE(empty.enable);
}

TEST_F(WindowText, TooltipAnnouncesOnlyAChangedEnable)
{
    // A single relative number fills both components, and the absolute size that was not written
    // stays at -1. The listener is connected after construction, so the first ENABLE is not
    // recorded.
    GUIToolTippParam param(Parse(L"<TOOLTIP ENABLE=\"1\" DEFAULT_SIZE_RELATIV=\"0.5\"/>"), &window);
    EXPECT_EQ(param.defaultSizeRelativ, cml::vector2f(0.5f, 0.5f));
    EXPECT_EQ(param.defaultSizeAbsolut, cml::vector2f(-1.0f, -1.0f));
    param.EnableChanged.connect(&listener, &Listener::onEnableChanged);
    param.Load(Parse(L"<TOOLTIP ENABLE=\"1\"/>"));
    EXPECT_TRUE(listener.enables.empty());
    param.Load(Parse(L"<TOOLTIP ENABLE=\"0\"/>"));
    EXPECT_EQ(listener.enables, std::vector<bool>{false});
    EXPECT_EQ(listener.windows, std::vector<GUIWindow*>{&window});
}

TEST_F(WindowText, FlagsAreReadAsAList)
{
    EXPECT_EQ(text().GetFormattedText().flags, 396);
    text().Load(Parse(L"<TEXT FLAGS=\"CENTER !HCENTER\"/>"));
    // The list replaces the initial flags instead of adding to them, and an exclamation mark takes
    // a flag out again. The text has to be laid out anew afterwards.
    EXPECT_EQ(text().GetFormattedText().flags, 8);
    EXPECT_TRUE(text().GetFormattedText().IsLayoutDirty());
}

TEST_F(WindowText, FormatTextShowsTheFormattedLanguageText)
{
    text().SetTextId(L"GUI_TEST_SCORE", false);
    std::wstring out;
    EXPECT_EQ(text().FormatText(out, 3, 5), L"3 von 5");
    EXPECT_EQ(out, L"3 von 5");
    // Formatting stores the finished string as a plain text but keeps the id, so the same pattern
    // can be filled again with other values.
    EXPECT_EQ(text().GetMode(), GUITextTooltipBase::PLAIN);
    EXPECT_EQ(shown(), L"3 von 5");
    EXPECT_EQ(text().GetTextId(), L"GUI_TEST_SCORE");

    text().SetTextId(L"GUI_TEST_HELLO", false);
    EXPECT_EQ(text().SetTextFromID(out, L"GUI_TEST_SCORE", L"eins", L"zwei"), L"eins von zwei");
    // SetTextFromID borrows the pattern of another id for one call; the text's own id stays what
    // it was.
    EXPECT_EQ(text().GetTextId(), L"GUI_TEST_HELLO");
}

TEST_F(WindowText, MarkBlendAndDerivedDisabledStyle)
{
    FontManager& fonts = *MyEngine::GetInstance()->GetFontManager();
    // Builds a style with one pass whose red value alone tells it from the others, so a blend can
    // be read off a single number.
    const auto style = [&](const wchar_t* name, float red) {
        auto made = std::make_shared<FontStyle>();
        made->SetName(name);
        FontStyle::Pass pass;
        pass.colour = ColorRGBA(red, 0, 0, 1);
        made->AddPass(pass);
        fonts.GetFontStyles().Add(made);
    };
    style(L"GUI_TEST_NORMAL", 0.0f);
    style(L"GUI_TEST_MARK", 1.0f);
    style(L"GUI_TEST_DISABLED", 0.25f);
    text().Load(Parse(L"<TEXT FONTSTYLE_NORMAL=\"GUI_TEST_NORMAL\" FONTSTYLE_MARK=\"GUI_TEST_MARK\"/>"));

    system.SetRedraw(false);
    // Halfway between normal with red 0 and mark with red 1 gives 0.5. No disabled style is set
    // yet, so the second draw cache gets the same style as the first.
    text().UpdateFontStyle(0.5f);
    ASSERT_EQ(text().GetTextDrawCache(0).GetFontStyle().GetPassCount(), 1u);
    EXPECT_FLOAT_EQ(text().GetTextDrawCache(0).GetFontStyle().GetPass(0)->colour.r, 0.5f);
    EXPECT_TRUE(text().GetTextDrawCache(1).GetFontStyle() == text().GetTextDrawCache(0).GetFontStyle());
    EXPECT_TRUE(system.GetRedraw());

    // Names just the disabled style. Normal and mark stay from the earlier load, as the red value
    // of 1 at full blend shows, while the disabled cache holds its own 0.25 whatever the factor.
    text().Load(Parse(L"<TEXT FONTSTYLE_DISABLED=\"GUI_TEST_DISABLED\"/>"));
    EXPECT_FALSE(text().IsDisabledStyleDerived());
    text().UpdateFontStyle(1.0f);
    EXPECT_FLOAT_EQ(text().GetTextDrawCache(0).GetFontStyle().GetPass(0)->colour.r, 1.0f);
    EXPECT_FLOAT_EQ(text().GetTextDrawCache(1).GetFontStyle().GetPass(0)->colour.r, 0.25f);
}

TEST_F(WindowText, TheLastSourceKeyInReadingOrderDecides)
{
    struct Case
    {
        const wchar_t* xml;
        int32_t mode;
        bool idCombo;
        bool textCombo;
        const wchar_t* shows;
    };
    // Child elements are read before attributes, so in the second row TEXT_ID beats the TEXT
    // child. Among attributes the later source wins, as VARIABLE does over TEXT_ID.
    // IS_TEXT_ID_COMBO sets its flag without being a source, so the last row stays plain.
    const Case cases[] = {
        {L"<W><TEXT>\"|Kind|\"</TEXT></W>", GUITextTooltipBase::PLAIN, false, false, L"Kind"},
        {L"<W TEXT_ID=\"GUI_TEST_HELLO\"><TEXT>\"|Kind|\"</TEXT></W>", GUITextTooltipBase::TEXT_ID, false, false,
         L"Hallo"},
        {L"<W TEXT_ID=\"GUI_TEST_HELLO\" VARIABLE=\"$(GUI_TEST_V)\"/>", GUITextTooltipBase::VARIABLE, false, false,
         L""},
        {L"<W TEXT_ID_COMBO=\"GUI_TEST_HELLO\"/>", GUITextTooltipBase::TEXT_ID, true, false, L"Hallo"},
        {L"<W VARIABLE=\"$(GUI_TEST_V)\" TEXT_COMBO=\"b\"/>", GUITextTooltipBase::PLAIN, false, true, L"b"},
        {L"<W TEXT=\"a\" IS_TEXT_ID_COMBO=\"1\"/>", GUITextTooltipBase::PLAIN, true, false, L"a"},
    };
    for (const Case& c : cases)
    {
        GUIText loaded(&window);
        loaded.Load(Parse(c.xml));
        std::wstring out;
        EXPECT_EQ(loaded.GetMode(), c.mode) << c.xml;
        EXPECT_EQ(loaded.IsTextIdCombo(), c.idCombo) << c.xml;
        EXPECT_EQ(loaded.IsTextCombo(), c.textCombo) << c.xml;
        EXPECT_EQ(loaded.GetText(out), c.shows) << c.xml;
    }
}

TEST_F(WindowText, CopiesKeepTheirSettingsAndOwnAnimation)
{
    text().Load(Parse(L"<W TEXT_ID=\"GUI_TEST_HELLO\" FLAGS=\"RIGHT\"/>"));
    GUIText copy(text());
    std::wstring out;
    EXPECT_EQ(copy.GetText(out), L"Hallo");
    EXPECT_EQ(copy.GetFormattedText().flags, 1);

    GUIToolTippParam param(Parse(L"<TOOLTIP TOOLTIP_ID=\"2\" ENABLE=\"1\"/>"), &window);
    param.SetAnimation(std::make_shared<Animation2D>(L"tip", nullptr));
    param.EnableChanged.connect(&listener, &Listener::onEnableChanged);
    GUIToolTippParam tipCopy(param);
    ASSERT_NE(tipCopy.GetAnimation(), nullptr);
    // The copy gets an animation object of its own, so the two tooltips do not share one playing
    // state.
    EXPECT_NE(tipCopy.GetAnimation(), param.GetAnimation());
    EXPECT_EQ(tipCopy.toolTipId, 2u);
    // The copied value is 1, so loading 0 is a real change that a connected listener would have
    // recorded.
    tipCopy.Load(Parse(L"<TOOLTIP ENABLE=\"0\"/>"));
    EXPECT_TRUE(listener.enables.empty()) << "a copy starts without listeners";
}
