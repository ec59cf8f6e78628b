#pragma once

// The scanning steps of the XML reader, for any character type: wide text for documents held in
// memory, and the bytes of a file in UTF-8 or a single-byte code page, which the reader scans
// without decoding them first. Every character the format itself uses is ASCII, and in those
// encodings an ASCII byte always stands for that character and never occurs inside another, so
// scanning the bytes finds exactly what scanning the decoded text would.

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/engine/xml/XMLToken.h"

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
            // Stands for a blank in an element name: written for each blank, read back as one.
            static constexpr AsciiLiteral<Char, 3> escapedBlank{"%&"};
            // The elements and the attribute the reader acts on, which the writer writes too.
            static constexpr AsciiLiteral<Char, 13> readableElement{"XML_READABLE"};
            static constexpr AsciiLiteral<Char, 20> removeReadableAttribute{"XML_REMOVE_READABLE"};
            static constexpr AsciiLiteral<Char, 12> includeElement{"XML_INCLUDE"};
        };

        // A token that points into the text it was cut from, or into the side text where names
        // are kept that had to change ("%&" read back as a blank, a self-closing "/" taken out).
        // Reading a large document cuts hundreds of thousands of them; none owns memory.
        struct TokenSpan
        {
            uint32_t start = 0;
            uint32_t length = 0;
            // For a start tag: about how many elements it holds, so their room is made at once.
            // For an attribute: where its "=" stands in it, which the reader needs once more.
            uint32_t children = 0;
            uint8_t kind = Token::TAG;
            bool inSide = false;
        };

        // The list the cutter appends to, hundreds of thousands of spans long. Its room is made
        // once, before cutting, for as many spans as the text can hold; appending then is a
        // store, and the room is not cleared first.
        class SpanList
        {
        public:
            SpanList() = default;
            SpanList(const SpanList&) = delete;
            SpanList& operator=(const SpanList&) = delete;

            void reserve(size_t wanted)
            {
                if (wanted > room)
                    Grow(wanted);
            }

            [[gnu::always_inline]] void push_back(const TokenSpan& span)
            {
                if (count == room) [[unlikely]]
                    Grow(room < 16 ? 16 : 2 * room);
                ::new (static_cast<void*>(storage.get() + count)) TokenSpan(span);
                ++count;
            }

            size_t size() const { return count; }
            bool empty() const { return count == 0; }
            TokenSpan& operator[](size_t index) { return Items()[index]; }
            const TokenSpan& operator[](size_t index) const { return Items()[index]; }
            TokenSpan& back() { return Items()[count - 1]; }
            const TokenSpan* begin() const { return Items(); }
            const TokenSpan* end() const { return Items() + count; }

        private:
            static_assert(std::is_trivially_copyable_v<TokenSpan> && std::is_trivially_destructible_v<TokenSpan>);

            struct Raw
            {
                alignas(TokenSpan) unsigned char bytes[sizeof(TokenSpan)];
            };

            // The spans made so far live at the start of the storage.
            TokenSpan* Items() const
            {
                return storage ? std::launder(reinterpret_cast<TokenSpan*>(storage.get())) : nullptr;
            }

            [[gnu::noinline]] void Grow(size_t wanted)
            {
                std::unique_ptr<Raw[]> grown(new Raw[wanted]);
                if (count != 0)
                    std::memcpy(static_cast<void*>(grown.get()), storage.get(), count * sizeof(TokenSpan));
                storage = std::move(grown);
                room = wanted;
            }

            std::unique_ptr<Raw[]> storage;
            size_t count = 0;
            size_t room = 0;
        };

        template <typename Char>
        struct TokenSpans
        {
            using View = std::basic_string_view<Char>;

            SpanList spans;
            std::basic_string<Char> side;
            // Where a tag or a text property begins that the text ends in, its "<" or its
            // opening double quote; npos when there is none. What follows it yields no token.
            size_t unended = std::basic_string_view<Char>::npos;

            // Spans are cut from within their text, so no bounds are checked here.
            View Text(View text, const TokenSpan& span) const
            {
                const Char* const from = span.inSide ? side.data() : text.data();
                return View(from + span.start, span.length);
            }
        };

        namespace ScanDetail
        {
            constexpr size_t npos = std::string_view::npos;

            // The marks a tag is cut at.
            enum Mark : uint8_t
            {
                BLANK,
                EQUALS,
                QUOTE,
                // The start of an escaped blank.
                PERCENT,
                MARKS
            };

            constexpr std::array<char, MARKS> markChars = {' ', '=', '"', '%'};

            // Looks at the text one character at a time: the way on machines without vector
            // instructions, and the measure the block scan is checked against.
            template <typename Char>
            class PlainScan
            {
            public:
                using View = std::basic_string_view<Char>;

                explicit PlainScan(View text) : text(text) {}

                // At least as many as the text has tokens: every tag has its "<", every attribute
                // its "=" and every text property its "|".
                size_t CountTokenMarks() const
                {
                    size_t count = 0;
                    for (const Char c : text)
                        count += static_cast<size_t>(c == Char('<')) + static_cast<size_t>(c == Char('=')) +
                                 static_cast<size_t>(c == Char('|'));
                    return count;
                }

                size_t FindTagOrQuote(size_t from) const
                {
                    for (size_t i = from; i < text.size(); ++i)
                    {
                        if (text[i] == Char('<') || text[i] == Char('"'))
                            return i;
                    }
                    return npos;
                }

                // The ">" that ends the tag whose text begins at from, passing over those between
                // double quotes. Next then looks for marks in that tag.
                size_t FindTagEnd(size_t from)
                {
                    bool quoted = false;
                    for (size_t i = from; i < text.size(); ++i)
                    {
                        if (text[i] == Char('"'))
                            quoted = !quoted;
                        else if (text[i] == Char('>') && !quoted)
                        {
                            tag = text.substr(from, i - from);
                            return i;
                        }
                    }
                    return npos;
                }

                template <typename Cut>
                void WithMarks(Cut&& cut) const
                {
                    cut(*this);
                }

                // The first mark in the tag at or after from, npos when there is none.
                size_t Next(Mark mark, size_t from) const
                {
                    const Char wanted = Char(markChars[mark]);
                    for (size_t i = from; i < tag.size(); ++i)
                    {
                        if (tag[i] == wanted)
                            return i;
                    }
                    return npos;
                }

            private:
                View text;
                View tag;
            };

#if defined(__SSE2__)
            // 16 characters as 16 bytes in which an ASCII character keeps its value and any other
            // becomes 0x7F or 0x80, neither of them a mark. Wider units are narrowed with signed
            // saturation, so a unit such as 0x3C00 cannot pass for "<".
            template <typename Char>
            __m128i Narrow16(const Char* data)
            {
                const auto* const at = reinterpret_cast<const __m128i*>(data);
                if constexpr (sizeof(Char) == 1)
                    return _mm_loadu_si128(at);
                else if constexpr (sizeof(Char) == 2)
                    return _mm_packs_epi16(_mm_loadu_si128(at), _mm_loadu_si128(at + 1));
                else
                {
                    static_assert(sizeof(Char) == 4);
                    const __m128i low = _mm_packs_epi32(_mm_loadu_si128(at), _mm_loadu_si128(at + 1));
                    const __m128i high = _mm_packs_epi32(_mm_loadu_si128(at + 2), _mm_loadu_si128(at + 3));
                    return _mm_packs_epi16(low, high);
                }
            }

            inline unsigned MaskOf(__m128i block, char wanted)
            {
                return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(wanted))));
            }

            // Bit i is set where an odd number of the quotes at 0 to i stand.
            inline unsigned QuoteParity(unsigned quotes)
            {
                quotes ^= quotes << 1;
                quotes ^= quotes << 2;
                quotes ^= quotes << 4;
                quotes ^= quotes << 8;
                return quotes & 0xFFFF;
            }

            // The 16 characters of text at at, narrowed; past the end of the text the block holds
            // zeros, which are no mark.
            template <typename Char>
            __m128i Block16(std::basic_string_view<Char> text, size_t at)
            {
                if (at + 16 <= text.size())
                    return Narrow16(text.data() + at);
                std::array<Char, 16> tail{};
                std::copy(text.data() + at, text.data() + text.size(), tail.begin());
                return Narrow16(tail.data());
            }

            // Looks at 16 characters at a time. Tags are short, so where the marks of a tag stand
            // is noted while its end is looked for; the cutter then finds each mark with a bit
            // search instead of walking the tag again for each of them.
            template <typename Char>
            class BlockScan
            {
            public:
                using View = std::basic_string_view<Char>;

                // One row of bits for each mark.
                using Rows = std::array<uint64_t, MARKS>;

                explicit BlockScan(View text) : text(text) {}

                size_t CountTokenMarks() const
                {
                    const auto marks = [](__m128i block) {
                        return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('<')),
                                                         _mm_cmpeq_epi8(block, _mm_set1_epi8('='))),
                                            _mm_cmpeq_epi8(block, _mm_set1_epi8('|')));
                    };
                    const auto sum = [](__m128i counts) {
                        const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
                        return static_cast<size_t>(_mm_cvtsi128_si32(sums)) +
                               static_cast<size_t>(_mm_extract_epi16(sums, 4));
                    };
                    const Char* const data = text.data();
                    const size_t blocks = text.size() / 16;
                    size_t count = 0;
                    for (size_t block = 0; block < blocks;)
                    {
                        // Each byte of counts adds up to 255 blocks before they are summed.
                        const size_t end = std::min(blocks, block + 255);
                        __m128i counts = _mm_setzero_si128();
                        for (; block < end; ++block)
                            counts = _mm_sub_epi8(counts, marks(Narrow16(data + 16 * block)));
                        count += sum(counts);
                    }
                    if (blocks * 16 < text.size())
                        count += sum(_mm_sub_epi8(_mm_setzero_si128(), marks(Block(blocks * 16))));
                    return count;
                }

                size_t FindTagOrQuote(size_t from) const
                {
                    for (size_t at = from; at < text.size(); at += 16)
                    {
                        const __m128i block = Block(at);
                        const unsigned found = MaskOf(block, '<') | MaskOf(block, '"');
                        if (found != 0)
                            return at + static_cast<size_t>(std::countr_zero(found));
                    }
                    return npos;
                }

                size_t FindTagEnd(size_t from)
                {
                    used = 0;
                    Rows word{};
                    unsigned quoted = 0;
                    for (size_t block = 0, at = from; at < text.size(); ++block, at += 16)
                    {
                        const __m128i chars = Block(at);
                        const unsigned quotes = MaskOf(chars, '"');
                        const unsigned shift = 16 * (block % 4);
                        for (size_t mark = 0; mark < MARKS; ++mark)
                        {
                            const unsigned bits = mark == QUOTE ? quotes : MaskOf(chars, markChars[mark]);
                            word[mark] |= uint64_t{bits} << shift;
                        }

                        const unsigned inside = QuoteParity(quotes) ^ quoted;
                        const unsigned ends = MaskOf(chars, '>') & ~inside;
                        if (ends != 0)
                        {
                            // What follows the tag is none of its marks.
                            const unsigned end = shift + static_cast<unsigned>(std::countr_zero(ends));
                            for (uint64_t& row : word)
                                row &= (uint64_t{1} << end) - 1;
                            Keep(word);
                            return at - 16 * (block % 4) + end;
                        }
                        quoted = (inside & 0x8000) != 0 ? 0xFFFF : 0;
                        if (block % 4 == 3)
                        {
                            Keep(word);
                            word = Rows{};
                        }
                    }
                    return npos;
                }

                // Marks of a tag whose text and ">" fit in one word, kept at hand.
                struct OneWord
                {
                    // from never passes the tag's ">", so it stays below 64.
                    size_t Next(Mark mark, size_t from) const
                    {
                        const uint64_t bits = rows[mark] & (~uint64_t{0} << from);
                        return bits != 0 ? static_cast<size_t>(std::countr_zero(bits)) : npos;
                    }

                    Rows rows;
                };

                // Hands the marks of the tag just found to cut, in one word when they fit.
                template <typename Cut>
                void WithMarks(Cut&& cut) const
                {
                    if (used == 1)
                        cut(OneWord{words[0]});
                    else
                        cut(*this);
                }

                size_t Next(Mark mark, size_t from) const
                {
                    size_t word = from / 64;
                    if (word >= used)
                        return npos;
                    uint64_t bits = words[word][mark] & (~uint64_t{0} << (from % 64));
                    while (bits == 0)
                    {
                        if (++word == used)
                            return npos;
                        bits = words[word][mark];
                    }
                    return word * 64 + static_cast<size_t>(std::countr_zero(bits));
                }

            private:
                __m128i Block(size_t at) const { return Block16(text, at); }

                void Keep(const Rows& word)
                {
                    if (used == words.size())
                        words.push_back(word);
                    else
                        words[used] = word;
                    ++used;
                }

                View text;
                // Bit i of a word stands for the tag's character 64 * word + i; the first used
                // words belong to the tag.
                std::vector<Rows> words;
                size_t used = 0;
            };

            template <typename Char>
            using Scan = BlockScan<Char>;

            // Where pattern (ASCII) first stands in text at or after from, as text.find. Documents
            // are full of "<", so looking for a pattern's first character alone stops all the
            // time; its first two characters together seldom stand anywhere but where it does.
            template <typename Char>
            size_t Find(std::basic_string_view<Char> text, std::basic_string_view<Char> pattern, size_t from)
            {
                // Narrowed blocks hold other characters as 0x7F or 0x80 and end in zeros.
                const auto plain = [](Char c) { return c > Char(0) && c < Char(0x7F); };
                if (pattern.size() < 2 || !plain(pattern[0]) || !plain(pattern[1]))
                    return text.find(pattern, from);
                const __m128i first = _mm_set1_epi8(static_cast<char>(pattern[0]));
                const __m128i second = _mm_set1_epi8(static_cast<char>(pattern[1]));
                size_t at = from;
                // Whole blocks straight from the text while both fit; a document is scanned
                // like this from end to end.
                for (; at + 17 <= text.size(); at += 16)
                {
                    const __m128i both = _mm_and_si128(_mm_cmpeq_epi8(Narrow16(text.data() + at), first),
                                                       _mm_cmpeq_epi8(Narrow16(text.data() + at + 1), second));
                    for (unsigned found = static_cast<unsigned>(_mm_movemask_epi8(both)); found != 0;
                         found &= found - 1)
                    {
                        const size_t position = at + static_cast<size_t>(std::countr_zero(found));
                        if (text.substr(position).starts_with(pattern))
                            return position;
                    }
                }
                for (; at + pattern.size() <= text.size(); at += 16)
                {
                    const __m128i both = _mm_and_si128(_mm_cmpeq_epi8(Block16(text, at), first),
                                                       _mm_cmpeq_epi8(Block16(text, at + 1), second));
                    for (unsigned found = static_cast<unsigned>(_mm_movemask_epi8(both)); found != 0;
                         found &= found - 1)
                    {
                        const size_t position = at + static_cast<size_t>(std::countr_zero(found));
                        if (text.substr(position).starts_with(pattern))
                            return position;
                    }
                }
                return npos;
            }
