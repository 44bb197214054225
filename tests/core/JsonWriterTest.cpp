/*
 * Checks json::write from two sides: its text must equal the framework's own single-line output
 * for plain ASCII values, while strings with other characters and edge-case numbers are held to
 * literal expected text. Written strings are also parsed back, so the escapes must be readable as
 * well as exact.
 */
#include "core/JsonWriter.h"

#include <gtest/gtest.h>

namespace jsonwritertest
{
namespace
{

juce::var object (std::initializer_list<std::pair<const char*, juce::var>> members)
{
    // The Ptr holds a reference while the members are set; the returned var then takes its own, so
    // the object outlives this function.
    juce::DynamicObject::Ptr o (new juce::DynamicObject());
    for (const auto& [name, value] : members)
        o->setProperty (name, value);
    return juce::var (o.get());
}

} // namespace

TEST (JsonWriter, LayoutMatchesTheFrameworkOnPlainAsciiValues)
{
    // The integer 12345678901 exceeds 32 bits, and the default-constructed var covers the null
    // case.
    juce::Array<juce::var> mixed { juce::var (1), juce::var (-2), juce::var ((juce::int64) 12345678901LL), juce::var (true),
                                   juce::var (false), juce::var(), juce::var ("text"), juce::var (juce::Array<juce::var>()) };
    const juce::var values[] = {
        juce::var (juce::Array<juce::var>()),
        object ({}),
        object ({ { "version", 2 }, { "name", "a \"b\" \\ c" }, { "rows", juce::var (mixed) } }),
        juce::var (juce::Array<juce::var> { object ({ { "k", object ({ { "inner", juce::var (mixed) } }) } }) }),
    };

    for (const auto& v : values)
        EXPECT_EQ (json::write (v), juce::JSON::toString (v, true));
}

TEST (JsonWriter, StringsStayUtf8AndControlCharactersAreEscaped)
{
    juce::String text = juce::String::fromUTF8 ("\xD0\x96 \xE2\x86\x93 \xF0\x9F\x8E\xB8 ");
    // Starts at 1 because a zero character would terminate the string.
    for (int c = 1; c < 32; ++c)
        text += juce::String::charToString ((juce::juce_wchar) c);
    text += juce::String::charToString (127);

    const juce::String written = json::write (juce::var (text));
    const std::string bytes (written.toRawUTF8());
    EXPECT_EQ (bytes, "\"\xD0\x96 \xE2\x86\x93 \xF0\x9F\x8E\xB8 "
                      "\\u0001\\u0002\\u0003\\u0004\\u0005\\u0006\\u0007\\b\\t\\n\\u000b\\f\\r\\u000e\\u000f"
                      "\\u0010\\u0011\\u0012\\u0013\\u0014\\u0015\\u0016\\u0017\\u0018\\u0019\\u001a\\u001b\\u001c\\u001d\\u001e\\u001f"
                      "\x7f\"");

    // Any JSON reader, the framework's included, gets the text back.
    EXPECT_EQ (juce::JSON::parse ("[" + written + "]")[0].toString(), text);

    // The existing "x" must survive, since appendQuoted adds to the string rather than replacing
    // it.
    juce::String appended ("x");
    json::appendQuoted (appended, "q\"");
    EXPECT_EQ (appended, "x\"q\\\"\"");
}

TEST (JsonWriter, NumbersAreWrittenPlainly)
{
    // Written as a subtraction because 2147483648 does not fit an int, so the direct literal would
    // have a wider type.
    EXPECT_EQ (json::write (juce::var (-2147483647 - 1)), "-2147483648");
    EXPECT_EQ (json::write (juce::var ((juce::int64) INT64_MIN)), "-9223372036854775808");
    EXPECT_EQ (json::write (juce::var (0.5)), "0.5");
    EXPECT_EQ (json::write (juce::var (3.0)), "3.0");
    // JSON has no notation for NaN or infinity.
    EXPECT_EQ (json::write (juce::var (std::numeric_limits<double>::quiet_NaN())), "null");
    EXPECT_EQ (json::write (juce::var (std::numeric_limits<double>::infinity())), "null");
}
} // namespace jsonwritertest
