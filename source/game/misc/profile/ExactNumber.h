#pragma once

#include <cstdint>
#include <string>

namespace Misc
{
    // The text of a number that must come back unchanged from a file: statistics and scores add up
    // save after save, and six significant digits (the stream's default, which every other number
    // of the files keeps) would round them a little more each time. Six digits are used whenever
    // they read back exactly, so most values are written as before; otherwise the fewest digits, up
    // to 17, that do. General notation, classic locale, read back by the ordinary stream reading.
    std::wstring ExactDoubleText(double value);

    // Numbers read as a classic-locale wide stream reads them (the XML model's typed values), with
    // plain numbers, nearly all of them, read without building a stream: files hold thousands.
    double ReadDouble(const std::wstring& text);
    int32_t ReadInt(const std::wstring& text);
}