#else
            template <typename Char>
            size_t Find(std::basic_string_view<Char> text, std::basic_string_view<Char> pattern, size_t from)
            {
                return text.find(pattern, from);
            }

            template <typename Char>
            using Scan = PlainScan<Char>;
#endif

            // Which of the up to 64 characters of text from at are line feeds: bit i for the
            // character at + i. Whole blocks are looked at 16 characters at a time: the reader
            // looks through the whole of every document it reads.
            template <typename Char>
            uint64_t LineFeedBits(std::basic_string_view<Char> text, size_t at)
            {
                uint64_t bits = 0;
#if defined(__SSE2__)
                if (at + 64 <= text.size())
                {
                    const __m128i feed = _mm_set1_epi8('\n');
                    for (unsigned part = 0; part < 4; ++part)
                    {
                        const auto found = static_cast<unsigned>(
                            _mm_movemask_epi8(_mm_cmpeq_epi8(Narrow16(text.data() + at + 16 * part), feed)));
                        bits |= uint64_t{found} << (16 * part);
                    }
                    return bits;
                }
#endif
                const size_t end = std::min(text.size(), at + 64);
                for (size_t i = at; i < end; ++i)
                {
                    if (text[i] == Char('\n'))
                        bits |= uint64_t{1} << (i - at);
                }
                return bits;
            }

            template <typename Char>
            class TagCutter
            {
            public:
                using View = std::basic_string_view<Char>;

                TagCutter(View text, TokenSpans<Char>& out) : text(text), out(out) {}

                // The tag text between "<" and ">" starts at offset; marks finds what it holds.
                template <typename Marks>
                void Cut(size_t offset, size_t length, const Marks& marks)
                {
                    const View tag = text.substr(offset, length);
                    const size_t blank = marks.Next(BLANK, 0);
                    const size_t equals = marks.Next(EQUALS, 0);
                    const bool attributesFirst = equals != npos && (blank == npos || equals < blank);
                    const size_t nameLength = attributesFirst ? 0 : std::min(blank, tag.size());

                    size_t last = tag.size();
                    while (last > 0 && (tag[last - 1] == Char(' ') || tag[last - 1] == Char('\t')))
                        --last;
                    const bool selfClosing = last > 0 && tag[last - 1] == Char('/');
                    const uint8_t kind = selfClosing ? Token::EMPTY_TAG : Token::TAG;

                    // Without a blank the name runs to the end of the tag, over the closing "/".
                    const size_t slash = (selfClosing && blank == npos && nameLength > 0) ? last - 1 : npos;
                    const bool escapes = marks.Next(PERCENT, 0) < nameLength;
                    const View name = EmitName(offset, nameLength, slash, kind, escapes);
                    CountElement(name, kind);

                    if (name.empty() || attributesFirst)
                        CutAttributes(offset, 0, length, marks);
                    else if (blank != npos)
                        CutAttributes(offset, blank, length, marks);
                }

            private:
                // escapes tells whether the name holds a "%", the start of an escaped blank.
                View EmitName(size_t offset, size_t length, size_t slash, uint8_t kind, bool escapes)
                {
                    const bool contiguous = slash == npos || slash + 1 == length;
                    if (contiguous && !escapes)
                    {
                        const size_t keptLength = slash == npos ? length : length - 1;
                        Push(offset, keptLength, kind, false);
                        return View(text.data() + offset, keptLength);
                    }
                    return EmitChangedName(offset, length, slash, kind);
                }

                // Rare, so kept out of the way of the common case.
                [[gnu::noinline]] View EmitChangedName(size_t offset, size_t length, size_t slash, uint8_t kind)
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

                // The attributes of the tag at offset, from its character from on.
                template <typename Marks>
                void CutAttributes(size_t offset, size_t from, size_t length, const Marks& marks)
                {
                    while (from < length)
                    {
                        const size_t equals = marks.Next(EQUALS, from);
                        if (equals == npos)
                            return;
                        const size_t opening = marks.Next(QUOTE, equals + 1);
                        if (opening == npos)
                            return;
                        const size_t closing = marks.Next(QUOTE, opening + 1);
                        if (closing == npos)
                            return;
                        // The first blank before the "=" begins the attribute; without one it
                        // begins where the last one ended.
                        const size_t blank = marks.Next(BLANK, from);
                        const size_t start = blank < equals ? blank + 1 : from;
                        Push(offset + start, closing + 1 - start, Token::ATTRIBUTE, false);
                        out.spans.back().children = static_cast<uint32_t>(equals - start);
                        from = closing + 1;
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

            // Cuts the text with the scan given; see CutIntoTokens.
            template <typename Char, typename Scanner>
            void CutWith(std::basic_string_view<Char> text, TokenSpans<Char>& out)
            {
                if (text.size() >= std::numeric_limits<uint32_t>::max())
                    return;
                Scanner scan(text);
                // Room made at once keeps a list of hundreds of thousands of tokens from being
                // copied as it grows.
                out.spans.reserve(out.spans.size() + scan.CountTokenMarks());
                TagCutter<Char> tags(text, out);
                size_t position = 0;
                while (position < text.size())
                {
                    const size_t next = scan.FindTagOrQuote(position);
                    if (next == npos)
                        return;
                    if (text[next] == Char('<'))
                    {
                        const size_t end = scan.FindTagEnd(next + 1);
                        if (end == npos)
                        {
                            out.unended = next;
                            return;
                        }
                        scan.WithMarks([&](const auto& marks) { tags.Cut(next + 1, end - next - 1, marks); });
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
                    const size_t end = Find(text, Syntax<Char>::propertyClose.View(), next + 2);
                    if (end == npos)
                    {
                        out.unended = next;
                        return;
                    }
                    out.spans.push_back({static_cast<uint32_t>(next + 2), static_cast<uint32_t>(end - next - 2), 0,
                                         Token::PROPERTY, false});
                    position = end + 2;
                }
            }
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
                const size_t later = Find(text, close, from);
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
            ScanDetail::CutWith<Char, ScanDetail::Scan<Char>>(text, out);
        }

        namespace ScanDetail
        {
            // Writes source without its spans to destination, which may be source itself (what
            // is kept is then written to the front, never beyond the place being read: kept <=
            // from throughout) or has room for all of it. Returns the length kept.
            template <typename Char, typename Removed>
            size_t RemoveSpansTo(std::basic_string_view<Char> all, Char* destination, std::basic_string_view<Char> open,
                                 std::basic_string_view<Char> close, Removed&& removed)
            {
                using View = std::basic_string_view<Char>;
                Char* const data = destination;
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
                    const size_t position = Find(all, open, from);
                    if (position == npos)
                        break;
                    std::char_traits<Char>::move(data + kept, all.data() + from, position - from);
                    kept += position - from;
                    const size_t found = Find(all, close, position);
                    const size_t end = found == npos ? all.size() : found + close.size();
                    removed(all.substr(position, end - position));
                    from = end;
                }
                std::char_traits<Char>::move(data + kept, all.data() + from, all.size() - from);
                return kept + all.size() - from;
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
            using View = std::basic_string_view<Char>;
            if (ScanDetail::Find(View(text), open, 0) == ScanDetail::npos)
                return false;
            text.resize(ScanDetail::RemoveSpansTo<Char>(View(text), text.data(), open, close, removed));
            return true;
        }
    }
}
