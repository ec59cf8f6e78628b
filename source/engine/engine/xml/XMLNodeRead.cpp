#include "engine/engine/xml/XMLNode.h"

#include "engine/engine/core/PrintableExcerpt.h"
#include "engine/engine/core/StringHelpers.h"
#include "engine/engine/xml/XMLNodeIO.h"
#include "engine/engine/xml/XMLReadAble.h"
#include "engine/engine/xml/XMLTextScan.h"
#include "engine/engine/xml/XMLToken.h"

#include "platform/win32/system/CodePages.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

namespace Engine
{
    namespace XML
    {
        namespace
        {
            const std::wstring kReadableElement(Syntax<wchar_t>::readableElement.View());

            constexpr int kXMLNodeReadDbg = LogLevel::DBG;
            constexpr int kXMLNodeReadInfo = LogLevel::INFO;
            constexpr int kXMLNodeReadErr = LogLevel::ERR;
            constexpr int kXMLNodeReadL0 = LogThreshold::L0;
            constexpr int kL3 = LogThreshold::L3;
            constexpr int kL4 = LogThreshold::L4;

            // The log indentation of the element being read, brought to the process-wide
            // indentation only before something may write a line. Raising and lowering that is an
            // atomic operation each time; done for each of hundreds of thousands of elements it
            // would cost more than anything else about them, while lines written are rare.
            class LogDepth
            {
            public:
                // Whether each element's counts are logged is asked once per document: asked for
                // each of its elements, it would cost more than some of them do.
                LogDepth() : itemsFoundWanted(NodeLog::Wanted(kXMLNodeReadDbg, kL4)) {}
                ~LogDepth()
                {
                    depth = 0;
                    Apply();
                }
                LogDepth(const LogDepth&) = delete;
                LogDepth& operator=(const LogDepth&) = delete;

                void Apply()
                {
                    for (; applied < depth; ++applied)
                        Log::IncIndent();
                    for (; applied > depth; --applied)
                        Log::DecIndent();
                }

                // One element deeper for as long as it lives.
                class Level
                {
                public:
                    explicit Level(LogDepth& owner) : owner(owner) { ++owner.depth; }
                    ~Level() { --owner.depth; }
                    Level(const Level&) = delete;
                    Level& operator=(const Level&) = delete;

                private:
                    LogDepth& owner;
                };

                const bool itemsFoundWanted;

            private:
                int depth = 0;
                int applied = 0;
            };

            // Names and values are a few characters long: a plain loop finds a mark in them sooner
            // than a library search gets going.
            template <typename Char>
            size_t FindShort(std::basic_string_view<Char> text, Char wanted)
            {
                for (size_t i = 0; i < text.size(); ++i)
                {
                    if (text[i] == wanted)
                        return i;
                }
                return std::basic_string_view<Char>::npos;
            }

            // Eight bytes at once: the high bit of each byte that is not ASCII, or that is an
            // ampersand when ampersands count. A byte is flagged exactly: a borrow out of a zero
            // byte only reaches the bytes above it, which are flagged then anyway or lie beyond
            // what is looked at.
            inline uint64_t UnplainBytes(uint64_t word, bool ampersands)
            {
                constexpr uint64_t highBits = 0x8080808080808080ull;
                uint64_t flagged = word & highBits;
                if (ampersands)
                {
                    const uint64_t zeroWhereAmpersand = word ^ 0x2626262626262626ull;
                    flagged |= (zeroWhereAmpersand - 0x0101010101010101ull) & ~zeroWhereAmpersand & highBits;
                }
                return flagged;
            }

            template <typename Word>
            Word LoadWord(const char* at)
            {
                Word word;
                std::memcpy(&word, at, sizeof(word));
                return word;
            }

            // Whether text widens unit by unit to its decoding: bytes must all be ASCII, and an
            // entity (when entities count) needs reading back. Names and values are a few
            // characters long, so short texts are looked at in one or two overlapping loads.
            template <typename Char>
            bool WidensAsIs(std::basic_string_view<Char> text, bool entitiesCount)
            {
                if constexpr (sizeof(Char) > 1)
                {
                    // Units of UTF-16 or wide text are taken as they are.
                    return !entitiesCount || FindShort(text, Char('&')) == std::basic_string_view<Char>::npos;
                }
                else
                {
                    const char* const data = text.data();
                    const size_t size = text.size();
                    uint64_t word = 0;
                    if (size >= 8)
                    {
                        uint64_t flagged = 0;
                        size_t i = 0;
                        for (; i + 8 <= size; i += 8)
                            flagged |= UnplainBytes(LoadWord<uint64_t>(data + i), entitiesCount);
                        if (i < size)
                            flagged |= UnplainBytes(LoadWord<uint64_t>(data + size - 8), entitiesCount);
                        return flagged == 0;
                    }
                    if (size >= 4)
                        word = LoadWord<uint32_t>(data) | uint64_t{LoadWord<uint32_t>(data + size - 4)} << 32;
                    else if (size > 0)
                    {
                        const auto byte = [](char c) { return uint64_t{static_cast<unsigned char>(c)}; };
                        // Repeats stand in for missing bytes; the upper five are blanks.
                        word = byte(data[0]) | byte(data[size / 2]) << 8 | byte(data[size - 1]) << 16 |
                               0x2020202020000000ull;
                    }
                    return UnplainBytes(word, entitiesCount) == 0;
                }
            }

