/*
 * Parses JSON text by recursive descent into juce::var values and converts those values to limited
 * integers and names. A single cursor moves forward through the text, and each parse method leaves
 * it just behind what it consumed. A fault at any depth throws, and parseJson() turns that into a
 * void var, so callers never see an exception or half a tree. The converters give a default for
 * values of the wrong type, which lets the readers look up members without checking them first.
 */
#include "core/UserStyleJson.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace userstyle
{

namespace
{

struct JsonFailure
{
};

// Holds only a cursor into the caller's string, so that string must stay alive and unchanged while
// parsing.
class JsonParser
{
public:
    explicit JsonParser (juce::String::CharPointerType start) : at (start) {}

    juce::var parseTopLevel()
    {
        skipWhitespace();
        if (match ('{'))
            return parseObject (1);
        if (match ('['))
            return parseArray (1);
        return {};
    }

private:
    juce::String::CharPointerType at;

    juce::juce_wchar peek() const { return *at; }
    // Steps over the terminating NUL as well, so each caller has to fail on a NUL before it reads
    // again.
    juce::juce_wchar next() { return at.getAndAdvance(); }
    void skipWhitespace() { at = at.findEndOfWhitespace(); }

    // Consumes the character only when it matches; otherwise the cursor stays put and another
    // alternative can be tried.
    bool match (juce::juce_wchar c)
    {
        if (peek() != c)
            return false;
        ++at;
        return true;
    }

    // A mismatch can leave the cursor partway through the word; that is harmless because
    // parseValue() then fails the whole text.
    bool matchWord (const char* word)
    {
        for (; *word != 0; ++word)
            if (!match ((juce::juce_wchar) (unsigned char) *word))
                return false;
        return true;
    }

    [[noreturn]] static void fail() { throw JsonFailure(); }

    juce::var parseValue (int depth)
    {
        skipWhitespace();
        // Remembered because next() swallows the first digit, which parseNumber() must see again.
        const auto start = at;
        const juce::juce_wchar c = next();

        switch (c)
        {
            case '{': return parseObject (depth + 1);
            case '[': return parseArray (depth + 1);
            case '"': return parseString ('"');
            case '\'': return parseString ('\'');
            // White space may follow the minus, so "- 5" reads as -5, while "--5" fails on
            // parseNumber()'s check for a digit.
            case '-': skipWhitespace(); return parseNumber (true);
            case 't':
                // Only the word itself is checked here: "truex" is refused by the enclosing array
                // or object, which expects a comma or its closing bracket next.
                if (matchWord ("rue"))
                    return juce::var (true);
                break;
            case 'f':
                if (matchWord ("alse"))
                    return juce::var (false);
                break;
            case 'n':
                if (matchWord ("ull"))
                    return {};
                break;
            default:
                if (c >= '0' && c <= '9')
                {
                    at = start;
                    return parseNumber (false);
                }
                break;
        }

        fail();
    }

    juce::var parseNumber (bool negative)
    {
        std::string digits;
        bool isDouble = false;

        if (!(peek() >= '0' && peek() <= '9'))
            fail();

        for (;;)
        {
            const juce::juce_wchar c = peek();

            if (c >= '0' && c <= '9')
                digits += (char) c;
            else if (c == '.' || c == 'e' || c == 'E' || ((c == '+' || c == '-') && isDouble && !digits.empty() && (digits.back() == 'e' || digits.back() == 'E')))
            {
                isDouble = true;
                digits += (char) c;
            }
            else if (c == 0 || c == ',' || c == '}' || c == ']' || juce::CharacterFunctions::isWhitespace (c))
                break;
            else
                fail();

            ++at;
        }

        if (!isDouble)
        {
            // Exact while it fits in 64 bits; beyond that the value is only ever limited, so a double will do.
            uint64_t magnitude = 0;
            bool fits = true;
            for (char d : digits)
            {
                const auto digit = (uint64_t) (d - '0');
                // Tests before multiplying, so the sum never wraps. With magnitude
                // 1844674407370955161, digit 5 still fits and gives UINT64_MAX, while digit 6 does
                // not.
                if (magnitude > (UINT64_MAX - digit) / 10)
                {
                    fits = false;
                    break;
                }
                magnitude = magnitude * 10 + digit;
            }

            // Magnitudes above INT64_MAX fall through to the double path, so the negation below
            // stays in range.
            if (fits && magnitude <= (uint64_t) INT64_MAX)
            {
                const auto value = negative ? -(int64_t) magnitude : (int64_t) magnitude;
                // The test is on the magnitude, so -2147483648 becomes an int64 although it would
                // fit an int.
                if (magnitude < (uint64_t (1) << 31))
                    return juce::var ((int) value);
                return juce::var ((juce::int64) value);
            }
        }

        char* end = nullptr;
        // A huge exponent such as 1e999 gives infinity here, which jsonInt() later holds to
        // jsonIntLimit.
        double value = std::strtod (digits.c_str(), &end);
        if (end == digits.c_str())
            fail();
        return juce::var (negative ? -value : value);
    }

    static void appendUtf8 (std::string& out, juce::juce_wchar c)
    {
        // Eight zeroed bytes leave ample room for one character of up to four UTF-8 bytes and its
        // NUL. The append stops at the first NUL, so c must not be 0; parseString() sees to that.
        char bytes[8] = {};
        juce::CharPointer_UTF8 writer (bytes);
        writer.write (c);
        writer.writeNull();
        out += bytes;
    }

    int readHex4()
    {
        int value = 0;
        for (int i = 0; i < 4; ++i)
        {
            const int digit = juce::CharacterFunctions::getHexDigitValue (next());
            if (digit < 0)
                fail();
            // The most significant digit comes first: "00e9" gives 0xe9.
            value = (value << 4) + digit;
        }
        return value;
    }

    juce::juce_wchar readEscapedUnicode()
    {
        const int first = readHex4();

        if (first >= 0xd800 && first < 0xdc00)
        {
            // A surrogate pair stands for one character beyond the first plane.
            auto save = at;
            if (match ('\\') && match ('u'))
            {
                const int second = readHex4();
                // For example, d83d followed by de00 gives 0x10000 + (0x3d << 10) + 0x200 =
                // 0x1f600.
                if (second >= 0xdc00 && second < 0xe000)
                    return (juce::juce_wchar) (0x10000 + ((first - 0xd800) << 10) + (second - 0xdc00));
            }
            at = save;
            return 0xfffd;
        }

        if (first >= 0xdc00 && first < 0xe000)
            return 0xfffd;

        return (juce::juce_wchar) first;
    }

    // Expects the opening quote to be consumed already. The other kind of quote is ordinary text
    // inside the string.
    juce::var parseString (juce::juce_wchar quote)
    {
        std::string out;

        for (;;)
        {
            juce::juce_wchar c = next();

            // Tested before escapes are resolved, so an escaped quote becomes content instead of
            // ending the string.
            if (c == quote)
                break;

            if (c == '\\')
            {
                c = next();
                switch (c)
                {
                    case 'a': c = '\a'; break;
                    case 'b': c = '\b'; break;
                    case 'f': c = '\f'; break;
                    case 'n': c = '\n'; break;
                    case 'r': c = '\r'; break;
                    case 't': c = '\t'; break;
                    case 'u': c = readEscapedUnicode(); break;
                    default: break; // quote, backslash, slash, and any other character stand for themselves
                }
            }

            // The end of the text inside a string, or a NUL that a text cannot hold.
            if (c == 0)
                fail();

            appendUtf8 (out, c);
        }

        return juce::String::fromUTF8 (out.data(), (int) out.size());
    }

    // Entered behind the opening bracket and left behind the closing one. Since the loop looks for
    // "]" first, an empty array and a trailing comma both pass: "[1,]" holds one item.
    juce::var parseArray (int depth)
    {
        if (depth > maxJsonDepth)
            fail();

        juce::Array<juce::var> items;

        for (;;)
        {
            skipWhitespace();
            if (match (']'))
                break;
            if (peek() == 0)
                fail();

            items.add (parseValue (depth));
            skipWhitespace();

            if (match (','))
                continue;
            if (match (']'))
                break;
            fail();
        }

        return juce::var (std::move (items));
    }

    juce::var parseObject (int depth)
    {
        if (depth > maxJsonDepth)
            fail();

        juce::DynamicObject::Ptr object (new juce::DynamicObject());

        for (;;)
        {
            skipWhitespace();
            const juce::juce_wchar c = next();

            if (c == '}')
                break;
            // Member names need double quotes; single-quoted strings are accepted only as values.
            if (c != '"')
                fail();

            const juce::String name = parseString ('"').toString();
            // juce::Identifier requires a non-empty name.
            if (name.isEmpty())
                fail();

            skipWhitespace();
            if (next() != ':')
                fail();

            // A repeated member replaces the earlier one, as in the framework's parser.
            object->setProperty (juce::Identifier (name), parseValue (depth));

            skipWhitespace();
            if (match (','))
                continue;
            if (match ('}'))
                break;
            fail();
        }

        return juce::var (object.get());
    }
};

int64_t limited (int64_t v) noexcept
{
    return juce::jlimit (-jsonIntLimit, jsonIntLimit, v);
}

int64_t leadingInteger (const juce::String& text) noexcept
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    const bool negative = *p == '-';
    if (negative)
        ++p;

    int64_t magnitude = 0;
    // Limiting after each digit keeps the next multiplication near 1.1e13 at most, however long
    // the digits run. " -12abc" gives -12 and "abc" gives 0.
    for (juce::juce_wchar c = *p; c >= '0' && c <= '9'; c = *++p)
        magnitude = std::min (jsonIntLimit, magnitude * 10 + (int64_t) (c - '0'));

    return negative ? -magnitude : magnitude;
}

} // namespace

juce::var parseJson (const juce::String& text)
{
    try
    {
        return JsonParser (text.getCharPointer()).parseTopLevel();
    }
    catch (const JsonFailure&)
    {
        return {};
    }
}

int64_t jsonInt (const juce::var& value) noexcept
{
    if (value.isInt() || value.isInt64())
        return limited (static_cast<juce::int64> (value));

    if (value.isDouble())
    {
        const double d = static_cast<double> (value);
        // NaN compares false with both limits, so it would pass jlimit() unchanged, and converting
        // it to an integer is undefined.
        if (std::isnan (d))
            return 0;
        // Limited before the cast, because converting a double outside the integer's range is
        // undefined. -2.7 gives -2.
        return (int64_t) std::trunc (juce::jlimit ((double) -jsonIntLimit, (double) jsonIntLimit, d));
    }

    if (value.isBool())
        return static_cast<bool> (value) ? 1 : 0;

    if (value.isString())
        return leadingInteger (value.toString());

    return 0;
}

juce::String jsonText (const juce::var& value)
{
    if (value.isString() || value.isInt() || value.isInt64() || value.isDouble() || value.isBool())
        return value.toString();
    return {};
}

} // namespace userstyle
