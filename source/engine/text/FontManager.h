#pragma once

#include "engine/engine/core/BaseManagerSharedPtr.h"
#include "engine/engine/core/Object.h"

#include <map>
#include <memory>
#include <string>

namespace Engine
{
    class IFontFactory;

    // A font made by a font factory.
    class IFont : public NamedObject
    {
    public:
        IFont(IFontFactory* factory, const std::wstring& name) : NamedObject(name), factory(factory) {}

        IFontFactory* GetFactory() const { return factory; }

    private:
        IFontFactory* factory;
    };

    // A font plug-in, registered with the font manager under its name.
    class IFontFactory : public NamedObject
    {
    public:
        explicit IFontFactory(const std::wstring& name) : NamedObject(name) {}

        // A new font of that name; the caller owns it.
        virtual IFont* CreateFont(const std::wstring& name) = 0;
    };

    // The registry of fonts by name and of the font factories. The first factory added becomes
    // the default one.
    class FontManager : public BaseManagerSharedPtr<IFont>
    {
    public:
        FontManager();
        ~FontManager() override;

        // Throws Engine::error for a second factory of the same name.
        bool AddFontFactory(std::shared_ptr<IFontFactory> factory);
        // Also removes every font the factory made.
        bool RemoveFontFactory(std::shared_ptr<IFontFactory> factory);
        bool SetDefaultFontFactory(const std::wstring& name);
        std::shared_ptr<IFontFactory> GetFontFactory(const std::wstring& name) const;
        const std::shared_ptr<IFontFactory>& GetDefaultFontFactory() const { return defaultFactory; }

        // Also empties the default font when it is that font.
        void RemoveFont(std::weak_ptr<IFont> font);

        // The process-wide default font, empty until a font file names one.
        static std::weak_ptr<IFont>& GetDefaultFont();

    private:
        std::map<std::wstring, std::shared_ptr<IFontFactory>> factories;
        std::shared_ptr<IFontFactory> defaultFactory;
    };
}
