#include "engine/anim/AnimatedMeshManager.h"
#include "engine/anim/AnimationManager.h"
#include "engine/render/display/Display.h"

#include "support/EngineManagers.h"

namespace
{
    const bool kManagers = TestSupport::InstallEngineManagers<Engine::Display, Engine::AnimationManager,
                                                              Engine::AnimatedMesh2D::AnimatedMeshManager>();
}
