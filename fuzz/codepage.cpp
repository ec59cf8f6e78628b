// Code-page conversion: the input as bytes in every known page (and one unknown) to UTF-16 and
// back, and as UTF-16 units to bytes, with the sizes the Windows contract promises.
#include "FuzzSupport.h"

#include "platform/win32/system/CodePages.h"

#include <climits>
#include <string>
#include <vector>

namespace
{
    using FuzzSupport::Check;

    // The loop checks that any input converts in each of these pages, so a page that can reject
    // bytes does not belong here, nor does 437, which the target expects to be refused.
    constexpr unsigned kPages[] = {0, 850, 1252, 28591, 65001};

    // Measures, converts, then retries one unit short. A count of -1 makes the converter stop at
    // the first zero and include it; a count of 0 yields an empty string.
    std::wstring toWide(unsigned page, const char* bytes, int count)
    {
        const int needed = MultiByteToWideChar(page, 0, bytes, count, nullptr, 0);
        Check(count == 0 || needed > 0, "a known page converts every byte sequence");
        if (needed <= 0)
            return {};
        std::wstring wide(static_cast<size_t>(needed), L'\0');
        Check(MultiByteToWideChar(page, 0, bytes, count, wide.data(), needed) == needed,
              "bytes to UTF-16 writes the size it asked for");
        // A size of 0 would ask for the size instead.
        Check(needed == 1 || MultiByteToWideChar(page, 0, bytes, count, wide.data(), needed - 1) == 0,
              "bytes to UTF-16 refuses a destination one unit short");
        return wide;
    }

    // Unlike toWide, a result of 0 is not a failure here: empty text and a refused call both
    // return an empty string.
    std::string toBytes(unsigned page, const std::wstring& wide, const char* defaultChar, bool* usedDefault)
    {
        const int count = static_cast<int>(wide.size());
        const int needed = WideCharToMultiByte(page, 0, wide.data(), count, nullptr, 0, defaultChar, usedDefault);
        if (needed <= 0)
            return {};
        std::string bytes(static_cast<size_t>(needed), '\0');
        Check(WideCharToMultiByte(page, 0, wide.data(), count, bytes.data(), needed, defaultChar, usedDefault) ==
                  needed,
              "UTF-16 to bytes writes the size it asked for");
        return bytes;
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Counts are passed as int. A stray byte can become U+FFFD, which takes three bytes in UTF-8,
    // so the quarter limit keeps the way back within range too.
    if (size > INT_MAX / 4)
        return 0;
    const char* const bytes = reinterpret_cast<const char*>(data);
    const int count = static_cast<int>(size);

    for (const unsigned page : kPages)
    {
        const std::wstring wide = toWide(page, bytes, count);
        const std::string back = toBytes(page, wide, nullptr, nullptr);
        if (page == 28591)
            Check(back == std::string(bytes, size), "ISO 8859-1 goes back to the same bytes");
        // Compares the UTF-16 forms because malformed bytes do not survive: a lone 0xFF becomes
        // U+FFFD and returns as EF BF BD.
        if (page == 65001)
            Check(toWide(page, back.data(), static_cast<int>(back.size())) == wide,
                  "UTF-16 from UTF-8 comes back unchanged through UTF-8");
        else
        {
            bool usedDefault = false;
            // Run only for the size checks inside toBytes; UTF-8 is left out because it takes no
            // default character.
            toBytes(page, wide, "#", &usedDefault);
        }

        // The same bytes ended by a zero, measured by the converter itself.
        const std::string terminated = std::string(bytes, size) + '\0';
        // A zero inside the input ends the conversion early: 41 00 42 gives "A" and its zero.
        const std::wstring withZero = toWide(page, terminated.c_str(), -1);
        Check(!withZero.empty() && withZero.back() == L'\0', "a count of -1 converts the terminating zero");
    }
    Check(MultiByteToWideChar(437, 0, bytes, count, nullptr, 0) == 0, "an unknown page is refused");

    // The input as UTF-16 units, lone surrogates and all.
    std::wstring units;
    // Pairs are low byte first, and an odd last byte is dropped: five bytes give two units.
    for (size_t i = 0; i + 1 < size; i += 2)
        units += static_cast<wchar_t>(data[i] | data[i + 1] << 8);
    for (const unsigned page : kPages)
        toBytes(page, units, nullptr, nullptr);
    bool usedDefault = false;
    Check(units.empty() || WideCharToMultiByte(65001, 0, units.data(), static_cast<int>(units.size()), nullptr, 0, "?",
                                               &usedDefault) == 0,
          "UTF-8 refuses a default character");
    return 0;
}
