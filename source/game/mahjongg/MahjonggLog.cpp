#include "game/mahjongg/MahjonggLog.h"

#include "engine/engine/xml/XMLNode.h"

namespace Mahjongg
{
    const Engine::UnitLog& MahjonggLog()
    {
        // Never destroyed: levels and settings may be torn down after statics have gone.
        static const Engine::UnitLog* const log = new Engine::UnitLog(L"MAHJONGG", L"Logs\\Mahjongg.log");
        return *log;
    }

    void ContentLine(int level, const std::wstring& file, const Engine::XML::Node& element, const std::wstring& text)
    {
        MahjonggLog().Write(level, Engine::LogThreshold::L0, file, L": <", element.GetName(), L">: ", text);
    }
}
