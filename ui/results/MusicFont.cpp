#include "ui/results/MusicFont.h"

#include "BinaryData.h"

#include <map>

namespace score
{
namespace
{
constexpr float outlineFontHeight = 100.0f;

// JUCE 7 has no FontOptions: a font made from the typeface, with only its height set, lays the
// glyphs out at a size the unit below then undoes.
const juce::Font& musicFont()
{
    static const juce::Font font = juce::Font (musicTypeface()).withHeight (outlineFontHeight);
    return font;
}

// How many font units make one staff space: the black notehead's height, never below 1 so that a
// font without it still gives finite outlines.
float staffSpaceInFontUnits()
{
    static const float unit = []
    {
        const auto bounds = glyphOutline (musicFont(), smufl::noteheadBlack).getBounds();
        return juce::jmax (1.0f, bounds.getBottom() - bounds.getY());
    }();
    return unit;
}
} // namespace

juce::Typeface::Ptr musicTypeface()
{
    static const juce::Typeface::Ptr typeface = []
    {
        auto made = juce::Typeface::createSystemTypefaceFor (BinaryData::Bravura_otf, (size_t) BinaryData::Bravura_otfSize);
        // The typeface caches glyphs for the life of the process. One glyph is laid out before this
        // static is complete, so JUCE's leak counters for glyphs and paths come into being first and
        // are gone only after the typeface: the process ends without false leak reports.
        juce::GlyphArrangement warmUp;
        warmUp.addLineOfText (juce::Font (made).withHeight (outlineFontHeight),
                              juce::String::charToString ((juce::juce_wchar) smufl::noteheadBlack), 0.0f, 0.0f);
        juce::Path outline;
        for (int i = 0; i < warmUp.getNumGlyphs(); ++i)
            warmUp.getGlyph (i).createPath (outline);
        return made;
    }();
    return typeface;
}

juce::Path glyphOutline (const juce::Font& font, int codePoint)
{
    juce::GlyphArrangement arrangement;
    arrangement.addLineOfText (font, juce::String::charToString ((juce::juce_wchar) codePoint), 0.0f, 0.0f);
    juce::Path outline;
    for (int i = 0; i < arrangement.getNumGlyphs(); ++i)
        arrangement.getGlyph (i).createPath (outline);
    return outline;
}

const juce::Path& musicGlyph (int codePoint)
{
    // The unit comes first: its outlines create JUCE's path leak counter before the cache exists.
    const float unit = staffSpaceInFontUnits();
    static std::map<int, juce::Path> cache;
    auto found = cache.find (codePoint);
    if (found != cache.end())
        return found->second;
    auto outline = glyphOutline (musicFont(), codePoint);
    outline.applyTransform (juce::AffineTransform::scale (1.0f / unit));
    return cache.emplace (codePoint, std::move (outline)).first->second;
}

void drawGlyphText (juce::Graphics& g, float x, float width, float staffSpace, const juce::String& text,
                    float baselineY)
{
    if (text.isEmpty())
        return;
    float runWidth = 0.0f;
    for (auto c : text)
        runWidth += musicGlyph (smufl::gClef + (int) c).getBounds().getRight() * staffSpace;
    float penX = x + (width - runWidth) / 2.0f;
    for (auto c : text)
    {
        const auto& outline = musicGlyph (smufl::gClef + (int) c);
        g.fillPath (outline, juce::AffineTransform::scale (staffSpace).translated (penX, baselineY));
        penX += outline.getBounds().getRight() * staffSpace;
    }
}

SpelledPitch spellPitch (int pitch, const KeySignature& key, bool preferFlats) noexcept
{
    const int pc = floorMod (pitch, 12);
    int bestLetter = -1, bestAlteration = 0, bestScore = -1;
    for (int letter = 0; letter < 7; ++letter)
    {
        int alteration = pc - naturalPitchClass[(size_t) letter];
        if (alteration > 5)
            alteration -= 12;
        if (alteration < -6)
            alteration += 12;
        if (alteration < -1 || alteration > 1)
            continue;
        int score = 0;
        if (alteration == key[(size_t) letter])
            score = 3;
        else if (alteration == 0)
            score = 2;
        else if ((alteration == 1 && !preferFlats) || (alteration == -1 && preferFlats))
            score = 1;
        if (score > bestScore)
        {
            bestScore = score;
            bestLetter = letter;
            bestAlteration = alteration;
        }
    }
    const int natural = naturalPitchClass[(size_t) bestLetter];
    SpelledPitch spelled;
    spelled.step = bestLetter + 7 * ((pitch - bestAlteration - natural) / 12) - 7;
    spelled.accidental = bestAlteration == key[(size_t) bestLetter] ? keyAccidental : bestAlteration;
    return spelled;
}

} // namespace score