            // The text as it is, one unit per character.
            template <typename Char>
            std::wstring Widened(std::basic_string_view<Char> text)
            {
                using Unit = std::make_unsigned_t<Char>;
                const auto* const units = reinterpret_cast<const Unit*>(text.data());
                return std::wstring(units, units + text.size());
            }

            // Wide text is taken as it is.
            struct WideDecoder
            {
                using Char = wchar_t;

                void Append(std::wstring& out, std::wstring_view text) const { out.append(text); }
            };

            // Bytes of a file in UTF-8 or a single-byte code page, decoded piece by piece. Most
            // pieces are plain ASCII, which reads the same in all of them; a piece decodes from
            // its first other byte on exactly as it would as a whole, since no character of these
            // encodings begins before it.
            struct ByteDecoder
            {
                using Char = char;

                void Append(std::wstring& out, std::string_view bytes) const
                {
                    const size_t ascii = AsciiPrefix(bytes);
                    const size_t before = out.size();
                    // One byte never gives more than one UTF-16 unit.
                    out.resize(before + bytes.size());
                    wchar_t* const written = out.data() + before;
                    for (size_t i = 0; i < ascii; ++i)
                        written[i] = static_cast<wchar_t>(bytes[i]);
                    if (ascii == bytes.size())
                        return;
                    const std::string_view rest = bytes.substr(ascii);
                    const int decoded =
                        rest.size() > INT_MAX
                            ? 0
                            : MultiByteToWideChar(codePage, 0, rest.data(), static_cast<int>(rest.size()),
                                                  written + ascii, static_cast<int>(rest.size()));
                    out.resize(before + ascii + static_cast<size_t>(std::max(decoded, 0)));
                }

                static size_t AsciiPrefix(std::string_view bytes)
                {
                    size_t i = 0;
                    while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80)
                        ++i;
                    return i;
                }

                uint32_t codePage;
            };

            // UTF-16 code units, one character each.
            struct Utf16Decoder
            {
                using Char = char16_t;

                void Append(std::wstring& out, std::u16string_view units) const
                {
                    out.append(units.begin(), units.end());
                }
            };

            // Tokens that own their texts, as callers of Node::load hand them in.
            class OwnedTokens
            {
            public:
                using Char = wchar_t;

                explicit OwnedTokens(const std::vector<Token>& tokens) : tokens(tokens) {}
                size_t Count() const { return tokens.size(); }
                int Kind(size_t index) const { return tokens[index].kind; }
                std::wstring_view Text(size_t index) const { return tokens[index].text; }
                size_t Children(size_t) const { return 0; }
                size_t Equals(size_t index) const { return FindShort(Text(index), L'='); }
                // Tokens handed in have no place in a text.
                size_t Offset(size_t) const { return std::wstring_view::npos; }

            private:
                const std::vector<Token>& tokens;
            };

            // Tokens that point into the text they were cut from.
            template <typename CharType>
            class SpanTokens
            {
            public:
                using Char = CharType;
                using View = std::basic_string_view<Char>;

                SpanTokens(View text, const TokenSpans<Char>& spans) : text(text), spans(spans) {}
                size_t Count() const { return spans.spans.size(); }
                int Kind(size_t index) const { return spans.spans[index].kind; }
                View Text(size_t index) const { return spans.Text(text, spans.spans[index]); }
                size_t Children(size_t index) const { return spans.spans[index].children; }
                // Attributes only.
                size_t Equals(size_t index) const { return spans.spans[index].children; }
                // Where the token stands in the text. A name that had to change stands in the side
                // text; the token before it stands in the text, at most a tag earlier.
                size_t Offset(size_t index) const
                {
                    for (size_t i = index + 1; i-- > 0;)
                    {
                        if (!spans.spans[i].inSide)
                            return spans.spans[i].start;
                    }
                    return 0;
                }

            private:
                View text;
                const TokenSpans<Char>& spans;
            };

            template <typename Char>
            bool IsClosingTag(std::basic_string_view<Char> text, std::basic_string_view<Char> name)
            {
                return text.size() == name.size() + 1 && text.front() == Char('/') && text.substr(1) == name;
            }

