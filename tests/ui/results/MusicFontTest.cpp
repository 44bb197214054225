/*
 * Tests the glyph outlines, the text drawn from them and the spelling of pitches that the score
 * view builds on. Outlines are measured in staff spaces, so the drawing test multiplies their
 * bounds by the pixel size of one space before comparing them with an image. That test and the
 * empty-text one paint black on white and read the result back through inkedColumns. Spelling is
 * checked as a table of pitches, keys and flat preferences, each giving a staff step and an
 * accidental.
 */
#include "ui/results/MusicFont.h"

#include "BinaryData.h"

#include <gtest/gtest.h>

namespace musicfonttest
{
namespace
{
using score::KeySignature;
using score::SpelledPitch;

TEST (MusicFont, BlackNoteheadIsExactlyOneStaffSpaceHigh)
{
    const auto bounds = score::musicGlyph (smufl::noteheadBlack).getBounds();
    EXPECT_NEAR (bounds.getHeight(), 1.0f, 1.0e-5f);
    // SMuFL noteheads sit on their baseline: centred on y 0, starting at x 0.
    EXPECT_NEAR (bounds.getCentreY(), 0.0f, 0.02f);
    EXPECT_NEAR (bounds.getX(), 0.0f, 0.05f);
    EXPECT_GT (bounds.getWidth(), 1.0f);
}

TEST (MusicFont, SameCodePointGivesTheSameCachedOutline)
{
    // Both results are bound as references so that their addresses can be compared; two equal
    // copies would fail.
    const auto& first = score::musicGlyph (smufl::accidentalSharp);
    const auto& second = score::musicGlyph (smufl::accidentalSharp);
    EXPECT_EQ (&first, &second);
}

TEST (MusicFont, EveryGlyphTheScoreDrawsIsInTheFont)
{
    std::vector<int> codePoints { smufl::brace, smufl::gClef, smufl::gClef8vb, smufl::fClef, smufl::noteheadWhole,
                                  smufl::noteheadHalf, smufl::noteheadBlack, smufl::augmentationDot, smufl::tuplet3 };
    // Only the first code point is named here; the digits 0 to 9 must follow it without gaps.
    for (int c = 0; c < 10; ++c)
        codePoints.push_back (smufl::timeSig0 + c);
    for (int c = smufl::flag8thUp; c <= smufl::flag32ndDown; ++c)
        codePoints.push_back (c);
    for (int c = smufl::accidentalFlat; c <= smufl::accidentalDoubleFlat; ++c)
        codePoints.push_back (c);
    for (int c = smufl::restWhole; c <= smufl::restWhole + 5; ++c)
        codePoints.push_back (c);
    for (const int c : codePoints)
        EXPECT_FALSE (score::musicGlyph (c).isEmpty()) << std::hex << c;
    // A treble clef spans well over the staff's four spaces.
    EXPECT_GT (score::musicGlyph (smufl::gClef).getBounds().getHeight(), 6.0f);
}

TEST (MusicFont, MissingCodePointGivesAnEmptyOutline)
{
    const auto& missing = score::musicGlyph (0xF8FF0);
    EXPECT_TRUE (missing.getBounds().isEmpty());
}

TEST (MusicFont, FontAndItsLicenceAreEmbedded)
{
    EXPECT_GT (BinaryData::Bravura_otfSize, 100000);
    // "OTTO" is the tag that opens an OpenType file with CFF outlines. The length is passed
    // because the data is binary, not terminated text.
    EXPECT_EQ (juce::String (BinaryData::Bravura_otf, 4), "OTTO");
    const auto licence = juce::String::fromUTF8 (BinaryData::BravuraLicence_txt, BinaryData::BravuraLicence_txtSize);
    EXPECT_TRUE (licence.contains ("SIL Open Font License"));
    EXPECT_TRUE (licence.contains ("Bravura"));
}

// The inked columns of an image, as [first, last] x, or {-1, -1} when nothing is inked.
std::pair<int, int> inkedColumns (const juce::Image& image)
{
    int first = -1, last = -1;
    // Columns run left to right, so first is set once while last moves on with each inked column.
    // One dark pixel settles a column.
    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt (x, y).getBrightness() < 0.5f)
            {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    return { first, last };
}

TEST (MusicFont, GlyphTextCentresTheDigitsAsOneRun)
{
    const float sp = 10.0f, x = 40.0f, width = 100.0f, baseline = 40.0f;
    juce::Image image (juce::Image::RGB, 200, 80, true);
    {
        // The inner block destroys the Graphics before any pixel is read, so that all drawing has
        // reached the image.
        juce::Graphics g (image);
        g.fillAll (juce::Colours::white);
        g.setColour (juce::Colours::black);
        score::drawGlyphText (g, x, width, sp, "12", baseline);
    }
    const auto& one = score::musicGlyph (smufl::timeSig0 + 1);
    const auto& two = score::musicGlyph (smufl::timeSig0 + 2);
    // A digit advances by its right edge, measured from its own origin. With right edges of 1.2
    // and 1.7 the run would be 29 px wide and start at 40 + (100 - 29) / 2 = 75.5.
    const float runWidth = (one.getBounds().getRight() + two.getBounds().getRight()) * sp;
    const float runLeft = x + (width - runWidth) / 2.0f;
    const auto [first, last] = inkedColumns (image);
    EXPECT_NEAR ((float) first, runLeft + one.getBounds().getX() * sp, 1.5f);
    EXPECT_NEAR ((float) last, runLeft + one.getBounds().getRight() * sp + two.getBounds().getRight() * sp, 1.5f);
}

TEST (MusicFont, EmptyGlyphTextDrawsNothing)
{
    juce::Image image (juce::Image::RGB, 60, 60, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::white);
        g.setColour (juce::Colours::black);
        score::drawGlyphText (g, 0.0f, 60.0f, 10.0f, "", 30.0f);
    }
    EXPECT_EQ (inkedColumns (image).first, -1);
}

//==============================================================================
struct SpellingCase
{
    const char* name;
    int pitch;
    KeySignature key;
    bool preferFlats;
    // Steps count letters, seven to the octave with C first: middle C is 7 * 4 = 28, and the G at
    // pitch 43 is 7 * 2 + 4 = 18.
    SpelledPitch expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SpellingCase.
void PrintTo (const SpellingCase& c, std::ostream* os) { *os << c.name; }

// One entry per letter from C to B, -1 for a flat and 1 for a sharp; E flat major has its flats at
// E, A and B.
constexpr KeySignature noSigns { 0, 0, 0, 0, 0, 0, 0 };
constexpr KeySignature eFlatMajor { 0, 0, -1, 0, 0, -1, -1 };
constexpr KeySignature cFlatMajor { -1, -1, -1, -1, -1, -1, -1 };
constexpr KeySignature cSharpMajor { 1, 1, 1, 1, 1, 1, 1 };

class SpellPitch : public ::testing::TestWithParam<SpellingCase>
{
};

TEST_P (SpellPitch, GivesStepAndAccidental)
{
    const auto& c = GetParam();
    const auto spelled = score::spellPitch (c.pitch, c.key, c.preferFlats);
    EXPECT_EQ (spelled.step, c.expected.step);
    EXPECT_EQ (spelled.accidental, c.expected.accidental);
}

// keyAccidental means the signature already covers the note, while 0 asks for a written natural.
// The step follows the letter, not the sounding octave: 59 as C flat is 28, the step of middle C,
// and 60 as B sharp is 27, one below it.
INSTANTIATE_TEST_SUITE_P (Examples, SpellPitch, ::testing::Values (SpellingCase { "MiddleC", 60, noSigns, false, { 28, score::keyAccidental } }, SpellingCase { "CSharp", 61, noSigns, false, { 28, 1 } }, SpellingCase { "DFlatWhenFlatsPreferred", 61, noSigns, true, { 29, -1 } }, SpellingCase { "FSharp", 66, noSigns, false, { 31, 1 } }, SpellingCase { "GFlatWhenFlatsPreferred", 66, noSigns, true, { 32, -1 } }, SpellingCase { "EFlatInEFlatMajorTakesTheSignature", 63, eFlatMajor, true, { 30, score::keyAccidental } }, SpellingCase { "ENaturalInEFlatMajorNeedsANatural", 64, eFlatMajor, true, { 30, 0 } }, SpellingCase { "CFlatInCFlatMajorLiesInItsLettersOctave", 59, cFlatMajor, false, { 28, score::keyAccidental } }, SpellingCase { "BSharpInCSharpMajor", 60, cSharpMajor, false, { 27, score::keyAccidental } }, SpellingCase { "LowestBassLine", 43, noSigns, false, { 18, score::keyAccidental } }, SpellingCase { "TopTrebleLine", 77, noSigns, false, { 38, score::keyAccidental } }),
                          [] (const ::testing::TestParamInfo<SpellingCase>& row)
                          { return std::string (row.param.name); });

} // namespace
} // namespace musicfonttest
