#pragma once

#include <memory>

namespace Engine
{
    class FontManager;
    class MyEngine;
}

namespace Font
{
    class FreetypeFontFactory;

    // Adds the FreeType font factory to the engine's font manager for as long as it lives; as the
    // first factory added it becomes the default one.
    class StaticInitClass
    {
    public:
        explicit StaticInitClass(Engine::MyEngine* engine);
        ~StaticInitClass();

        StaticInitClass(const StaticInitClass&) = delete;
        StaticInitClass& operator=(const StaticInitClass&) = delete;

        const std::shared_ptr<FreetypeFontFactory>& GetFactory() const { return factory; }

    private:
        Engine::FontManager* manager;
        std::shared_ptr<FreetypeFontFactory> factory;
    };
}
