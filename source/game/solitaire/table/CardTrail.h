#pragma once

#include "engine/engine/math/Rectangle.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace Solitaire
{
    // The recent screen poses of a moving card, oldest first, for its motion-blur trail. The
    // records sit in a ring that grows up to its capacity and then gives up the oldest, and they
    // age by the trail's own clock: a frame advances the clock and looks at the oldest record
    // only.
    class CardTrail
    {
    public:
        struct Record
        {
            Engine::RECTANGLE<float> rect;
            float rotation = 0.0f;
            bool faceUp = false;
            // Moved against the record before it.
            bool moved = false;
            // The trail's clock when the record was taken.
            double born = 0.0;
        };

        explicit CardTrail(size_t capacity) : capacity(std::max<size_t>(capacity, 1)) {}

        size_t size() const { return count; }
        bool empty() const { return count == 0; }
        // 0 is the oldest.
        const Record& operator[](size_t i) const { return records[(head + i) % records.size()]; }
        const Record& front() const { return (*this)[0]; }
        const Record& back() const { return (*this)[count - 1]; }
        bool AnyMoved() const { return movedCount > 0; }

        double Clock() const { return clock; }
        void Advance(float dt) { clock += dt; }
        float Age(const Record& record) const { return static_cast<float>(clock - record.born); }

        // A full trail gives up its oldest record for it.
        void push_back(const Record& record)
        {
            if (count == records.size() && records.size() < capacity)
                grow();
            if (count == records.size())
                pop_front();
            records[(head + count) % records.size()] = record;
            ++count;
            movedCount += record.moved ? 1 : 0;
        }

        void pop_front()
        {
            movedCount -= records[head].moved ? 1 : 0;
            head = (head + 1) % records.size();
            --count;
        }

        // The storage stays for the next movement.
        void clear()
        {
            head = 0;
            count = 0;
            movedCount = 0;
            clock = 0.0;
        }

    private:
        void grow()
        {
            std::vector<Record> larger(std::min(capacity, std::max<size_t>(16, records.size() * 2)));
            for (size_t i = 0; i < count; ++i)
                larger[i] = (*this)[i];
            records.swap(larger);
            head = 0;
        }

        std::vector<Record> records;
        size_t capacity;
        size_t head = 0;
        size_t count = 0;
        size_t movedCount = 0;
        double clock = 0.0;
    };
}
