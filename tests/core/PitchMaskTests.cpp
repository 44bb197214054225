#include "core/PitchMasks.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace pitchmasktests
{
using namespace theory;

namespace
{
uint16_t maskOf (std::initializer_list<int> pitchClasses)
{
    uint16_t mask = 0;

    for (int pc : pitchClasses)
        mask = (uint16_t) (mask | (1u << pc));

    return mask;
}

std::vector<int> pitchClassesOf (uint16_t mask)
{
    std::vector<int> result;

    for (int pc = 0; pc < 12; ++pc)
        if ((mask >> pc) & 1u)
            result.push_back (pc);

    return result;
}

Chord chordOf (int root, std::initializer_list<int> intervals, int bass = -1)
{
    Chord c;
    c.root = root;
    c.bass = bass;

    for (int i : intervals)
        c.intervals[(size_t) c.count++] = i;

    return c;
}

const uint16_t cMajor = maskOf ({ 0, 2, 4, 5, 7, 9, 11 });
} // namespace

//==============================================================================

TEST (PitchMaskFlats, WorkedCases)
{
    struct Case
    {
        int pc, key, mode;
        bool flat;
        const char* what;
    };
    const Case cases[] {
        { 1, 0, 0, true, "C major: D flat" },
        { 3, 0, 0, true, "C major: E flat" },
        { 6, 0, 0, false, "C major: F sharp" },
        { 8, 0, 0, true, "C major: A flat" },
        { 10, 0, 0, true, "C major: B flat" },
        { 0, 0, 0, false, "C major: naturals take no flat" },
        { 6, 6, 0, false, "parent F sharp: scale tones sharp" },
        { 10, 6, 0, false, "parent F sharp: scale tones sharp (2)" },
        { 11, 11, 0, false, "parent B: sharps" },
        { 6, 1, 0, true, "parent D flat: scale tones flat" },
        { 3, 3, 1, false, "D sharp minor has parent F sharp" },
        { 10, 7, 1, true, "G minor has parent B flat" },
        { 10, 2, 2, true, "D Dorian has parent C: B flat outside the scale" },
        { 11, 5, 0, true, "F major: the tritone above the parent follows the flat key" },
        { 1, 5, 0, true, "F major: far side of the circle of fifths" },
        { 3, 7, 0, true, "G major: E flat" },
        { 1, 7, 0, false, "G major: the tritone above the parent follows the sharp key" },
        { 13, 0, 0, true, "pitch classes reduce modulo 12" },
        { -2, 0, 0, true, "negative pitch classes reduce by floor modulo" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (prefersFlat (c.pc, c.key, c.mode), c.flat) << c.what;
}

TEST (PitchMaskScaleChord, ChordsOfTheKeyKeepThePlainScale)
{
    for (int key = 0; key < 12; ++key)
        for (int mode = 0; mode < numModes; ++mode)
            for (int degree = 0; degree < 7; ++degree)
                for (int type = 0; type < numChordTypes; ++type)
                    EXPECT_EQ (scaleChordMask (diatonicChord (key, mode, degree, type), key, mode), scaleMask (key, mode));

    // E minor in C major keeps F, the minor second above its root.
    EXPECT_EQ (scaleChordMask (chordOf (4, { 0, 3, 7 }), 0, 0), cMajor);

    // A chord without tones leaves the scale alone.
    EXPECT_EQ (scaleChordMask (Chord {}, 0, 0), cMajor);
}

TEST (PitchMaskScaleChord, ChordsLeavingTheScale)
{
    struct Case
    {
        Chord chord;
        int key, mode;
        std::vector<int> expected;
        const char* what;
    };
    const Case cases[] {
        { chordOf (2, { 0, 4, 7, 10 }), 0, 0, { 0, 2, 4, 6, 7, 9, 11 }, "D7 in C major" },
        // Slash bass B flat leaves the scale: its bit stays, and it is no seventh of the chord.
        { chordOf (0, { 0, 4, 7 }, 10), 0, 0, { 0, 2, 4, 5, 7, 9, 10, 11 }, "C/Bb in C major" },
        // The bass a semitone above the root is a chord tone and survives the minor-second rule.
        { chordOf (0, { 0, 4, 7 }, 1), 0, 0, { 0, 1, 2, 4, 5, 7, 9, 11 }, "C/Db in C major" },
        // Minor chord on 3 spelled D sharp (relative major F sharp): D# F# A# replace D, F, A.
        { chordOf (3, { 0, 3, 7 }), 0, 0, { 0, 3, 6, 10, 11 }, "D#m in C major" },
        // The sharp ninth takes D's letter, so D is gone.
        { chordOf (0, { 0, 4, 7, 10, 15 }), 0, 0, { 0, 3, 4, 5, 7, 9, 10 }, "C7#9 in C major" },
        // The sharp eleventh takes F's letter.
        { chordOf (0, { 0, 4, 7, 10, 14, 18 }), 0, 0, { 0, 2, 4, 6, 7, 9, 10 }, "C7#11 in C major" },
        // The flat thirteenth takes A's letter.
        { chordOf (0, { 0, 4, 7, 10, 14, 20 }), 0, 0, { 0, 2, 4, 5, 7, 8, 10 }, "C7b13 in C major" },
        // B flat major in A minor: B flat replaces B.
        { chordOf (10, { 0, 4, 7 }), 9, 1, { 0, 2, 4, 5, 7, 9, 10 }, "Bb in A minor" },
        // A major in A minor: the major third C# replaces C, and the minor third C is cleared.
        { chordOf (9, { 0, 4, 7 }), 9, 1, { 1, 2, 4, 5, 7, 9, 11 }, "A major in A minor" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (pitchClassesOf (scaleChordMask (c.chord, c.key, c.mode)), c.expected) << c.what;
}

TEST (PitchMaskScaleChord, SpellingFollowsTheKeysLetters)
{
    // D flat major (flat parent): the tonic's letter is D. The chord A major (A C# E) leaves the
    // scale: C# takes the letter C and replaces C, E replaces E flat, A replaces A flat; B flat,
    // the minor second above the root, goes.
    EXPECT_EQ (pitchClassesOf (scaleChordMask (chordOf (9, { 0, 4, 7 }), 1, 0)), (std::vector<int> { 1, 4, 5, 6, 9 }));
}

TEST (PitchMaskNearest, StepsStrictlyWithinTheMask)
{
    struct Case
    {
        int note;
        uint16_t mask;
        int above, below;
    };
    const Case cases[] {
        { 60, maskOf ({ 0 }), 72, 48 },
        { 60, 0, 60, 60 },
        { 60, cMajor, 62, 59 },
        { 64, cMajor, 65, 62 },
        { 61, cMajor, 62, 60 },
        { 0, maskOf ({ 11 }), 11, -1 },
        { -1, cMajor, 0, -3 },
        { 127, maskOf ({ 0 }), 132, 120 },
        { 60, 0xf000, 60, 60 }, // bits above the twelve pitch classes mean nothing
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (nearestAllowedAbove (c.note, c.mask), c.above) << c.note;
        EXPECT_EQ (nearestAllowedBelow (c.note, c.mask), c.below) << c.note;
    }
}

TEST (PitchMaskMasks, ScaleAndChordMasks)
{
    EXPECT_EQ (scaleMask (0, 0), cMajor);
    EXPECT_EQ (scaleMask (9, 1), cMajor);
    EXPECT_EQ (scaleMask (9, 7), maskOf ({ 9, 11, 0, 2, 4, 5, 8 }));
    EXPECT_EQ (scaleMask (-3, 0), scaleMask (9, 0));
    EXPECT_EQ (chordMask (chordOf (2, { 0, 4, 7, 10, 14 }, 11)), maskOf ({ 2, 6, 9, 0, 4, 11 }));
}
} // namespace pitchmasktests
