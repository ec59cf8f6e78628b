#pragma once

// The scanning steps of the XML reader, for any character type: wide text for documents held in
// memory, and the bytes of a file in UTF-8 or a single-byte code page, which the reader scans
// without decoding them first. Every character the format itself uses is ASCII, and in those
// encodings an ASCII byte always stands for that character and never occurs inside another, so
// scanning the bytes finds exactly what scanning the decoded text would.

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine/XMLToken.h"

namespace Engine
{
    namespace XML
    {
        // An ASCII literal in the character type of the text it is compared with.
        template <typename Char, size_t N>
        struct AsciiLiteral
        {
            constexpr AsciiLiteral(const char (&text)[N])
            {
                for (size_t i = 0; i + 1 < N; ++i)
                    chars[i] = static_cast<Char>(text[i]);
            }
            constexpr std::basic_string_view<Char> View() const { return {chars.data(), N - 1}; }

            std::array<Char, N - 1> chars{};
        };

        template <typename Char>
        struct Syntax
        {
            static constexpr AsciiLiteral<Char, 6> declarationOpen{"<?xml"};
            static constexpr AsciiLiteral<Char, 3> declarationClose{"?>"};
            static constexpr AsciiLiteral<Char, 5> commentOpen{"<!--"};
            static constexpr AsciiLiteral<Char, 4> commentClose{"-->"};
            static constexpr AsciiLiteral<Char, 3> propertyClose{"|\""};
            static constexpr AsciiLiteral<Char, 3> escapedBlank{"%&"};
        };

        // A token that points into the text it was cut from, or into the side text where names
        // are kept that had to change ("%&" read back as a blank, a self-closing "/" taken out).
        // Reading a large document cuts hundreds of thousands of them; none owns memory.
        struct TokenSpan
        {
            uint32_t start = 0;
            uint32_t length = 0;
            // For a start tag: about how many elements it holds, so their room is made at once.
            uint32_t children = 0;
            uint8_t kind = Token::TAG;
            bool inSide = false;
        };

        template <typename Char>
        struct TokenSpans
        {
            using View = std::basic_string_view<Char>;

            std::vector<TokenSpan> spans;
            std::basic_string<Char> side;

            View Text(View text, const TokenSpan& span) const
            {
                const View from = span.inSide ? View(side) : text;
                return from.substr(span.start, span.length);
            }
        };

        namespace ScanDetail
        {
            constexpr size_t npos = std::string_view::npos;

            template <typename Char>
            size_t FindTagOrQuote(std::basic_string_view<Char> text, size_t from)
            {
                const Char* const data = text.data();
                for (size_t i = from; i < text.size(); ++i)
                {
                    if (data[i] == Char('<') || data[i] == Char('"'))
                        return i;
                }
                return npos;
            }

            // At least as many as the text has tokens: every tag has its "<", every attribute its
            // "=" and every text property its "|". Room made at once keeps a list of hundreds of
            // thousands of tokens from being copied as it grows.
            template <typename Char>
            size_t CountTokenMarks(std::basic_string_view<Char> text)
            {
                size_t count = 0;
                for (const Char c : text)
                    count += static_cast<size_t>(c == Char('<')) + static_cast<size_t>(c == Char('=')) +
                             static_cast<size_t>(c == Char('|'));
                return count;
            }

            // The '>' that ends a tag, passing over those between double quotes.
            template <typename Char>
            size_t FindTagEnd(std::basic_string_view<Char> text, size_t from)
            {
                const Char* const data = text.data();
                bool quoted = false;
                for (size_t i = from; i < text.size(); ++i)
                {
                    if (data[i] == Char('"'))
                        quoted = !quoted;
                    else if (data[i] == Char('>') && !quoted)
                        return i;
                }
                return npos;
            }

            template <typename Char>
            class TagCutter
            {
            public:
                using View = std::basic_string_view<Char>;

                TagCutter(View text, TokenSpans<Char>& out) : text(text), out(out) {}

