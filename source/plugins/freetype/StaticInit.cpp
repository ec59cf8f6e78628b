/*
 * Ties one shared factory's registration to an object's lifetime; the manager pointer taken from
 * the engine must still be valid at destruction.
 */
#include "plugins/freetype/StaticInit.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/text/FontManager.h"
#include "plugins/freetype/FontPlugin.h"

namespace Font
{
    StaticInitClass::StaticInitClass(Engine::MyEngine* engine)
        : manager(engine->GetFontManager()), factory(std::make_shared<FreetypeFontFactory>())
    {
        manager->AddFontFactory(factory);
    }

    StaticInitClass::~StaticInitClass()
    {
        manager->RemoveFontFactory(factory);
    }
}