            template <typename Char>
            std::basic_string_view<Char> TrimBlanks(std::basic_string_view<Char> text)
            {
                if (text.empty() || (text.front() != Char(' ') && text.back() != Char(' ')))
                    return text;
                const size_t first = text.find_first_not_of(Char(' '));
                if (first == std::basic_string_view<Char>::npos)
                    return {};
                return text.substr(first, text.find_last_not_of(Char(' ')) + 1 - first);
            }

            bool ReadBool(const std::wstring& text)
            {
                return Property(text).GetValue<bool>();
            }

            void LogItemsFound(const Node& node, LogDepth& logDepth)
            {
                if (!logDepth.itemsFoundWanted)
                    return;
                logDepth.Apply();
                Log(kXMLNodeReadDbg, kL4, NodeLog::Category()).Begin(NodeLog::Output())
                    << L"Engine::XML::Node::load" << L" Node: " << node.GetName() << L" Items found N,P,A: "
                    << node.GetChildCount(std::wstring(), true) << L" " << node.GetPropertyCount() << L" "
                    << node.GetAttributes().size();
            }

            void LogNotClosed(const std::wstring& name, size_t line)
            {
                Log(kXMLNodeReadErr, kL3, NodeLog::Category()).Begin(NodeLog::Output())
                    << L"Engine::XML::Node::load" << L" Node: " << PrintableExcerpt(name) << L" not closed"
                    << NodeReader::Location(line);
            }

            void LogRemoved(const wchar_t* what, const std::wstring& text)
            {
                Log(kXMLNodeReadInfo, kL4, NodeLog::Category()).Begin(NodeLog::Output())
                    << L"Engine::XML::Node::Deserialize" << what << text;
            }

            // The text that entities are read back from: reused, so that reading a large document
            // does not allocate twice for every value that has them.
            std::wstring& ThreadRaw()
            {
                thread_local std::wstring raw;
                return raw;
            }

            // Decodes text into out, reading entities back when there are any.
            template <typename Decoder>
            void DecodeValue(const Decoder& decoder, std::basic_string_view<typename Decoder::Char> text,
                             std::wstring& out, std::wstring& raw)
            {
                out.clear();
                if (FindShort(text, typename Decoder::Char('&')) ==
                    std::basic_string_view<typename Decoder::Char>::npos)
                {
                    decoder.Append(out, text);
                    return;
                }
                raw.clear();
                decoder.Append(raw, text);
                AppendUnescaped(out, raw);
            }

            // A fresh text for a name or value that moves into its object: one allocation of
            // about the right size, and no second copy.
            template <typename Decoder>
            std::wstring Decoded(const Decoder& decoder, std::basic_string_view<typename Decoder::Char> text)
            {
                if (WidensAsIs(text, true))
                    return Widened(text);
                std::wstring out;
                DecodeValue(decoder, text, out, ThreadRaw());
                return out;
            }

            template <typename Decoder>
            std::wstring DecodedName(const Decoder& decoder, std::basic_string_view<typename Decoder::Char> text)
            {
                if (WidensAsIs(text, false))
                    return Widened(text);
                std::wstring out;
                decoder.Append(out, text);
                return out;
            }
        }

        namespace
        {
            // Where the removal of declarations and comments took text out, so that a place in
            // what is left can be told by its line in the file. While reading, each removal just
            // counts its line breaks.
            template <typename Char>
            class RemovedLines
            {
            public:
                using View = std::basic_string_view<Char>;

                // A removal pass over input begins.
                void BeginPass(View input)
                {
                    passInput = input;
                    removedInPass = 0;
                    passes.emplace_back();
                }

                void Removed(View removed)
                {
                    // A removal that joined an open across an earlier one is no longer where it
                    // stood; it is left out, which can only shift a line number.
                    const Char* const first = passInput.data();
                    if (removed.data() < first || removed.data() + removed.size() > first + passInput.size())
                        return;
                    const size_t at = static_cast<size_t>(removed.data() - first);
                    const auto breaks = static_cast<size_t>(std::count(removed.begin(), removed.end(), Char('\n')));
                    passes.back().push_back({at - removedInPass, removed.size(), breaks});
                    removedInPass += removed.size();
                }

                // The line, counted from 1, of the character at offset in the text left.
                size_t LineOf(View left, size_t offset) const
                {
                    offset = std::min(offset, left.size());
                    const View before = left.substr(0, offset);
                    size_t line = 1 + static_cast<size_t>(std::count(before.begin(), before.end(), Char('\n')));
                    for (auto pass = passes.rbegin(); pass != passes.rend(); ++pass)
                    {
                        size_t inInput = offset;
                        for (const Removal& removal : *pass)
                        {
                            if (removal.at > offset)
                                break;
                            line += removal.breaks;
                            inInput += removal.length;
                        }
                        offset = inInput;
                    }
                    return line;
                }

