#include "ui/look/MergedTypeface.h"

#include <cmath>

namespace look
{
namespace
{
// Above every Unicode code point, so merged glyph numbers never equal a plain typeface's.
constexpr int glyphNumberBase = 0x200000;
// A code point of the last private-use plane that no interface font maps.
constexpr juce::juce_wchar unmappedCodePoint = 0x10fffd;

juce::Path outlineOf (juce::Typeface& typeface, juce::juce_wchar character, float* advance = nullptr)
{
    juce::Array<int> glyphNumbers;
    juce::Array<float> offsets;
    typeface.getGlyphPositions (juce::String::charToString (character), glyphNumbers, offsets);
    juce::Path path;
    if (!glyphNumbers.isEmpty())
        typeface.getOutlineForGlyph (glyphNumbers.getFirst(), path);
    if (advance != nullptr)
        *advance = offsets.size() > 1 ? offsets[1] : 0.0f;
    return path;
}

// Japanese fonts (the hand-drawn skin's handwriting font among them) carry Greek and Cyrillic letters
// as full-width characters, centred in a square cell: Russian words came out with a gap after every
// letter. Such a letter gets a proportional advance from its own outline instead.
void narrowFullWidthLetter (juce::juce_wchar character, juce::Path& path, float& advance)
{
    const bool greekOrCyrillic = character >= 0x0370 && character <= 0x052f;
    if (!greekOrCyrillic || path.isEmpty())
        return;
    const auto bounds = path.getBounds();
    if (advance < 0.6f || bounds.getWidth() > advance * 0.75f)
        return;
    const float bearing = 0.04f;
    path.applyTransform (juce::AffineTransform::translation (bearing - bounds.getX(), 0.0f));
    advance = bounds.getWidth() + 2.0f * bearing;
}
// The closed outlines of a glyph, each with its bounds.
struct GlyphPart
{
    juce::Path path;
    juce::Rectangle<float> bounds;
};

std::vector<GlyphPart> partsOf (const juce::Path& path)
{
    std::vector<GlyphPart> parts;
    for (juce::Path::Iterator it (path); it.next();)
    {
        if (it.elementType == juce::Path::Iterator::startNewSubPath || parts.empty())
            parts.emplace_back();
        auto& part = parts.back().path;
        switch (it.elementType)
        {
            case juce::Path::Iterator::startNewSubPath: part.startNewSubPath (it.x1, it.y1); break;
            case juce::Path::Iterator::lineTo: part.lineTo (it.x1, it.y1); break;
            case juce::Path::Iterator::quadraticTo: part.quadraticTo (it.x1, it.y1, it.x2, it.y2); break;
            case juce::Path::Iterator::cubicTo: part.cubicTo (it.x1, it.y1, it.x2, it.y2, it.x3, it.y3); break;
            case juce::Path::Iterator::closePath: part.closeSubPath(); break;
        }
    }
    for (auto& part : parts)
        part.bounds = part.path.getBounds();
    return parts;
}
} // namespace

juce::Path MergedTypeface::keepMarksApart (const juce::Path& devicePath)
{
    auto parts = partsOf (devicePath);
    if (parts.size() < 2)
        return devicePath;

    // A mark is a part much smaller than a part right below it, over the same columns: the dot of
    // an i or a j, the dots of an umlaut. Its lowest edge must stay above the pixel row that holds
    // the top of the letter, with one whole row free between them.
    juce::Path result;
    result.setUsingNonZeroWinding (devicePath.isUsingNonZeroWinding());
    for (size_t i = 0; i < parts.size(); ++i)
    {
        const auto mark = parts[i].bounds;
        float lift = 0.0f;
        for (size_t j = 0; j < parts.size(); ++j)
        {
            const auto letter = parts[j].bounds;
            const bool sameColumns = mark.getX() < letter.getRight() && letter.getX() < mark.getRight();
            const bool above = mark.getBottom() <= letter.getY();
            const bool small = mark.getHeight() < 0.5f * letter.getHeight();
            if (i == j || !sameColumns || !above || !small)
                continue;
            const float lowestAllowed = std::floor (letter.getY()) - 1.0f;
            lift = juce::jmax (lift, mark.getBottom() - lowestAllowed);
        }
        result.addPath (parts[i].path, juce::AffineTransform::translation (0.0f, -lift));
    }
    return result;
}

MergedTypeface::MergedTypeface (std::vector<juce::Typeface::Ptr> typefacesInOrder, std::vector<Opener> fallbacksInOrder)
    : juce::Typeface ("Sans", "Regular"), fallbacks (std::move (fallbacksInOrder))
{
    // Room for every fallback up front: the vector never moves under a reader of the first typeface.
    typefaces.reserve (typefacesInOrder.size() + fallbacks.size());
    for (auto& t : typefacesInOrder)
        if (t != nullptr)
            typefaces.push_back (t);
    // The first typeface names the merged one: the first given, or failing that the first fallback that opens.
    if (typefaces.empty())
        openNextFallback();
    if (!typefaces.empty())
    {
        name = typefaces.front()->getName();
        style = typefaces.front()->getStyle();
    }
}

bool MergedTypeface::openNextFallback()
{
    while (fallbacksOpened < fallbacks.size())
    {
        auto& opener = fallbacks[fallbacksOpened++];
        auto opened = opener != nullptr ? opener() : nullptr;
        opener = nullptr;
        if (opened != nullptr)
        {
            typefaces.push_back (opened);
            return true;
        }
    }
    return false;
}

bool MergedTypeface::typefaceHasGlyph (juce::Typeface& typeface, juce::juce_wchar character)
{
    if (juce::CharacterFunctions::isWhitespace (character))
        return true;
    const auto path = outlineOf (typeface, character);
    return !path.isEmpty() && !(path == outlineOf (typeface, unmappedCodePoint));
}

const juce::Path& MergedTypeface::missingGlyph (size_t i)
{
    if (missingGlyphs.size() < typefaces.size())
        missingGlyphs.resize (typefaces.size());
    if (missingGlyphs[i] == nullptr)
        missingGlyphs[i] = std::make_unique<juce::Path> (outlineOf (*typefaces[i], unmappedCodePoint));
    return *missingGlyphs[i];
}

const MergedTypeface::Glyph& MergedTypeface::glyphFor (juce::juce_wchar character)
{
    const juce::ScopedLock sl (lock);
    if (auto found = glyphs.find (character); found != glyphs.end())
        return found->second;

    // As typefaceHasGlyph decides, with each typeface's outline of a missing glyph made only once.
    Glyph glyph;
    const bool blank = juce::CharacterFunctions::isWhitespace (character);
    for (size_t i = 0; i < typefaces.size() || openNextFallback(); ++i)
    {
        float advance = 0.0f;
        auto path = outlineOf (*typefaces[i], character, &advance);
        if (blank || (!path.isEmpty() && !(path == missingGlyph (i))))
        {
            glyph.path = std::move (path);
            glyph.advance = glyph.fontAdvance = advance;
            narrowFullWidthLetter (character, glyph.path, glyph.advance);
            glyph.real = true;
            glyph.source = (int) i;
            break;
        }
    }
    // No typeface has it: the first one's missing-glyph box, as any font would draw.
    if (!glyph.real && !typefaces.empty())
    {
        glyph.path = outlineOf (*typefaces.front(), character, &glyph.advance);
        glyph.fontAdvance = glyph.advance;
    }
    return glyphs.emplace (character, std::move (glyph)).first->second;
}

float MergedTypeface::kerning (juce::juce_wchar first, juce::juce_wchar second)
{
    const auto& a = glyphFor (first);
    const auto& b = glyphFor (second);
    if (a.source != b.source || typefaces.empty())
        return 0.0f;

    const juce::ScopedLock sl (lock);
    const auto key = std::make_pair (first, second);
    if (auto found = kerningPairs.find (key); found != kerningPairs.end())
        return found->second;

    juce::Array<int> glyphNumbers;
    juce::Array<float> offsets;
    typefaces[(size_t) a.source]->getGlyphPositions (juce::String::charToString (first) + juce::String::charToString (second),
                                                     glyphNumbers, offsets);
    const float amount = offsets.size() > 1 ? offsets[1] - a.fontAdvance : 0.0f;
    kerningPairs.emplace (key, amount);
    return amount;
}

bool MergedTypeface::hasGlyph (juce::juce_wchar character) { return glyphFor (character).real; }

float MergedTypeface::getAscent() const { return typefaces.empty() ? 0.8f : typefaces.front()->getAscent(); }
float MergedTypeface::getDescent() const { return typefaces.empty() ? 0.2f : typefaces.front()->getDescent(); }
float MergedTypeface::getHeightToPointsFactor() const
{
    return typefaces.empty() ? 1.0f : typefaces.front()->getHeightToPointsFactor();
}

float MergedTypeface::getStringWidth (const juce::String& text)
{
    float x = 0;
    for (auto t = text.getCharPointer(); !t.isEmpty();)
    {
        const auto c = t.getAndAdvance();
        x += glyphFor (c).advance;
        if (!t.isEmpty())
            x += kerning (c, *t);
    }
    return x;
}

void MergedTypeface::getGlyphPositions (const juce::String& text, juce::Array<int>& resultGlyphs, juce::Array<float>& xOffsets)
{
    float x = 0;
    xOffsets.add (0);
    for (auto t = text.getCharPointer(); !t.isEmpty();)
    {
        const auto c = t.getAndAdvance();
        x += glyphFor (c).advance;
        if (!t.isEmpty())
            x += kerning (c, *t);
        resultGlyphs.add (glyphNumberBase + (int) c);
        xOffsets.add (x);
    }
}

bool MergedTypeface::getOutlineForGlyph (int glyphNumber, juce::Path& path)
{
    if (glyphNumber < glyphNumberBase)
        return false;
    path = glyphFor ((juce::juce_wchar) (glyphNumber - glyphNumberBase)).path;
    return true;
}

juce::EdgeTable* MergedTypeface::getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float)
{
    juce::Path path;
    if (!getOutlineForGlyph (glyphNumber, path) || path.isEmpty())
        return nullptr;
    // Upright glyphs (the interface draws no others) are laid out on the device's pixel rows, where
    // the marks can be kept clear of their letters; the glyph cache draws them on whole rows.
    if (transform.mat01 == 0.0f && transform.mat10 == 0.0f && transform.mat11 > 0.0f)
    {
        path.applyTransform (transform);
        path = keepMarksApart (path);
        return new juce::EdgeTable (path.getBounds().getSmallestIntegerContainer().expanded (1, 0), path, juce::AffineTransform());
    }
    return new juce::EdgeTable (path.getBoundsTransformed (transform).getSmallestIntegerContainer().expanded (1, 0), path, transform);
}
} // namespace look
