/*
 * Runs a Mahjongg::Level on a layout given as a list of stones and keeps what it draws and signals
 * for a test to compare. The fixture's constructor writes and loads the tile set, then puts its
 * recording sprite into the GUI system, which outlives the test case; the destructor puts the
 * former sprite back. In between, Layout turns stones into text, Start makes a level of it, At
 * finds a tile by position and Click hits it through its screen point. A LevelSignals connected to
 * the level Start returns hears what is raised from then on, not what was raised while starting.
 */
#pragma once

#include "MahjonggFixture.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/gui/elements/GUIAnim.h"
#include "engine/gui/elements/GUIShape.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/render/sprite/ISprite.h"
#include "game/mahjongg/board/Stein.h"
#include "game/mahjongg/board/SteinSet.h"
#include "game/mahjongg/draw/SteinDrawer.h"
#include "game/mahjongg/levels/Level.h"
#include "game/mahjongg/levels/LevelTypeParams.h"
#include "game/misc/profile/Statistik.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

// What the tests of levels, drawers and cameras share: a tile set with pictures, layouts written
// as lists of stones, a board window with a quad of its own, and a sprite drawer that records
// the quads it is handed.
namespace MahjonggTest
{
    // Keeps every quad handed to it; draws nothing.
    class RecordingSprite : public Engine::ISprite
    {
    public:
        explicit RecordingSprite(Engine::IRenderer* renderer) : ISprite(L"RECORDING", renderer) {}

        // Answers true but leaves the recorded lists as they are, as ClearQueue does too; entries
        // pile up until a test clears them.
        bool Flush() override { return true; }
        bool ClearQueue() override { return true; }
        // The three caching calls answer false and leave the pointer they are handed untouched, so
        // no cache object ever comes from here.
        bool CreateCachedSprites(std::shared_ptr<Engine::CachedSprites>&) override { return false; }
        bool BeginCaching(std::shared_ptr<Engine::CachedSprites>&) override { return false; }
        bool EndCaching(std::shared_ptr<Engine::CachedSprites>) override { return false; }
        // Accepted and dropped: drawImpl and drawTriangleImpl leave no entry, so the lists hold
        // what came through DrawQuad and nothing else.
        bool drawImpl(const Engine::SpriteDraw&) override { return true; }
        bool drawTriangleImpl(const Engine::SpriteVertex&, const Engine::SpriteVertex&, const Engine::SpriteVertex&,
                              std::shared_ptr<Engine::Texture2D>) override
        {
            return true;
        }
        void applySpriteParamImpl() override {}
        bool initImpl() override { return true; }
        bool DrawQuad(const Engine::SpriteQuad& quad, const unsigned& = 0) override
        {
            quads.push_back(quad);
            // Copied at the moment of drawing, since the sprite setting can change before the next
            // quad. Both lists grow together: quads[i] was drawn with extraColors[i], so clear
            // both or neither.
            extraColors.push_back(GetSpriteParam().extraColor);
            return true;
        }

        // The drawn quads with that texture.
        std::vector<Engine::SpriteQuad> With(const std::shared_ptr<Engine::Texture2D>& texture) const
        {
            std::vector<Engine::SpriteQuad> out;
            // Compares the texture pointer, not its name or texels. The copies keep the drawing
            // order but lose their index into extraColors.
            for (const auto& quad : quads)
                if (quad.texture == texture)
                    out.push_back(quad);
            return out;
        }

        std::vector<Engine::SpriteQuad> quads;
        // The extra colour of the sprite setting each quad was drawn with.
        std::vector<Engine::ColorRGBA> extraColors;
    };

    // One stone of a layout: position, layer, type name and kind.
    struct Stone
    {
        float x;
        float y;
        int layer;
        std::wstring type;
        // Has a default, so a stone can be written with four values, as in {1, 2, 0, L"T3"}.
        std::wstring kind = L"NORMAL";
    };