                // The breaks of the removed texts as they count for LineOf: those of a removal
                // count for every place in the text left from the first on that LineOf maps to it
                // or past it, found through the passes after its own. By that place, ascending.
                std::vector<std::pair<size_t, size_t>> RemovedBreaks() const
                {
                    std::vector<std::pair<size_t, size_t>> removed;
                    for (size_t pass = 0; pass < passes.size(); ++pass)
                    {
                        std::vector<size_t> from;
                        for (const Removal& removal : passes[pass])
                            from.push_back(removal.at);
                        for (size_t later = pass + 1; later < passes.size(); ++later)
                            MapBack(passes[later], from);
                        for (size_t i = 0; i < from.size(); ++i)
                        {
                            if (passes[pass][i].breaks != 0)
                                removed.emplace_back(from[i], passes[pass][i].breaks);
                        }
                    }
                    std::stable_sort(removed.begin(), removed.end(),
                                     [](const auto& a, const auto& b) { return a.first < b.first; });
                    return removed;
                }

            private:
                struct Removal
                {
                    // Where it was taken out, in what its pass left.
                    size_t at;
                    size_t length;
                    size_t breaks;
                };

                // Turns places in the text pass was given, ascending, into the first places in
                // what it left that LineOf maps to them or past them.
                static void MapBack(const std::vector<Removal>& pass, std::vector<size_t>& places)
                {
                    size_t next = 0;
                    size_t removed = 0;
                    size_t lastAt = 0;
                    for (size_t& place : places)
                    {
                        for (; next < pass.size() && place >= pass[next].at + removed; ++next)
                        {
                            removed += pass[next].length;
                            lastAt = pass[next].at;
                        }
                        place = std::max(place >= removed ? place - removed : 0, lastAt);
                    }
                }

                View passInput;
                size_t removedInPass = 0;
                std::vector<std::vector<Removal>> passes;
            };

            // The bits set in bits. Without a popcount instruction (the build targets the x86-64
            // baseline) std::popcount calls a library routine, which costs more than this.
            inline unsigned CountBits(uint64_t bits)
            {
                bits -= (bits >> 1) & 0x5555555555555555ull;
                bits = (bits & 0x3333333333333333ull) + ((bits >> 2) & 0x3333333333333333ull);
                bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0Full;
                return static_cast<unsigned>((bits * 0x0101010101010101ull) >> 56);
            }

            // What the builders of one document share besides its tokens.
            template <typename Char>
            struct Document
            {
                using View = std::basic_string_view<Char>;

                // The line of the token at offset, 0 when it is not known.
                size_t LineOf(size_t offset) const
                {
                    return lines && offset != View::npos ? lines->LineOf(text, offset) : 0;
                }

                // The same for the start tags of the elements, which are asked for in the order
                // they stand in: the line feeds are counted on from the element before, 64
                // characters at a time, so the text is looked through once.
                uint32_t LineAt(size_t offset)
                {
                    if (!lines || offset == View::npos)
                        return 0;
                    offset = std::min(offset, text.size());
                    if (offset < lastOffset)
                        StartCounting();
                    lastOffset = offset;
                    for (; removalsPassed < removals.size() && removals[removalsPassed].first <= offset;
                         ++removalsPassed)
                        removedBreaks += removals[removalsPassed].second;
                    while (64 * (block + 1) <= offset)
                    {
                        feedsBeforeBlock += CountBits(blockFeeds);
                        blockFeeds = ScanDetail::LineFeedBits(text, 64 * ++block);
                    }
                    const uint64_t before = (uint64_t{1} << (offset - 64 * block)) - 1;
                    const size_t line = 1 + feedsBeforeBlock + CountBits(blockFeeds & before) + removedBreaks;
                    return line > UINT32_MAX ? 0 : static_cast<uint32_t>(line);
                }

                void SetText(View read, const RemovedLines<Char>& removed)
                {
                    text = read;
                    lines = &removed;
                    removals = removed.RemovedBreaks();
                    StartCounting();
                }

                LogDepth logDepth;
                ReadBudget& budget = NodeReader::Budget();
                // The file the elements are read from.
                const uint32_t file = NodeReader::FileNumberBeingRead();
                // The text the tokens were cut from and what was removed before; without them
                // (tokens handed in) no line is known.
                View text;
                const RemovedLines<Char>* lines = nullptr;
                // The breaks of the removed texts; how far LineAt has gone through them and
                // through the text: the block of 64 characters it stands in, the line feeds
                // before that block, and those in it.
                std::vector<std::pair<size_t, size_t>> removals;
                size_t removalsPassed = 0;
                size_t removedBreaks = 0;
                size_t lastOffset = 0;
                size_t block = 0;
                size_t feedsBeforeBlock = 0;
                uint64_t blockFeeds = 0;
                // Where the element stands that went too deep.
                size_t tooDeepAt = View::npos;

            private:
                void StartCounting()
                {
                    removalsPassed = 0;
                    removedBreaks = 0;
                    block = 0;
                    feedsBeforeBlock = 0;
                    blockFeeds = ScanDetail::LineFeedBits(text, 0);
                }
            };

