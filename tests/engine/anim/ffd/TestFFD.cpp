#include "engine/anim/FFDFixture.h"

#include "engine/anim/ffd/FFD.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/render/texture/SharedTexture.h"
#include "engine/render/texture/Texture2D.h"
#include "platform/win32/system/DebugOutput.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using Engine::FFD;
using Mode = Engine::FFD::InterpolMode;

namespace
{
    std::unique_ptr<FFD> Grid(const std::wstring& xml)
    {
        return std::make_unique<FFD>(ParseElement(xml));
    }

    void ExpectPoint(const cml::vector2f& actual, float x, float y, float tolerance = 1e-3f)
    {
        EXPECT_NEAR(actual[0], x, tolerance);
        EXPECT_NEAR(actual[1], y, tolerance);
    }
}

TEST(FFDSettings, StartUpFileThenCommandLine)
{
    Engine::XML::Node section(L"FFD_PARAMS");
    section.AddAttribute(Engine::XML::Attribute(L"TIMESTEPS", L"0.02"));
    // Only the start-up file's own spelling is read there.
    section.AddAttribute(Engine::XML::Attribute(L"MAX_ACCELERATION", L"5"));
    section.AddAttribute(Engine::XML::Attribute(L"MAX_ACCELAERATION", L"7"));
    section.AddAttribute(Engine::XML::Attribute(L"USE_FFD", L"0"));
    FFD::LoadSettings(section);
    EXPECT_DOUBLE_EQ(FFD::TimeStep, 0.02);
    EXPECT_FLOAT_EQ(FFD::MaxAcceleration, 7.0f);
    EXPECT_FALSE(FFD::UseFFD);

    // Only "0" switches deformation off; "false" is any other text.
    FFD::ApplyCommandLine({{L"USE_FFD", L"false"}, {L"FFD_DAMPING", L"2.5"}, {L"FFD_MAX_VEL", L"x"}});
    EXPECT_TRUE(FFD::UseFFD);
    EXPECT_FLOAT_EQ(FFD::Damping, 2.5f);
    EXPECT_FLOAT_EQ(FFD::MaxVelocity, 10000.0f);
    EXPECT_FALSE(FFD::HasSharedMatrixTexture());

    // The GUI system's element spells the key right and gives the step as a fraction.
    FFD::LoadGUISettings(ParseElement(L"<FFD_PARAMS MAX_ACCELERATION=\"9\" TIMESTEP=\"1 120\" USER_DAMPING=\"3\"/>"));
    EXPECT_FLOAT_EQ(FFD::MaxAcceleration, 9.0f);
    EXPECT_DOUBLE_EQ(FFD::TimeStep, 1.0 / 120.0);
    EXPECT_FLOAT_EQ(FFD::Damping, 3.0f);
    EXPECT_FLOAT_EQ(FFD::MaxVelocity, 10000.0f);

    FFD::TimeStep = 1.0 / 60.0;
    FFD::MaxAcceleration = 100000.0f;
    FFD::Damping = 5.0f;
}

TEST(FFDGrid, ControlPointCounts)
{
    struct Case
    {
        const wchar_t* points;
        int countX, countY;
    };
    // Fewer than two points along an axis leave no cell to map through: two are taken. More
    // than 64 are cut to 64: a grid of 10,000 a side would hold 10^8 points.
    for (const Case& c : {Case{L"5", 5, 5}, Case{L"", 3, 3}, Case{L"4 3", 4, 3}, Case{L"1", 2, 2}, Case{L"0 7", 2, 7},
                          Case{L"64", 64, 64}, Case{L"10000", 64, 64}, Case{L"3 2147483647", 3, 64}})
    {
        SCOPED_TRACE(testing::Message() << "CONTROL_PTS \"" << std::string(c.points, c.points + wcslen(c.points))
                                        << "\"");
        const auto grid = Grid(GridXML(c.points));
        EXPECT_EQ(grid->GetCountX(), c.countX);
        EXPECT_EQ(grid->GetCountY(), c.countY);
        EXPECT_FLOAT_EQ(grid->GetCellSizeX(), 1.0f / static_cast<float>(c.countX - 1));
        EXPECT_FLOAT_EQ(grid->GetCellSizeY(), 1.0f / static_cast<float>(c.countY - 1));
        EXPECT_TRUE(grid->IsDirty());
        // The last control point lies on the quad's far corner.
        ExpectPoint(grid->MapPoint({1.0f, 1.0f}, Mode::DEFAULT), 300.0f, 300.0f);
    }
}

