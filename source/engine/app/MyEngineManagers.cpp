/*
 * Builds an engine's set of managers and passes on the events that concern them afterwards: a
 * change of language, of product name or of window focus. Static initialisation registers
 * createManagers as the builder, and it installs the managers one after another and connects the
 * handlers on the way. Handlers and live values can therefore be asked for something before the
 * display or the cursor exists, so they test for it first. The window title is kept as a
 * placeholder text, which the product name handler recognises later.
 */
#include "engine/engine/app/MyEngine.h"

#include "engine/anim/mesh/AnimatedMeshManager.h"
#include "engine/anim/sprite/AnimationManager.h"
#include "engine/engine/app/ApplicationParams.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/input/Cursor.h"
#include "engine/input/InputControllerManager.h"
#include "engine/input/InputManager.h"
#include "engine/render/display/Display.h"
#include "engine/render/display/IWindow.h"
#include "engine/sound/ISound.h"
#include "engine/sound/SoundManager.h"
#include "engine/text/FontManager.h"
#include "engine/text/LanguageManager.h"
#include "engine/text/TextManager.h"

#include <string>

// Linked into every program that links the application library (its link options name it), so
// that the builder below registers itself although nothing calls into this file.
extern "C" void MahjonggEngineApplication()
{
}

namespace Engine
{
    // The engine's live values with the cursor's position and the display's resolution.
    class MyEngine::ApplicationValues : public MyEngine::LiveValues
    {
    public:
        using LiveValues::LiveValues;

        std::array<float, 2> GetCursorPosition() const override
        {
            // These values are created before the cursor is installed, so a query in between gets
            // the origin.
            if (!engine.cursor)
                return {0.0f, 0.0f};
            const cml::vector2f& position = engine.cursor->GetPosition();
            return {position.x(), position.y()};
        }

        std::array<uint32_t, 2> GetScreenSize() const override
        {
            if (!engine.display)
                return {0, 0};
            const DisplayMode& mode = engine.display->GetParams().currentMode;
            return {static_cast<uint32_t>(mode.width), static_cast<uint32_t>(mode.height)};
        }
    };

    // The initialiser counts here, not the value: it runs SetBuilder during static initialisation.
    const bool MyEngine::applicationBuilder = MyEngine::SetBuilder(&MyEngine::createManagers);

    // In this order: a manager may reach those before it through the engine while it is built.
    void MyEngine::createManagers()
    {
        // Can come before the cursor and the display because it keeps the engine and looks both up
        // at each query.
        environmentSource = std::make_unique<ApplicationValues>(*this);
        createApplicationCommands();
        Install(std::make_shared<Cursor>());
        // From here on the handler can run while there is still no display.
        applicationParams->productNameChangedSignal.connect(this, &MyEngine::onProductNameChanged, 0x7FFFFFFF);
        Install(std::make_shared<LanguageManager>());
        languageManager->LanguageChanged.connect(this, &MyEngine::onLanguageChanged, 0x7FFFFFFF);
        Install(std::make_shared<TextManager>());
        Install(std::make_shared<InputManager>());
        Install(std::make_shared<InputControllerManager>());
        Install(std::make_shared<FontManager>());
        Install(std::make_shared<Display>());
        Install(std::make_shared<AnimationManager>());
        Install(std::make_shared<AnimatedMesh2D::AnimatedMeshManager>());
        Install(std::make_shared<GUISystem>());
        Install(std::make_shared<SoundManager>());
        // The stored title stays unexpanded; onProductNameChanged finds it by its prefix and hands
        // it to the window again.
        display->GetParams().title = L"$(PRODUCT_NAME)";
        if (display->HasWindow())
            display->GetWindow()->SetTitle(display->GetParams().title);
    }

    int32_t MyEngine::onLanguageChanged(const std::wstring& language)
    {
        languageChangedSignal.emit(language);
        return 0;
    }

    int32_t MyEngine::onProductNameChanged(const std::wstring& /*productName*/)
    {
        if (!display)
            return 0;
        const std::wstring& title = display->GetParams().title;
        // The test leaves out the closing bracket, so any title that begins with the placeholder's
        // name matches. A title with other text at its start is left as it is.
        if (title.starts_with(L"$(PRODUCT_NAME") && display->HasWindow())
            display->GetWindow()->SetTitle(title);
        return 0;
    }

    int32_t MyEngine::onWindowActive(const bool& active)
    {
        // While focus changes are disabled, hasFocus keeps its last value and neither the
        // listeners nor the sound hear of the change.
        if (disableFocusChange)
            return 0;
        hasFocus = active;
        focusSignal.emit(hasFocus);
        GetSound()->SetFocus(hasFocus);
        return 0;
    }
}