            // One element open for as long as it lives, counted through included documents.
            class OpenElement
            {
            public:
                explicit OpenElement(ReadBudget& budget) : budget(budget) { ++budget.depth; }
                ~OpenElement() { --budget.depth; }
                OpenElement(const OpenElement&) = delete;
                OpenElement& operator=(const OpenElement&) = delete;

            private:
                ReadBudget& budget;
            };
        }

        // Builds elements from tokens; one instance per element being read.
        template <typename Tokens, typename Decoder>
        class ElementBuilder
        {
        public:
            using Char = typename Tokens::Char;
            using View = std::basic_string_view<Char>;

            ElementBuilder(Node& node, const Tokens& tokens, const Decoder& decoder, bool removeUnreadable,
                           Document<Char>& document)
                : node(node), tokens(tokens), decoder(decoder), document(document), logDepth(document.logDepth),
                  budget(document.budget), removeUnreadable(removeUnreadable), dropUnreadable(removeUnreadable)
            {
            }

            // tokens[index] is the element's name; named tells that the node carries it already.
            void Build(unsigned& index, bool& ok, bool named)
            {
                const int kind = tokens.Kind(index);
                if (kind != Token::TAG && kind != Token::EMPTY_TAG)
                {
                    ok = false;
                    return;
                }
                const View name = tokens.Text(index);
                if (!named)
                    NodeReader::SetNameQuietly(node, DecodedName(decoder, name));
                const bool selfClosing = kind == Token::EMPTY_TAG;
                const size_t offset = tokens.Offset(index);
                NodeReader::SetPlace(node, document.file, document.LineAt(offset));
                Reserve(index);
                ++index;
                const LogDepth::Level indent(logDepth);
                const OpenElement open(budget);

                const bool closed = ReadContent(index, ok, name, selfClosing, offset);
                if (budget.Stopped())
                {
                    ok = false;
                    return;
                }
                if (sawCondition || sawInclude)
                    logDepth.Apply();
                if (sawCondition)
                    AttachCondition();
                if (sawInclude)
                    NodeReader::ReadIncludes(node, removeUnreadable);
                if (budget.Stopped())
                {
                    ok = false;
                    return;
                }
                if (closed)
                    LogItemsFound(node, logDepth);
            }

        private:
            static constexpr auto& kReadableName = Syntax<Char>::readableElement;
            static constexpr auto& kIncludeName = Syntax<Char>::includeElement;
            static constexpr auto& kRemoveReadableName = Syntax<Char>::removeReadableAttribute;

            // Returns whether the element ended before the tokens ran out.
            // offset is where the element's tag stands, for the log.
            bool ReadContent(unsigned& index, bool& ok, View name, bool selfClosing, size_t offset)
            {
                for (; index < tokens.Count(); ++index)
                {
                    const int kind = tokens.Kind(index);
                    const View text = tokens.Text(index);
                    if (IsClosingTag(text, name) || (selfClosing && kind != Token::ATTRIBUTE))
                    {
                        // Whatever ends a self-closing element belongs to the enclosing one.
                        if (selfClosing)
                            --index;
                        return true;
                    }
                    ReadToken(kind, text, index, ok);
                    // The element stops where a read stops; its caller says why.
                    if (budget.Stopped()) [[unlikely]]
                        return true;
                }
                if (!selfClosing && NodeLog::Wanted(kXMLNodeReadErr, kL3))
                {
                    std::wstring wideName;
                    decoder.Append(wideName, name);
                    logDepth.Apply();
                    LogNotClosed(wideName, document.LineOf(offset));
                }
                return false;
            }

            void ReadToken(int kind, View text, unsigned& index, bool& ok)
            {
                switch (kind)
                {
                case Token::TAG:
                case Token::EMPTY_TAG:
                    // A closing tag that closes nothing here, or a tag without a name, is passed over.
                    if (!text.empty() && text.front() != Char('/'))
                        ReadChild(text, index, ok);
                    return;
                case Token::PROPERTY:
                    node.GetProperties().emplace_back(Decoded(decoder, text));
                    return;
                case Token::ATTRIBUTE:
                    ReadAttribute(text, tokens.Equals(index), tokens.Offset(index));
                    return;
                default:
                    return;
                }
            }

