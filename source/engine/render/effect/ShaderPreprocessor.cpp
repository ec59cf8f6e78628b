#include "engine/render/effect/ShaderPreprocessor.h"

#include "engine/engine/core/StringHelpers.h"

#include <cstdint>
#include <deque>
#include <map>
#include <string_view>

namespace Engine
{
    namespace
    {
        enum class Directive
        {
            None,
            Include,
            Define,
            Undef,
            Ifdef,
            Ifndef,
            Else,
            Endif
        };

        bool isDelimiter(wchar_t c)
        {
            switch (c)
            {
            case L' ':
            case L'\t':
            case L'\n':
            case L'\r':
            case L'(':
            case L')':
            case L'{':
            case L'}':
            case L'=':
            case L';':
            case L',':
            case L'-':
            case L'+':
            case L'*':
            case L'/':
            case L'"':
                return true;
            default:
                return false;
            }
        }

        // The engine's lower-casing turns only A-Z into ASCII letters, so a token is a directive
        // word exactly when it matches the word with A-Z folded.
        bool sameWord(std::wstring_view token, std::wstring_view lower)
        {
            if (token.size() != lower.size())
                return false;
            for (size_t i = 0; i < token.size(); ++i)
            {
                wchar_t c = token[i];
                if (c >= L'A' && c <= L'Z')
                    c = static_cast<wchar_t>(c - L'A' + L'a');
                if (c != lower[i])
                    return false;
            }
            return true;
        }

        Directive directiveOf(std::wstring_view token)
        {
            if (token.size() < 5 || token[0] != L'#')
                return Directive::None;
            static constexpr std::pair<std::wstring_view, Directive> kWords[] = {
                {L"#include", Directive::Include}, {L"#define", Directive::Define}, {L"#undef", Directive::Undef},
                {L"#ifdef", Directive::Ifdef},     {L"#ifndef", Directive::Ifndef}, {L"#else", Directive::Else},
                {L"#endif", Directive::Endif}};
            for (const auto& [word, directive] : kWords)
                if (sameWord(token, word))
                    return directive;
            return Directive::None;
        }

        // One token: a piece of a text the run keeps to its end, the include chain it came from
        // (so that a nested include can be checked against the files open around it) and its
        // neighbours in the list. Removing and inserting tokens relinks them and moves nothing,
        // so a run costs what its text costs, however many includes and macros it splices in.
        struct Token
        {
            const wchar_t* text = nullptr;
            uint32_t length = 0;
            uint32_t chain = 0;
            uint32_t previous = 0;
            uint32_t next = 0;

            std::wstring_view View() const { return {text, length}; }
            bool IsLineEnd() const { return length == 1 && (*text == L'\n' || *text == L'\r'); }
            bool IsQuote() const { return length == 1 && *text == L'"'; }
        };

        // A chain: the file that opened it and its parent chain.
        struct Chain
        {
            std::wstring file;
            size_t parent = 0;
            size_t depth = 0;
        };

        class PreprocessRun
        {
        public:
            PreprocessRun(const ShaderPreprocessor::Macros& macros, const ShaderPreprocessor::IncludeOpener& opener,
                          const ShaderPreprocessor::Note& note)
                : opener(opener), note(note)
            {
                for (const auto& [name, definition] : macros)
                    table[name] = &definition;
                chains.push_back(Chain{});
                tokens.resize(2);
                tokens[kHead].next = kTail;
                tokens[kTail].previous = kHead;
            }

            std::wstring Process(const std::wstring& source)
            {
                uint32_t i = Insert(kTail, source, 0, true);
                while (i != kTail && !stopped)
                    i = Step(i);
                size_t length = 0;
                for (uint32_t k = tokens[kHead].next; k != kTail; k = tokens[k].next)
                    length += tokens[k].length;
                std::wstring out;
                out.reserve(length);
                for (uint32_t k = tokens[kHead].next; k != kTail; k = tokens[k].next)
                    out.append(tokens[k].text, tokens[k].length);
                return out;
            }

        private:
            static constexpr uint32_t kHead = 0;
            static constexpr uint32_t kTail = 1;

            // Cuts text into tokens linked in before the token at; the first of them, or at when
            // the text is empty. Counted: they lie ahead of the scan.
            uint32_t Insert(uint32_t at, const std::wstring& text, size_t chain, bool counted)
            {
                uint32_t previous = tokens[at].previous;
                const uint32_t before = previous;
                size_t start = 0;
                const auto add = [&](size_t from, size_t to) {
                    const auto index = static_cast<uint32_t>(tokens.size());
                    Token& token = tokens.emplace_back();
                    token.text = text.data() + from;
                    token.length = static_cast<uint32_t>(to - from);
                    token.chain = static_cast<uint32_t>(chain);
                    token.previous = previous;
                    tokens[previous].next = index;
                    previous = index;
                    if (counted)
                        Count(token, 1);
                };
                for (size_t k = 0; k < text.size(); ++k)
                {
                    if (!isDelimiter(text[k]))
                        continue;
                    if (k > start)
                        add(start, k);
                    add(k, k + 1);
                    start = k + 1;
                }
                if (start < text.size())
                    add(start, text.size());
                tokens[previous].next = at;
                tokens[at].previous = previous;
                return tokens[before].next;
            }