TEST(FFDGrid, ARefusedCountNamesWhereItStands)
{
    std::string output;
    struct Observed
    {
        explicit Observed(std::string& output)
        {
            Platform::SetDebugOutputObserver([&output](const std::string& line) { output += line; });
        }
        ~Observed() { Platform::SetDebugOutputObserver({}); }
    };
    {
        const Observed observed(output);
        Grid(L"<!-- a grid\nof one point -->\n" + GridXML(L"1"));
        Grid(L"\n" + GridXML(L"10000 4"));
    }
    EXPECT_NE(output.find("Engine::FFD::Load CONTROL_PTS \"1\" below 2, read as 2 (line 3)"), std::string::npos)
        << output;
    EXPECT_NE(output.find("Engine::FFD::Load CONTROL_PTS \"10000 4\" above 64, read as 64 (line 2)"), std::string::npos)
        << output;
}

// Columns of a 4 × 4 grid bent along a parabola: x = 100 i + 10 i². Catmull-Rom reproduces it
// in the middle cell, bilinear mapping runs straight between the nodes.
TEST(FFDGrid, MapPointModes)
{
    struct Case
    {
        const wchar_t* gridMode;
        Mode::Enumeration asked;
        bool bicubic;
    };
    const Case cases[] = {
        {L"LINEAR", Mode::DEFAULT, false}, {L"CATMULL", Mode::LINEAR, false}, {L"LINEAR", Mode::CATMULL, true},
        {L"BOGUS", Mode::DEFAULT, false},  {L"", Mode::DEFAULT, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "grid " << std::string(c.gridMode, c.gridMode + wcslen(c.gridMode))
                                        << ", asked " << static_cast<int>(c.asked));
        const auto grid = Grid(GridXML(L"4", c.gridMode));
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                grid->GetPoint(i, j).x = 100.0f * static_cast<float>(i) + 10.0f * static_cast<float>(i * i);
        const cml::vector2f mapped = grid->MapPoint({0.5f, 0.5f}, c.asked);
        const float expected = c.bicubic ? 100.0f * 1.5f + 10.0f * 2.25f : (110.0f + 240.0f) / 2.0f;
        ExpectPoint(mapped, expected, 150.0f);
        // Both forms pass through the nodes.
        ExpectPoint(grid->MapPoint({2.0f / 3.0f, 1.0f / 3.0f}, c.asked), 240.0f, 100.0f);
    }
}

TEST(FFDGrid, CornersAndMiddleOfAnUndeformedGrid)
{
    auto grid = Grid(L"<FFD><INIT_QUAD V0=\"0 0\" V1=\"200 20\" V2=\"260 240\" V3=\"-10 180\"/></FFD>");
    const auto third = grid->MapPoint({1.0f, 1.0f}, Mode::DEFAULT);
    ExpectPoint(third, 260.0f, 240.0f, 0.0f);

    // The middle control point, moved, comes back exactly.
    grid->GetPoint(1, 1).x = 123.25f;
    grid->GetPoint(1, 1).y = 77.5f;
    for (const Mode::Enumeration mode : {Mode::LINEAR, Mode::CATMULL})
        EXPECT_EQ(grid->MapPoint({0.5f, 0.5f}, mode), cml::vector2f(123.25f, 77.5f));
}

