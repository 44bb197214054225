#pragma once

// The music font and the spelling of pitches on a staff.
//
// Notation is drawn with the glyphs of Bravura, a font of the Standard Music Font Layout (SMuFL)
// that the program carries inside itself. `musicGlyph` hands out glyph outlines in staff spaces: the
// black notehead is exactly 1.0 high, so a painter scales an outline by the staff space in pixels and
// places its origin on the line or space where it belongs (x 0 is the glyph's left reference, y 0 its
// baseline: the middle of a notehead, the line a clef marks).
//
// Message thread only: the outline cache and the typeface are function-local statics without a lock.

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>

namespace smufl
{
// The SMuFL code points the score draws.
inline constexpr int brace = 0xE000;
inline constexpr int gClef = 0xE050;
inline constexpr int gClef8vb = 0xE052;
inline constexpr int fClef = 0xE062;
inline constexpr int timeSig0 = 0xE080;
inline constexpr int noteheadWhole = 0xE0A2;
inline constexpr int noteheadHalf = 0xE0A3;
inline constexpr int noteheadBlack = 0xE0A4;
inline constexpr int augmentationDot = 0xE1E7;
inline constexpr int flag8thUp = 0xE240;
inline constexpr int flag8thDown = 0xE241;
inline constexpr int flag16thUp = 0xE242;
inline constexpr int flag16thDown = 0xE243;
inline constexpr int flag32ndUp = 0xE244;
inline constexpr int flag32ndDown = 0xE245;
inline constexpr int accidentalFlat = 0xE260;
inline constexpr int accidentalNatural = 0xE261;
inline constexpr int accidentalSharp = 0xE262;
inline constexpr int accidentalDoubleSharp = 0xE263;
inline constexpr int accidentalDoubleFlat = 0xE264;
inline constexpr int restWhole = 0xE4E3; // restHalf .. rest32nd follow in kind order
inline constexpr int tuplet3 = 0xE883;
} // namespace smufl

namespace score
{

/** The alteration a key signature gives each letter C, D, E, F, G, A, B: -1 flat, 0 none, +1 sharp. */
using KeySignature = std::array<int32_t, 7>;

/** The accidental `spellPitch` gives a note whose alteration is the key signature's: draw no sign. */
inline constexpr int32_t keyAccidental = 99;

/** Diatonic staff steps: letter index (C 0 .. B 6) + 7 x (MIDI octave - 1); middle C is step 28. */
inline constexpr int32_t middleCStep = 28;

/** Natural pitch classes of the letters C to B. */
inline constexpr std::array<int32_t, 7> naturalPitchClass { 0, 2, 4, 5, 7, 9, 11 };

/** Remainder and quotient rounded towards minus infinity: steps and pitches below zero stay in order. */
inline int floorMod (int value, int divisor) noexcept { return ((value % divisor) + divisor) % divisor; }
inline int floorDiv (int value, int divisor) noexcept { return (value - floorMod (value, divisor)) / divisor; }

struct SpelledPitch
{
    int32_t step = 0;
    int32_t accidental = 0; // -1, 0, +1 to draw, or keyAccidental

    bool operator== (const SpelledPitch& other) const noexcept { return step == other.step && accidental == other.accidental; }
};

/** The embedded Bravura as a typeface, made once from the program's resources. */
juce::Typeface::Ptr musicTypeface();

/** The outline of a SMuFL code point in staff spaces, built once and kept for the life of the
    process; the reference stays valid. A code point the font lacks gives an empty outline. */
const juce::Path& musicGlyph (int codePoint);

/** The outline of one code point laid out in `font` with its left edge at x 0 and baseline at y 0. */
juce::Path glyphOutline (const juce::Font& font, int codePoint);

/** Draws `text` with music glyphs (character c is the glyph 0xE050 + c, so digits become the
    time-signature numbers), centred as one run in [x, x + width], in the current colour. */
void drawGlyphText (juce::Graphics& g, float x, float width, float staffSpace, const juce::String& text,
                    float baselineY);

/** Names a MIDI pitch as a letter with an alteration in a key: its staff step, and the sign to draw
    (or keyAccidental when the key signature already gives the letter that alteration). */
SpelledPitch spellPitch (int pitch, const KeySignature& key, bool preferFlats) noexcept;

} // namespace score