    class LevelFixture : public ContentFolder
    {
    protected:
        LevelFixture()
        {
            // The order matters: the tile set names fixture.tex, so the textures and draw.tset
            // must both be in the folder before LoadSteinSets reads them.
            WriteFixtureTextures();
            std::wstring set =
                L"<STEINSET NAME=\"DRAW\" SIZE=\"44 60\" SHIFT_IN_EBENE=\"36 59\" TEXTUR_SHADOW=\"shadow\""
                L" TEXTUR_MARK=\"mark\" TEXTUR_HOVER=\"hover\" TEXTUR_TIP=\"tip\""
                L" TEXTUR_NEUTRAL=\"neutral\"><TEXTURE_FILE FILE_NAME=\"fixture.tex\"/>";
            // Makes the types T0 to T35. They differ in name alone and share the same face, goal
            // and cap pictures, so a drawn texture does not tell which type a quad belongs to.
            for (int type = 0; type < kTypes; ++type)
                set += L"<TYP NAME=\"T" + std::to_wstring(type) +
                       L"\" TEXTUR_NORMAL=\"face_a\" TEXTUR_GOAL=\"goal_a\" TEXTUR_PRECAP_NORMAL=\"cap\"/>";
            set += L"<TEXTUREN_0><TIEFENTEXTUR END_AT=\"1.0\" TEXTUR_SLICE=\"side_body\"/>"
                   L"<TIEFENTEXTUR END_AT=\"0.5\" TEXTUR_SLICE=\"side_back\"/></TEXTUREN_0></STEINSET>";
            Write("draw.tset", set);
            settings = MakeSettings();
            settings->LoadSteinSets(Parse(L"<S><STEINSET_FILE FILE_NAME=\"draw.tset\"/></S>"));
            // The board is 512 wide and 384 high with its centre at (356, 242); its corner is off
            // the origin, so screen and board coordinates differ.
            board = MakeWindow(L"DRAW_LEVEL", 100.0f, 50.0f, 612.0f, 434.0f);
            Engine::GUISystem* system = Engine::MyEngine::GetInstance()->GetGUISystem();
            sprite = std::make_unique<RecordingSprite>(renderer.get());
            // Must be read before SetSprite replaces it, or the destructor would put back the
            // sprite that is about to be destroyed.
            savedSprite = system->GetSprite();
            system->SetSprite(sprite.get());
        }
        // Runs before the members are destroyed, so the GUI system has let go of the raw pointer
        // by the time the unique_ptr deletes the sprite.
        ~LevelFixture() override { Engine::MyEngine::GetInstance()->GetGUISystem()->SetSprite(savedSprite); }

        // A window whose quad is the screen rectangle given.
        static std::shared_ptr<Engine::GUIWindow> MakeWindow(const std::wstring& name, float left, float top,
                                                             float right, float bottom)
        {
            auto window = std::make_shared<Engine::GUIWindow>();
            window->GetComponent<Engine::Name>()->SetName(name);
            window->SetSharedPtr(window);
            Engine::GUIShape& shape = window->GetCurrentState().shape;
            // The relative part is zero on all sides, so the absolute rectangle alone gives the
            // corners. The state is edited directly, hence InvalidateFromState afterwards.
            shape.SetRelativ(Engine::QUAD<float>(Engine::RECTANGLE<float>(0.0f, 0.0f, 0.0f, 0.0f)));
            shape.SetAbsolut(Engine::QUAD<float>(Engine::RECTANGLE<float>(left, top, right, bottom)));
            window->InvalidateFromState();
            return window;
        }

        std::shared_ptr<Engine::Texture2D> Texture(const wchar_t* name)
        {
            // The manager hands out a weak reference; the result is null if no texture stands
            // behind it.
            return settings->GetTextureManager()->GetTexture2D(name).lock();
        }

        static std::wstring Layout(const std::vector<Stone>& stones, const std::wstring& attributes = L"")
        {
            std::wstring text = L"<LAYOUT " + attributes + L">";
            for (const Stone& stone : stones)
                text += L"<STEIN POSITION=\"" + std::to_wstring(stone.x) + L" " + std::to_wstring(stone.y) +
                        L"\" EBENE=\"" + std::to_wstring(stone.layer) + L"\" TYP=\"" + stone.kind + L"\"" +
                        (stone.type.empty() ? L"" : L" STEIN_NAME=\"" + stone.type + L"\"") + L"/>";
            return text + L"</LAYOUT>";
        }

        // A level on the layout, started and settled, its lists counted by the settled poses.
        std::unique_ptr<Mahjongg::Level> Start(const std::wstring& layout)
        {
            // Each call overwrites the same file and the same levelFile. Other fields of params
            // stay as the test set them, so set them before calling Start.
            Write("test.lay", layout);
            params.levelFile = L"test.lay";
            // The level gets the address of the fixture's params, so it should not outlive the
            // fixture; a local in the test body does not.
            auto level = std::make_unique<Mahjongg::Level>(&params, board, nullptr, settings);
            level->FinishStart(false);
            level->Update(0.0);
            return level;
        }

        // The centre of the tile's face as last drawn.
        static cml::vector2f Centre(const Mahjongg::Stein* tile)
        {
            // Reads the quad left by the last drawing, so it is out of date after a tile has moved
            // until the drawer rebuilds.
            return tile->screenQuad.GetPoint(cml::vector2f(0.5f, 0.5f));
        }

