/*
 * Installs the engine managers that the story fixture reaches through the engine instance, before
 * any test runs.
 */
#include "engine/anim/mesh/AnimatedMeshManager.h"
#include "engine/anim/sprite/AnimationManager.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/input/Cursor.h"
#include "engine/input/InputManager.h"
#include "engine/render/display/Display.h"
#include "engine/sound/SoundManager.h"
#include "engine/text/FontManager.h"
#include "engine/text/LanguageManager.h"
#include "engine/text/TextManager.h"

#include "support/EngineManagers.h"

namespace
{
    // The variable exists so that its initialiser runs during static initialisation, ahead of
    // main. Nothing here reads the value; removing it would remove the installation.
    const bool kManagers =
        TestSupport::InstallEngineManagers<Engine::Cursor, Engine::LanguageManager, Engine::TextManager,
                                           Engine::InputManager, Engine::FontManager, Engine::Display,
                                           Engine::AnimationManager, Engine::AnimatedMesh2D::AnimatedMeshManager,
                                           Engine::GUISystem, Engine::SoundManager>();
}
