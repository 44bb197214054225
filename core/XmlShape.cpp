#include "core/XmlShape.h"

#include <cstring>

namespace xmlshape
{
namespace
{
// Walks the text byte by byte. The text comes from a juce::String, so it is valid UTF-8 and every
// character the parser acts on is a single byte that never occurs inside a longer sequence.
class ShapeScanner
{
public:
    ShapeScanner (const char* textToScan, size_t textLength) : text (textToScan), length (textLength) {}

    void run (int depthLimit, TextShape& shape)
    {
        int depth = 0;
        while (i < length && !shape.irregular)
        {
            const char c = text[i];
            if (c == '&')
            {
                shape.irregular = !skipReference();
                continue;
            }
            if (c != '<')
            {
                ++i;
                continue;
            }
            if (startsWith ("<!--"))
                skipPast (i + 4, "-->");
            else if (startsWith ("<![CDATA["))
                skipPast (i + 9, "]]>");
            else if (startsWith ("<?"))
                skipPast (i + 2, "?>");
            else if (startsWith ("<!"))
                shape.irregular = !skipDeclaration();
            else if (startsWith ("</"))
            {
                // The parser ends the element at the first '>', whatever the name; a closing tag
                // outside any element ends the document.
                depth = juce::jmax (0, depth - 1);
                skipPast (i + 2, ">");
            }
            else
            {
                bool selfClosing = false;
                if (!readTag (selfClosing))
                    shape.irregular = true;
                else if (!selfClosing && ++depth > depthLimit)
                {
                    shape.tooDeep = true;
                    return;
                }
            }
        }
    }

private:
    const char* text;
    size_t length;
    size_t i = 0;

    static bool isSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    // A subset of the parser's name characters: anything else in a name is irregular here.
    static bool isNameChar (char c) noexcept
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == ':' || c == '.';
    }

    bool startsWith (const char* prefix) const noexcept
    {
        const size_t n = std::strlen (prefix);
        return i + n <= length && std::memcmp (text + i, prefix, n) == 0;
    }

    bool startsWithIgnoringCase (const char* prefix) const noexcept
    {
        const size_t n = std::strlen (prefix);
        if (i + n > length)
            return false;
        for (size_t k = 0; k < n; ++k)
            if (juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) (unsigned char) text[i + k]) != (juce::juce_wchar) prefix[k])
                return false;
        return true;
    }

    void skipPast (size_t from, const char* terminator)
    {
        const size_t n = std::strlen (terminator);
        for (size_t k = from; k + n <= length; ++k)
            if (std::memcmp (text + k, terminator, n) == 0)
            {
                i = k + n;
                return;
            }
        i = length;
    }

    void skipSpaces()
    {
        while (i < length && isSpace (text[i]))
            ++i;
    }

    size_t countWhile (size_t from, bool (*accepts) (char) noexcept) const
    {
        size_t k = from;
        while (k < length && accepts (text[k]))
            ++k;
        return k - from;
    }

    static bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }
    static bool isHexDigit (char c) noexcept { return isDigit (c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

    // A reference the parser decodes by exactly its own characters: one of the five named ones, or
    // a number short enough for it. Other names would be looked up in a document type, and a
    // reference without its ';' makes the parser run on past whatever follows.
    bool skipReference()
    {
        ++i; // '&'
        for (const char* name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
            if (startsWithIgnoringCase (name))
            {
                i += std::strlen (name);
                return true;
            }
        if (i >= length || text[i] != '#')
            return false;
        ++i;
        const bool hex = i < length && (text[i] == 'x' || text[i] == 'X');
        if (hex)
            ++i;
        const size_t digits = countWhile (i, hex ? isHexDigit : isDigit);
        if (digits == 0 || digits > (hex ? 8u : 12u))
            return false;
        i += digits;
        if (i >= length || text[i] != ';')
            return false;
        ++i;
        return true;
    }

    // A declaration ends at its first '>' for this scanner; the parser counts nested '<' in one, so a
    // declaration holding '<' (an internal document type) is irregular.
    bool skipDeclaration()
    {
        for (size_t k = i + 2; k < length; ++k)
        {
            if (text[k] == '<')
                return false;
            if (text[k] == '>')
            {
                i = k + 1;
                return true;
            }
        }
        i = length;
        return true;
    }

    // An opening tag as the parser reads it: the name right after '<', then attributes written
    // name="value" or name='value', then "/>" or '>'.
    bool readTag (bool& selfClosing)
    {
        ++i; // '<'
        const size_t name = countWhile (i, isNameChar);
        if (name == 0)
            return false;
        i += name;
        for (;;)
        {
            skipSpaces();
            if (i >= length)
                return false;
            if (startsWith ("/>"))
            {
                i += 2;
                selfClosing = true;
                return true;
            }
            if (text[i] == '>')
            {
                ++i;
                selfClosing = false;
                return true;
            }
            const size_t attribute = countWhile (i, isNameChar);
            if (attribute == 0)
                return false;
            i += attribute;
            skipSpaces();
            if (i >= length || text[i] != '=')
                return false;
            ++i;
            skipSpaces();
            if (i >= length || (text[i] != '"' && text[i] != '\''))
                return false;
            const char quote = text[i++];
            for (;;)
            {
                if (i >= length)
                    return false;
                if (text[i] == quote)
                {
                    ++i;
                    break;
                }
                if (text[i] == '&')
                {
                    if (!skipReference())
                        return false;
                    continue;
                }
                ++i;
            }
        }
    }
};
} // namespace

TextShape shapeOf (const juce::String& text, int depthLimit)
{
    TextShape shape;
    const auto* bytes = text.toRawUTF8();
    const auto length = text.getNumBytesAsUTF8();
    for (size_t k = 0; k < length; ++k)
        if (bytes[k] == '&')
            ++shape.references;

    ShapeScanner (bytes, length).run (depthLimit, shape);
    return shape;
}
} // namespace xmlshape
