// A level layout as a level reads it: the bytes as the layout document, read by the layout loader
// with a small tile set active (dropping an odd tile), once as they are and once with every kind
// made ordinary and bonus tiles ignored; then the neighbour lists with the deal keys, the pair
// count and the records' neighbour pass. Texture matrices may use the pictures of "fixture.tex".
#include "MahjonggFuzzFixture.h"

#include "game/mahjongg/board/Stein.h"
#include "game/mahjongg/levels/BaseLevel.h"
#include "game/mahjongg/levels/LevelTypeParams.h"

#include "game/mahjongg/levels/BoardLevel.h"

#include <cmath>
#include <numeric>

namespace
{
    const std::shared_ptr<Mahjongg::MahjonggPropertys>& Settings()
    {
        static const std::shared_ptr<Mahjongg::MahjonggPropertys> settings = [] {
            FuzzSupport::ScratchFolder::Get().Write(
                "pairs.tset",
                "<STEINSET NAME=\"PAIRS\"><TYP NAME=\"A\"/><TYP NAME=\"B\"><SAME>\"|C|\"</SAME></TYP>"
                "<TYP NAME=\"C\"><SAME>\"|B|\"\"|D|\"</SAME></TYP><TYP NAME=\"D\"><SAME>\"|C|\"</SAME></TYP></STEINSET>");
            auto made = MahjonggFuzz::MakeSettings();
            Engine::XML::Node list;
            list.Deserialize(L"<S><STEINSET_FILE FILE_NAME=\"pairs.tset\"/></S>", false, true);
            made->LoadSteinSets(list);
            return made;
        }();
        return settings;
    }

    // The layout's side limit, kept to a sensible range.
    float SideLimit(const Engine::XML::Node& layout)
    {
        float limit = 1.25f;
        layout.GetAttributeValue(limit, L"SIZE_FREE");
        return std::isfinite(limit) ? std::clamp(limit, 0.0f, 4.0f) : 1.25f;
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MahjonggFuzz::Prepare();
    Engine::XML::Node layout;
    if (!FuzzSupport::ReadDocument(data, size, layout))
        return 0;
    const std::shared_ptr<Mahjongg::MahjonggPropertys>& settings = Settings();
    FuzzSupport::Check(settings->HasSteinSet(), "the fixture tile set is active");
    for (const bool plain : {true, false})
    {
        Mahjongg::LevelTypeParams params;
        params.levelFile = L"input.xml";
        params.normalStonesOnly = !plain;
        settings->ignoreBonus = !plain;
        MahjonggTest::BoardLevel level(&params, settings);
        std::vector<Mahjongg::BoardPlace> places = level.Load(layout, true);

        FuzzSupport::Check(places.size() <= Mahjongg::BaseLevel::MaxLayoutPositions,
                           "no more positions than the limit");
        FuzzSupport::Check(level.tiles.size() % 2 == 0, "an odd tile is dropped");
        FuzzSupport::Check(level.tiles.size() <= places.size(), "every tile has its record");
        FuzzSupport::Check(std::accumulate(params.kindCounts.begin(), params.kindCounts.end(), size_t{0}) ==
                               places.size(),
                           "the kinds counted are the records made");
        FuzzSupport::Check(plain || !level.hasGoal, "no goal tile without goals");

        const float limit = SideLimit(layout);
        level.Recount(limit);
        for (const Mahjongg::Stein* tile : level.tiles)
            FuzzSupport::Check(tile->dealKey >= 1.0f && tile->dealKey <= static_cast<float>(level.tiles.size()) + 0.5f,
                               "a deal key counts at least the tile itself");
        const unsigned pairs = Mahjongg::BaseLevel::countPairs(level.tiles, level.tiles);
        FuzzSupport::Check(pairs <= level.tiles.size() * level.tiles.size() / 2, "pairs are counted once");
        Mahjongg::BaseLevel::computePlaceNeighbours(places, limit);
    }
    settings->ignoreBonus = false;
    return 0;
}