            // Keeps the number of line ends and double quotes ahead of the scan, so that a
            // directive with none left after it is answered without walking to the end.
            void Count(const Token& token, int sign)
            {
                if (token.IsLineEnd())
                    lineEnds += static_cast<size_t>(sign);
                else if (token.IsQuote())
                    quotes += static_cast<size_t>(sign);
            }

            // The token after i, i being left behind.
            uint32_t Pass(uint32_t i)
            {
                Count(tokens[i], -1);
                return tokens[i].next;
            }

            // Removes [from, to).
            void Erase(uint32_t from, uint32_t to)
            {
                const uint32_t previous = tokens[from].previous;
                for (uint32_t k = from; k != to; k = tokens[k].next)
                    Count(tokens[k], -1);
                tokens[previous].next = to;
                tokens[to].previous = previous;
            }

            // The first line end after i, or the end of the list.
            uint32_t LineEnd(uint32_t i) const
            {
                uint32_t k = tokens[i].next;
                while (k != kTail && !tokens[k].IsLineEnd())
                    k = tokens[k].next;
                return k;
            }

            std::wstring Join(uint32_t from, uint32_t to) const // [from, to)
            {
                std::wstring text;
                for (uint32_t k = from; k != to; k = tokens[k].next)
                    text.append(tokens[k].text, tokens[k].length);
                return text;
            }

            // The run stops: what is not scanned yet stays as it stands.
            uint32_t Stop(const std::wstring& why)
            {
                Tell(why + L"; the rest of the text is left as it stands");
                stopped = true;
                return kTail;
            }

            uint32_t Step(uint32_t i)
            {
                const std::wstring_view text = tokens[i].View();
                switch (directiveOf(text))
                {
                case Directive::Include:
                    return Include(i);
                case Directive::Define:
                case Directive::Undef:
                    return Define(i, directiveOf(text) == Directive::Define);
                case Directive::Ifdef:
                case Directive::Ifndef:
                    return Conditional(i, directiveOf(text) == Directive::Ifndef);
                default:
                    break;
                }
                const auto macro = table.find(text);
                if (macro == table.end())
                    return Pass(i);
                const std::wstring& definition = *macro->second;
                if (!Take(definition.size()))
                    return kTail;
                // The definition's tokens are not scanned again: they go in behind the scan.
                const uint32_t next = Pass(i);
                tokens[tokens[i].previous].next = next;
                tokens[next].previous = tokens[i].previous;
                Insert(next, definition, tokens[i].chain, false);
                return next;
            }

            // Counts characters spliced into the text; false (the run stopping) past the budget.
            bool Take(size_t characters)
            {
                if (characters > ShaderPreprocessor::MaxAddedText - added)
                {
                    Stop(L"included files and macros add more than " +
                         std::to_wstring(ShaderPreprocessor::MaxAddedText) + L" characters");
                    return false;
                }
                added += characters;
                return true;
            }

            bool OpenInChain(size_t chain, const std::wstring& name) const
            {
                const std::wstring lower = ToLower(name);
                for (size_t c = chain; c != 0; c = chains[c].parent)
                    if (ToLower(chains[c].file) == lower)
                        return true;
                return false;
            }

            // The tokens from i to last, both included, stay in the text unscanned.
            uint32_t Skip(uint32_t i, uint32_t last)
            {
                const uint32_t after = tokens[last].next;
                for (uint32_t k = i; k != after; k = tokens[k].next)
                    Count(tokens[k], -1);
                return after;
            }

            uint32_t Include(uint32_t i)
            {
                if (quotes < 2)
                    return Pass(i);
                uint32_t open = tokens[i].next;
                while (!tokens[open].IsQuote())
                    open = tokens[open].next;
                uint32_t close = tokens[open].next;
                while (!tokens[close].IsQuote())
                    close = tokens[close].next;
                const std::wstring name = Join(tokens[open].next, close);

                if (++includes > ShaderPreprocessor::MaxIncludes)
                    return Stop(L"more than " + std::to_wstring(ShaderPreprocessor::MaxIncludes) + L" includes");
                const size_t parent = tokens[i].chain;
                if (OpenInChain(parent, name))
                {
                    Tell(L"#include \"" + name + L"\" is already open in this chain; left in the text");
                    return Skip(i, close);
                }
                if (chains[parent].depth >= ShaderPreprocessor::MaxIncludeDepth)
                {
                    Tell(L"#include \"" + name + L"\" nests deeper than " +
                         std::to_wstring(ShaderPreprocessor::MaxIncludeDepth) + L" files; left in the text");
                    return Skip(i, close);
                }
                const std::wstring* const text = Open(name);
                if (!text)
                {
                    // The file's own lookup has said why; the directive stays for the compiler.
                    Tell(L"#include \"" + name + L"\" could not be opened; left in the text");
                    return Skip(i, close);
                }
                if (!Take(text->size()))
                    return kTail;
                chains.push_back(Chain{name, parent, chains[parent].depth + 1});
                const uint32_t after = tokens[close].next;
                Erase(i, after);
                return Insert(after, *text, chains.size() - 1, true);
            }

