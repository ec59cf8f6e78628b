#include "engine/render/effect/ShaderPreprocessor.h"

#include "engine/engine/core/StringHelpers.h"

#include <map>

namespace Engine
{
    namespace
    {
        // One token of the list with the include chain it came from, so that a nested include
        // can be checked against the files already open around it.
        struct Token
        {
            std::wstring text;
            // Index into the run's chain table; 0 is the source itself.
            size_t chain = 0;
        };

        // A chain: the file that opened it and its parent chain.
        struct Chain
        {
            std::wstring file;
            size_t parent = 0;
            size_t depth = 0;
        };

        bool IsLineEnd(const std::wstring& token)
        {
            return token == L"\n" || token == L"\r";
        }

        class PreprocessRun
        {
        public:
            PreprocessRun(const ShaderPreprocessor::Macros& macros, const ShaderPreprocessor::IncludeOpener& opener,
                const ShaderPreprocessor::Note& note)
                : opener(opener), note(note)
            {
                for (const auto& [name, definition] : macros)
                    table[name] = definition;
                chains.push_back(Chain{});
            }

            std::wstring Process(const std::wstring& source)
            {
                tokens = Tokenize(source, 0);
                size_t i = 0;
                while (i < tokens.size())
                    i = Step(i);
                std::wstring out;
                for (const Token& token : tokens)
                    out += token.text;
                return out;
            }

        private:
            static std::vector<Token> Tokenize(const std::wstring& text, size_t chain)
            {
                std::vector<Token> list;
                for (std::wstring& piece : SplitAtAnyOf(text, ShaderPreprocessor::Delimiters(), NoPieceLimit, true))
                    list.push_back(Token{std::move(piece), chain});
                return list;
            }

            // Index of the first line end from start, or the list's length.
            size_t LineEnd(size_t start) const
            {
                size_t k = start;
                while (k < tokens.size() && !IsLineEnd(tokens[k].text))
                    ++k;
                return k;
            }

            void Erase(size_t from, size_t to) // [from, to)
            {
                tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(from), tokens.begin() + static_cast<std::ptrdiff_t>(to));
            }

            size_t Step(size_t i)
            {
                const std::wstring lower = ToLower(tokens[i].text);
                if (lower == L"#include")
                    return Include(i);
                if (lower == L"#define" || lower == L"#undef")
                    return Define(i, lower == L"#define");
                if (lower == L"#ifdef" || lower == L"#ifndef")
                    return Conditional(i, lower == L"#ifndef");
                const auto macro = table.find(tokens[i].text);
                if (macro == table.end())
                    return i + 1;
                std::vector<Token> inserted = Tokenize(macro->second, tokens[i].chain);
                const size_t count = inserted.size();
                Erase(i, i + 1);
                tokens.insert(tokens.begin() + static_cast<std::ptrdiff_t>(i), inserted.begin(), inserted.end());
                return i + count;
            }

            bool OpenInChain(size_t chain, const std::wstring& name) const
            {
                for (size_t c = chain; c != 0; c = chains[c].parent)
                    if (ToLower(chains[c].file) == ToLower(name))
                        return true;
                return false;
            }

            size_t Include(size_t i)
            {
                size_t open = i + 1;
                while (open < tokens.size() && tokens[open].text != L"\"")
                    ++open;
                size_t close = open + 1;
                while (close < tokens.size() && tokens[close].text != L"\"")
                    ++close;
                if (close >= tokens.size())
                    return i + 1;
                std::wstring name;
                for (size_t k = open + 1; k < close; ++k)
                    name += tokens[k].text;

                const size_t parent = tokens[i].chain;
                if (OpenInChain(parent, name))
                {
                    Tell(L"#include \"" + name + L"\" is already open in this chain; left in the text");
                    return close + 1;
                }
                if (chains[parent].depth >= ShaderPreprocessor::MaxIncludeDepth)
                {
                    Tell(L"#include \"" + name + L"\" nests deeper than " + std::to_wstring(ShaderPreprocessor::MaxIncludeDepth) +
                         L" files; left in the text");
                    return close + 1;
                }
                std::wstring text;
                if (!opener || !opener(name, text))
                {
                    // The file's own lookup has said why; the directive stays for the compiler.
                    Tell(L"#include \"" + name + L"\" could not be opened; left in the text");
                    return close + 1;
                }
                chains.push_back(Chain{name, parent, chains[parent].depth + 1});
                std::vector<Token> included = Tokenize(text, chains.size() - 1);
                Erase(i, close + 1);
                tokens.insert(tokens.begin() + static_cast<std::ptrdiff_t>(i), included.begin(), included.end());
                return i;
            }

            size_t Define(size_t i, bool define)
            {
                const size_t end = LineEnd(i + 1);
                if (end >= tokens.size())
                    return i + 1;
                std::wstring line;
                for (size_t k = i + 1; k < end; ++k)
                    line += tokens[k].text;
                Erase(i, end);
                line = TrimChar(line, L' ', true, true);
                if (!define)
                {
                    table.erase(line);
                    return i;
                }
                const std::vector<std::wstring> parts = SplitAtAnyOf(line, L" \t", 1, false);
                if (parts.size() == 1)
                    table[parts[0]] = L"1";
                else if (parts.size() >= 2)
                    table[parts[0]] = parts[1];
                return i;
            }

            size_t Conditional(size_t i, bool negate)
            {
                const size_t end = LineEnd(i + 1);
                if (end >= tokens.size())
                    return i + 1;
                bool holds = false;
                for (size_t k = i + 1; k < end && !holds; ++k)
                {
                    const auto macro = table.find(tokens[k].text);
                    holds = macro != table.end() && macro->second != L"0";
                }
                if (negate)
                    holds = !holds;
                Erase(i, end);

                size_t depth = 1;
                size_t elsePos = 0;
                bool hasElse = false;
                size_t k = i + 1;
                for (; k < tokens.size(); ++k)
                {
                    const std::wstring lower = ToLower(tokens[k].text);
                    if (lower == L"#ifdef" || lower == L"#ifndef")
                        ++depth;
                    else if (lower == L"#else" && depth == 1)
                    {
                        elsePos = k;
                        hasElse = true;
                    }
                    else if (lower == L"#endif" && --depth == 0)
                        break;
                }
                // Without its #endif the block runs to the end of the text: k is then one past
                // the last token and there is no #endif token to remove.
                const bool closed = k < tokens.size();
                if (!closed)
                    Tell(L"#ifdef or #ifndef without #endif; the end of the text closes its block");
                if (holds)
                {
                    if (hasElse)
                        Erase(elsePos, closed ? k + 1 : k);
                    else if (closed)
                        Erase(k, k + 1);
                }
                else if (hasElse)
                {
                    if (closed)
                        Erase(k, k + 1);
                    Erase(i, elsePos + 1);
                }
                else
                    Erase(i, closed ? k + 1 : k);
                return i;
            }

            void Tell(const std::wstring& line) const
            {
                if (note)
                    note(line);
            }

            const ShaderPreprocessor::IncludeOpener& opener;
            const ShaderPreprocessor::Note& note;
            std::map<std::wstring, std::wstring> table;
            std::vector<Token> tokens;
            std::vector<Chain> chains;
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