                // The tag text between "<" and ">" starts at offset.
                void Cut(size_t offset, size_t length)
                {
                    const View tag = text.substr(offset, length);
                    const size_t blank = tag.find(Char(' '));
                    const size_t equals = tag.find(Char('='));
                    const bool attributesFirst = equals != npos && (blank == npos || equals < blank);
                    const size_t nameLength = attributesFirst ? 0 : std::min(blank, tag.size());

                    size_t last = tag.size();
                    while (last > 0 && (tag[last - 1] == Char(' ') || tag[last - 1] == Char('\t')))
                        --last;
                    const bool selfClosing = last > 0 && tag[last - 1] == Char('/');
                    const uint8_t kind = selfClosing ? Token::EMPTY_TAG : Token::TAG;

                    // Without a blank the name runs to the end of the tag, over the closing "/".
                    const size_t slash = (selfClosing && blank == npos && nameLength > 0) ? last - 1 : npos;
                    const View name = EmitName(offset, nameLength, slash, kind);
                    CountElement(name, kind);

                    if (name.empty() || attributesFirst)
                        CutAttributes(offset, tag.size());
                    else if (blank != npos)
                        CutAttributes(offset + blank, tag.size() - blank);
                }

            private:
                View EmitName(size_t offset, size_t length, size_t slash, uint8_t kind)
                {
                    const View name = text.substr(offset, length);
                    const View escaped = Syntax<Char>::escapedBlank.View();
                    const bool contiguous = slash == npos || slash + 1 == length;
                    const size_t keptLength = slash == npos ? length : length - 1;
                    if (contiguous && name.find(escaped) == npos)
                    {
                        Push(offset, keptLength, kind, false);
                        return name.substr(0, keptLength);
                    }

                    std::basic_string<Char> kept(name.substr(0, std::min(slash, length)));
                    if (slash != npos)
                        kept.append(name.substr(slash + 1));
                    const size_t start = out.side.size();
                    for (size_t i = 0; i < kept.size(); ++i)
                    {
                        const bool blank = View(kept).substr(i).starts_with(escaped);
                        out.side.push_back(blank ? Char(' ') : kept[i]);
                        i += blank ? 1 : 0;
                    }
                    Push(start, out.side.size() - start, kind, true);
                    return View(out.side).substr(start);
                }

                // Keeps count of the elements each start tag holds, as far as the tags show it.
                void CountElement(View name, uint8_t kind)
                {
                    if (name.empty())
                        return;
                    const bool closing = name.front() == Char('/');
                    if (closing)
                    {
                        if (!open.empty())
                            open.pop_back();
                        return;
                    }
                    if (!open.empty())
                        ++out.spans[open.back()].children;
                    if (kind == Token::TAG)
                        open.push_back(out.spans.size() - 1);
                }

                void CutAttributes(size_t offset, size_t length)
                {
                    View rest = text.substr(offset, length);
                    size_t restOffset = offset;
                    while (!rest.empty())
                    {
                        const size_t equals = rest.find(Char('='));
                        if (equals == npos)
                            return;
                        const size_t blank = rest.find(Char(' '));
                        const size_t start = (blank != npos && blank < equals) ? blank + 1 : 0;
                        const size_t opening = rest.find(Char('"'), equals + 1);
                        if (opening == npos)
                            return;
                        const size_t closing = rest.find(Char('"'), opening + 1);
                        if (closing == npos)
                            return;
                        Push(restOffset + start, closing + 1 - start, Token::ATTRIBUTE, false);
                        rest.remove_prefix(closing + 1);
                        restOffset += closing + 1;
                    }
                }

                void Push(size_t start, size_t length, uint8_t kind, bool inSide)
                {
                    out.spans.push_back({static_cast<uint32_t>(start), static_cast<uint32_t>(length), 0, kind, inSide});
                }

                View text;
                TokenSpans<Char>& out;
                std::vector<size_t> open;
            };

            // How many characters of open end the kept text while the rest of open begins the
            // text at from; the longest such beginning starts earliest. 0 when there is none.
            template <typename Char>
            size_t OpenAcrossJoint(std::basic_string_view<Char> kept, std::basic_string_view<Char> text, size_t from,
                                   std::basic_string_view<Char> open)
            {
                const size_t most = std::min(open.size() - 1, kept.size());
                for (size_t length = most; length > 0; --length)
                {
                    if (kept.substr(kept.size() - length) == open.substr(0, length) &&
                        text.substr(from).starts_with(open.substr(length)))
                    {
                        return length;
                    }
                }
                return 0;
            }