TEST_F(FFDTest, MatrixTextureFormatAndPages)
{
    using Engine::DisplayFormat;
    struct Case
    {
        std::set<DisplayFormat::Enumeration> offered;
        DisplayFormat::Enumeration chosen;
    };
    for (const Case& c : {Case{{DisplayFormat::RG16_F, DisplayFormat::ARGB32_D}, DisplayFormat::RG16_F},
                          Case{{DisplayFormat::ARGB32_D}, DisplayFormat::ARGB32_D}})
    {
        FFD::GetSharedMatrixTexture().reset();
        renderer->vertexFormats = c.offered;
        ASSERT_TRUE(FFD::CreateSharedMatrixTexture(128, 128));
        const auto& matrix = FFD::GetSharedMatrixTexture();
        EXPECT_EQ(matrix->GetFormat(), c.chosen);
        EXPECT_EQ(MatrixPage()->GetImageWidth(), 16);
        EXPECT_TRUE(FFD::HasSharedMatrixTexture());
    }
    const std::vector<Engine::SharedTexture::Size> sizes = {{16, 16}, {32, 32}, {64, 64}, {128, 128}, {256, 256}};
    EXPECT_EQ(FFD::GetSharedMatrixTexture()->GetSizes(), sizes);

    // Neither format: an existing texture stays as it is, and its existence is the answer.
    renderer->vertexFormats = {};
    const auto before = FFD::GetSharedMatrixTexture();
    EXPECT_TRUE(FFD::CreateSharedMatrixTexture(512, 512));
    EXPECT_EQ(FFD::GetSharedMatrixTexture(), before);
    EXPECT_EQ(before->GetSizes(), sizes);
    FFD::GetSharedMatrixTexture().reset();
    EXPECT_FALSE(FFD::CreateSharedMatrixTexture(512, 512));
    EXPECT_FALSE(FFD::GetSharedMatrixTexture());

    // The file's FORMAT never overrides the choice.
    renderer->vertexFormats = {DisplayFormat::ARGB32_D};
    Engine::XML::Node shared(L"SHARED_FFD_MATRIX");
    shared.AddAttribute(Engine::XML::Attribute(L"FORMAT", L"ARGB8_U"));
    shared.AddChild(Engine::XML::Node(L"SIZES")).AddProperty(Engine::XML::Property(L"32"));
    FFD::GetSharedMatrixTexture().reset();
    ASSERT_TRUE(FFD::CreateSharedMatrixTexture(shared));
    EXPECT_EQ(FFD::GetSharedMatrixTexture()->GetFormat(), DisplayFormat::ARGB32_D);
    EXPECT_EQ(MatrixPage()->GetImageWidth(), 32);

    // Switched off, the texture counts as absent.
    FFD::UseFFD = false;
    EXPECT_FALSE(FFD::HasSharedMatrixTexture());
    FFD::UseFFD = true;
}

TEST_F(FFDTest, PartLayoutAndBorder)
{
    ASSERT_TRUE(FFD::CreateSharedMatrixTexture(128, 128));
    // A regular lattice of 100-pixel cells from (10, 20).
    auto grid = Grid(GridXML(L"4 3", L"", 10, 20, 310, 220));
    grid->GetPoint(0, 0).x = 12.0f; // current, not rest, positions are written
    grid->SetMatrixTexture(FFD::GetSharedMatrixTexture());
    const auto part = grid->GetMatrixPart();
    ASSERT_TRUE(part);
    EXPECT_EQ(part->rect.right - part->rect.left, 7u);
    EXPECT_EQ(part->rect.bottom - part->rect.top, 7u);
    grid->WriteMatrixTexture();
    EXPECT_FALSE(grid->IsDirty());

    EXPECT_EQ(PartTexel(*grid, 0, 0), Engine::ColorRGBA(3, 2, 3, 2));
    // Row 1 holds the border one cell above the grid, so control point (0, 0) stands at (1, 2).
    EXPECT_EQ(PartTexel(*grid, 1, 2), Engine::ColorRGBA(12, 20, 0, 1));
    grid->GetPoint(0, 0).x = 10.0f;
    grid->SetDirty();
    grid->WriteMatrixTexture();
    // One cell before the first point and two after the last, along both axes.
    for (int m = 0; m <= 6; ++m)
        for (int k = 0; k <= 5; ++k)
        {
            SCOPED_TRACE(testing::Message() << "texel " << m << ", " << k + 1);
            const Engine::ColorRGBA texel = PartTexel(*grid, m, k + 1);
            EXPECT_NEAR(texel.r, 10.0f + 100.0f * static_cast<float>(m - 1), 1e-3f);
            EXPECT_NEAR(texel.g, 20.0f + 100.0f * static_cast<float>(k - 1), 1e-3f);
        }

    // Parts that outgrow the first 16 × 16 page move to the next size, with their texels.
    std::vector<std::unique_ptr<FFD>> more;
    for (int i = 0; i < 9; ++i)
    {
        more.push_back(Grid(GridXML(L"3")));
        more.back()->SetMatrixTexture(FFD::GetSharedMatrixTexture());
    }
    EXPECT_EQ(MatrixPage()->GetImageWidth(), 32);
    EXPECT_EQ(PartTexel(*grid, 0, 0), Engine::ColorRGBA(3, 2, 3, 2));
}

