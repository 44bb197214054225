/*
 * Checks plist::read from both sides: documents it must refuse by returning no value, and
 * documents it must accept with the right contents. Each case builds its text through a callable
 * that the matching parameterised test runs and passes to the reader. Refusal cases end there,
 * while reading cases hand the resulting juce::var to their own check. Nesting is tested on both
 * sides of plist::maxNesting, so the two tables need to change together.
 */
#include "core/PropertyList.h"

#include <gtest/gtest.h>

#include <functional>

namespace propertylisttest
{
namespace
{
// Recursion at this depth is costly: at 100 bytes of stack per level it would take about 20 MB.
constexpr int hostileDepth = 200000;

juce::String repeated (const char* piece, int times)
{
    juce::MemoryOutputStream out;
    for (int i = 0; i < times; ++i)
        out << piece;
    return out.toString();
}

juce::String propertyList (const juce::String& body)
{
    // The body goes in unescaped, so a case can supply broken markup. Cases that declare entities
    // write their own DOCTYPE instead, because the declaration has to sit inside it.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">" +
        body + "</plist>\n";
}

struct RefusedCase
{
    // Becomes the test name suffix, so it must be unique within its suite and use only characters
    // that GoogleTest accepts.
    const char* name;
    // Built when the test runs rather than at registration, since some documents reach megabytes:
    // 200000 pairs of 14 and 8 characters make 4.4 million.
    std::function<juce::String()> text;
};

class PropertyListRefusal : public ::testing::TestWithParam<RefusedCase>
{
};

TEST_P (PropertyListRefusal, IsRefusedWithoutReachingTheParsersLimits)
{
    EXPECT_FALSE (plist::read (GetParam().text()).has_value());
}

// Several cases place closers, quotes or "/>" where they do not end an element, so a plain count
// of tags would misjudge the depth.
INSTANTIATE_TEST_SUITE_P (
    Cases, PropertyListRefusal,
    ::testing::Values (
        RefusedCase { "OneLevelTooDeep", []
                      { return propertyList (repeated ("<array>", plist::maxNesting + 1) + repeated ("</array>", plist::maxNesting + 1)); } },
        RefusedCase { "NestingHiddenBehindSlashAngleInValues", []
                      { return propertyList (repeated ("<array a=\"/>\">", hostileDepth) + repeated ("</array>", hostileDepth)); } },
        RefusedCase { "NestingHiddenBehindClosersInAComment", []
                      { return propertyList ("<!--" + repeated ("</array>", hostileDepth) + "-->" + repeated ("<array>", hostileDepth) + repeated ("</array>", hostileDepth)); } },
        RefusedCase { "NestingHiddenBehindAStrayQuote", []
                      { return propertyList ("<array \">" + repeated ("<array>", hostileDepth) + "\">" + repeated ("</array>", hostileDepth) + "</array>"); } },
        RefusedCase { "EntityDeclaration", []
                      { return "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY a \"aaaaaaaa\">]><plist><string>&a;</string></plist>"; } },
        RefusedCase { "EntityDeclarationInLowerCase", []
                      { return "<?xml version=\"1.0\"?><!DOCTYPE plist [<!entity a \"aaaaaaaa\">]><plist><string>&a;</string></plist>"; } },
        RefusedCase { "UndeclaredEntityReference", []
                      { return propertyList ("<string>&a;</string>"); } },
        RefusedCase { "ReferenceRunningOnToALaterSemicolon", []
                      { return propertyList ("<string>&a<!--;" + repeated ("<array>", hostileDepth) + "--></string>"); } }),
    [] (const auto& info)
    { return std::string (info.param.name); });

struct ReadCase
{
    const char* name;
    std::function<juce::String()> text;
    std::function<void (const juce::var&)> check;
};

class PropertyListReading : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P (PropertyListReading, ReadsTheValue)
{
    const auto value = plist::read (GetParam().text());
    // Must be an ASSERT, because the next line dereferences the result.
    ASSERT_TRUE (value.has_value());
    GetParam().check (*value);
}

// Follows only the first element at each level. An empty array counts as 1 and a non-array as 0,
// so two nested arrays give 2.
int arrayDepth (const juce::var& value)
{
    return value.isArray() ? 1 + (value.size() > 0 ? arrayDepth (value[0]) : 0) : 0;
}

// The "</dict>" texts inside the comment and CDATA must not count as closing tags.
INSTANTIATE_TEST_SUITE_P (
    Cases, PropertyListReading,
    ::testing::Values (
        ReadCase { "NestingAtTheLimit", []
                   { return propertyList (repeated ("<array>", plist::maxNesting) + repeated ("</array>", plist::maxNesting)); },
                   [] (const juce::var& v)
                   { EXPECT_EQ (arrayDepth (v), plist::maxNesting); } },
        ReadCase { "CommentsAndCharacterDataAroundValues", []
                   { return propertyList ("<!-- </dict></dict> --><dict><key>a</key><string><![CDATA[</dict>]]></string></dict>"); },
                   [] (const juce::var& v)
                   { EXPECT_EQ (v["a"].toString(), "</dict>"); } },
        ReadCase { "PredefinedAndNumericReferences", []
                   { return propertyList ("<string>&lt;&amp;&gt;&quot;&apos;&#65;&#x42;</string>"); },
                   [] (const juce::var& v)
                   { EXPECT_EQ (v.toString(), "<&>\"'AB"); } }),
    [] (const auto& info)
    { return std::string (info.param.name); });
} // namespace
} // namespace propertylisttest
