#pragma once

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <vector>

namespace look
{
// A typeface that takes each character from the first of its typefaces that has a glyph for it.
// JUCE 7 on Linux draws an empty box for a character its font lacks; the interface mixes scripts and
// symbols (Cyrillic with "＋", Japanese with "✎"), so every interface font is one of these.
//
// It reports the first typeface's name and style, but numbers its glyphs apart from that typeface's,
// so JUCE's glyph cache (keyed by font name, size and glyph number) never hands one's glyphs to the
// other.
class MergedTypeface : public juce::Typeface
{
public:
    MergedTypeface (std::vector<juce::Typeface::Ptr> typefacesInOrder);

    // Whether one of the typefaces has a real glyph (not the missing-glyph box) for the character.
    bool hasGlyph (juce::juce_wchar character);

    float getAscent() const override;
    float getDescent() const override;
    float getHeightToPointsFactor() const override;
    float getStringWidth (const juce::String& text) override;
    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override;
    bool getOutlineForGlyph (int glyphNumber, juce::Path& path) override;
    juce::EdgeTable* getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float fontHeight) override;

    // Whether a typeface draws a real glyph for the character: its outline differs from the one it
    // draws for a code point no font has.
    static bool typefaceHasGlyph (juce::Typeface& typeface, juce::juce_wchar character);

    // A glyph's outline in device pixels with its marks (the dots of i and j, umlauts) raised where
    // needed so that a whole pixel row lies between each mark and its letter. Bold faces leave
    // less than a pixel there at the interface's sizes, and a bold "dim" read as "dlm".
    static juce::Path keepMarksApart (const juce::Path& devicePath);

private:
    struct Glyph
    {
        juce::Path path;
        float advance = 0;
        float fontAdvance = 0; // the advance its own typeface gives, which that typeface's kerning assumes
        bool real = false;
        int source = 0;
    };

    const Glyph& glyphFor (juce::juce_wchar character);
    float kerning (juce::juce_wchar first, juce::juce_wchar second);

    std::vector<juce::Typeface::Ptr> typefaces;
    std::map<juce::juce_wchar, Glyph> glyphs;
    std::map<std::pair<juce::juce_wchar, juce::juce_wchar>, float> kerningPairs;
    juce::CriticalSection lock;
};
} // namespace look
