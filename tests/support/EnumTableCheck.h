#pragma once

#include <gtest/gtest.h>

#include <tuple>
#include <typeinfo>

#include "engine/engine/core/ReflectedEnum.h"

// Every name of a reflected enumeration reads back as its value, and every value is written as a
// name that reads back.
namespace EnumTableCheck
{
    template <typename Holder>
    void CheckTables()
    {
        SCOPED_TRACE(typeid(Holder).name());
        const Engine::EnumTables& tables = Holder::Tables();
        ASSERT_FALSE(tables.ValueNames().empty());
        for (const auto& [name, value] : tables.NameValues())
        {
            EXPECT_FALSE(name.empty()) << "an empty entry in " << Holder::DeclarationText;
            EXPECT_EQ(Holder::FromString(name), value) << testing::PrintToString(name);
            EXPECT_EQ(Holder::FromString(Holder::ToString(typename Holder::Enumeration(value))), value);
        }
        for (const auto& [value, name] : tables.ValueNames())
            EXPECT_EQ(Holder::ToString(typename Holder::Enumeration(value)), name);
    }

    template <typename... Holders>
    void CheckAll(std::tuple<Holders...>*)
    {
        (CheckTables<Holders>(), ...);
    }
}
