#pragma once

#include "engine/engine/xml/XMLNode.h"
#include "game/misc/profile/Statistik.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Misc
{
    // One entry of a highscore list: who, how many points, when (local time) and the run's
    // statistics.
    class BaseHighscore
    {
    public:
        // An empty name, score 0.0, no statistics, the local time of this moment.
        BaseHighscore();
        // As the default entry, then Load: what the element leaves out keeps those values.
        explicit BaseHighscore(const Engine::XML::Node& element);
        virtual ~BaseHighscore();

        // NAME, SCORE, DAY, MON, YEAR, HOUR, MIN, SEC, each when present; the statistics are
        // replaced by new ones, read from the first readable STATISTIK child when there is one.
        virtual void Load(const Engine::XML::Node& element);
        // A STATISTIK child first, when the statistics write anything, then the attributes.
        virtual void Save(Engine::XML::Node& element) const;
        // Numbers for what Save writes, appended to stamp: equal numbers, equal elements. An
        // entry that writes more overrides both.
        virtual void AppendSaveStamp(std::vector<uint64_t>& stamp) const;

        const std::wstring& GetPlayerName() const { return name; }
        void SetPlayerName(const std::wstring& playerName) { name = playerName; }
        double GetScore() const { return score; }
        void SetScore(double points) { score = points; }
        int32_t GetDay() const { return day; }
        int32_t GetMonth() const { return month; }
        int32_t GetYear() const { return year; }
        int32_t GetHour() const { return hour; }
        int32_t GetMinute() const { return minute; }
        int32_t GetSecond() const { return second; }
        const std::shared_ptr<BaseStatistik>& GetStatistik() const { return statistik; }
        void SetStatistik(std::shared_ptr<BaseStatistik> runStatistik) { statistik = std::move(runStatistik); }

        // Where entries take the local time from; an empty function puts the system's clock back.
        static void SetLocalTimeSource(std::function<std::tm()> source);
        static std::tm LocalTime();

    private:
        std::wstring name;
        double score = 0.0;
        int32_t day = 0;
        int32_t month = 0;
        int32_t year = 0;
        int32_t hour = 0;
        int32_t minute = 0;
        int32_t second = 0;
        std::shared_ptr<BaseStatistik> statistik;
    };

    // The best entries of one level, highest score first, at most limit of them.
    template <class T>
    class HighscoreList
    {
    public:
        explicit HighscoreList(uint32_t limit = 5) : limit(limit) {}
        virtual ~HighscoreList() = default;

        // A new list of the same limit sharing the same entries.
        virtual HighscoreList* Clone() const
        {
            auto* copy = new HighscoreList(limit);
            copy->entries = entries;
            return copy;
        }

        // Replaces every entry by those of the readable HIGHSCORE children, sorted and cut to
        // the limit.
        virtual void Load(const Engine::XML::Node& element)
        {
            Clear();
            for (const Engine::XML::Node* stored : element.GetChildren(L"HIGHSCORE", false))
                AddHighscore(std::make_shared<T>(*stored));
        }

        // One HIGHSCORE child per entry, best first.
        virtual void Save(Engine::XML::Node& element) const
        {
            for (const std::shared_ptr<T>& entry : entries)
            {
                Engine::XML::Node stored(L"HIGHSCORE");
                entry->Save(stored);
                element.AddChild(std::move(stored));
            }
        }

        virtual void Clear() { entries.clear(); }

        // Numbers for what Save writes, appended to stamp: equal numbers, equal elements.
        void AppendSaveStamp(std::vector<uint64_t>& stamp) const
        {
            stamp.push_back(entries.size());
            for (const std::shared_ptr<T>& entry : entries)
                entry->AppendSaveStamp(stamp);
        }

        // Of equal scores the older entry stays in front.
        void AddHighscore(std::shared_ptr<T> entry)
        {
            if (!entry)
                return;
            // The entries are in order already: the new one goes behind every entry that is not
            // lower, as appending and sorting stably would put it.
            const double score = entry->GetScore();
            const auto behind = std::find_if(entries.begin(), entries.end(), [score](const std::shared_ptr<T>& kept) {
                return score > kept->GetScore();
            });
            entries.insert(behind, std::move(entry));
            while (entries.size() > limit)
                entries.pop_back();
        }

        const std::vector<std::shared_ptr<T>>& GetEntries() const { return entries; }
        uint32_t GetLimit() const { return limit; }

    private:
        std::vector<std::shared_ptr<T>> entries;
        uint32_t limit;
    };

    extern template class HighscoreList<BaseHighscore>;
}
