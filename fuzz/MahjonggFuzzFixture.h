#pragma once

// What the mahjong fuzz targets share: a renderer whose textures live in memory, and a small tile
// set with its pictures in the scratch folder, written once per process. Layouts and tile sets
// under test may name "fixture.tex" and its textures: "shape" (a 4 x 3 picture of layout kinds),
// and the parts "face_a", "face_b", "face_c", "side", "shadow" of "atlas".
#include "FuzzSupport.h"

#include "engine/render/display/Display.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/elements/GUIShape.h"
#include "engine/gui/window/GUIWindow.h"
#include "game/mahjongg/MahjonggPropertys.h"

#include "support/FakeRenderer.h"

#include <cstdint>
#include <memory>
#include <string>

namespace MahjonggFuzz
{
    // An uncompressed 32-bit TGA, the top row first, from 0xAARRGGBB texels.
    inline std::string Tga(int width, int height, const uint32_t* texels)
    {
        std::string bytes(18, '\0');
        bytes[2] = 2;
        bytes[12] = static_cast<char>(width);
        bytes[14] = static_cast<char>(height);
        bytes[16] = 32;
        bytes[17] = 0x28;
        for (int i = 0; i < width * height; ++i)
            for (const int shift : {0, 8, 16, 24})
                bytes += static_cast<char>((texels[i] >> shift) & 0xFF);
        return bytes;
    }

    inline void Prepare()
    {
        static const bool prepared = [] {
            FuzzSupport::Prepare();
            const FuzzSupport::ScratchFolder& folder = FuzzSupport::ScratchFolder::Get();
            const uint32_t shape[] = {0xFF0000FF, 0xFFFFFF00, 0xFF000000, 0xFFFF0000, 0x00000000, 0x80FFFFFF,
                                      0xFF00FF00, 0xFFFFFFFF, 0xFF0000FF, 0xFF808080, 0xFFFFFF00, 0xFF000000};
            folder.Write("shape.tga", Tga(4, 3, shape));
            uint32_t atlas[20 * 4];
            for (int i = 0; i < 20 * 4; ++i)
                atlas[i] = 0xFF000000u | static_cast<uint32_t>((i % 20) / 4 * 0x304050 + 0x102030);
            folder.Write("atlas.tga", Tga(20, 4, atlas));
            folder.Write("fixture.tex",
                         "<TEXTURES><TEXTUR2D NAME=\"shape\" FILE_NAME=\"shape.tga\"/>"
                         "<TEXTUR2D NAME=\"atlas\" FILE_NAME=\"atlas.tga\">"
                         "<TEX_PART NAME=\"face_a\" L=\"0\" T=\"0\" R=\"4\" B=\"4\"/>"
                         "<TEX_PART NAME=\"face_b\" L=\"4\" T=\"0\" R=\"8\" B=\"4\"/>"
                         "<TEX_PART NAME=\"face_c\" L=\"8\" T=\"0\" R=\"12\" B=\"4\"/>"
                         "<TEX_PART NAME=\"side\" L=\"12\" T=\"0\" R=\"16\" B=\"4\"/>"
                         "<TEX_PART NAME=\"shadow\" L=\"16\" T=\"0\" R=\"20\" B=\"4\"/></TEXTUR2D></TEXTURES>");
            static Engine::DisplayBaseParams params;
            static const auto renderer = std::make_shared<Fakes::Renderer>(&params, Engine::MyEngine::GetInstance());
            Engine::MyEngine::GetInstance()->GetDisplay()->InstallRenderer(renderer);
            return true;
        }();
        (void)prepared;
    }

    // Settings that give their texture manager back to the renderer when they go.
    inline std::shared_ptr<Mahjongg::MahjonggPropertys> MakeSettings()
    {
        return std::shared_ptr<Mahjongg::MahjonggPropertys>(new Mahjongg::MahjonggPropertys(),
                                                            [](Mahjongg::MahjonggPropertys* made) {
                                                                made->ReleaseTextureManager();
                                                                delete made;
                                                            });
    }

    // The fixture's small tile set "PLAY" of four types (C and D match each other), active in
    // settings made once per process.
    inline const std::shared_ptr<Mahjongg::MahjonggPropertys>& PlaySettings()
    {
        static const std::shared_ptr<Mahjongg::MahjonggPropertys> settings = [] {
            FuzzSupport::ScratchFolder::Get().Write(
                "play.tset",
                "<STEINSET NAME=\"PLAY\" TEXTUR_SHADOW=\"shadow\"><TEXTURE_FILE FILE_NAME=\"fixture.tex\"/>"
                "<TYP NAME=\"A\" TEXTUR_NORMAL=\"face_a\"/><TYP NAME=\"B\" TEXTUR_NORMAL=\"face_b\"/>"
                "<TYP NAME=\"C\" TEXTUR_NORMAL=\"face_c\"><SAME>\"|D|\"</SAME></TYP>"
                "<TYP NAME=\"D\" TEXTUR_NORMAL=\"face_c\"><SAME>\"|C|\"</SAME></TYP>"
                "<TEXTUREN_0><TIEFENTEXTUR END_AT=\"1\" TEXTUR_SLICE=\"side\"/></TEXTUREN_0></STEINSET>");
            auto made = MakeSettings();
            Engine::XML::Node list;
            list.Deserialize(L"<S MAX_SLICES=\"3\" MIN_SLICES=\"1\"><STEINSET_FILE FILE_NAME=\"play.tset\"/></S>",
                             false, true);
            made->LoadSteinSets(list);
            return made;
        }();
        return settings;
    }

    // A window of 800 x 600 pixels at the origin, for a level's board or background.
    inline std::shared_ptr<Engine::GUIWindow> FixedWindow()
    {
        auto window = std::make_shared<Engine::GUIWindow>();
        window->SetSharedPtr(window);
        Engine::GUIShape& shape = window->GetCurrentState().shape;
        shape.SetRelativ(Engine::QUAD<float>(Engine::RECTANGLE<float>(0.0f, 0.0f, 0.0f, 0.0f)));
        shape.SetAbsolut(Engine::QUAD<float>(Engine::RECTANGLE<float>(0.0f, 0.0f, 800.0f, 600.0f)));
        window->InvalidateFromState();
        return window;
    }
}
