/*
 * Finds the key that rules at a place in a progression and turns chords and keys into short text.
 * A palette's key starts as two raw floats, which homeKeyOf makes into a usable tonic and mode;
 * paletteKey then picks a slot and lets keyInEffect look back from it for a key change. Numerals
 * come from a table, drop to lower case for a minor third and then take a quality mark. Notes are
 * spelled by the parent key of the mode. No state is kept, and indices are folded or clamped
 * before a table is read.
 */
#include "ui/palettes/ChordLabels.h"

#include "core/ChordSymbols.h"
#include "i18n/Translate.h"

#include <algorithm>
#include <cmath>

namespace chords
{
namespace
{
constexpr int minorThird = 3, majorThird = 4;
constexpr int diminishedFifth = 6, augmentedFifth = 8;
constexpr int minorSeventh = 10;

// Entry 1 holds whatever stands in the third's place, so a suspended chord answers 2 or 5 here.
int third (const theory::Chord& chord) noexcept { return chord.intervals[1]; }
int fifth (const theory::Chord& chord) noexcept { return chord.intervals[2]; }

bool isDiminished (const theory::Chord& chord) noexcept
{
    return third (chord) == minorThird && fifth (chord) == diminishedFifth;
}

bool hasMinorSeventh (const theory::Chord& chord) noexcept
{
    return chord.count >= 4 && chord.intervals[3] == minorSeventh;
}

// "+" for augmented, the half-diminished or diminished mark, nothing otherwise.
void appendQualityMark (juce::String& numeral, const theory::Chord& chord)
{
    if (third (chord) == majorThird && fifth (chord) == augmentedFifth)
        numeral << "+";
    else if (isDiminished (chord))
        numeral << (hasMinorSeventh (chord) ? i18n::translate ("ø") : i18n::translate ("°"));
}

// The parent keys Db, Eb, F, Ab and Bb spell with flats.
constexpr bool isFlatParent (int parentTonic) noexcept
{
    return parentTonic == 1 || parentTonic == 3 || parentTonic == 5 || parentTonic == 8 || parentTonic == 10;
}
} // namespace

theory::KeyInEffect keyInEffect (const theory::Progression& progression, int index, int homeTonic, int homeMode) noexcept
{
    theory::KeyInEffect key { theory::pitchClass (homeTonic), limitedMode (homeMode) };
    const int count = std::clamp (progression.count, 0, theory::maxSlots);

    if (count == 0 || index < 0)
        return key;

    for (int j = std::min (index, count - 1); j >= 0; --j)
    {
        const auto& slot = progression.slots[(size_t) j];

        // keyTo counts semitones above the home tonic, not above the key before it, so the first
        // hit going backwards settles the answer. With home tonic 9 and keyTo 5 the sum 14 folds
        // to 2. A negative keyTo means no change.
        if (slot.keyTo >= 0)
            return { theory::pitchClass (key.key + theory::pitchClass (slot.keyTo)), limitedMode (slot.keyMode) };
    }

    return key;
}

theory::KeyInEffect homeKeyOf (float keyParameter, float modeParameter) noexcept
{
    // Host values can be anything a float holds; truncation needs a finite value in int range.
    auto truncated = [] (float v)
    { return std::isfinite (v) ? (int) std::clamp (v, -1000.0f, 1000.0f) : 0; };
    return { theory::pitchClass (truncated (keyParameter)), limitedMode (truncated (modeParameter)) };
}

theory::KeyInEffect paletteKey (const theory::Progression& progression, int selectedSlot,
                                float keyParameter, float modeParameter) noexcept
{
    const int count = std::clamp (progression.count, 0, theory::maxSlots);
    // An empty chain gives index -1 here, which keyInEffect answers with the home key.
    const int index = selectedSlot >= 0 && selectedSlot < count ? selectedSlot : count - 1;
    const auto home = homeKeyOf (keyParameter, modeParameter);
    return keyInEffect (progression, index, home.key, home.mode);
}

int chordCategory (const theory::Chord& chord) noexcept
{
    const int t = third (chord);

    if (t == 2 || t == 5)
        return suspendedCategory;
    if (t == minorThird)
        return fifth (chord) == diminishedFifth ? diminishedCategory : minorCategory;
    return majorCategory;
}

juce::String chromaticNumeral (const theory::Chord& chord, int semitonesFromTonic)
{
    juce::String numeral (chromaticNumerals[(size_t) theory::pitchClass (semitonesFromTonic)]);

    if (third (chord) == minorThird)
        numeral = numeral.toLowerCase();

    appendQualityMark (numeral, chord);

    // The half-diminished mark already implies the minor seventh, so the "7" is left off there. A
    // major seventh (11) is not 10 and adds nothing either.
    if (hasMinorSeventh (chord) && !isDiminished (chord))
        numeral << "7";

    return numeral;
}

juce::String chordDisplayName (const theory::Chord& chord, int degree)
{
    // The second modulo is for negative degrees: -1 gives -1, then 6, which reads "VII".
    const int row = ((degree % 7) + 7) % 7;
    juce::String numeral (degreeNumerals[(size_t) row]);

    if (third (chord) == minorThird)
        numeral = numeral.toLowerCase();

    appendQualityMark (numeral, chord);
    return numeral;
}

bool keySpellsWithFlats (int tonic, int mode) noexcept
{
    // The offset is the height of the mode's tonic above its parent tonic, hence the subtraction;
    // folding covers a tonic smaller than the offset.
    const int parent = theory::pitchClass (tonic - theory::modeTable[(size_t) limitedMode (mode)].parentOffset);
    return isFlatParent (parent);
}

const char* pitchNameInKey (int pitchClass, int tonic, int mode) noexcept
{
    const auto index = (size_t) theory::pitchClass (pitchClass);
    return keySpellsWithFlats (tonic, mode) ? theory::flatNoteNames[index] : theory::sharpNoteNames[index];
}

const char* tonicName (int tonic, int mode) noexcept
{
    return pitchNameInKey (tonic, tonic, mode);
}

juce::String keyDisplayName (int tonic, int mode)
{
    return juce::String (tonicName (tonic, mode)) + modeSuffixes[(size_t) limitedMode (mode)];
}

} // namespace chords