            // A file's text, or null when it can not be opened. Each name is looked up once a
            // run: a lookup searches the file systems, and a source may include a file many times.
            const std::wstring* Open(const std::wstring& name)
            {
                const auto [found, first] = opened.try_emplace(name, nullptr);
                if (!first)
                    return found->second;
                std::wstring text;
                if (opener && opener(name, text))
                    found->second = &texts.emplace_back(std::move(text));
                return found->second;
            }

            uint32_t Define(uint32_t i, bool define)
            {
                if (lineEnds == 0)
                    return Pass(i);
                const uint32_t end = LineEnd(i);
                std::wstring line = Join(tokens[i].next, end);
                Erase(i, end);
                line = TrimChar(line, L' ', true, true);
                if (!define)
                {
                    table.erase(line);
                    return end;
                }
                const std::vector<std::wstring> parts = SplitAtAnyOf(line, L" \t", 1, false);
                if (parts.size() == 1)
                    table[parts[0]] = &kOne;
                else if (parts.size() >= 2)
                    table[parts[0]] = &texts.emplace_back(parts[1]);
                return end;
            }

            uint32_t Conditional(uint32_t i, bool negate)
            {
                if (lineEnds == 0)
                    return Pass(i);
                const uint32_t end = LineEnd(i);
                bool holds = false;
                for (uint32_t k = tokens[i].next; k != end && !holds; k = tokens[k].next)
                {
                    const auto macro = table.find(tokens[k].View());
                    holds = macro != table.end() && *macro->second != L"0";
                }
                if (negate)
                    holds = !holds;
                const uint32_t before = tokens[i].previous;
                Erase(i, end);

                size_t depth = 1;
                uint32_t elsePos = kTail;
                uint32_t k = tokens[end].next;
                for (; k != kTail; k = tokens[k].next)
                {
                    if (++scanSteps > ShaderPreprocessor::MaxBlockScanSteps)
                        return Stop(L"conditional blocks take more than " +
                                    std::to_wstring(ShaderPreprocessor::MaxBlockScanSteps) + L" steps to scan");
                    if (tokens[k].text[0] != L'#')
                        continue;
                    const Directive directive = directiveOf(tokens[k].View());
                    if (directive == Directive::Ifdef || directive == Directive::Ifndef)
                        ++depth;
                    else if (directive == Directive::Else && depth == 1)
                        elsePos = k;
                    else if (directive == Directive::Endif && --depth == 0)
                        break;
                }
                // Without its #endif the block runs to the end of the text.
                const bool closed = k != kTail;
                const bool hasElse = elsePos != kTail;
                if (!closed)
                    Tell(L"#ifdef or #ifndef without #endif; the end of the text closes its block");
                const uint32_t afterBlock = closed ? tokens[k].next : kTail;
                if (holds)
                {
                    if (hasElse)
                        Erase(elsePos, afterBlock);
                    else if (closed)
                        Erase(k, afterBlock);
                }
                else if (hasElse)
                {
                    if (closed)
                        Erase(k, afterBlock);
                    Erase(end, tokens[elsePos].next);
                }
                else
                    Erase(end, afterBlock);
                return tokens[before].next;
            }

            void Tell(const std::wstring& line) const
            {
                if (note)
                    note(line);
            }

            inline static const std::wstring kOne = L"1";

            const ShaderPreprocessor::IncludeOpener& opener;
            const ShaderPreprocessor::Note& note;
            // Definitions point into the caller's macro list or into texts, both kept to the end.
            std::map<std::wstring, const std::wstring*, std::less<>> table;
            // Included files and definitions read by the run: the tokens point into them.
            std::deque<std::wstring> texts;
            // The files looked up by name, into texts; null for those that could not be opened.
            std::map<std::wstring, const std::wstring*> opened;
            std::vector<Token> tokens;
            std::vector<Chain> chains;
            size_t lineEnds = 0;
            size_t quotes = 0;
            size_t added = 0;
            size_t includes = 0;
            size_t scanSteps = 0;
            bool stopped = false;
        };
    }

    const std::wstring& ShaderPreprocessor::Delimiters()
    {
        static const std::wstring delimiters = L" \t\n\r(){}=;,-+*/\"";
        return delimiters;
    }

    std::wstring ShaderPreprocessor::Run(const std::wstring& source, const Macros& macros, const IncludeOpener& opener,
                                         const Note& note)
    {
        return PreprocessRun(macros, opener, note).Process(source);
    }
}
