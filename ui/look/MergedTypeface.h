#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <map>
#include <memory>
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
//
// Typefaces further down the order can be given as ways to open them: each is opened only when a
// character is missing from every typeface before it. Opening the CJK fonts (and scanning the font
// collections they come in) cost more than the rest of a window's first opening, and an English or
// Russian window never needs them.
class MergedTypeface : public juce::Typeface
{
public:
    using Opener = std::function<juce::Typeface::Ptr()>;

    MergedTypeface (std::vector<juce::Typeface::Ptr> typefacesInOrder, std::vector<Opener> fallbacksInOrder = {});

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
    // The outline typeface i draws for a code point it lacks, worked out once. Caller holds the lock.
    const juce::Path& missingGlyph (size_t i);
    // Opens the next fallback that gives a typeface and appends it; false when none is left. Caller
    // holds the lock.
    bool openNextFallback();

    std::vector<juce::Typeface::Ptr> typefaces;
    std::vector<Opener> fallbacks;
    size_t fallbacksOpened = 0;
    std::vector<std::unique_ptr<juce::Path>> missingGlyphs;
    std::map<juce::juce_wchar, Glyph> glyphs;
    std::map<std::pair<juce::juce_wchar, juce::juce_wchar>, float> kerningPairs;
    juce::CriticalSection lock;
};
} // namespace look