        bool Click(Mahjongg::Level& level, const Mahjongg::Stein* tile)
        {
            // Brings the screen quads up to date before Centre reads one. OnClick receives just
            // that point, not the tile, so the level itself decides which tile was hit.
            level.GetDrawer()->Rebuild();
            return level.OnClick(Centre(tile));
        }

        // The tile of the level standing at (x, y, layer).
        static Mahjongg::Stein* At(const Mahjongg::Level& level, float x, float y, int layer = 0)
        {
            for (Mahjongg::Stein* tile : level.GetTiles())
            {
                // Looks at the target pose, so a tile still moving is found where it is heading.
                // The comparison is exact: pass the same numbers the layout was given.
                const Mahjongg::PosRotEbene& pose = tile->GetTargetPose();
                if (pose.x == x && pose.y == y && pose.ebene == static_cast<float>(layer))
                    return tile;
            }
            // Check for null before passing the result to Click, since Centre dereferences it.
            return nullptr;
        }

        static constexpr int kTypes = 36;
        // Released with the other members here, before ContentFolder's destructor uninstalls the
        // renderer; a copy kept beyond the test would break that order.
        std::shared_ptr<Mahjongg::MahjonggPropertys> settings;
        // Hides the display parameters of the same name in ContentFolder, which the renderer was
        // made with.
        Mahjongg::LevelTypeParams params;
        std::shared_ptr<Engine::GUIWindow> board;
        std::unique_ptr<RecordingSprite> sprite;
        Engine::ISprite* savedSprite = nullptr;
    };

    // Records the signals of a level.
    class LevelSignals : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        // Takes the base class, so it can listen to levels other than Mahjongg::Level.
        explicit LevelSignals(Mahjongg::BaseLevel& level)
        {
            level.LevelEnded.connect(this, &LevelSignals::onEnded, 0x7FFFFFFF);
            level.NoMoves.connect(this, &LevelSignals::onNoMoves, 0x7FFFFFFF);
            level.MoveCount.connect(this, &LevelSignals::onMoveCount, 0x7FFFFFFF);
            level.MoveDone.connect(this, &LevelSignals::onMoveDone, 0x7FFFFFFF);
            level.PairRemoved.connect(this, &LevelSignals::onPair, 0x7FFFFFFF);
            level.NoMatch.connect(this, &LevelSignals::onNoMatch, 0x7FFFFFFF);
            level.MultiplierChanged.connect(this, &LevelSignals::onMultiplier, 0x7FFFFFFF);
            level.Combo.connect(this, &LevelSignals::onCombo, 0x7FFFFFFF);
            level.ComboBroken.connect(this, &LevelSignals::onBroken, 0x7FFFFFFF);
        }

        int32_t onEnded(const double& points, const bool& won, const unsigned long& left)
        {
            // Stored in the order points, won, left, which is the order for std::get.
            ended.emplace_back(points, won, left);
            return 0;
        }
        int32_t onNoMoves(bool none)
        {
            // Keeps the flag of each report, so a report of false can be told from no report at
            // all.
            noMoves.push_back(none);
            return 0;
        }
        int32_t onMoveCount(int count)
        {
            moveCounts.push_back(count);
            return 0;
        }
        int32_t onMoveDone()
        {
            ++movesDone;
            return 0;
        }
        int32_t onPair(Mahjongg::Stein* a, Mahjongg::Stein* b)
        {
            pairs.emplace_back(a, b);
            return 0;
        }
        int32_t onNoMatch()
        {
            ++noMatches;
            return 0;
        }
        int32_t onMultiplier(float multiplier, unsigned long length)
        {
            multipliers.emplace_back(multiplier, length);
            return 0;
        }
        int32_t onCombo(unsigned long length)
        {
            combos.push_back(length);
            return 0;
        }
        int32_t onBroken(float multiplier, unsigned long length)
        {
            broken.emplace_back(multiplier, length);
            return 0;
        }

        std::vector<std::tuple<double, bool, unsigned long>> ended;
        std::vector<bool> noMoves;
        std::vector<int> moveCounts;
        int movesDone = 0;
        // Plain pointers into the level: compare them freely, but do not dereference them once
        // their tiles may be gone.
        std::vector<std::pair<Mahjongg::Stein*, Mahjongg::Stein*>> pairs;
        int noMatches = 0;
        std::vector<std::pair<float, unsigned long>> multipliers;
        std::vector<unsigned long> combos;
        std::vector<std::pair<float, unsigned long>> broken;
    };
}
