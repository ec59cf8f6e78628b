#pragma once

#include <locale>
#include <string>

namespace TestSupport
{
    // Makes a German user's number punctuation (decimal comma, dots between thousands) the
    // global locale for one test and puts the previous one back after it. Text the engine reads
    // or writes must come out the same under it as under the classic locale.
    class GermanLocale
    {
    public:
        GermanLocale() : previous(std::locale::global(std::locale(std::locale::classic(), new Punctuation))) {}
        ~GermanLocale() { std::locale::global(previous); }

        GermanLocale(const GermanLocale&) = delete;
        GermanLocale& operator=(const GermanLocale&) = delete;

    private:
        struct Punctuation : std::numpunct<wchar_t>
        {
            wchar_t do_decimal_point() const override { return L','; }
            wchar_t do_thousands_sep() const override { return L'.'; }
            std::string do_grouping() const override { return "\3"; }
        };

        const std::locale previous;
    };
}
