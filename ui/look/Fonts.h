#pragma once

#include <juce_graphics/juce_graphics.h>

// The one font getter of the interface, and what goes with it.
namespace look
{
// The font of a nominal size and weight for the interface language and the skin: a Japanese or
// Chinese font for those languages, the handwriting font on the hand-drawn skin, the default sans
// otherwise. Sizes below 17 are enlarged to size + 1 + 0.2 × (17 − size). Every character of the
// interface's texts has a glyph in the font it gives (symbols missing from the main typeface are
// taken from another one).
juce::Font skinFont (float size, bool bold);

// Opens the typefaces skinFont gives for a language and skin, both weights, with the glyphs of the
// letters and digits most texts use, so that the first window of a process finds them ready. Message
// thread only; later calls cost a few lookups.
void prepareFonts (int language, bool handDrawn);

// The size skinFont draws for a nominal size.
float effectiveFontSize (float size) noexcept;

// The width in pixels of one line of text in a font.
float textWidth (const juce::Font& font, const juce::String& text);

// Whether the font draws a real glyph (not the missing-glyph box) for a character.
bool fontHasGlyph (const juce::Font& font, juce::juce_wchar character);

// Whether the handwriting typeface is installed; probed once per process.
bool handFontAvailable();

// Family names on this system.
extern const char* const japaneseFamily;
extern const char* const japaneseBoldFamily;
extern const char* const chineseFamily;
extern const char* const handFamily;
} // namespace look
