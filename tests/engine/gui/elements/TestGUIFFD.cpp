/*
 * Checks GUIFFD records, each of which pairs a deformation grid with the mover that drives it.
 * Records are loaded from XML or copied from a template; a copy needs its own grid and a mover
 * bound to that grid. Drawing data goes into a part of one shared matrix texture, so
 * UpdateMatrixTexture can bind a record only after CreateSharedMatrixTexture has run, and must
 * bind anew when the renderer has been replaced.
 */
#include "engine/anim/FFDFixture.h"

#include "engine/anim/ffd/FFD.h"
#include "engine/anim/ffd/FFDMover.h"
#include "engine/gui/elements/GUIFFD.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/engine/xml/XMLNode.h"
#include "support/BuildPaths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

using Engine::FFD;
using Engine::FFD_LinearMover;
using Engine::FFD_Spring;
using Engine::GUIFFD;

namespace
{
    // The example records as the GUI system reads them, by name. Only their prefab section: the
    // file's settings would change the deformation limits of every later test.
    Engine::GUIFFD ExampleRecord(const std::wstring& name)
    {
        std::ifstream file(TestSupport::BesideTestExecutable(MAHJONGG_DATA_DIR "GUI/FFDRecords.xml"));
        std::stringstream bytes;
        bytes << file.rdbuf();
        const std::string text = bytes.str();
        // Each byte becomes one wide character, which suits text in plain ASCII.
        const Engine::XML::Node document = ParseElement(std::wstring(text.begin(), text.end()));
        Engine::XML::Node gui(L"GUI");
        if (const Engine::XML::Node* prefabs = document.FindChild(L"PREFAB"))
            gui.AddChild(*prefabs);
        // The system lives only inside this function; the record is returned by value, so the
        // caller's copy does not depend on it.
        Engine::GUISystem system;
        system.Load(gui);
        const std::shared_ptr<Engine::GUIFFD> record = system.GetFFDParam(name);
        if (!record)
        {
            // ASSERT macros need a void function, so the failure is recorded by hand and an empty
            // record keeps the caller running.
            ADD_FAILURE() << "no record";
            return Engine::GUIFFD();
        }
        return *record;
    }
}

TEST_F(FFDTest, TemplateCopiesAreIndependent)
{
    // Needed for the updates further down, where the copies get their parts of the texture.
    ASSERT_TRUE(FFD::CreateSharedMatrixTexture(128, 128));
    GUIFFD jelly(ExampleRecord(L"jelly"));
    ASSERT_TRUE(jelly.IsEnabled());
    const auto templateSpring = std::dynamic_pointer_cast<FFD_Spring>(jelly.GetMover());
    ASSERT_TRUE(templateSpring);
    EXPECT_EQ(jelly.GetFFD()->GetCountX(), 4);

    const GUIFFD first(jelly);
    GUIFFD second;
    second = jelly;
    // One copy comes from the constructor, the other from assignment, and both must meet the same
    // conditions.
    for (const GUIFFD* copy : {&first, static_cast<const GUIFFD*>(&second)})
    {
        ASSERT_TRUE(copy->IsEnabled());
        EXPECT_NE(copy->GetFFD(), jelly.GetFFD());
        EXPECT_NE(copy->GetMover(), jelly.GetMover());
        // A mover still tied to the template's grid would deform the template instead of the copy.
        EXPECT_EQ(copy->GetMover()->GetFFD(), copy->GetFFD());
        const auto spring = std::dynamic_pointer_cast<FFD_Spring>(copy->GetMover());
        ASSERT_TRUE(spring);
        EXPECT_EQ(spring->GetSprings().size(), templateSpring->GetSprings().size());
        EXPECT_FLOAT_EQ(spring->GetMass(0, 0).mass, 3.0f);
        EXPECT_FALSE(copy->IsTextureBound());
    }
    EXPECT_NE(first.GetFFD(), second.GetFFD());

    // Copies of copies: each gets its own part of the shared texture, so two windows with the same
    // effect do not overwrite each other's matrices. The update also clears the dirty state.
    GUIFFD a(first);
    GUIFFD b(second);
    a.UpdateMatrixTexture();
    b.UpdateMatrixTexture();
    ASSERT_TRUE(a.GetFFD()->GetMatrixPart());
    ASSERT_TRUE(b.GetFFD()->GetMatrixPart());
    EXPECT_NE(a.GetFFD()->GetMatrixPart(), b.GetFFD()->GetMatrixPart());
    EXPECT_FALSE(a.GetFFD()->IsDirty());

    // An incomplete source gives an empty, disabled copy, also over a complete record.
    a = GUIFFD();
    EXPECT_FALSE(a.IsEnabled());
    EXPECT_FALSE(a.GetFFD());
}

