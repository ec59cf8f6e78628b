#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace Engine
{
    // An ordered list of managers that users ask in turn, smallest priority first; managers of
    // equal priority are asked in the order they were added. The list does not own them.
    template <typename T>
    class ManagerList
    {
    public:
        template <typename U>
        struct WrapperStruct
        {
            U* manager = nullptr;
            int32_t priority = 0;
        };

        using Entry = std::shared_ptr<WrapperStruct<T>>;

        virtual ~ManagerList() = default;

        void Add(T* manager, const int32_t& priority)
        {
            managers.push_back(std::make_shared<WrapperStruct<T>>(WrapperStruct<T>{manager, priority}));
            std::stable_sort(managers.begin(), managers.end(),
                             [](const Entry& a, const Entry& b) { return a->priority < b->priority; });
        }

        const std::vector<Entry>& GetManagers() const { return managers; }

    protected:
        std::vector<Entry> managers;
    };
}