            // The end of the close that follows an open whose beginning (head) is kept text.
            template <typename Char>
            size_t FindCloseAcrossJoint(std::basic_string_view<Char> head, std::basic_string_view<Char> text,
                                        size_t from, std::basic_string_view<Char> close)
            {
                std::basic_string<Char> joint(head);
                joint.append(text.substr(from, close.size() - 1));
                const size_t found = joint.find(close);
                if (found != npos && found < head.size())
                    return from + std::max(found + close.size(), head.size()) - head.size();
                const size_t later = text.find(close, from);
                return later == npos ? text.size() : later + close.size();
            }
        }

        // Cuts a text whose declarations and comments are gone into tokens. A ">" between double
        // quotes does not end a tag, so attribute values may hold one. A tag or a text property
        // that is still open when the text ends yields nothing; so does a text of 4 G characters
        // or more.
        template <typename Char>
        void CutIntoTokens(std::basic_string_view<Char> text, TokenSpans<Char>& out)
        {
            using namespace ScanDetail;
            if (text.size() >= std::numeric_limits<uint32_t>::max())
                return;
            out.spans.reserve(out.spans.size() + CountTokenMarks(text));
            TagCutter<Char> tags(text, out);
            size_t position = 0;
            while (position < text.size())
            {
                const size_t next = FindTagOrQuote(text, position);
                if (next == npos)
                    return;
                if (text[next] == Char('<'))
                {
                    const size_t end = FindTagEnd(text, next + 1);
                    if (end == npos)
                        return;
                    tags.Cut(next + 1, end - next - 1);
                    position = end + 1;
                    continue;
                }
                // A double quote opens a text property only when a bar follows; otherwise the
                // character after it is swallowed.
                if (next + 1 >= text.size())
                    return;
                if (text[next + 1] != Char('|'))
                {
                    position = next + 2;
                    continue;
                }
                const size_t end = text.find(Syntax<Char>::propertyClose.View(), next + 2);
                if (end == npos)
                    return;
                out.spans.push_back({static_cast<uint32_t>(next + 2), static_cast<uint32_t>(end - next - 2), 0,
                                     Token::PROPERTY, false});
                position = end + 2;
            }
        }

        // Removes every span from open through the first close at or after it (or through the
        // end of the text when close never comes), exactly as finding the first open again and
        // again in the shrinking text would, so an open that a removal joins together is found
        // as well. The text shrinks where it stands: a document of several megabytes is not
        // copied for every kind of span it loses. Returns false, text untouched, when the text
        // holds no open. removed(view) hears every removed text.
        template <typename Char, typename Removed>
        bool RemoveSpansInPlace(std::basic_string<Char>& text, std::basic_string_view<Char> open,
                                std::basic_string_view<Char> close, Removed&& removed)
        {
            using namespace ScanDetail;
            using View = std::basic_string_view<Char>;
            if (View(text).find(open) == npos)
                return false;

            // What is kept is written to the front of the text, never beyond the place being
            // read: kept <= from throughout.
            Char* const data = text.data();
            const View all(data, text.size());
            size_t kept = 0;
            size_t from = 0;
            std::basic_string<Char> joint;
            while (true)
            {
                const size_t joined = OpenAcrossJoint(View(data, kept), all, from, open);
                if (joined > 0)
                {
                    // A removal brought the two halves of an open together.
                    joint.assign(data + kept - joined, joined);
                    const size_t end = FindCloseAcrossJoint<Char>(joint, all, from, close);
                    kept -= joined;
                    joint.append(all.substr(from, end - from));
                    removed(View(joint));
                    from = end;
                    continue;
                }
                const size_t position = all.find(open, from);
                if (position == npos)
                    break;
                std::char_traits<Char>::move(data + kept, data + from, position - from);
                kept += position - from;
                const size_t found = all.find(close, position);
                const size_t end = found == npos ? all.size() : found + close.size();
                removed(all.substr(position, end - position));
                from = end;
            }
            std::char_traits<Char>::move(data + kept, data + from, all.size() - from);
            text.resize(kept + all.size() - from);
            return true;
        }
    }
}
