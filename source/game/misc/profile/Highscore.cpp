/*
 * Fills a highscore entry from an XML element, writes it back and reduces it to numbers that show
 * whether it has changed. Construction stamps the entry with the current local time, and reading
 * then overwrites just what the element holds. The time comes from a replaceable source shared by
 * the whole process behind a lock, or from the system clock when none is set. Load, Save and
 * AppendSaveStamp cover the same fields and have to change together.
 */
#include "game/misc/profile/Highscore.h"

#include "game/misc/profile/ExactNumber.h"

#include <bit>
#include <functional>
#include <mutex>

namespace Misc
{
    // The header declares this instantiation extern, so files including it rely on the one made
    // here to link.
    template class HighscoreList<BaseHighscore>;

    namespace
    {
        const std::wstring kHighscoreNameKey = L"NAME";
        const std::wstring kScoreKey = L"SCORE";
        const std::wstring kDayKey = L"DAY";
        const std::wstring kMonthKey = L"MON";
        const std::wstring kYearKey = L"YEAR";
        const std::wstring kHourKey = L"HOUR";
        const std::wstring kMinuteKey = L"MIN";
        const std::wstring kSecondKey = L"SEC";
        const std::wstring kStatistikElement = L"STATISTIK";

        // A function-local static is made at first use, so an entry constructed during another
        // file's static initialisation still finds the lock.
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
            // A list of a thousand entries is read within a second: the conversion, which takes
            // the time-zone lock, is done once per second and thread.
            thread_local std::time_t converted = -1;
            thread_local std::tm local{};
            const std::time_t now = std::time(nullptr);
            if (now != converted)
            {
                localtime_r(&now, &local);
                converted = now;
            }
            return local;
        }

        // Without the attribute the field keeps its value, which is how a missing date part stays
        // at the construction time.
        void ReadField(const Engine::XML::Node& element, const std::wstring& key, int32_t& field)
        {
            if (const Engine::XML::Attribute* attribute = element.GetAttribute(key))
                field = ReadInt(attribute->GetValue());
        }
    }

    BaseHighscore::BaseHighscore()
    {
        // Taken once for all the fields, so they can't straddle a change of second. Months count
        // from 0 and years from 1900: 2 and 124 become 3 and 2024.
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
        // Copied under the lock but called after its release: a source that itself calls
        // SetLocalTimeSource would otherwise deadlock. A replaced source may therefore still be
        // running in another thread.
        std::function<std::tm()> source;
        {
            const std::lock_guard<std::mutex> guard(timeSourceLock());
            source = timeSource();
        }
        return source ? source() : SystemLocalTime();
    }

    void BaseHighscore::Load(const Engine::XML::Node& element)
    {
        element.GetAttributeValue(name, kHighscoreNameKey);
        if (const Engine::XML::Attribute* points = element.GetAttribute(kScoreKey))
            score = ReadDouble(points->GetValue());
        ReadField(element, kDayKey, day);
        ReadField(element, kMonthKey, month);
        ReadField(element, kYearKey, year);
        ReadField(element, kHourKey, hour);
        ReadField(element, kMinuteKey, minute);
        ReadField(element, kSecondKey, second);
        // A new object rather than a refill, because the old one may be shared through
        // GetStatistik.
        statistik = std::make_shared<BaseStatistik>();
        if (const Engine::XML::Node* stored = element.GetChild(kStatistikElement, -1, false))
            statistik->Load(*stored);
    }

    void BaseHighscore::AppendSaveStamp(std::vector<uint64_t>& stamp) const
    {
        stamp.push_back(std::hash<std::wstring>{}(name));
        stamp.push_back(std::bit_cast<uint64_t>(score));
        // Two fields share one number: day 5, month 3 gives 0x0000000500000003. Without the
        // uint32_t step a negative month would sign-extend over the day.
        stamp.push_back(static_cast<uint64_t>(static_cast<uint32_t>(day)) << 32 | static_cast<uint32_t>(month));
        stamp.push_back(static_cast<uint64_t>(static_cast<uint32_t>(year)) << 32 | static_cast<uint32_t>(hour));
        stamp.push_back(static_cast<uint64_t>(static_cast<uint32_t>(minute)) << 32 | static_cast<uint32_t>(second));
        stamp.push_back(statistik ? 1 : 0);
        if (statistik)
            statistik->AppendSaveStamp(stamp);
    }

    void BaseHighscore::Save(Engine::XML::Node& element) const
    {
        if (statistik)
        {
            Engine::XML::Node stored(kStatistikElement);
            statistik->Save(stored);
            if (!stored.IsEmpty(true))
                element.AddChild(std::move(stored));
        }
        // Thousands of entries are written at a time: the texts move into their attributes.
        const auto add = [&element](const std::wstring& key, std::wstring&& text) {
            element.AddAttribute(
                Engine::XML::Attribute(Engine::XML::Attribute::TakeTexts{}, std::wstring(key), std::move(text)));
        };
        add(kHighscoreNameKey, std::wstring(name));
        // Six digits would turn 1234567 into 1.23457e+06 and lose points.
        add(kScoreKey, ExactDoubleText(score));
        add(kDayKey, std::to_wstring(day));
        add(kMonthKey, std::to_wstring(month));
        add(kYearKey, std::to_wstring(year));
        add(kHourKey, std::to_wstring(hour));
        add(kMinuteKey, std::to_wstring(minute));
        add(kSecondKey, std::to_wstring(second));
    }
}