TEST_F(FFDTest, WritesOnlyWhenDirtyAndKeepsOtherParts)
{
    ASSERT_TRUE(FFD::CreateSharedMatrixTexture(128, 128));
    auto first = Grid(GridXML(L"3"));
    auto second = Grid(GridXML(L"3", L"", 500, 500, 800, 800));
    first->SetMatrixTexture(FFD::GetSharedMatrixTexture());
    second->SetMatrixTexture(FFD::GetSharedMatrixTexture());
    auto page = std::dynamic_pointer_cast<Fakes::MemoryTexture2D>(MatrixPage());
    ASSERT_TRUE(page);
    second->WriteMatrixTexture();
    const Engine::ColorRGBA secondsTexel = PartTexel(*second, 2, 2);

    const int locks = page->locks;
    first->WriteMatrixTexture();
    EXPECT_EQ(page->locks, locks + 1);
    first->WriteMatrixTexture();
    EXPECT_EQ(page->locks, locks + 1);
    EXPECT_EQ(PartTexel(*second, 2, 2), secondsTexel);

    // A lock that fails leaves the grid dirty for the next try.
    first->SetDirty();
    ASSERT_TRUE(page->Lock(Engine::RECTANGLE<int>(0, 0, 1, 1), Engine::LockFlags::READ, 0));
    first->WriteMatrixTexture();
    EXPECT_TRUE(first->IsDirty());
    page->Unlock(0);
    first->WriteMatrixTexture();
    EXPECT_FALSE(first->IsDirty());

    // A grid gone gives its part back.
    const size_t parts = FFD::GetSharedMatrixTexture()->GetPartCount();
    first.reset();
    EXPECT_EQ(FFD::GetSharedMatrixTexture()->GetPartCount(), parts - 1);
}

TEST_F(FFDTest, CopyGetsAPartOfItsOwn)
{
    ASSERT_TRUE(FFD::CreateSharedMatrixTexture(128, 128));
    auto grid = Grid(GridXML(L"3"));
    grid->SetMatrixTexture(FFD::GetSharedMatrixTexture());
    grid->WriteMatrixTexture();
    const FFD copy(*grid);
    EXPECT_TRUE(copy.IsDirty());
    ASSERT_TRUE(copy.GetMatrixPart());
    EXPECT_NE(copy.GetMatrixPart(), grid->GetMatrixPart());
    EXPECT_EQ(copy.MapPoint({1.0f, 0.5f}, Mode::DEFAULT), grid->MapPoint({1.0f, 0.5f}, Mode::DEFAULT));

    // Read again with more points, the grid's part grows with it.
    grid->Load(ParseElement(GridXML(L"5")));
    const auto part = grid->GetMatrixPart();
    ASSERT_TRUE(part);
    EXPECT_EQ(part->rect.right - part->rect.left, 8u);
    EXPECT_EQ(part->rect.bottom - part->rect.top, 9u);
    EXPECT_EQ(FFD::GetSharedMatrixTexture()->GetPartCount(), 2u);
}

TEST_F(FFDTest, MatrixTextureGoesWithTheRenderer)
{
    ASSERT_TRUE(FFD::CreateSharedMatrixTexture(128, 128));
    auto grid = Grid(GridXML(L"3"));
    grid->SetMatrixTexture(FFD::GetSharedMatrixTexture());
    DropRenderer();
    EXPECT_FALSE(FFD::GetSharedMatrixTexture());
    EXPECT_FALSE(FFD::HasSharedMatrixTexture());
    EXPECT_FALSE(grid->GetMatrixTexture());
    // The grid outlives the texture and lets go of its part without it.
    grid.reset();
}