            void ReadChild(View name, unsigned& index, bool& ok)
            {
                if (budget.depth >= ReadLimits::maxDepth) [[unlikely]]
                {
                    budget.tooDeep = true;
                    document.tooDeepAt = tokens.Offset(index);
                    return;
                }
                if (++budget.elements > ReadLimits::maxElements) [[unlikely]]
                {
                    NodeReader::Exceed(L"more than " + std::to_wstring(ReadLimits::maxElements) +
                                       L" elements in one read!");
                    return;
                }
                std::vector<Node>& children = NodeReader::Children(node);
                const size_t offset = tokens.Offset(index);
                Node& child = children.emplace_back(InPlaceText{}, [&] { return DecodedName(decoder, name); });
                ElementBuilder(child, tokens, decoder, dropUnreadable, document).Build(index, ok, true);
                // Built first, so that its content is passed over with it.
                if (!IsName(name)) [[unlikely]]
                {
                    LogRefusedName(L" element ", name, offset);
                    children.pop_back();
                    return;
                }
                // Only a child with a condition can be unreadable.
                if (dropUnreadable && child.GetReadAble())
                {
                    logDepth.Apply();
                    if (!child.IsReadable())
                    {
                        children.pop_back();
                        return;
                    }
                }
                sawCondition = sawCondition || name == kReadableName.View();
                sawInclude = sawInclude || name == kIncludeName.View();
            }

            // A quote, bracket or control character in a name comes of a damaged tag: taken, it
            // would be written back as it stands, and the file would no longer read past it.
            static bool IsName(View name)
            {
                for (const Char c : name)
                    // Bytes of a UTF-8 sequence are above 0x7F, read unsigned.
                    if (static_cast<std::make_unsigned_t<Char>>(c) < 0x20u || c == Char('"') || c == Char('\'') ||
                        c == Char('<') || c == Char('>'))
                        return false;
                return true;
            }

            void LogRefusedName(const wchar_t* what, View name, size_t offset)
            {
                if (!NodeLog::Wanted(kXMLNodeReadErr, kL3))
                    return;
                std::wstring wideName;
                decoder.Append(wideName, name);
                logDepth.Apply();
                Log(kXMLNodeReadErr, kL3, NodeLog::Category()).Begin(NodeLog::Output())
                    << L"Engine::XML::Node::load" << L" Node: " << node.GetName() << what << PrintableExcerpt(wideName)
                    << L" refused: no name" << NodeReader::Location(document.LineOf(offset));
            }

            // name="value": the name loses surrounding blanks, the value one double quote at
            // each end; entities in the value are read back.
            void ReadAttribute(View text, size_t equals, size_t offset)
            {
                const View name = TrimBlanks(text.substr(0, equals));
                if (!IsName(name)) [[unlikely]]
                {
                    LogRefusedName(L" attribute ", name, offset);
                    return;
                }
                View quoted = equals == View::npos ? View() : text.substr(equals + 1);
                if (quoted.starts_with(Char('"')))
                    quoted.remove_prefix(1);
                if (quoted.ends_with(Char('"')))
                    quoted.remove_suffix(1);

                // Only ASCII decodes to ASCII, so the name is known before it is decoded.
                if (name == kRemoveReadableName.View())
                {
                    dropUnreadable = ReadBool(Decoded(decoder, quoted));
                    return;
                }
                NodeReader::Attributes(node).emplace_back(
                    InPlaceText{}, [&] { return DecodedName(decoder, name); },
                    [&] { return Decoded(decoder, quoted); });
            }

            // Room for what the tags show this element holds, so nothing is moved while it grows.
            void Reserve(unsigned index)
            {
                unsigned count = 0;
                while (index + 1 + count < tokens.Count() && tokens.Kind(index + 1 + count) == Token::ATTRIBUTE)
                    ++count;
                std::vector<Attribute>& attributes = NodeReader::Attributes(node);
                attributes.reserve(attributes.size() + count);
                std::vector<Node>& children = NodeReader::Children(node);
                children.reserve(children.size() + tokens.Children(index));
            }

            void AttachCondition()
            {
                const Node* element = node.GetChild(kReadableElement, 0, true);
                if (!element)
                    return;
                auto condition = std::make_shared<ReadAble>();
                condition->Load(*element);
                node.SetReadAble(std::move(condition));
                node.RemoveChildren(kReadableElement, true);
            }

            Node& node;
            const Tokens& tokens;
            const Decoder& decoder;
            Document<Char>& document;
            LogDepth& logDepth;
            ReadBudget& budget;
            const bool removeUnreadable;
            bool dropUnreadable;
            bool sawCondition = false;
            bool sawInclude = false;
        };

        namespace
        {
            // A document that nests too deep fails on its own, leaving nothing of it behind; the
            // read it is part of goes on. One that ran over the read's budget fails with the read.
            template <typename Char>
            bool Finish(Node& node, Document<Char>& document, bool ok)
            {
                ReadBudget& budget = document.budget;
                if (budget.tooDeep)
                {
                    budget.tooDeep = false;
                    if (NodeLog::Wanted(kXMLNodeReadErr, kXMLNodeReadL0))
                        Log(kXMLNodeReadErr, kXMLNodeReadL0, NodeLog::Category()).Begin(NodeLog::Output())
                            << L"Engine::XML::Node::Deserialize" << L" Document refused: its elements nest deeper than "
                            << ReadLimits::maxDepth << L" levels"
                            << NodeReader::Location(document.LineOf(document.tooDeepAt)) << L"!";
                    node.Clear();
                    return false;
                }
                if (budget.exceeded)
                {
                    node.Clear();
                    return false;
                }
                return ok;
            }

