// Colour texts of the data files ("0xFF8040C0", "R255G128B0A255", "Af0.5", ...), read over a
// colour that already has every channel set, then packed.
#include "FuzzSupport.h"

#include "engine/engine/math/ColorRGBA.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Engine::ColorRGBA colour(0.25f, 0.5f, 0.75f, 1.0f);
    colour.FromString(FuzzSupport::Text(data, size));
    colour.ToARGB();
    colour.ToABGR();
    Engine::ColorRGBA::Lerp(colour, Engine::ColorRGBA(0xFF102030u), 0.5f);
    return 0;
}
