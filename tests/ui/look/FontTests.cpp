#include "i18n/Tables.h"
#include "i18n/Translate.h"
#include "tests/i18n/SourceTexts.h"
#include "tests/support/Snapshot.h"
#include "tests/ui/look/LookTestSupport.h"
#include "ui/look/Fonts.h"
#include "ui/look/MergedTypeface.h"
#include "ui/look/Skin.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <vector>

namespace fonttests
{
using namespace look;

namespace
{
struct SizeCase
{
    const char* name;
    int language;
    int skin;
    float size;
    bool bold;
    float height;
    const char* family; // nullptr: the default sans
};

std::ostream& operator<< (std::ostream& os, const SizeCase& c) { return os << c.name; }

class SkinFontSize : public ::testing::TestWithParam<SizeCase>
{
protected:
    testsupport::SkinGuard skinGuard;
    testsupport::LanguageGuard languageGuard;
};

INSTANTIATE_TEST_SUITE_P (
    Cases, SkinFontSize,
    ::testing::Values (SizeCase { "Small12", 1, 0, 12, false, 14, nullptr }, SizeCase { "Size16", 1, 0, 16, false, 17.2f, nullptr },
                       SizeCase { "Large17Bold", 1, 0, 17, true, 17, nullptr }, SizeCase { "Large20", 0, 0, 20, false, 20, nullptr },
                       SizeCase { "JapaneseBold", 6, 0, 14.5f, true, 14.88f, "Noto Sans CJK JP" },
                       SizeCase { "JapaneseRegular", 6, 0, 14.5f, false, 14.88f, "IPAPGothic" },
                       SizeCase { "ChineseRegular", 7, 0, 14.5f, false, 14.88f, "Noto Sans CJK SC" },
                       SizeCase { "HandDrawn", 0, 1, 14.5f, false, 17.92f, "Klee One" },
                       SizeCase { "HandDrawnJapaneseKeepsItsFont", 6, 1, 14.5f, false, 14.88f, "IPAPGothic" }),
    [] (const auto& row)
    { return std::string (row.param.name); });

TEST_P (SkinFontSize, HeightAndFamily)
{
    const auto& c = GetParam();
    skinPalette (c.skin);
    i18n::languageOverride = c.language;
    const auto font = skinFont (c.size, c.bold);
    EXPECT_FLOAT_EQ (font.getHeight(), c.height);
    if (c.family != nullptr)
        EXPECT_EQ (font.getTypefaceName(), c.family);
    else
        EXPECT_EQ (font.getTypefaceName(), juce::Font (juce::Font::getDefaultSansSerifFontName(), 10, 0).getTypefacePtr()->getName());
}

TEST (SkinFont, WeightFollowsTheRequestOutsideTheHandDrawnSkin)
{
    testsupport::SkinGuard skinGuard;
    testsupport::LanguageGuard languageGuard;
    i18n::languageOverride = 1;
    skinPalette (0);
    EXPECT_TRUE (skinFont (14, true).isBold());
    EXPECT_FALSE (skinFont (14, false).isBold());
    i18n::languageOverride = 7;
    EXPECT_EQ (skinFont (14, true).getTypefaceStyle(), "Bold");
    EXPECT_EQ (skinFont (14, false).getTypefaceStyle(), "Regular");
    // The hand-drawn skin takes its boldest cut whatever was asked.
    i18n::languageOverride = 0;
    skinPalette (1);
    EXPECT_EQ (skinFont (14, false).getTypefaceStyle(), "SemiBold");
    EXPECT_TRUE (handFontAvailable());
}

// The ink a line of text leaves: the sum of its coverage over every pixel.
double inkOf (const juce::Font& font, const juce::String& text)
{
    juce::Image image (juce::Image::SingleChannel, 400, 50, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        g.setFont (font);
        g.drawSingleLineText (text, 5, 35);
    }
    double ink = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ink += image.getPixelAt (x, y).getAlpha();
    return ink;
}

TEST (SkinFont, JapaneseBoldIsABoldFaceForEveryScriptItShows)
{
    // The Japanese interface font has no bold cut: every text the skin asked to be bold came out
    // regular. The bold face is another, which covers Japanese, Latin and Cyrillic itself.
    testsupport::SkinGuard skinGuard;
    testsupport::LanguageGuard languageGuard;
    i18n::languageOverride = i18n::japanese;
    for (int skin : { 0, 1, 8 })
    {
        skinPalette (skin);
        const auto regular = skinFont (14.5f, false), bold = skinFont (14.5f, true);
        EXPECT_EQ (bold.getTypefaceName(), juce::String (japaneseBoldFamily));
        EXPECT_EQ (bold.getTypefaceStyle(), "Bold");
        for (const char* text : { "\xe5\x92\x8c\xe9\x9f\xb3\xe3\x81\xae\xe9\x80\xb2\xe8\xa1\x8c", "Chord progression",
                                  "\xd0\x90\xd0\xba\xd0\xba\xd0\xbe\xd1\x80\xd0\xb4\xd1\x8b" })
        {
            const auto line = juce::String::fromUTF8 (text);
            EXPECT_GT (inkOf (bold, line), 1.15 * inkOf (regular, line)) << line << " in skin " << skin;
            const auto face = juce::Typeface::createSystemTypefaceFor (juce::Font (japaneseBoldFamily, "Bold", 10.0f));
            ASSERT_EQ (face->getName(), juce::String (japaneseBoldFamily));
            for (auto p = line.getCharPointer(); !p.isEmpty();)
            {
                const auto c = p.getAndAdvance();
                EXPECT_TRUE (MergedTypeface::typefaceHasGlyph (*face, c)) << "U+" << juce::String::toHexString ((int) c) << " is not in the bold face";
            }
        }
    }
}

TEST (SkinFont, HandwritingSpacesRussianLikeLatin)
{
    // The handwriting font carries Cyrillic as full-width characters: without narrowing, a Russian
    // word was drawn with a gap after every letter, about twice as wide as in the plain font.
    testsupport::SkinGuard skinGuard;
    testsupport::LanguageGuard languageGuard;
    i18n::languageOverride = 0;
    skinPalette (1);
    ASSERT_TRUE (handFontAvailable());
    const auto hand = skinFont (14, false);
    skinPalette (0);
    const auto plain = skinFont (14, false);
    for (const char* word : { "Трезвучия", "Септаккорды", "Каденции" })
    {
        const auto text = juce::String::fromUTF8 (word);
        const float ratio = hand.getStringWidthFloat (text) / plain.getStringWidthFloat (text);
        EXPECT_LT (ratio, 1.3f) << word;
        EXPECT_GT (ratio, 0.6f) << word;
    }
    // Latin keeps the font's own spacing and kerning.
    skinPalette (1);
    EXPECT_NEAR (skinFont (14, false).getStringWidthFloat ("Triads") / plain.getStringWidthFloat ("Triads"), 1.0f, 0.35f);
}

TEST (SkinFont, TextWidthGrowsWithTheText)
{
    const auto font = skinFont (14, false);
    EXPECT_GT (textWidth (font, "Graphite notebook"), textWidth (font, "Graphite"));
    EXPECT_FLOAT_EQ (textWidth (font, "Studio"), font.getStringWidthFloat ("Studio"));
    EXPECT_EQ (textWidth (font, ""), 0.0f);
}

TEST (SkinFont, MissingGlyphsAreDetected)
{
    // U+0378 is unassigned: no font has it, so the check can fail.
    EXPECT_FALSE (fontHasGlyph (skinFont (14, false), 0x378));
    // DejaVu Sans alone has no full-width plus; the interface font takes it from another typeface.
    const juce::Font plainSans (juce::Font::getDefaultSansSerifFontName(), 14, 0);
    if (plainSans.getTypefacePtr()->getName() == "DejaVu Sans")
    {
        EXPECT_FALSE (fontHasGlyph (plainSans, 0xff0b));
    }
    EXPECT_TRUE (fontHasGlyph (skinFont (14, false), 0xff0b));
}

TEST (SkinFont, FallbackGlyphIsDrawn)
{
    // "＋" drawn in the interface font leaves ink that differs from the missing-glyph box.
    auto draw = [] (juce::juce_wchar c)
    {
        juce::Image image (juce::Image::ARGB, 40, 40, true);
        juce::Graphics g (image);
        g.setColour (juce::Colours::black);
        g.setFont (skinFont (20, false));
        g.drawText (juce::String::charToString (c), 0, 0, 40, 40, juce::Justification::centred, false);
        return image;
    };
    const auto plus = draw (0xff0b);
    const auto missing = draw (0x378);
    EXPECT_GT (testsupport::countPixelsDifferentFrom (plus, juce::Colours::transparentBlack), 10);
    EXPECT_GT (testsupport::countDifferingPixels (plus, missing, { 0, 0, 40, 40 }), 10);
}

TEST (MergedTypeface, OpensAFallbackOnlyWhenACharacterNeedsIt)
{
    const juce::Font plainSans (juce::Font::getDefaultSansSerifFontName(), 14, 0);
    if (plainSans.getTypefacePtr()->getName() != "DejaVu Sans")
        GTEST_SKIP() << "the case needs a main typeface without the full-width plus";
    int opened = 0;
    const juce::Typeface::Ptr merged (new MergedTypeface ({ plainSans.getTypefacePtr() },
                                                          { [&opened]
                                                            {
                                                                ++opened;
                                                                return juce::Typeface::createSystemTypefaceFor (juce::Font (japaneseFamily, "Regular", 10.0f));
                                                            } }));
    auto& typeface = dynamic_cast<MergedTypeface&> (*merged);

    // Text the main typeface covers, laid out and measured, leaves the fallback closed.
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    typeface.getGlyphPositions (juce::String (juce::CharPointer_UTF8 ("Chords in E\xc2\xb0 minor")), glyphs, offsets);
    EXPECT_GT (typeface.getStringWidth ("Voicings"), 0.0f);
    EXPECT_TRUE (typeface.hasGlyph ('A'));
    EXPECT_EQ (opened, 0);
    EXPECT_EQ (typeface.getName(), plainSans.getTypefacePtr()->getName());

    // A character the main typeface lacks opens it once, and its glyph is the fallback's.
    EXPECT_TRUE (typeface.hasGlyph (0xff0b));
    EXPECT_FALSE (typeface.hasGlyph (0x378));
    EXPECT_TRUE (typeface.hasGlyph (0x3042));
    EXPECT_EQ (opened, 1);
}

TEST (MergedTypeface, TakesItsNameFromTheFirstFallbackWhenGivenNoTypeface)
{
    const juce::Typeface::Ptr merged (new MergedTypeface ({ nullptr }, { []
                                                                         { return juce::Typeface::Ptr(); },
                                                                         []
                                                                         { return juce::Typeface::createSystemTypefaceFor (juce::Font (japaneseFamily, "Regular", 10.0f)); } }));
    EXPECT_EQ (merged->getName(), japaneseFamily);
    EXPECT_TRUE (dynamic_cast<MergedTypeface&> (*merged).hasGlyph (0x3042));
}

// The rows of one column of a glyph drawn white on black: how much ink each row holds (0..255).
std::vector<int> inkDownColumn (const juce::Image& image, int x)
{
    std::vector<int> ink;
    for (int y = 0; y < image.getHeight(); ++y)
        ink.push_back (image.getPixelAt (x, y).getGreen());
    return ink;
}

// Whether a dot stands clear of the stem below it in a column: from the top, ink (the dot), then a
// row that is nearly background, then ink again (the stem).
bool dotStandsClear (const std::vector<int>& ink)
{
    constexpr int inked = 128, clear = 64;
    size_t y = 0;
    while (y < ink.size() && ink[y] < inked)
        ++y;
    while (y < ink.size() && ink[y] >= clear)
        ++y;
    const size_t gap = y;
    while (y < ink.size() && ink[y] < inked)
        ++y;
    return gap < ink.size() && y < ink.size();
}

TEST (SkinFont, TheDotsOfIAndJStandClearInBoldAtEveryWindowScale)
{
    // A bold i (and j) leaves less than a pixel between its dot and its stem at the interface's
    // sizes: at some window scales the two ran together and "dim" read as "dlm".
    testsupport::SkinGuard skinGuard;
    testsupport::LanguageGuard languageGuard;
    skinPalette (0);
    for (int language : { i18n::english, i18n::german, i18n::russian })
    {
        i18n::languageOverride = language;
        for (float nominal : { 11.0f, 14.0f })
            for (int step = 0; step <= 16; ++step)
            {
                const float scale = 0.7f + 0.05f * (float) step;
                for (auto letter : { 'i', 'j' })
                {
                    juce::Image image (juce::Image::RGB, 40, 60, true);
                    {
                        juce::Graphics g (image);
                        g.addTransform (juce::AffineTransform::scale (scale));
                        g.setColour (juce::Colours::white);
                        g.setFont (skinFont (nominal, true));
                        g.drawSingleLineText (juce::String::charToString (letter), 10, 30);
                    }
                    // The stem's column is the one with the most ink.
                    int stem = 0, most = -1;
                    for (int x = 0; x < image.getWidth(); ++x)
                    {
                        int sum = 0;
                        for (int v : inkDownColumn (image, x))
                            sum += v;
                        if (sum > most)
                        {
                            most = sum;
                            stem = x;
                        }
                    }
                    EXPECT_TRUE (dotStandsClear (inkDownColumn (image, stem)))
                        << letter << " at " << nominal << " pt, scale " << scale << ", language " << language;
                }
            }
    }
}

// Every text the interface can show, in one language: the translation of every source text, the
// literals the sources pass to translate, and the names and marks drawn as they are.
std::set<juce::juce_wchar> charactersShownIn (int language)
{
    i18n::ScopedLanguageOverride scoped (language);
    juce::StringArray texts;
    for (std::size_t i = 0; i < i18n::englishPairCount; ++i)
        texts.add (i18n::translate (i18n::englishPairs[i].key));

    juce::Array<juce::File> sources;
    for (auto* folder : { "core", "i18n", "instruments", "processor", "ui", "analysis", "standalone" })
        juce::File (QL_SOURCE_DIR).getChildFile (folder).findChildFiles (sources, juce::File::findFiles, true, "*.cpp;*.h");
    for (const auto& file : sources)
    {
        std::ifstream in (file.getFullPathName().toStdString());
        std::stringstream buffer;
        buffer << in.rdbuf();
        for (const auto& literal : testsupport::translatedLiterals (buffer.str()))
            texts.add (i18n::translate (literal.c_str()));
    }
    for (const auto& row : skinTable)
        texts.add (i18n::translate (row.name));
    texts.add (testsupport::utf8 ("★ ☆"));

    std::set<juce::juce_wchar> characters;
    for (const auto& text : texts)
        for (auto p = text.getCharPointer(); !p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            if (c != '\n' && c != '\r' && c != '\t')
                characters.insert (c);
        }
    return characters;
}

class EveryCharacterHasAGlyph : public ::testing::TestWithParam<int>
{
protected:
    testsupport::SkinGuard skinGuard;
    testsupport::LanguageGuard languageGuard;
};

INSTANTIATE_TEST_SUITE_P (AllLanguages, EveryCharacterHasAGlyph, ::testing::Range (0, i18n::languageCount),
                          [] (const auto& row)
                          { return std::string (i18n::languageCode (row.param)); });

TEST_P (EveryCharacterHasAGlyph, InTheFontOfEverySkinStyle)
{
    const int language = GetParam();
    const auto characters = charactersShownIn (language);
    ASSERT_GT (characters.size(), 50u);
    i18n::languageOverride = language;
    for (int skin : { 0, 1 }) // the plain fonts and the hand-drawn one
    {
        skinPalette (skin);
        for (bool bold : { false, true })
        {
            const auto font = skinFont (14, bold);
            juce::String missing;
            for (auto c : characters)
                if (!fontHasGlyph (font, c))
                    missing << juce::String::charToString (c) << " (U+" << juce::String::toHexString ((int) c).toUpperCase() << ") ";
            EXPECT_TRUE (missing.isEmpty()) << "skin " << skin << (bold ? " bold " : " plain ") << font.getTypefaceName() << ": "
                                            << missing.toStdString();
        }
    }
}
} // namespace
} // namespace fonttests
