/*
 * Gives the solitaire code one shared log, made on first use, and turns an unreadable value in an
 * XML table file into a warning that ends with the element's place in the file.
 */
#include "game/solitaire/SolitaireLog.h"

#include "engine/engine/xml/XMLNode.h"

namespace Solitaire
{
    const Engine::UnitLog& SolitaireLog()
    {
        // Never destroyed: styles and games may be torn down after statics have gone.
        static const Engine::UnitLog* const log = new Engine::UnitLog(L"SOLITAIRE", L"Logs\\Solitaire.log");
        return *log;
    }

    void ValueWarning(const Engine::XML::Node& element, const std::wstring& key, const std::wstring& text,
                      const std::wstring& outcome)
    {
        SolitaireLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0, L"<", element.GetName(), L"> ", key,
                             L" \"", text, L"\" ", outcome, Engine::XML::Location(element));
    }
}
