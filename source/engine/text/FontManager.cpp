#include "engine/text/FontManager.h"

#include "engine/engine/core/Error.h"
#include "engine/engine/debug/UnitLog.h"

namespace Engine
{
    namespace
    {
        const UnitLog& fontLog()
        {
            static const UnitLog* const log = new UnitLog(L"FONT", L"Logs\\FontManager.log");
            return *log;
        }
    }

    FontManager::FontManager() = default;

    FontManager::~FontManager() = default;

    bool FontManager::AddFontFactory(std::shared_ptr<IFontFactory> factory)
    {
        if (!factory)
            return false;
        const std::wstring name = factory->GetName();
        if (factories.count(name))
            throw error(L"IFontFactory " + name + L" already exists");
        factories[name] = factory;
        fontLog().Write(LogLevel::INFO, LogThreshold::L1, L"Engine::FontManager::AddFontFactory", L" ", name, L" added!");
        if (!defaultFactory)
            SetDefaultFontFactory(name);
        return true;
    }

    bool FontManager::RemoveFontFactory(std::shared_ptr<IFontFactory> factory)
    {
        if (!factory)
            return false;
        const std::wstring name = factory->GetName();
        factories.erase(name);
        for (const std::shared_ptr<IFont>& font : GetAll())
        {
            if (font->GetFactory() == factory.get())
                RemoveFont(font);
        }
        fontLog().Write(LogLevel::INFO, LogThreshold::L1, L"Engine::FontManager::RemoveFontFactory", L" ", name, L" removed!");
        if (defaultFactory != factory)
            return true;
        defaultFactory.reset();
        fontLog().Write(LogLevel::WARN, LogThreshold::L0, L"Engine::FontManager::RemoveFontFactory", L" ", name,
                        L" removed! -> No FontFactory assigned");
        return true;
    }

    bool FontManager::SetDefaultFontFactory(const std::wstring& name)
    {
        const std::shared_ptr<IFontFactory> factory = GetFontFactory(name);
        if (!factory)
        {
            fontLog().Write(LogLevel::ERR, LogThreshold::L1, L"Engine::FontManager::SetDefaultFontFactory",
                            L" IFontFactory ", name, L" does not exist!");
            return false;
        }
        defaultFactory = factory;
        fontLog().Write(LogLevel::INFO, LogThreshold::L1, L"Engine::FontManager::SetDefaultFontFactory", L" ", name, L" set!");
        return true;
    }

    std::shared_ptr<IFontFactory> FontManager::GetFontFactory(const std::wstring& name) const
    {
        const auto found = factories.find(name);
        return found == factories.end() ? nullptr : found->second;
    }

    void FontManager::RemoveFont(std::weak_ptr<IFont> font)
    {
        const std::shared_ptr<IFont> removed = font.lock();
        if (!removed)
            return;
        Remove(removed);
        if (GetDefaultFont().lock() == removed)
            GetDefaultFont().reset();
    }

    std::weak_ptr<IFont>& FontManager::GetDefaultFont()
    {
        static std::weak_ptr<IFont> defaultFont;
        return defaultFont;
    }
}
