#include "game/misc/profile/Highscore.h"

#include "game/misc/profile/ExactNumber.h"

#include <mutex>

namespace Misc
{
    template class HighscoreList<BaseHighscore>;

    namespace
    {
        std::mutex& timeSourceLock()
        {
            static std::mutex lock;
            return lock;
        }

        std::function<std::tm()>& timeSource()
        {
            static std::function<std::tm()> source;
            return source;
        }

        std::tm SystemLocalTime()
        {
            const std::time_t now = std::time(nullptr);
            std::tm local{};
            localtime_r(&now, &local);
            return local;
        }

        void ReadInt(const Engine::XML::Node& element, const wchar_t* key, int32_t& field)
        {
            if (const Engine::XML::Attribute* attribute = element.GetAttribute(key))
                field = attribute->GetValue<int32_t>();
        }
    }

    BaseHighscore::BaseHighscore()
    {
        const std::tm now = LocalTime();
        day = now.tm_mday;
        month = now.tm_mon + 1;
        year = now.tm_year + 1900;
        hour = now.tm_hour;
        minute = now.tm_min;
        second = now.tm_sec;
    }

    BaseHighscore::BaseHighscore(const Engine::XML::Node& element) : BaseHighscore()
    {
        // The constructor's own, not a derived entry's: that one does not exist yet.
        BaseHighscore::Load(element);
    }

    BaseHighscore::~BaseHighscore() = default;

    void BaseHighscore::SetLocalTimeSource(std::function<std::tm()> source)
    {
        const std::lock_guard<std::mutex> guard(timeSourceLock());
        timeSource() = std::move(source);
    }

    std::tm BaseHighscore::LocalTime()
    {
        std::function<std::tm()> source;
        {
            const std::lock_guard<std::mutex> guard(timeSourceLock());
            source = timeSource();
        }
        return source ? source() : SystemLocalTime();
    }

    void BaseHighscore::Load(const Engine::XML::Node& element)
    {
        element.GetAttributeValue(name, L"NAME");
        if (const Engine::XML::Attribute* points = element.GetAttribute(L"SCORE"))
            score = points->GetValue<double>();
        ReadInt(element, L"DAY", day);
        ReadInt(element, L"MON", month);
        ReadInt(element, L"YEAR", year);
        ReadInt(element, L"HOUR", hour);
        ReadInt(element, L"MIN", minute);
        ReadInt(element, L"SEC", second);
        statistik = std::make_shared<BaseStatistik>();
        if (const Engine::XML::Node* stored = element.GetChild(L"STATISTIK", -1, false))
            statistik->Load(*stored);
    }

    void BaseHighscore::Save(Engine::XML::Node& element) const
    {
        if (statistik)
        {
            Engine::XML::Node stored(L"STATISTIK");
            statistik->Save(stored);
            if (!stored.IsEmpty(true))
                element.AddChild(std::move(stored));
        }
        element.AddAttribute(Engine::XML::Attribute(L"NAME", name));
        element.AddAttribute(Engine::XML::Attribute(L"SCORE", ExactDoubleText(score)));
        element.AddAttribute(Engine::XML::Attribute(L"DAY", day));
        element.AddAttribute(Engine::XML::Attribute(L"MON", month));
        element.AddAttribute(Engine::XML::Attribute(L"YEAR", year));
        element.AddAttribute(Engine::XML::Attribute(L"HOUR", hour));
        element.AddAttribute(Engine::XML::Attribute(L"MIN", minute));
        element.AddAttribute(Engine::XML::Attribute(L"SEC", second));
    }
}
