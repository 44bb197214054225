/*
 * Turns a juce::var tree into one line of JSON text. A recursive walk picks a branch by the
 * value's type and appends to one shared std::string, so nested arrays and objects add their text
 * in place without building intermediate trees. The bytes become a juce::String only at the end.
 * Object keys, string values and the standalone quoting function share one escaping routine, so
 * they come out alike.
 */
#include "core/JsonWriter.h"

#include <charconv>
#include <cmath>
#include <string>

namespace json
{

namespace
{

// Reads up to the first zero byte, so the text must be null-terminated; an empty text gives just
// the two quotes.
void appendQuotedBytes (std::string& out, const char* utf8)
{
    static const char hexDigits[] = "0123456789abcdef";
    out += '"';

    // Work on the bytes: every byte of a multi-byte UTF-8 sequence is 0x80 or above, so the bytes
    // that need escaping can never be part of a longer character.
    for (auto p = reinterpret_cast<const unsigned char*> (utf8); *p != 0; ++p)
    {
        const unsigned char c = *p;

        switch (c)
        {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20)
                {
                    out += "\\u00";
                    out += hexDigits[c >> 4];
                    out += hexDigits[c & 15];
                }
                else
                {
                    out += (char) c;
                }
                break;
        }
    }

    out += '"';
}

void appendNumber (std::string& out, double d)
{
    if (!std::isfinite (d))
    {
        out += "null";
        return;
    }

    char buffer[64];
    // Without a precision argument this gives the shortest text that reads back as the same
    // double, whatever the locale. It adds no terminating zero, so the string is built from the
    // end pointer.
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), d);
    std::string text (buffer, result.ptr);

    // Keep a double recognisable as one when it is read back.
    if (text.find_first_of (".eEn") == std::string::npos)
        text += ".0";

    // So 3.0 comes out as 3.0 rather than 3, while 1e+30 stays as it is.
    out += text;
}

void appendValue (std::string& out, const juce::var& value)
{
    if (value.isString())
    {
        appendQuotedBytes (out, value.toString().toRawUTF8());
    }
    else if (value.isBool())
    {
        out += static_cast<bool> (value) ? "true" : "false";
    }
    else if (value.isInt() || value.isInt64())
    {
        out += std::to_string (static_cast<juce::int64> (value));
    }
    else if (value.isDouble())
    {
        appendNumber (out, static_cast<double> (value));
    }
    else if (auto* array = value.getArray())
    {
        out += '[';
        for (int i = 0; i < array->size(); ++i)
        {
            if (i > 0)
                out += ", ";
            appendValue (out, array->getReference (i));
        }
        out += ']';
    }
    else if (auto* object = value.getDynamicObject())
    {
        out += '{';
        const auto& properties = object->getProperties();
        for (int i = 0; i < properties.size(); ++i)
        {
            if (i > 0)
                out += ", ";
            appendQuotedBytes (out, properties.getName (i).toString().toRawUTF8());
            out += ": ";
            appendValue (out, properties.getValueAt (i));
        }
        out += '}';
    }
    else
    {
        // Binary data and methods also end up here.
        out += "null";
    }
}

} // namespace

juce::String write (const juce::var& value)
{
    std::string out;
    appendValue (out, value);
    // The length is a count of bytes, not of characters.
    return juce::String::fromUTF8 (out.data(), (int) out.size());
}

void appendQuoted (juce::String& out, const juce::String& text)
{
    std::string bytes;
    appendQuotedBytes (bytes, text.toRawUTF8());
    out += juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
}

} // namespace json
