#include "core/PitchMasks.h"

#include <algorithm>

namespace theory
{

namespace
{
constexpr uint16_t allPitchClasses = 0x0fff;
constexpr int noLetter = -1;

constexpr int scaleModeRow (int mode) noexcept { return std::clamp (mode, 0, numModes - 1); }

constexpr uint16_t bit (int pc) noexcept { return (uint16_t) (1u << pitchClass (pc)); }

// Letter of a natural pitch class: C 0, D 1, E 2, F 3, G 4, A 5, B 6.
constexpr std::array<int, 12> letterOfPitchClass {
    0, noLetter, 1, noLetter, 2, 3, noLetter, 4, noLetter, 5, noLetter, 6
};

// How many letters an interval spans, by interval mod 12.
constexpr std::array<int, 12> letterSteps { 0, 1, 1, 2, 2, 3, 4, 4, 4, 5, 6, 6 };

// Above the octave the augmented ninth, augmented eleventh and minor thirteenth keep the
// letters of the ninth, eleventh and thirteenth.
constexpr std::array<int, 12> compoundLetterSteps { 0, 1, 1, 1, 2, 3, 3, 4, 5, 5, 6, 6 };

// Parent major tonics spelled with flats: Db, Eb, F, Ab, Bb.
constexpr bool isFlatParent (int tonic) noexcept
{
    switch (pitchClass (tonic))
    {
        case 1:
        case 3:
        case 5:
        case 8:
        case 10: return true;
        default: return false;
    }
}

constexpr int parentTonic (int key, int mode) noexcept
{
    return pitchClass (key - modeTable[(size_t) scaleModeRow (mode)].parentOffset);
}

constexpr int intervalLetterSteps (int interval) noexcept
{
    return interval >= 12 ? compoundLetterSteps[(size_t) pitchClass (interval)]
                          : letterSteps[(size_t) pitchClass (interval)];
}

// The letter that a pitch class is written with: its own when natural, the one above when
// spelled flat (D flat is a D), the one below when spelled sharp (C sharp is a C).
constexpr int letterFor (int pc, bool flat) noexcept
{
    const int natural = pitchClass (pc);

    if (letterOfPitchClass[(size_t) natural] != noLetter)
        return letterOfPitchClass[(size_t) natural];

    return letterOfPitchClass[(size_t) pitchClass (flat ? natural + 1 : natural - 1)];
}

constexpr int toneCount (const Chord& chord) noexcept
{
    return std::clamp (chord.count, 0, maxChordTones);
}
} // namespace

uint16_t scaleMask (int key, int mode) noexcept
{
    uint16_t mask = 0;

    for (int interval : modeTable[(size_t) scaleModeRow (mode)].intervals)
        mask |= bit (key + interval);

    return mask;
}

uint16_t chordMask (const Chord& chord) noexcept
{
    uint16_t mask = 0;

    for (int k = 0; k < toneCount (chord); ++k)
        mask |= bit (chord.root + chord.intervals[(size_t) k]);

    if (chord.bass >= 0)
        mask |= bit (chord.bass);

    return mask;
}

bool prefersFlat (int pc, int key, int mode) noexcept
{
    const int parent = parentTonic (key, mode);
    const bool flatKey = isFlatParent (parent);

    if ((scaleMask (key, mode) & bit (pc)) != 0)
        return flatKey;

    // Notes outside the scale: far round the flat side of the circle of fifths from the parent
    // tonic take flats, near ones sharps; the tritone follows the key.
    const int fifthsAbove = pitchClass (7 * (pitchClass (pc) - parent));

    if (fifthsAbove > 6)
        return true;

    if (fifthsAbove == 6)
        return flatKey;

    return false;
}

uint16_t scaleChordMask (const Chord& chord, int key, int mode) noexcept
{
    const uint16_t scale = scaleMask (key, mode);
    const uint16_t chordTones = chordMask (chord);
    const int count = toneCount (chord);

    if (count == 0 || (chordTones & ~scale) == 0)
        return scale;

    // Spell the scale letter by letter from the tonic...
    std::array<int, 7> spelled {};
    const bool flatKey = isFlatParent (parentTonic (key, mode));
    int letter = letterFor (key, flatKey);

    for (int step = 0; step < 12; ++step)
    {
        const int pc = pitchClass (key + step);

        if ((scale & bit (pc)) != 0)
        {
            spelled[(size_t) (letter % 7)] = pc;
            ++letter;
        }
    }

    // ...then let each chord tone take the place of the scale tone with its letter.
    const int root = pitchClass (chord.root);
    const int spellingPc = (count >= 2 && chord.intervals[1] == 3) ? root + 3 : root;
    const int rootLetter = letterFor (root, prefersFlat (spellingPc, key, mode));

    for (int k = 0; k < count; ++k)
    {
        const int interval = chord.intervals[(size_t) k];
        spelled[(size_t) ((rootLetter + intervalLetterSteps (interval)) % 7)] = pitchClass (root + interval);
    }

    uint16_t mask = chordTones;

    for (int pc : spelled)
        mask |= bit (pc);

    // Drop the third and seventh that the chord does not have, and the minor second above the root.
    uint16_t clash = 0;

    for (int k = 0; k < count; ++k)
    {
        switch (pitchClass (chord.intervals[(size_t) k]))
        {
            case 3: clash |= bit (root + 4); break;
            case 4: clash |= bit (root + 3); break;
            case 10: clash |= bit (root + 11); break;
            case 11: clash |= bit (root + 10); break;
            default: break;
        }
    }

    clash |= bit (root + 1);
    mask &= (uint16_t) ~(clash & ~chordTones);

    return (uint16_t) (mask & allPitchClasses);
}

int nearestAllowedAbove (int note, uint16_t mask) noexcept
{
    for (int step = 1; step <= 12; ++step)
        if ((mask & bit (note + step)) != 0)
            return note + step;

    return note;
}

int nearestAllowedBelow (int note, uint16_t mask) noexcept
{
    for (int step = 1; step <= 12; ++step)
        if ((mask & bit (note - step)) != 0)
            return note - step;

    return note;
}

} // namespace theory
