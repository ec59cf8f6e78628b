/*
 * Cuts document text into owned tokens, takes delimited spans out of a text, and converts between
 * reserved characters and entities. The cutting and removing are done by templates, CutIntoTokens
 * and RemoveSpansInPlace; the code here copies their results into strings of its own. The two
 * entity functions share one table and add to the end of out, keeping what it already holds.
 */
#include "engine/engine/xml/XMLToken.h"

#include "engine/engine/xml/XMLTextScan.h"

#include <algorithm>
#include <array>
#include <utility>

namespace Engine
{
    namespace XML
    {
        namespace
        {
            // The apostrophe must stay last, because kWritten drops the final entry to leave it
            // out of escaping.
            const std::array<std::pair<std::wstring_view, wchar_t>, 5> kEntities = {{
                {L"&amp;", L'&'},
                {L"&lt;", L'<'},
                {L"&gt;", L'>'},
                {L"&quot;", L'"'},
                {L"&apos;", L'\''},
            }};
            // The writer leaves the apostrophe alone: values stand between double quotes.
            const auto kWritten = std::pair(kEntities.begin(), kEntities.end() - 1);
        }

        std::vector<Token> Tokenize(std::wstring_view text)
        {
            TokenSpans<wchar_t> spans;
            CutIntoTokens(text, spans);
            std::vector<Token> tokens;
            tokens.reserve(spans.spans.size());
            // Each token copies its characters, so the result stays valid after text is gone.
            for (const TokenSpan& span : spans.spans)
                tokens.push_back({std::wstring(spans.Text(text, span)), span.kind});
            return tokens;
        }

        bool RemoveSpans(std::wstring_view text, std::wstring_view open, std::wstring_view close, std::wstring& out,
                         SpanRemovedListener* removed)
        {
            if (text.find(open) == std::wstring_view::npos)
                return false;
            // Works on a copy and moves it to out at the end, so text may be a view into out
            // itself.
            std::wstring rest(text);
            RemoveSpansInPlace<wchar_t>(rest, open, close, [removed](std::wstring_view removedText) {
                if (removed)
                    removed->Removed(std::wstring(removedText));
            });
            out = std::move(rest);
            return true;
        }

        void AppendEscaped(std::wstring& out, std::wstring_view text)
        {
            size_t from = 0;
            for (size_t i = 0; i < text.size(); ++i)
            {
                const wchar_t c = text[i];
                const auto entity =
                    std::find_if(kWritten.first, kWritten.second, [c](const auto& known) { return known.second == c; });
                if (entity == kWritten.second)
                    continue;
                // Copies the run of plain characters before the entity in one go: for "a<b" this
                // adds "a", then "&lt;", and the append after the loop adds "b".
                out.append(text.substr(from, i - from));
                out.append(entity->first);
                from = i + 1;
            }
            out.append(text.substr(from));
        }

        void AppendUnescaped(std::wstring& out, std::wstring_view text)
        {
            size_t from = 0;
            size_t amp = text.find(L'&');
            while (amp != std::wstring_view::npos)
            {
                const std::wstring_view rest = text.substr(amp);
                const auto entity = std::find_if(kEntities.begin(), kEntities.end(),
                                                 [rest](const auto& known) { return rest.starts_with(known.first); });
                if (entity == kEntities.end())
                {
                    // from stays where it is, so this "&" is copied later as part of the plain
                    // run.
                    amp = text.find(L'&', amp + 1);
                    continue;
                }
                out.append(text.substr(from, amp - from));
                out.push_back(entity->second);
                // The search goes on behind the entity, so its result is not read again:
                // "&amp;lt;" becomes "&lt;", not "<".
                from = amp + entity->first.size();
                amp = text.find(L'&', from);
            }
            out.append(text.substr(from));
        }
    }
}
