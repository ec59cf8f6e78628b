/*
 * Installs the display and the two animation managers while globals are initialized, before a test
 * runs; the constant exists only to trigger the call.
 */
#include "engine/anim/mesh/AnimatedMeshManager.h"
#include "engine/anim/sprite/AnimationManager.h"
#include "engine/render/display/Display.h"

#include "support/EngineManagers.h"

namespace
{
    const bool kManagers = TestSupport::InstallEngineManagers<Engine::Display, Engine::AnimationManager,
                                                              Engine::AnimatedMesh2D::AnimatedMeshManager>();
}