            // Declarations and comments go, then the rest is cut into tokens and built into node.
            // alias, when given, is a text that clearing the node might take away. owned, when
            // given, holds the text and is the reader's own to change.
            template <typename Decoder>
            bool DeserializeText(Node& node, std::basic_string_view<typename Decoder::Char> text,
                                 const Decoder& decoder, bool removeUnreadable, const std::wstring* alias,
                                 std::basic_string<typename Decoder::Char>* owned = nullptr)
            {
                using Char = typename Decoder::Char;
                using String = std::basic_string<Char>;
                using View = std::basic_string_view<Char>;

                const NodeReader::ReadScope scope;
                if (NodeLog::Wanted(kXMLNodeReadDbg, kL3))
                    Log(kXMLNodeReadDbg, kL3, NodeLog::Category()).Begin(NodeLog::Output())
                        << L"Engine::XML::Node::Deserialize" << L" Try parsing XML STRING: ";

                const bool logRemovals = NodeLog::Wanted(kXMLNodeReadInfo, kL4);
                RemovedLines<Char> lines;
                const auto logger = [&](const wchar_t* what) {
                    return [&decoder, &lines, logRemovals, what](View removed) {
                        lines.Removed(removed);
                        if (!logRemovals)
                            return;
                        std::wstring wide;
                        decoder.Append(wide, removed);
                        LogRemoved(what, wide);
                    };
                };
                // Declarations and comments go from one working copy of the text, made by the
                // first removal only when there is something to remove and the text is not ours
                // already (a removal can join the halves of an open of the other kind, so the
                // second pass runs on what the first left).
                // The copy is a plain buffer: every character of it is written by the removal,
                // so it is not cleared first.
                std::unique_ptr<Char[]> work;
                View clean = text;
                const auto remove = [&](View open, View close, const wchar_t* what) {
                    lines.BeginPass(clean);
                    // A document usually begins with its declaration and has no other: what
                    // is left is then the rest of the text as it stands.
                    if (clean.starts_with(open))
                    {
                        const size_t found = ScanDetail::Find(clean, close, 0);
                        const size_t end = found == ScanDetail::npos ? clean.size() : found + close.size();
                        if (ScanDetail::Find(clean, open, end) == ScanDetail::npos)
                        {
                            logger(what)(clean.substr(0, end));
                            clean.remove_prefix(end);
                            return;
                        }
                    }
                    if (ScanDetail::Find(clean, open, 0) == ScanDetail::npos)
                        return;
                    // What is left is written where the text stands when the text is ours (the
                    // owned text, or the copy the first removal made), else into a new copy.
                    Char* into = nullptr;
                    if (owned)
                        into = owned->data() + (clean.data() - owned->data());
                    else if (work)
                        into = work.get() + (clean.data() - work.get());
                    else
                    {
                        work.reset(new Char[clean.size()]);
                        into = work.get();
                    }
                    clean = View(into, ScanDetail::RemoveSpansTo<Char>(clean, into, open, close, logger(what)));
                };
                remove(Syntax<Char>::declarationOpen.View(), Syntax<Char>::declarationClose.View(),
                       L" Header removed: ");
                remove(Syntax<Char>::commentOpen.View(), Syntax<Char>::commentClose.View(), L" Comment removed: ");
                // Clearing the node below must not pull the text away under the tokens.
                String own;
                const bool inText = clean.data() >= text.data() && clean.data() <= text.data() + text.size();
                if (alias && inText && NodeReader::Holds(node, *alias))
                {
                    own = String(clean);
                    clean = own;
                }

                TokenSpans<Char> spans;
                CutIntoTokens(clean, spans);
                if (spans.unended != ScanDetail::npos && NodeLog::Wanted(kXMLNodeReadErr, kL3))
                    Log(kXMLNodeReadErr, kL3, NodeLog::Category()).Begin(NodeLog::Output())
                        << L"Engine::XML::Node::Deserialize"
                        << (clean[spans.unended] == Char('<') ? L" Tag not ended, a double quote may be missing"
                                                              : L" Text property not ended")
                        << NodeReader::Location(lines.LineOf(clean, spans.unended)) << L": the rest is left out!";
                if (spans.spans.empty())
                {
                    if (NodeLog::Wanted(kXMLNodeReadErr, kL3))
                        Log(kXMLNodeReadErr, kL3, NodeLog::Category()).Begin(NodeLog::Output())
                            << L"Engine::XML::Node::Deserialize" << L" no Tokens found!";
                    return false;
                }
                if (NodeLog::Wanted(kXMLNodeReadDbg, kL3))
                    Log(kXMLNodeReadDbg, kL3, NodeLog::Category()).Begin(NodeLog::Output())
                        << L"Engine::XML::Node::Deserialize" << L" Tokens found: " << spans.spans.size();

                node.Clear();
                unsigned index = 0;
                bool ok = true;
                // No more objects than tokens: each makes an element, an attribute or a property.
                const Object::IdReservation ids(static_cast<uint32_t>(spans.spans.size()));
                const SpanTokens<Char> tokens(clean, spans);
                Document<Char> document;
                document.SetText(clean, lines);
                ElementBuilder<SpanTokens<Char>, Decoder>(node, tokens, decoder, removeUnreadable, document)
                    .Build(index, ok, false);
                return Finish(node, document, ok);
            }
        }

