#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Engine
{
    namespace XML
    {
        // One piece of a document's text, as the reader cuts it before building elements.
        struct Token
        {
            enum Kind : int
            {
                // A start tag's element name, or a closing tag's "/" and name.
                TAG = 0,
                // A text property's text.
                PROPERTY = 1,
                // One attribute as written, from its name to its closing double quote.
                ATTRIBUTE = 2,
                // A self-closing element's name.
                EMPTY_TAG = 5,
            };

            std::wstring text;
            int kind = TAG;
        };

        // Cuts a text whose declarations and comments are gone into tokens. A ">" between double
        // quotes does not end a tag, so attribute values may hold one. A tag or a text property
        // that is still open when the text ends yields nothing.
        std::vector<Token> Tokenize(std::wstring_view text);

        // Hears the texts that RemoveSpans takes out.
        class SpanRemovedListener
        {
        public:
            virtual ~SpanRemovedListener() = default;
            virtual void Removed(const std::wstring& text) = 0;
        };

        // Removes every span from open through the first close at or after it (or through the
        // end of the text when close never comes), exactly as finding the first open again and
        // again in the shrinking text would, so an open that a removal joins together is found
        // as well. Returns false, leaving out untouched, when the text holds no open; otherwise
        // out receives the rest. removed, when given, hears every removed text.
        bool RemoveSpans(std::wstring_view text, std::wstring_view open, std::wstring_view close, std::wstring& out,
                         SpanRemovedListener* removed);

        // Appends text with "&", "<", ">" and the double quote written as entities, so that a
        // saved value can hold the characters the format reserves.
        void AppendEscaped(std::wstring& out, std::wstring_view text);
        // Replaces the entities "&amp;", "&lt;", "&gt;", "&quot;" and "&apos;" by their
        // characters; any other "&" stays as it is.
        void AppendUnescaped(std::wstring& out, std::wstring_view text);
    }
}
