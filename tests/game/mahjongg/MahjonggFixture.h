#pragma once

#include "engine/render/display/Display.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/debug/Log.h"
#include "engine/engine/xml/XMLNode.h"
#include "game/mahjongg/LevelRandom.h"
#include "game/mahjongg/MahjonggPropertys.h"
#include "platform/win32/system/DebugOutput.h"

#include "support/FakeRenderer.h"
#include "support/ImageFixtures.h"
#include "support/LogLines.h"
#include "support/MountList.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What the tests of the mahjong rules share: a content folder of their own with a renderer whose
// textures live in memory, documents written inline, the log lines of a case, and a small tile
// set drawn in flat colours.
namespace MahjonggTest
{
    inline Engine::XML::Node Parse(const std::wstring& text)
    {
        Engine::XML::Node node;
        EXPECT_TRUE(node.Deserialize(text, false, false)) << std::string(text.begin(), text.end());
        return node;
    }

    // An image of w x h texels, each the colour colourAt(x, y) gives as 0xAARRGGBB.
    template <typename ColourAt>
    std::string Png(int width, int height, ColourAt colourAt)
    {
        std::vector<uint8_t> rgba(static_cast<size_t>(width * height * 4));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const uint32_t argb = colourAt(x, y);
                uint8_t* texel = &rgba[static_cast<size_t>((x + y * width) * 4)];
                texel[0] = static_cast<uint8_t>(argb >> 16);
                texel[1] = static_cast<uint8_t>(argb >> 8);
                texel[2] = static_cast<uint8_t>(argb);
                texel[3] = static_cast<uint8_t>(argb >> 24);
            }
        return TestSupport::EncodeRGBA(width, height, rgba, FIF_PNG);
    }

    using TestSupport::LogLines;

    // A mount list holding only a fresh folder, and a renderer whose texture managers keep their
    // texels in memory; the mahjong unit's generator starts from its unseeded state.
    class ContentFolder : public ::testing::Test
    {
    protected:
        ContentFolder()
        {
            TestSupport::MountList::MountFolder(folder.Root(), 1, true);
            renderer = std::make_shared<Fakes::Renderer>(&params, Engine::MyEngine::GetInstance());
            installed = Engine::MyEngine::GetInstance()->GetDisplay()->InstallRenderer(renderer);
            Mahjongg::ResetLevelRandom();
        }
        ~ContentFolder() override
        {
            if (installed)
                Engine::MyEngine::GetInstance()->GetDisplay()->UninstallRenderer(renderer);
        }

        void Write(const std::string& name, const std::string& bytes) { folder.Write(name, bytes); }
        void Write(const std::string& name, const std::wstring& text)
        {
            folder.Write(name, std::string(text.begin(), text.end()));
        }

        // Settings whose texture manager is given back before the renderer goes.
        std::shared_ptr<Mahjongg::MahjonggPropertys> MakeSettings()
        {
            auto settings = std::shared_ptr<Mahjongg::MahjonggPropertys>(new Mahjongg::MahjonggPropertys(),
                                                                         [](Mahjongg::MahjonggPropertys* made) {
                                                                             made->ReleaseTextureManager();
                                                                             delete made;
                                                                         });
            return settings;
        }

        // fixture.tex: one 8 x 2 atlas of 4 x 4 cells in colours of their own, cut into the
        // parts below (cell index = column + 8 * row), and the cap and the neutral face as
        // textures of their own (a part shares its atlas's suspend mask).
        void WriteFixtureTextures()
        {
            Write("fixture.png", Png(32, 8, [](int x, int y) { return CellColour(x / 4 + 8 * (y / 4)); }));
            std::wstring tex = L"<TEXTURES><TEXTUR2D NAME=\"fixture_atlas\" FILE_NAME=\"fixture.png\">";
            for (size_t cell = 0; cell < kCells.size(); ++cell)
            {
                const int left = static_cast<int>(cell % 8) * 4;
                const int top = static_cast<int>(cell / 8) * 4;
                tex += L"<TEX_PART NAME=\"" + std::wstring(kCells[cell]) + L"\" L=\"" + std::to_wstring(left) +
                       L"\" T=\"" + std::to_wstring(top) + L"\" R=\"" + std::to_wstring(left + 4) + L"\" B=\"" +
                       std::to_wstring(top + 4) + L"\"/>";
            }
            Write("cap.png", Png(4, 4, [](int, int) { return CellColour(20); }));
            Write("neutral.png", Png(4, 4, [](int, int) { return CellColour(21); }));
            Write("fixture.tex", tex + L"</TEXTUR2D><TEXTUR2D NAME=\"cap\" FILE_NAME=\"cap.png\"/>"
                                       L"<TEXTUR2D NAME=\"neutral\" FILE_NAME=\"neutral.png\"/></TEXTURES>");
        }

        static uint32_t CellColour(int cell) { return 0xFF000000u | static_cast<uint32_t>(cell * 0x1F3B57 + 0x102030); }

        static constexpr std::array<const wchar_t*, 12> kCells = {L"face_a", L"bonus_a",   L"goal_a",    L"face_b",
                                                                  L"face_c", L"side_back", L"side_body", L"side_low",
                                                                  L"shadow", L"mark",      L"hover",     L"tip"};

        TestSupport::MountList mounts;
        TestSupport::TempFolder folder;
        Engine::DisplayBaseParams params;
        std::shared_ptr<Fakes::Renderer> renderer;
        bool installed = false;
    };
}