        namespace NodeLog
        {
            const std::wstring& Category()
            {
                static const std::wstring category = L"XML";
                return category;
            }

            LogOutput* Output()
            {
                static Output2FILEStream output(L"Logs\\XMLNode.log");
                return &output;
            }
        }

        void NodeReader::SetNameQuietly(Node& node, std::wstring_view name)
        {
            if (node.HasComponent<Name>())
                node.GetComponent<Name>()->name.assign(name);
            else
                node.AddComponent(new Name(std::wstring(name), &node));
        }

        void NodeReader::SetPlace(Node& node, uint32_t file, uint32_t line)
        {
            node.sourceFile = file;
            node.sourceLine = line;
        }

        std::vector<Node>& NodeReader::Children(Node& node)
        {
            return node.children;
        }

        std::vector<Attribute>& NodeReader::Attributes(Node& node)
        {
            return node.attributes;
        }

        bool NodeReader::Holds(const Node& node, const std::wstring& text)
        {
            if (node.HasComponent<Name>() && &node.GetName() == &text)
                return true;
            for (const Property& property : node.properties)
            {
                if (&property.GetValue() == &text)
                    return true;
            }
            for (const Attribute& attribute : node.attributes)
            {
                if (&attribute.GetValue() == &text || &attribute.GetName() == &text)
                    return true;
            }
            for (const Node& child : node.children)
            {
                if (Holds(child, text))
                    return true;
            }
            return false;
        }

        bool NodeReader::DeserializeBytes(Node& node, std::string_view bytes, uint32_t codePage, bool removeUnreadable)
        {
            return DeserializeText(node, bytes, ByteDecoder{codePage}, removeUnreadable, nullptr);
        }

        bool NodeReader::DeserializeUtf16(Node& node, std::string_view bytes, bool littleEndian, bool removeUnreadable)
        {
            // Whole units only: a lone last byte is no character.
            std::u16string units(bytes.size() / 2, u'\0');
            for (size_t i = 0; i < units.size(); ++i)
            {
                const auto low = static_cast<unsigned char>(bytes[2 * i + (littleEndian ? 0 : 1)]);
                const auto high = static_cast<unsigned char>(bytes[2 * i + (littleEndian ? 1 : 0)]);
                units[i] = static_cast<char16_t>(high << 8 | low);
            }
            return DeserializeText(node, std::u16string_view(units), Utf16Decoder(), removeUnreadable, nullptr, &units);
        }

        Node& Node::load(const std::vector<Token>& tokens, unsigned& index, bool& ok, bool removeUnreadable)
        {
            if (index >= tokens.size())
            {
                ok = false;
                return *this;
            }
            const Object::IdReservation ids(static_cast<uint32_t>(tokens.size() - index));
            const NodeReader::ReadScope scope;
            const OwnedTokens source(tokens);
            const WideDecoder decoder;
            Document<wchar_t> document;
            ElementBuilder<OwnedTokens, WideDecoder>(*this, source, decoder, removeUnreadable, document)
                .Build(index, ok, false);
            ok = Finish(*this, document, ok);
            return *this;
        }

        bool Node::Deserialize(const std::wstring& text, bool headerOnly, bool removeUnreadable)
        {
            if (!headerOnly)
                return DeserializeText(*this, std::wstring_view(text), WideDecoder(), removeUnreadable, &text);

            const std::wstring_view open = Syntax<wchar_t>::declarationOpen.View();
            const std::wstring_view close = Syntax<wchar_t>::declarationClose.View();
            const size_t start = text.find(open);
            if (start == std::wstring::npos)
                return false;
            const size_t found = text.find(close, start);
            const size_t end = found == std::wstring::npos ? text.size() : found + close.size();
            std::wstring declaration = text.substr(start, end - start);
            if (NodeLog::Wanted(kXMLNodeReadInfo, kL4))
                LogRemoved(L" Header removed: ", declaration);
            // "<?xml ... ?>" becomes "<Txml ... />": an element carrying the declaration's
            // attributes.
            declaration[1] = L'T';
            declaration[declaration.size() - 2] = L'/';
            return Deserialize(declaration, false, removeUnreadable);
        }
    }
}