TEST_F(FFDTest, LoadWithoutMover)
{
    const auto gridOnly = ParseElement(L"<FFD_PARAM>" + GridXML(L"3") + L"</FFD_PARAM>");
    GUIFFD fresh;
    fresh.Load(gridOnly);
    // A fresh record that loads only a grid gets a spring mover without springs and with masses of
    // 1. Index 2 is the last one in a grid of 3.
    const auto spring = std::dynamic_pointer_cast<FFD_Spring>(fresh.GetMover());
    ASSERT_TRUE(spring);
    EXPECT_TRUE(spring->GetSprings().empty());
    EXPECT_FLOAT_EQ(spring->GetMass(2, 2).mass, 1.0f);

    GUIFFD glide(ExampleRecord(L"glide"));
    GUIFFD copy(glide);
    // Holding the old grid keeps its address in use, so the new grid cannot be placed there and
    // the comparison means something.
    const auto oldGrid = copy.GetFFD();
    copy.Load(gridOnly);
    EXPECT_NE(copy.GetFFD(), oldGrid);
    EXPECT_EQ(copy.GetFFD()->GetCountX(), 3);
    // The record keeps the kind of mover it had, linear rather than the default spring, and ties
    // it to the new grid.
    const auto linear = std::dynamic_pointer_cast<FFD_LinearMover>(copy.GetMover());
    ASSERT_TRUE(linear);
    EXPECT_EQ(linear->GetFFD(), copy.GetFFD());

    // Without FFD nothing changes.
    const auto kept = copy.GetMover();
    copy.Load(ParseElement(L"<FFD_PARAM><MOVER/></FFD_PARAM>"));
    EXPECT_EQ(copy.GetMover(), kept);
}

// A record drawn before the matrix texture exists binds once it does, and again after the
// renderer took the texture with it.
TEST_F(FFDTest, RecordBindsOnceTheTextureExists)
{
    GUIFFD record;
    record.Load(ParseElement(L"<FFD_PARAM>" + GridXML(L"3") + L"</FFD_PARAM>"));
    // Without the texture the update leaves the record unbound and dirty, so the next call tries
    // again.
    record.UpdateMatrixTexture();
    EXPECT_FALSE(record.IsTextureBound());
    EXPECT_TRUE(record.GetFFD()->IsDirty());

    ASSERT_TRUE(FFD::CreateSharedMatrixTexture(128, 128));
    record.UpdateMatrixTexture();
    EXPECT_TRUE(record.IsTextureBound());
    EXPECT_FALSE(record.GetFFD()->IsDirty());
    EXPECT_EQ(record.GetFFD()->GetMatrixTexture(), FFD::GetSharedMatrixTexture());

    // Dropping the renderer takes the shared texture with it. SetUp is called by hand to bring up
    // a new one, and the texture has to be created again before the update.
    DropRenderer();
    SetUp();
    ASSERT_TRUE(FFD::CreateSharedMatrixTexture(128, 128));
    record.UpdateMatrixTexture();
    EXPECT_EQ(record.GetFFD()->GetMatrixTexture(), FFD::GetSharedMatrixTexture());
    // Reads a texel back: the grid's data must have been written into the new texture, not just
    // the pointer exchanged.
    EXPECT_EQ(PartTexel(*record.GetFFD(), 0, 0), Engine::ColorRGBA(2, 2, 2, 2));
}
