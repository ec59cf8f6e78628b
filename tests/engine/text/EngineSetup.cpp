/*
 * Installs the language, text and font managers and the display during static initialisation,
 * before any test body runs.
 */
#include "engine/render/display/Display.h"
#include "engine/text/FontManager.h"
#include "engine/text/LanguageManager.h"
#include "engine/text/TextManager.h"

#include "support/EngineManagers.h"

namespace
{
    const bool kManagers = TestSupport::InstallEngineManagers<Engine::LanguageManager, Engine::TextManager,
                                                              Engine::FontManager, Engine::Display>();
}
