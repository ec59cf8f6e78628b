#include "game/misc/particles/ParticleContent.h"

#include "engine/engine/debug/UnitLog.h"
#include "engine/engine/xml/XMLNode.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <cwctype>
#include <limits>
#include <locale>
#include <sstream>
#include <vector>

namespace Misc
{
    namespace
    {
        thread_local const std::wstring* g_currentFile = nullptr;
        std::atomic<uint32_t> g_warnings{0};

        // A word the stream readers do not take but that names an infinite or undefined number.
        bool NamesNonFinite(const std::wstring& text)
        {
            size_t first = 0;
            while (first < text.size() && std::iswspace(static_cast<wint_t>(text[first])))
                ++first;
            if (first < text.size() && (text[first] == L'+' || text[first] == L'-'))
                ++first;
            std::wstring word;
            for (size_t i = first; i < text.size() && i < first + 3; ++i)
                word += static_cast<wchar_t>(std::towlower(static_cast<wint_t>(text[i])));
            return word == L"inf" || word == L"nan";
        }

        // The number as the engine's typed readers read it, by way of a wide string stream (0 for
        // a text that is none), and whether it is finite in the precision the caller keeps. A
        // number too large for a double makes the stream fail with its largest value, which
        // counts as infinite.
        bool ParseNumberByStream(const std::wstring& text, double& out, double limit)
        {
            std::wistringstream stream(text);
            stream.imbue(std::locale::classic());
            double parsed = 0.0;
            stream >> parsed;
            if (stream.fail() && std::fabs(parsed) == std::numeric_limits<double>::max())
                return false;
            if (!std::isfinite(parsed) || std::fabs(parsed) > limit)
                return false;
            out = parsed;
            return true;
        }

        // The same result. A plain decimal number, as content writes it, is read without a
        // stream: a particle file holds hundreds of them, and a stream costs more to make than
        // the number to read. Anything else (a sign the fast reader does not take, a number out
        // of range, a text that is none) goes the stream's way.
        bool ParseNumber(const std::wstring& text, double& out, double limit)
        {
            if (NamesNonFinite(text))
                return false;
            size_t first = 0;
            while (first < text.size() && std::iswspace(static_cast<wint_t>(text[first])))
                ++first;
            char narrow[64];
            size_t length = 0;
            for (size_t i = first; i < text.size() && length < sizeof(narrow); ++i)
            {
                const wchar_t unit = text[i];
                if (unit >= 0x80)
                    break;
                narrow[length++] = static_cast<char>(unit);
            }
            double parsed = 0.0;
            const std::from_chars_result read = std::from_chars(narrow, narrow + length, parsed);
            // A number that goes on in a way the fast reader stops at ("1e", "0x1p3") is the
            // stream's to judge.
            const bool stoppedEarly = read.ptr < narrow + length && std::strchr("eE.+-xXpP", *read.ptr);
            if (read.ec != std::errc() || length == sizeof(narrow) || stoppedEarly)
                return ParseNumberByStream(text, out, limit);
            if (!std::isfinite(parsed) || std::fabs(parsed) > limit)
                return false;
            out = parsed;
            return true;
        }

        constexpr double kFloatLimit = std::numeric_limits<float>::max();
        constexpr double kDoubleLimit = std::numeric_limits<double>::max();

        void WarnNotFinite(const wchar_t* method, const Engine::XML::Node& node, const wchar_t* key,
                           const std::wstring& text)
        {
            WarnContent(method, node, std::wstring(key) + L" \"" + text + L"\" is no finite number, kept as it was");
        }
    }

    const Engine::UnitLog& PartikelLog()
    {
        static const Engine::UnitLog* const log = new Engine::UnitLog(L"PARTIKEL", L"Logs\\Partikel.log");
        return *log;
    }

    PartikelFileScope::PartikelFileScope(const std::wstring& file) : outer(g_currentFile), file(file)
    {
        g_currentFile = &this->file;
    }

    PartikelFileScope::~PartikelFileScope()
    {
        g_currentFile = outer;
    }

    std::wstring ContentPlace(const Engine::XML::Node& node)
    {
        std::wstring place = g_currentFile ? *g_currentFile : std::wstring(L"document in memory");
        place += L", element ";
        place += node.GetName();
        return place;
    }

    void WarnContent(const wchar_t* method, const Engine::XML::Node& node, const std::wstring& message)
    {
        g_warnings.fetch_add(1, std::memory_order_relaxed);
        PartikelLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0, method, L": ", message, L" (",
                            ContentPlace(node), L")");
    }

    uint32_t PartikelContentWarnings()
    {
        return g_warnings.load(std::memory_order_relaxed);
    }

    bool ReadFloat(const wchar_t* method, const Engine::XML::Node& node, const wchar_t* key, float& value)
    {
        const Engine::XML::Attribute* attribute = node.GetAttribute(key);
        if (!attribute)
            return false;
        double parsed = 0.0;
        if (!ParseNumber(attribute->GetValue(), parsed, kFloatLimit))
        {
            WarnNotFinite(method, node, key, attribute->GetValue());
            return false;
        }
        value = static_cast<float>(parsed);
        return true;
    }

    bool ReadDouble(const wchar_t* method, const Engine::XML::Node& node, const wchar_t* key, double& value)
    {
        const Engine::XML::Attribute* attribute = node.GetAttribute(key);
        if (!attribute)
            return false;
        double parsed = 0.0;
        if (!ParseNumber(attribute->GetValue(), parsed, kDoubleLimit))
        {
            WarnNotFinite(method, node, key, attribute->GetValue());
            return false;
        }
        value = parsed;
        return true;
    }

    bool ReadFloats(const wchar_t* method, const Engine::XML::Node& node, const wchar_t* key, float* values, int count)
    {
        const Engine::XML::Attribute* attribute = node.GetAttribute(key);
        if (!attribute)
            return false;
        const std::vector<std::wstring> items = attribute->GetValueList(L' ').GetValues();
        std::vector<float> read(static_cast<size_t>(count), 0.0f);
        float last = 0.0f;
        for (int i = 0; i < count; ++i)
        {
            if (static_cast<size_t>(i) < items.size())
            {
                double parsed = 0.0;
                if (!ParseNumber(items[static_cast<size_t>(i)], parsed, kFloatLimit))
                {
                    WarnNotFinite(method, node, key, attribute->GetValue());
                    return false;
                }
                last = static_cast<float>(parsed);
            }
            read[static_cast<size_t>(i)] = last;
        }
        for (int i = 0; i < count; ++i)
            values[i] = read[static_cast<size_t>(i)];
        return true;
    }
}
