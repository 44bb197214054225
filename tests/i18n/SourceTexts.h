/*
 * Searches raw source text for the word translate and collects the decoded string literals that
 * open its argument list. It is a plain text scan, not a parser: each hit must start a word, have
 * no // before it on its line and be followed by an opening bracket, and only then does an inner
 * loop read and join the literals. Results keep the order of the source, repeats included.
 */
#pragma once

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport
{
// The string literals that a C++ source passes straight to translate: `translate ("...")`,
// `translate("...")` or `i18n::translate (u8"...")`, with adjacent literals joined and the usual
// escapes decoded. Calls inside // comments and calls of translateFromEnglish are not counted.
inline std::vector<std::string> translatedLiterals (std::string_view source)
{
    std::vector<std::string> found;
    const std::string_view name = "translate";

    auto isIdentifierChar = [] (char c)
    { return std::isalnum ((unsigned char) c) != 0 || c == '_'; };
    auto skipSpaces = [&source] (std::size_t pos)
    {
        while (pos < source.size() && std::isspace ((unsigned char) source[pos]) != 0)
            ++pos;
        return pos;
    };
    auto hexValue = [] (char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };

    for (std::size_t at = source.find (name); at != std::string_view::npos; at = source.find (name, at + 1))
    {
        // A letter, digit or underscore in front means the hit is the tail of a longer name, as in
        // retranslate. The colon in i18n::translate lets the hit through.
        if (at > 0 && isIdentifierChar (source[at - 1]))
            continue;
        const std::size_t lineStart = source.rfind ('\n', at) == std::string_view::npos ? 0 : source.rfind ('\n', at) + 1;
        if (source.substr (lineStart, at - lineStart).find ("//") != std::string_view::npos)
            continue;

        // This also drops translateFromEnglish: the character after the matched part is F, not a
        // bracket.
        std::size_t pos = skipSpaces (at + name.size());
        if (pos >= source.size() || source[pos] != '(')
            continue;
        pos = skipSpaces (pos + 1);

        std::string text;
        bool any = false;
        for (;;)
        {
            if (source.substr (pos, 3) == "u8\"")
                pos += 2;
            if (pos >= source.size() || source[pos] != '"')
                break;
            ++pos;
            // An escaped quote does not end the literal, because the branch below consumes the
            // backslash and the character after it together.
            while (pos < source.size() && source[pos] != '"')
            {
                char c = source[pos++];
                if (c == '\\' && pos < source.size())
                {
                    const char e = source[pos++];
                    switch (e)
                    {
                        case 'n': c = '\n'; break;
                        case 't': c = '\t'; break;
                        case 'x':
                        {
                            int value = 0;
                            // Takes as many hex digits as follow, as C++ does: \xD0 gives 13 * 16
                            // + 0 = 208, one byte of a UTF-8 text.
                            while (pos < source.size() && hexValue (source[pos]) >= 0)
                                value = value * 16 + hexValue (source[pos++]);
                            c = (char) value;
                            break;
                        }
                        default: c = e; break; // \" \\ \' and the rest stand for themselves
                    }
                }
                text += c;
            }
            ++pos; // closing quote
            any = true;
            pos = skipSpaces (pos);
        }
        // An empty literal still counts and adds an empty text; a call whose argument starts with
        // a variable adds nothing.
        if (any)
            found.push_back (text);
    }
    return found;
}
} // namespace testsupport
