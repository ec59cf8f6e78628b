/*
 * Compiles the interpolation templates for the listed value types; the header declares the same
 * ones extern, so a type added to one list belongs in the other.
 */
#include "engine/engine/math/LinearInterpolation.h"

namespace Engine
{
    // The value types the engine animates; compiled once here.
    template class LinearInterpolation<float, float>;
    template class LinearInterpolation<cml::vector<float, cml::fixed<2, -1>>, float>;
    template class LinearInterpolation<cml::vector<float, cml::fixed<4, -1>>, float>;
    template class LinearInterpolation<ColorRGBA, float>;
    template class LinearInterpolation<QUAD<float>, float>;
    template class LinearInterpolation<RECTANGLE<float>, float>;
    template class LinearMultiInterpolation<float, float>;
}
