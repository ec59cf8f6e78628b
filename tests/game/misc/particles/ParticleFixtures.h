#pragma once

#include "engine/engine/xml/XMLNode.h"
#include "game/misc/particles/ParticleContent.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace ParticleTests
{
    // An element written as XML text.
    inline Engine::XML::Node Parse(const std::wstring& text)
    {
        Engine::XML::Node node;
        EXPECT_TRUE(node.Deserialize(text, false, true)) << std::string(text.begin(), text.end());
        return node;
    }

    // Counts the warnings about particle content given while it lives.
    class Warnings
    {
    public:
        uint32_t Count() const { return Misc::PartikelContentWarnings() - start; }

    private:
        uint32_t start = Misc::PartikelContentWarnings();
    };
}
