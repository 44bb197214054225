#include "ui/look/FittingText.h"

namespace look
{
namespace
{
TextWatch* activeWatch = nullptr;

// Each step down makes the font this much smaller, as a share of its nominal size.
constexpr float shrinkStep = 0.04f;

float horizontalScaleFloor (float minimumHorizontalScale) noexcept
{
    return minimumHorizontalScale > 0.0f ? juce::jmin (minimumHorizontalScale, 1.0f) : juce::Font::getDefaultMinimumHorizontalScaleFactor();
}

// The framework's own layout of the text in the box, as drawFittedText would draw it.
juce::GlyphArrangement arrange (const juce::String& text, juce::Rectangle<int> box, juce::Justification justification, const juce::Font& font,
                                int maximumLines, float minimumHorizontalScale)
{
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (font, text, (float) box.getX(), (float) box.getY(), (float) box.getWidth(), (float) box.getHeight(), justification,
                          juce::jmax (1, maximumLines), minimumHorizontalScale);
    return glyphs;
}

// Spaces, as the framework's layout counts them: they take room but are no glyphs of their own.
bool isSpace (juce::juce_wchar c) noexcept
{
    return juce::CharacterFunctions::isWhitespace (c) || c == 0x00a0 || c == 0x2007 || c == 0x202f || c == 0x2060;
}

// Whether the layout holds every character of the text: when the framework had to shorten it, the
// ellipsis took the place of what was cut.
bool holdsWholeText (juce::GlyphArrangement& glyphs, const juce::String& text)
{
    auto wanted = text.getCharPointer();
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
    {
        const auto& glyph = glyphs.getGlyph (i);
        if (glyph.isWhitespace() || isSpace (glyph.getCharacter()))
            continue;
        while (!wanted.isEmpty() && isSpace (*wanted))
            ++wanted;
        if (wanted.isEmpty() || wanted.getAndAdvance() != glyph.getCharacter())
            return false;
    }
    while (!wanted.isEmpty() && isSpace (*wanted))
        ++wanted;
    return wanted.isEmpty();
}

bool fitsAt (const juce::String& text, juce::Rectangle<int> box, const juce::Font& font, int maximumLines, float horizontalScale)
{
    auto glyphs = arrange (text, box, juce::Justification::topLeft, font, maximumLines, horizontalScale);
    if (!holdsWholeText (glyphs, text))
        return false;
    // Lines that run below the box would be cut by whatever is drawn there (one line may take the
    // box's full height: the framework centres it).
    constexpr float lineOverflow = 1.0f;
    return maximumLines <= 1 || glyphs.getBoundingBox (0, -1, true).getBottom() <= (float) box.getBottom() + lineOverflow;
}
} // namespace

juce::Font fittingFont (const juce::String& text, juce::Rectangle<int> box, const juce::Font& font, int maximumLines,
                        float minimumHorizontalScale, float floorRatio, bool* fits)
{
    const float nominal = font.getHeight();
    const float floorHeight = nominal * juce::jlimit (0.1f, 1.0f, floorRatio);
    if (fits != nullptr)
        *fits = true;
    if (text.isEmpty() || box.getWidth() <= 0)
        return font;

    for (float height = nominal;; height = juce::jmax (floorHeight, height - shrinkStep * nominal))
    {
        const auto sized = font.withHeight (height);
        if (fitsAt (text, box, sized, maximumLines, 1.0f))
            return sized;
        if (height <= floorHeight)
            break;
    }
    const auto smallest = font.withHeight (floorHeight);
    if (fits != nullptr)
        *fits = fitsAt (text, box, smallest, maximumLines, horizontalScaleFloor (minimumHorizontalScale));
    return smallest;
}

void drawFittingText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> box, juce::Justification justification,
                      const juce::Font& font, int maximumLines, float minimumHorizontalScale, float floorRatio)
{
    if (text.isEmpty() || box.isEmpty())
        return;
    bool fits = true;
    const auto chosen = fittingFont (text, box, font, maximumLines, minimumHorizontalScale, floorRatio, &fits);
    if (activeWatch != nullptr)
        activeWatch->texts.push_back ({ text, box, font.getHeight(), chosen.getHeight(), fits });
    arrange (text, box, justification, chosen, maximumLines, horizontalScaleFloor (minimumHorizontalScale)).draw (g);
}

void drawFittingText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> box, juce::Justification justification,
                      int maximumLines, float minimumHorizontalScale, float floorRatio)
{
    drawFittingText (g, text, box, justification, g.getCurrentFont(), maximumLines, minimumHorizontalScale, floorRatio);
}

void drawFittingText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, juce::Justification justification,
                      int maximumLines, float minimumHorizontalScale, float floorRatio)
{
    drawFittingText (g, text, box.toNearestInt(), justification, g.getCurrentFont(), maximumLines, minimumHorizontalScale, floorRatio);
}

TextWatch::TextWatch()
{
    jassert (activeWatch == nullptr);
    activeWatch = this;
}

TextWatch::~TextWatch()
{
    activeWatch = nullptr;
}
} // namespace look
