#pragma once

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/debug/Log.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/render/display/Display.h"

#include "support/DebugLines.h"
#include "support/FakeRenderer.h"
#include "support/ImageFixtures.h"
#include "support/MountList.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// A content folder of its own with a renderer whose textures live in memory, and one small page of
// card images: HERZ_DAME and BACK of 88 x 128 texels, PILE of 70 x 100, LOCK of 10 x 10, each an
// animation of its own name.
namespace CardSetTest
{
    inline Engine::XML::Node Parse(const std::wstring& text)
    {
        Engine::XML::Node node;
        EXPECT_TRUE(node.Deserialize(text, false, false)) << std::string(text.begin(), text.end());
        return node;
    }

    class CardFolder : public ::testing::Test
    {
    protected:
        CardFolder()
        {
            TestSupport::MountList::MountFolder(folder.Root(), 1, true);
            renderer = std::make_shared<Fakes::Renderer>(&params, Engine::MyEngine::GetInstance());
            installed = Engine::MyEngine::GetInstance()->GetDisplay()->InstallRenderer(renderer);
            std::vector<uint8_t> rgba(256 * 128 * 4, 0xFF);
            folder.Write("page.png", TestSupport::EncodeRGBA(256, 128, rgba, FIF_PNG));
            Write("page.tex",
                  L"<TEXTURES><TEXTUR2D NAME=\"page\" FILE_NAME=\"page.png\">"
                  L"<TEX_PART NAME=\"HERZ_DAME\" L=\"0\" T=\"0\" R=\"88\" B=\"128\" CREATE_DEFAULT_ANIMATION=\"1\"/>"
                  L"<TEX_PART NAME=\"BACK\" L=\"88\" T=\"0\" R=\"176\" B=\"128\" CREATE_DEFAULT_ANIMATION=\"1\"/>"
                  L"<TEX_PART NAME=\"PILE\" L=\"176\" T=\"0\" R=\"246\" B=\"100\" CREATE_DEFAULT_ANIMATION=\"1\"/>"
                  L"<TEX_PART NAME=\"LOCK\" L=\"246\" T=\"0\" R=\"256\" B=\"10\" CREATE_DEFAULT_ANIMATION=\"1\"/>"
                  L"</TEXTUR2D></TEXTURES>");
        }
        ~CardFolder() override
        {
            if (installed)
                Engine::MyEngine::GetInstance()->GetDisplay()->UninstallRenderer(renderer);
        }

        void Write(const std::string& name, const std::wstring& text)
        {
            folder.Write(name, std::string(text.begin(), text.end()));
        }

        // A card-set root with the page's images and the given attributes and children.
        static Engine::XML::Node CardSet(const std::wstring& attributes, const std::wstring& children)
        {
            return Parse(L"<KARTENSET NAME=\"TEST\" " + attributes + L"><TEXTURE_FILES>\"|page.tex|\"</TEXTURE_FILES>" +
                         children + L"</KARTENSET>");
        }

        TestSupport::MountList mounts;
        TestSupport::TempFolder folder;
        Engine::DisplayBaseParams params;
        std::shared_ptr<Fakes::Renderer> renderer;
        bool installed = false;
    };
}
