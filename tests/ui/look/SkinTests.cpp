/*
 * Checks how a skin index, or six stored custom colours, turn into the colours and style values
 * used for drawing. skinPalette() clamps the index and fills two globals, SkinColours and
 * currentSkin, which the tests then read; a guard is held where a test applies a skin. Skin 12 is
 * the custom one: its colours come from text in the preferences, so they are saved before it is
 * applied. The contrast tests at the end cover how a text colour is kept, replaced or shifted
 * until it stands out against its surface.
 */
#include "processor/Preferences.h"
#include "tests/ui/look/LookTestSupport.h"
#include "ui/look/Skin.h"

#include <gtest/gtest.h>

#include <optional>

namespace skintests
{
using namespace look;

namespace
{
struct AccentCase
{
    int skin;
    juce::uint32 accent;
};

std::ostream& operator<< (std::ostream& os, const AccentCase& c) { return os << "skin " << c.skin; }

class SkinAccent : public ::testing::TestWithParam<AccentCase>
{
protected:
    testsupport::SkinGuard guard;
};

// Light skins darken their accent until it stands out against the cards; 1, 2 and 8 already do.
INSTANTIATE_TEST_SUITE_P (LightSkins, SkinAccent,
                          ::testing::Values (AccentCase { 4, 0xffca6d18 }, AccentCase { 9, 0xff7a510c }, AccentCase { 10, 0xffa55c42 },
                                             AccentCase { 1, 0xff2f9e2c }, AccentCase { 2, 0xff4f46e5 }, AccentCase { 8, 0xff2b2a27 }),
                          [] (const auto& row)
                          { return "Skin" + std::to_string (row.param.skin); });

// The expected accents are fixed results of the contrast pass, so a change to the table's accents,
// the card colours or the contrast target shows up here.
TEST_P (SkinAccent, ContrastPassGivesTheExpectedAccent)
{
    skinPalette (GetParam().skin);
    EXPECT_EQ (SkinColours.accent.getARGB(), GetParam().accent);
    // The solid colour keeps the table's own accent.
    EXPECT_EQ (currentSkin.solidFill.getARGB(), skinTable[(size_t) GetParam().skin].roles[7]);
}

struct InsetCase
{
    int skin;
    juce::uint32 inset;
};

std::ostream& operator<< (std::ostream& os, const InsetCase& c) { return os << "skin " << c.skin; }

class SkinInset : public ::testing::TestWithParam<InsetCase>
{
protected:
    testsupport::SkinGuard guard;
};

INSTANTIATE_TEST_SUITE_P (AllFixedSkins, SkinInset,
                          ::testing::Values (InsetCase { 0, 0xff141518 }, InsetCase { 1, 0xffece3d3 }, InsetCase { 2, 0xffefefef },
                                             InsetCase { 3, 0xff08040a }, InsetCase { 4, 0xffefeeee }, InsetCase { 5, 0xff0d0710 },
                                             InsetCase { 6, 0xff050b14 }, InsetCase { 7, 0xff0a0a0e }, InsetCase { 8, 0xffd8d4c5 },
                                             InsetCase { 9, 0xffaeb4bb }, InsetCase { 10, 0xffc7cfda }, InsetCase { 11, 0x48040a2c }),
                          [] (const auto& row)
                          { return "Skin" + std::to_string (row.param.skin); });

// Skin 12 is left out of the cases because its colours depend on the stored text. Skin 11 has a
// translucent inset, alpha 0x48, so the whole ARGB value is compared.
TEST_P (SkinInset, InsetFollowsLightnessAndOverrides)
{
    skinPalette (GetParam().skin);
    EXPECT_EQ (SkinColours.inset.getARGB(), GetParam().inset);
}

// The rows below fill these members by position. Neighbours of the same type, such as tab and
// control, can be swapped without a compile error, so the order here must match the rows.
struct StyleCase
{
    int skin;
    bool darkText;
    int tab, control, header, background;
    bool capsButtons, capsCaptions, handDrawn, cardShadow;
    float panelRadius, controlRadius, strokeWidth;
};

std::ostream& operator<< (std::ostream& os, const StyleCase& c) { return os << "skin " << c.skin; }

class SkinStyleValues : public ::testing::TestWithParam<StyleCase>
{
protected:
    testsupport::SkinGuard guard;
};

INSTANTIATE_TEST_SUITE_P (AllSkins, SkinStyleValues,
                          ::testing::Values (StyleCase { 0, false, 0, 0, 0, 0, false, false, false, false, 12, 7, 0 },
                                             StyleCase { 1, true, 0, 1, 0, 1, false, false, true, false, 12, 9, 2 },
                                             StyleCase { 2, true, 0, 0, 0, 0, false, false, false, true, 12, 9, 1 },
                                             StyleCase { 3, false, 1, 0, 1, 0, true, false, false, false, 8, 6, 1 },
                                             StyleCase { 4, true, 1, 0, 1, 0, true, false, false, true, 8, 6, 1 },
                                             StyleCase { 5, false, 1, 0, 1, 0, true, false, false, false, 8, 6, 1 },
                                             StyleCase { 6, false, 1, 0, 1, 0, true, false, false, false, 8, 6, 1 },
                                             StyleCase { 7, false, 1, 0, 1, 0, true, false, false, false, 8, 6, 1 },
                                             StyleCase { 8, true, 0, 2, 2, 0, true, true, false, false, 3, 2.5f, 1 },
                                             StyleCase { 9, true, 0, 3, 3, 2, false, false, false, false, 4, 3, 1 },
                                             StyleCase { 10, true, 2, 4, 4, 0, true, false, false, false, 4, 3, 1 },
                                             StyleCase { 11, false, 1, 0, 0, 3, false, false, false, true, 16, 10, 1 },
                                             StyleCase { 12, false, 0, 0, 0, 0, false, false, false, false, 10, 7, 1 }),
                          [] (const auto& row)
                          { return "Skin" + std::to_string (row.param.skin); });

TEST_P (SkinStyleValues, SelectorsFlagsAndRadii)
{
    const auto& c = GetParam();
    skinPalette (c.skin);
    EXPECT_EQ (currentSkin.index, c.skin);
    EXPECT_EQ (currentSkin.darkText, c.darkText);
    EXPECT_EQ (currentSkin.tabStyle, c.tab);
    EXPECT_EQ (currentSkin.controlStyle, c.control);
    EXPECT_EQ (currentSkin.headerStyle, c.header);
    EXPECT_EQ (currentSkin.backgroundStyle, c.background);
    EXPECT_EQ (currentSkin.capsButtons, c.capsButtons);
    EXPECT_EQ (currentSkin.capsCaptions, c.capsCaptions);
    EXPECT_EQ (currentSkin.handDrawn, c.handDrawn);
    EXPECT_EQ (currentSkin.cardShadow, c.cardShadow);
    EXPECT_FLOAT_EQ (currentSkin.panelRadius, c.panelRadius);
    EXPECT_FLOAT_EQ (currentSkin.controlRadius, c.controlRadius);
    EXPECT_FLOAT_EQ (currentSkin.strokeWidth, c.strokeWidth);
    EXPECT_EQ (currentSkin.controlText, currentSkin.barText);
}

// Reads the globals' starting values, so an earlier test must not leave a skin applied.
// cardOutline starts at 0, whereas skinPalette (0) gives it the border colour.
TEST (Skin, StartsWithGraphiteColours)
{
    // Nothing in this process has applied a skin yet.
    EXPECT_EQ (SkinColours.background.getARGB(), 0xff141518u);
    EXPECT_EQ (SkinColours.accent.getARGB(), 0xff5fd068u);
    EXPECT_EQ (SkinColours.inset.getARGB(), 0xff141518u);
    EXPECT_EQ (SkinColours.backgroundText.getARGB(), 0xfff2f2f3u);
    EXPECT_EQ (currentSkin.index, 0);
    EXPECT_EQ (currentSkin.cardOutline.getARGB(), 0u);
}

TEST (Skin, IndexOutsideTheRangeIsClamped)
{
    testsupport::SkinGuard guard;
    // Skin 5 goes first, so that ending at 0 shows that -3 was applied as 0 and not ignored.
    skinPalette (5);
    skinPalette (-3);
    EXPECT_EQ (currentSkin.index, 0);
    EXPECT_EQ (SkinColours.background.getARGB(), 0xff141518u);
    EXPECT_EQ (SkinColours.text.getARGB(), 0xfff2f2f3u);
    skinPalette (40);
    EXPECT_EQ (currentSkin.index, 12);
}

TEST (Skin, GraphiteDrawsNoOutlines)
{
    testsupport::SkinGuard guard;
    skinPalette (0);
    EXPECT_EQ (currentSkin.strokeWidth, 0.0f);
    EXPECT_EQ (currentSkin.controlOutline.getAlpha(), 0);
    EXPECT_EQ (currentSkin.cardOutline, SkinColours.border);
}

// In skin 3 the slider thumb is the accent, in skin 10 it is plain white. Access by index has to
// agree with the named members, so reordering either set of colours breaks this: styleColour (7)
// is controlText and SkinColours[7] is the accent.
TEST (Skin, StyleColoursComeFromTheTableOrTheRoles)
{
    testsupport::SkinGuard guard;
    skinPalette (10);
    EXPECT_EQ (currentSkin.barFill.getARGB(), 0xff24272du);
    EXPECT_EQ (currentSkin.barText.getARGB(), 0xfff2f4f8u);
    EXPECT_EQ (currentSkin.sliderThumb, juce::Colours::white);
    EXPECT_EQ (currentSkin.styleColour (7), currentSkin.controlText);
    skinPalette (3);
    EXPECT_EQ (currentSkin.sliderThumb.getARGB(), 0xffe23b3bu); // the accent
    EXPECT_EQ (currentSkin.sliderTrack.getARGB(), 0xff2a2a33u);
    EXPECT_EQ (SkinColours[7], SkinColours.accent);
}

// Text on the window and text on cards are separate colours. Skin 2 uses one for both; in skin 8
// the cards have dark text while the window behind them needs the light 0xfff2f2f3.
TEST (Skin, BackgroundTextFollowsTheBackground)
{
    testsupport::SkinGuard guard;
    skinPalette (2);
    EXPECT_EQ (SkinColours.backgroundText, SkinColours.text);
    skinPalette (8); // a dark window around light cards
    EXPECT_EQ (SkinColours.backgroundText.getARGB(), 0xfff2f2f3u);
}

struct ParseCase
{
    const char* name;
    const char* stored;
    bool givesDefaults;
};

std::ostream& operator<< (std::ostream& os, const ParseCase& c) { return os << c.name; }

class CustomSkinText : public ::testing::TestWithParam<ParseCase>
{
};

// true means that the result equals the defaults, not that parsing failed: the first two rows are
// valid texts that spell the default colours. Five or seven colours reject the whole text, so none
// of its values is used.
INSTANTIATE_TEST_SUITE_P (StoredForms, CustomSkinText,
                          ::testing::Values (ParseCase { "Stored", "141518,1F2024,2A2B30,F2F2F3,5FD068,F5C542", true },
                                             ParseCase { "SpacesAndLowerCase", " 141518 , 1f2024,2a2b30 ,f2f2f3, 5fd068,f5c542 ", true },
                                             ParseCase { "FiveColours", "101010,202020,303030,404040,505050", true },
                                             ParseCase { "SevenColours", "101010,202020,303030,404040,505050,606060,707070", true },
                                             ParseCase { "Empty", "", true },
                                             ParseCase { "Other", "101010,202020,303030,404040,505050,606060", false }),
                          [] (const auto& row)
                          { return std::string (row.param.name); });

TEST_P (CustomSkinText, ReadsSixColoursOrTheDefaults)
{
    const auto parsed = parseCustomSkin (testsupport::utf8 (GetParam().stored));
    const auto defaults = defaultCustomColours();
    for (int i = 0; i < 6; ++i)
    {
        // "Other" rises by 0x10 in every channel from one role to the next, so its expected values
        // are computed: role 5 is 0x101010 + 5 * 0x101010 = 0x606060.
        const auto expected = GetParam().givesDefaults ? defaults[i] : juce::Colour (0xff101010u + 0x101010u * (juce::uint32) i);
        EXPECT_EQ (parsed[i], expected) << i;
    }
}

TEST (CustomSkin, DefaultsRoundTripThroughTheStoredForm)
{
    EXPECT_EQ (formatCustomSkin (defaultCustomColours()), "141518,1F2024,2A2B30,F2F2F3,5FD068,F5C542");
}

// Role 9 is held to 5, the highlight, and -4 to 0, the background. The alpha is dropped, so
// 0x80123456 is stored as 123456. The other five colours are written too; they are the defaults as
// long as no custom skin was saved before.
TEST (CustomSkin, SetColourStoresAllSixOpaqueWithTheRoleClamped)
{
    testsupport::SkinGuard guard;
    setCustomSkinColour (9, juce::Colour (0x80123456));
    const auto stored = prefs::reload().getValue ("customSkin");
    EXPECT_EQ (stored, "141518,1F2024,2A2B30,F2F2F3,5FD068,123456");
    EXPECT_EQ (customSkinColours().highlight.getARGB(), 0xff123456u);
    setCustomSkinColour (-4, juce::Colour (0xff010203));
    EXPECT_EQ (customSkinColours().background.getARGB(), 0xff010203u);
}

// saveCustomSkin() comes first because skinPalette (12) works from the stored text. These light
// colours bring dark text, a card shadow and a darker first part colour than the dark skin in the
// next test.
TEST (CustomSkin, LightCustomSkinDerivesItsColours)
{
    testsupport::SkinGuard guard;
    saveCustomSkin ("F4F4F4,FFFFFF,EEEEEE,202020,3366CC,FFAA00");
    skinPalette (12);
    EXPECT_EQ (currentSkin.index, 12);
    EXPECT_TRUE (currentSkin.darkText);
    EXPECT_TRUE (currentSkin.cardShadow);
    EXPECT_EQ (SkinColours.backgroundText, SkinColours.text);
    EXPECT_EQ (SkinColours.whiteKey, juce::Colours::white);
    EXPECT_EQ (currentSkin.partColours[0].getARGB(), 0xff3772e0u);
    // The third colour moved a tenth of the way to the text colour: 0xee = 238 goes to about 217.
    // Alpha is set to 255 so that rounding in the interpolation cannot matter.
    EXPECT_EQ (SkinColours.cardHover, juce::Colour (0xffeeeeee).interpolatedWith (juce::Colour (0xff202020), 0.1f).withAlpha ((juce::uint8) 255));
    EXPECT_EQ (SkinColours.onAccent, juce::Colours::white);
    EXPECT_EQ (currentSkin.solidFill.getARGB(), 0xff3366ccu);
}

// The same derivation with dark input: partColours[0] is the lighter 6aa8ff instead of 3772e0, the
// inset equals the background, and marks on the bright accent e0e070 turn dark, where the blue
// accent above gets white ones.
TEST (CustomSkin, DarkCustomSkinKeepsLightParts)
{
    testsupport::SkinGuard guard;
    saveCustomSkin ("101010,202020,303030,F0F0F0,E0E070,FFAA00");
    skinPalette (12);
    EXPECT_FALSE (currentSkin.darkText);
    EXPECT_FALSE (currentSkin.cardShadow);
    EXPECT_EQ (SkinColours.backgroundText.getARGB(), 0xfff2f2f3u);
    EXPECT_EQ (SkinColours.onAccent.getARGB(), 0xff141518u); // a bright accent takes dark marks
    EXPECT_EQ (currentSkin.partColours[0].getARGB(), 0xff6aa8ffu);
    EXPECT_EQ (SkinColours.inset, SkinColours.background);
}

// Needs preferences without a saved skin, since the first check expects the default 0. 40 comes
// back unchanged because the clamp is in skinPalette(), so a loaded index can lie outside the
// table.
TEST (SkinIndex, SavedAsGivenAndReadBack)
{
    EXPECT_EQ (loadSkinIndex(), 0);
    saveSkinIndex (7);
    EXPECT_EQ (loadSkinIndex(), 7);
    saveSkinIndex (40); // not clamped when stored
    EXPECT_EQ (loadSkinIndex(), 40);
}

// Black on white is (1 + 0.05) / (0 + 0.05) = 21, the largest ratio there is, and equal colours
// give 1, the smallest. perceivedBrightness() has to agree with JUCE's own method.
TEST (Contrast, MatchesTheWcagFormula)
{
    EXPECT_NEAR (contrastRatio (juce::Colours::black, juce::Colours::white), 21.0, 1e-9);
    EXPECT_NEAR (contrastRatio (juce::Colours::white, juce::Colours::white), 1.0, 1e-9);
    EXPECT_NEAR (perceivedBrightness (juce::Colour (0xff808080)), juce::Colour (0xff808080).getPerceivedBrightness(), 1e-6);
}

struct ReadableCase
{
    const char* name;
    juce::uint32 surface, text;
    std::optional<juce::uint32> fallback;
    juce::uint32 expected; // 0: a colour moved towards black or white
};

std::ostream& operator<< (std::ostream& os, const ReadableCase& c) { return os << c.name; }

class ReadableText : public ::testing::TestWithParam<ReadableCase>
{
};

INSTANTIATE_TEST_SUITE_P (
    Cases, ReadableText,
    ::testing::Values (ReadableCase { "PassingTextStays", 0xff1a1a19, 0xfff2f2f3, 0xff2b2a27, 0xfff2f2f3 },
                       ReadableCase { "PassingTranslucentTextStays", 0xfffffdf8, 0x9e1d1b1a, std::nullopt, 0x9e1d1b1a },
                       ReadableCase { "DarkAccentOnDarkFallsBack", 0xff1a1a19, 0xff2b2a27, 0xfff2f2f3, 0xfff2f2f3 },
                       ReadableCase { "WhiteOnOrangeFallsBackToDarkText", 0xffff8a1f, 0xffffffff, 0xff1d1b19, 0xff1d1b19 },
                       ReadableCase { "DimTextIsNudged", 0xff1d1f24, 0xff566173, std::nullopt, 0 },
                       ReadableCase { "FailingFallbackIsNudged", 0xff777777, 0xff7a7a7a, 0xff999999, 0 },
                       ReadableCase { "PinkOnBlueIsNudged", 0xff0000ff, 0xffff008c, std::nullopt, 0 },
                       ReadableCase { "TranslucentTextIsNudgedAsItShows", 0xff202020, 0x33ffffff, std::nullopt, 0 }),
    [] (const auto& row)
    { return std::string (row.param.name); });

// Covers three outcomes: text that passes is returned as it is, a fallback that passes replaces
// failing text, and otherwise a colour is moved in twentieths towards black or white.
// FailingFallbackIsNudged starts from the fallback 999999, not from the text 7a7a7a.
TEST_P (ReadableText, StandsOutByTheTargetWithTheLeastChange)
{
    const auto& c = GetParam();
    const juce::Colour surface (c.surface);
    const auto fallback = c.fallback.has_value() ? std::optional<juce::Colour> (juce::Colour (*c.fallback)) : std::nullopt;
    const auto result = readableOn (surface, juce::Colour (c.text), fallback);
    // Translucent text is judged as it shows, so the result is laid over the surface before
    // measuring; 0x9e1d1b1a passes that way and is returned with its alpha.
    EXPECT_GE (contrastRatio (surface.overlaidWith (result), surface), textContrastTarget) << result.toDisplayString (true);
    if (c.expected != 0)
    {
        EXPECT_EQ (result, juce::Colour (c.expected)) << result.toDisplayString (true);
        return;
    }
    // Moved from what showed, one twentieth short of it would not do.
    EXPECT_TRUE (result.isOpaque());
    // The start is the colour that would have been seen: 0x33ffffff over 0xff202020 is a grey of
    // about 32 + 0.2 * 223 = 76.6, not white.
    const auto start = surface.overlaidWith (fallback.value_or (juce::Colour (c.text)));
    const auto away = perceivedBrightness (result) > perceivedBrightness (start) ? juce::Colours::white : juce::Colours::black;
    bool found = false;
    // Looks for the step that gives exactly the result, then requires the step before it to miss
    // the target; for step 1 that is the start itself. No match in twenty steps leaves found
    // false, and the test fails.
    for (int step = 1; step <= 20 && !found; ++step)
        if (start.interpolatedWith (away, (float) step / 20.0f) == result)
        {
            found = true;
            EXPECT_LT (contrastRatio (start.interpolatedWith (away, (float) (step - 1) / 20.0f), surface), textContrastTarget) << step;
        }
    EXPECT_TRUE (found) << result.toDisplayString (true);
}

// skinTextFor() picks between text and backgroundText by the surface it is given. Skin 8 needs
// both: the light backgroundText for its dark window and the dark text for its light cards.
TEST (ReadableText, SkinTextForASurfaceIsTheOneThatStandsOutMore)
{
    testsupport::SkinGuard guard;
    skinPalette (8); // dark background under light cards
    EXPECT_EQ (skinTextFor (SkinColours.background), SkinColours.backgroundText);
    EXPECT_EQ (skinTextFor (SkinColours.card), SkinColours.text);
    skinPalette (0);
    EXPECT_EQ (skinTextFor (SkinColours.card), SkinColours.text);
}
} // namespace
} // namespace skintests
