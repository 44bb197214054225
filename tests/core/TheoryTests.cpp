/*
 * Checks the chord, key and pitch functions of the theory header against hand-worked results and
 * against sweeps over keys, modes and chord types. Small helpers build slots and chain them into a
 * Progression; the functions then turn a slot into a Chord, or a beat into twelve pitch-class
 * flags and a reference pitch. Other helpers flatten those fixed-size results into vectors, which
 * can be compared with short literal lists. The constant tables are checked first because the
 * chord tests build on them, but each test makes its own data, so they can run in any order.
 */
#include "core/Theory.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

namespace theorytests
{
using namespace theory;

namespace
{
// Copies only the first count entries, so comparing with a literal list checks the number of tones
// as well as their values. The count must not exceed the size of the array.
std::vector<int> intervalsOf (const Chord& chord)
{
    return std::vector<int> (chord.intervals.begin(), chord.intervals.begin() + chord.count);
}

// The unused tail of `intervals` must stay 0, so chords compare on the whole array.
bool sameChord (const Chord& a, const Chord& b)
{
    return a.root == b.root && a.count == b.count && a.intervals == b.intervals && a.quality == b.quality && a.bass == b.bass;
}

// Lists the set pitch classes in ascending order, so an expected list has to be ascending too and
// a failure prints notes instead of twelve booleans.
std::vector<int> flagged (const PitchClassFlags& flags)
{
    std::vector<int> result;

    for (int pc = 0; pc < 12; ++pc)
        if (flags[(size_t) pc])
            result.push_back (pc);

    return result;
}

// Fields not passed in keep the Slot defaults: no rest, no key change, no slash bass. Degrees
// count from 0, so degree 4 is the fifth degree, V.
Slot degreeSlot (int degree, int type = 0, double bars = 1.0)
{
    Slot s;
    s.degree = degree;
    s.type = type;
    s.bars = bars;
    return s;
}

// A rest still carries a degree. The tests use it to see whether the chord came from the rest
// itself or from another slot.
Slot restSlot (int degree, double bars = 1.0)
{
    Slot s = degreeSlot (degree, 0, bars);
    s.rest = true;
    return s;
}

// Appends in order and counts as it goes; slots behind the last one stay at their defaults. The
// list must fit into the fixed slots array.
Progression chainOf (std::initializer_list<Slot> slots)
{
    Progression p;

    for (const auto& s : slots)
        p.slots[(size_t) p.count++] = s;

    return p;
}
} // namespace

//==============================================================================
// Tables: cross-checks between columns, so a mistyped entry shows up.

TEST (TheoryTables, ModesAgreeWithTheirParentMajorScaleAndMinorFlag)
{
    // Row 0 is the major scale, the yardstick for the other church modes.
    const auto& major = modeTable[0].intervals;

    for (size_t m = 0; m < modeTable.size(); ++m)
    {
        const auto& mode = modeTable[m];
        SCOPED_TRACE (m);

        EXPECT_EQ (mode.intervals[0], 0);
        // The third decides the flag: 3 semitones above the tonic is minor, anything else is not.
        EXPECT_EQ (mode.minor, mode.intervals[2] == 3);

        for (size_t i = 1; i < 7; ++i)
            EXPECT_LT (mode.intervals[i - 1], mode.intervals[i]);

        // The church modes hold exactly the notes of the major scale parentOffset below their tonic.
        if (m <= 6)
        {
            // With offset 9, natural minor 0 2 3 5 7 8 10 becomes 9 11 0 2 4 5 7 after wrapping,
            // which is the major scale again. Seven different notes that are all found there make
            // the two sets equal, so a wrong interval or a wrong offset fails.
            for (int interval : mode.intervals)
            {
                bool inParent = false;

                for (int p : major)
                    inParent = inParent || pitchClass (interval + mode.parentOffset) == p;

                EXPECT_TRUE (inParent) << "interval " << interval;
            }
        }
    }
}

TEST (TheoryTables, ChordQualitiesAreAscendingAndZeroPadded)
{
    for (size_t q = 0; q < chordQualityTable.size(); ++q)
    {
        const auto& row = chordQualityTable[q];
        SCOPED_TRACE (q);

        // Asserted rather than expected, because the loops below use count as an index limit and a
        // bad one would read outside the array.
        ASSERT_GE (row.count, 3);
        ASSERT_LE (row.count, maxChordTones);
        EXPECT_EQ (row.intervals[0], 0);

        for (int k = 1; k < row.count; ++k)
            EXPECT_LT (row.intervals[(size_t) k - 1], row.intervals[(size_t) k]);

        // Catches a count that is too small: a row 0 4 7 10 with count 3 fails at k = 3.
        for (int k = row.count; k < maxChordTones; ++k)
            EXPECT_EQ (row.intervals[(size_t) k], 0);
    }
}

TEST (TheoryTables, ChordTypeStepsMatchTheirCounts)
{
    // Same idea for the step rows, which are five wide: a type with three tones must have 0 at
    // positions 3 and 4.
    for (size_t t = 0; t < chordTypeSteps.size(); ++t)
        for (int k = chordTypeCounts[t]; k < 5; ++k)
            EXPECT_EQ (chordTypeSteps[t][(size_t) k], 0) << "type " << t;
}

TEST (TheoryTables, CompoundMetresHaveDottedBeats)
{
    for (const auto& ts : timeSignatureTable)
    {
        // Beats are measured in quarter notes, so a beat of three eighths is 1.5 long. The metre's
        // printed name tells which kind it is.
        const bool eighths = std::string (ts.name).find ("/8") != std::string::npos;
        EXPECT_DOUBLE_EQ (ts.beatLength, eighths ? 1.5 : 1.0) << ts.name;
    }
}

TEST (TheoryTables, DefaultSlotIsAOneBarTonicTriad)
{
    const Slot s;
    EXPECT_EQ (s.degree, 0);
    EXPECT_EQ (s.type, 0);
    EXPECT_EQ (s.inversion, 0);
    EXPECT_DOUBLE_EQ (s.bars, 1.0);
    EXPECT_FALSE (s.chromatic);
    // For bassSemi and keyTo, "none" has to be -1, since 0 is a real value: the tonic as bass, or
    // a change back to the main key.
    EXPECT_EQ (s.bassSemi, -1);
    EXPECT_FALSE (s.rest);
    EXPECT_EQ (s.keyTo, -1);
    EXPECT_EQ (s.keyMode, 0);

    const Progression p;
    EXPECT_EQ (p.count, 0);
    // Slots beyond count need clean defaults as well, because slotChord may read one when given an
    // index outside the chain.
    EXPECT_EQ (p.slots[31].keyTo, -1);
}

//==============================================================================
// diatonicChord

TEST (TheoryDiatonicChord, WorkedCases)
{
    struct Case
    {
        int key, mode, degree, type, root;
        std::vector<int> intervals;
        const char* what;
    };

    // Trace of the first row: the C major scale is 0 2 4 5 7 9 11, and stacking thirds from degree
    // 4 gives 7 11 14 17 21, or 0 4 7 10 14 above the root. In A harmonic minor the same steps end
    // on a note 13 above E. The last row shows the root wrapping: 11 + 3 = 14 becomes 2. Types run
    // from 0 to 4: triad, sus2, sus4, seventh, ninth.
    const Case cases[] {
        { 0, 0, 4, 4, 7, { 0, 4, 7, 10, 14 }, "ninth on V of C major" },
        { 9, 7, 4, 4, 4, { 0, 4, 7, 10, 13 }, "ninth on V of A harmonic minor" },
        { 0, 0, 0, 1, 0, { 0, 2, 7 }, "Csus2 fits C major" },
        { 0, 0, 0, 2, 0, { 0, 5, 7 }, "Csus4 fits C major" },
        { 0, 0, 2, 1, 4, { 0, 3, 7 }, "sus2 on E has F above: E minor triad" },
        { 0, 0, 3, 2, 5, { 0, 4, 7 }, "sus4 on F has B above: F major triad" },
        { 0, 6, 0, 1, 0, { 0, 3, 6 }, "Locrian tonic sus2: diminished triad" },
        { 0, 6, 0, 2, 0, { 0, 3, 6 }, "Locrian tonic sus4: diminished triad" },
        { 0, 0, 6, 3, 11, { 0, 3, 6, 10 }, "seventh on VII of C major" },
        { 0, 0, 6, 4, 11, { 0, 3, 6, 10, 13 }, "ninth on VII is never replaced" },
        { 0, 0, 1, 9, 2, { 0, 3, 7, 10, 14 }, "type above 4 clamps to ninth" },
        { 0, 0, 1, -3, 2, { 0, 3, 7 }, "negative type clamps to triad" },
        { 11, 1, 2, 0, 2, { 0, 4, 7 }, "III of B minor wraps the root past 11" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const Chord chord = diatonicChord (c.key, c.mode, c.degree, c.type);
        EXPECT_EQ (chord.root, c.root);
        EXPECT_EQ (intervalsOf (chord), c.intervals);
        // A chord built from the scale has no row in the quality table, so quality is -1. A slash
        // bass is only added by slotChord.
        EXPECT_EQ (chord.quality, -1);
        EXPECT_EQ (chord.bass, -1);

        // intervalsOf drops the tail, so the zero padding that sameChord depends on is checked
        // separately.
        for (int k = chord.count; k < maxChordTones; ++k)
            EXPECT_EQ (chord.intervals[(size_t) k], 0);
    }
}

TEST (TheoryDiatonicChord, DegreeWrapsModuloSeven)
{
    for (int key = 0; key < 12; ++key)
        for (int mode = 0; mode < numModes; ++mode)
            for (int type = 0; type < numChordTypes; ++type)
            {
                // The C++ remainder keeps the sign, so -1 % 7 is -1 and needs a correction to
                // become 6. Degree -15 lies more than one octave down: adding 7 once would leave
                // -8, while proper wrapping gives 6 again.
                EXPECT_TRUE (sameChord (diatonicChord (key, mode, 7, type), diatonicChord (key, mode, 0, type)));
                EXPECT_TRUE (sameChord (diatonicChord (key, mode, -1, type), diatonicChord (key, mode, 6, type)));
                EXPECT_TRUE (sameChord (diatonicChord (key, mode, -15, type), diatonicChord (key, mode, 6, type)));
            }
}

TEST (TheoryDiatonicChord, SusChordsAlwaysKeepAPerfectFifthOrFallBack)
{
    for (int key = 0; key < 12; ++key)
        for (int mode = 0; mode < numModes; ++mode)
            for (int degree = 0; degree < 7; ++degree)
                for (int type : { 1, 2 })
                {
                    const Chord sus = diatonicChord (key, mode, degree, type);
                    const Chord triad = diatonicChord (key, mode, degree, 0);
                    // The second tone shows which way the function went: 2 or 5 semitones for a
                    // sus chord, otherwise the triad's third. A right second or fourth is not
                    // enough: on the Locrian tonic the fourth is 5, but the fifth is 6, so the
                    // plain triad comes back.
                    const int wanted = type == 1 ? 2 : 5;

                    if (sus.intervals[1] == wanted)
                        EXPECT_EQ (sus.intervals[2], 7);
                    else
                        EXPECT_TRUE (sameChord (sus, triad));
                }
}

//==============================================================================
// slotChord

TEST (TheorySlotChord, EmptyChainUsesSlotZeroInTheMainKey)
{
    Progression p;
    p.slots[0].keyTo = 3; // not part of the chain, so not a key change

    // Main key 2 gives root 2. Had the key change in slot 0 been applied, the root would be 2 + 3
    // = 5.
    const Chord chord = slotChord (p, 0, 2, 0);
    EXPECT_EQ (chord.root, 2);
    EXPECT_EQ (intervalsOf (chord), (std::vector<int> { 0, 4, 7 }));
}

TEST (TheorySlotChord, IndexOutsideTheChainIsClampedForTheSlotRead)
{
    Progression p = chainOf ({ degreeSlot (0), degreeSlot (0) });
    p.slots[1].keyTo = 5;
    p.slots[1].keyMode = 1;
    p.slots[31] = degreeSlot (0);
    // The slash bass marks slot 31. Slot 1 would give the same F minor chord, but without a bass,
    // so the test can tell which slot was read.
    p.slots[31].bassSemi = 4;

    // Slot 31 read, key change found from slot count - 1: F minor with a slash bass A.
    const Chord high = slotChord (p, 40, 0, 0);
    EXPECT_EQ (high.root, 5);
    EXPECT_EQ (intervalsOf (high), (std::vector<int> { 0, 3, 7 }));
    EXPECT_EQ (high.bass, 9);

    // V of C is 7 and V of D is 2 + 7 = 9, so the root alone reveals whether slot 0's key change
    // was in force.
    p.slots[0].keyTo = 2;
    p.slots[0].keyMode = 0;
    p.slots[0].degree = 4;

    const Chord negative = slotChord (p, -3, 0, 0);
    EXPECT_EQ (negative.root, 7) << "a negative index reads slot 0 in the main key";

    const Chord zero = slotChord (p, 0, 0, 0);
    EXPECT_EQ (zero.root, 9) << "index 0 sees its own key change";
}

TEST (TheorySlotChord, KeyChangesHoldUntilTheNextOne)
{
    Progression p = chainOf ({ degreeSlot (0), degreeSlot (0), degreeSlot (0), degreeSlot (0),
                               degreeSlot (0), degreeSlot (0), degreeSlot (4) });
    // keyTo counts semitones from the main key, not from the key before it: 2 + 5 = 7 is G.
    p.slots[3].keyTo = 5;
    p.slots[3].keyMode = 1;
    // keyTo 0 is a real change, back to the main key D. With -1 here, G minor would simply go on.
    p.slots[5].keyTo = 0;
    p.slots[5].keyMode = 0;

    struct Case
    {
        int index, root;
        std::vector<int> intervals;
    };
    const Case cases[] {
        { 0, 2, { 0, 4, 7 } }, // D major, the main key
        { 2, 2, { 0, 4, 7 } },
        { 3, 7, { 0, 3, 7 } }, // G minor from slot 3
        { 4, 7, { 0, 3, 7 } },
        { 5, 2, { 0, 4, 7 } }, // back to D major
        { 6, 9, { 0, 4, 7 } }, // V of D major
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.index);
        const Chord chord = slotChord (p, c.index, 2, 0);
        EXPECT_EQ (chord.root, c.root);
        EXPECT_EQ (intervalsOf (chord), c.intervals);

        // keyAtSlot must agree with the key slotChord used. It reports the absolute key, 7 for G,
        // not the offset 5.
        const KeyInEffect k = keyAtSlot (p, c.index, 2, 0);
        EXPECT_EQ (k.key, (c.index >= 3 && c.index <= 4) ? 7 : 2);
        EXPECT_EQ (k.mode, (c.index >= 3 && c.index <= 4) ? 1 : 0);
    }

    // Before the first key change the main mode holds.
    EXPECT_EQ (slotChord (p, 0, 2, 1).root, 2);
    EXPECT_EQ (intervalsOf (slotChord (p, 0, 2, 1)), (std::vector<int> { 0, 3, 7 }));
}

TEST (TheorySlotChord, ChromaticChordsIgnoreTheModeAndFollowTheKey)
{
    Slot bFlat7;
    bFlat7.chromatic = true;
    // rootSemi counts from the key in force, and quality picks a row of the chord quality table;
    // row 7 holds 0 4 7 10.
    bFlat7.rootSemi = 10;
    bFlat7.quality = 7;
    bFlat7.degree = 3; // ignored for a chromatic slot

    for (int mode = 0; mode < numModes; ++mode)
    {
        const Chord chord = slotChord (chainOf ({ bFlat7 }), 0, 0, mode);
        EXPECT_EQ (chord.root, 10);
        EXPECT_EQ (intervalsOf (chord), (std::vector<int> { 0, 4, 7, 10 }));
        EXPECT_EQ (chord.quality, 7);
        EXPECT_EQ (chord.bass, -1);
    }

    Slot modulating = bFlat7;
    modulating.keyTo = 4;
    modulating.keyMode = 3;
    // 10 + 4 = 14 wraps to 2. The key change moves the root, while its mode has no effect on the
    // chord.
    EXPECT_EQ (slotChord (chainOf ({ modulating }), 0, 0, 0).root, 2);

    // An out-of-range quality is clamped for the table lookup only: 40 yields the last row and -5
    // the first. The chord still reports the 40 it was given, so that field must not be used as an
    // index without clamping.
    Slot wild = bFlat7;
    wild.quality = 40;
    const Chord clamped = slotChord (chainOf ({ wild }), 0, 0, 0);
    EXPECT_EQ (intervalsOf (clamped), (std::vector<int> { 0, 4, 7, 11, 14, 18 }));
    EXPECT_EQ (clamped.quality, 40);

    wild.quality = -5;
    EXPECT_EQ (intervalsOf (slotChord (chainOf ({ wild }), 0, 0, 0)), (std::vector<int> { 0, 4, 7 }));
}

TEST (TheorySlotChord, SlashBass)
{
    struct Case
    {
        int bassSemi, keyTo, expectedBass;
        const char* what;
    };
    // The default slot is the tonic triad, so bassSemi 4 gives 4 in C and 4 + 2 = 6 after a change
    // to D. A bass equal to the root is reported as -1, so a value of 0 or more means a bass that
    // differs from the root.
    const Case cases[] {
        { 0, -1, -1, "bass on the root is no slash" },
        { 4, -1, 4, "C/E" },
        { 4, 2, 6, "the bass follows the key change: D/F#" },
        { 0, 2, -1, "after a key change bassSemi 0 is still the root" },
        { -1, -1, -1, "no slash" },
        { -7, -1, -1, "any negative value is no slash" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Slot s;
        s.bassSemi = c.bassSemi;
        s.keyTo = c.keyTo;
        EXPECT_EQ (slotChord (chainOf ({ s }), 0, 0, 0).bass, c.expectedBass);
    }
}

//==============================================================================
// allowedPitchesAtBeat

TEST (TheoryAllowedPitches, WorkedCases)
{
    const Progression cThenG = chainOf ({ degreeSlot (0), degreeSlot (4) });
    const Progression g7 = chainOf ({ degreeSlot (4, 3) });
    const Progression cThenRest = chainOf ({ degreeSlot (0), restSlot (4) });
    const Progression restFirst = chainOf ({ restSlot (1), degreeSlot (3), restSlot (5) });
    const Progression allRests = chainOf ({ restSlot (4), restSlot (3) });
    Progression restAfterChange = chainOf ({ degreeSlot (1), restSlot (0) });
    restAfterChange.slots[1].keyTo = 2;
    restAfterChange.slots[1].keyMode = 0;

    // Allowed are the chord tones plus those scale notes that are not a semitone from a chord
    // tone. Over C E G in C major, F drops out next to E and B next to C, leaving 0 2 4 7 9.
    const std::vector<int> cTriad { 0, 2, 4, 7, 9 };
    const std::vector<int> gTriad { 2, 4, 5, 7, 9, 11 };
    const std::vector<int> fTriad { 0, 2, 5, 7, 9 };

    struct Case
    {
        const Progression* chain;
        double beat;
        std::vector<int> flags;
        // The MIDI pitch of the chord root near the middle of the range: (55 + 84) / 2 = 69, so C
        // gives 72 and G gives 67.
        int reference;
        const char* what;
    };
    // Bars are 4 beats long and each slot lasts one bar, so beat 3.99 is still in slot 0 and beat
    // 4 is in slot 1. A rest searches backwards and wraps: in restFirst, slot 0 goes to slot 2,
    // also a rest, then to slot 1, the F chord. Only the chord is borrowed; the scale stays that
    // of the slot under the position.
    const Case cases[] {
        { &cThenG, 0.0, cTriad, 72, "tonic triad" },
        { &g7, 0.0, { 2, 5, 7, 9, 11 }, 67, "G seventh" },
        { &cThenG, 3.99, cTriad, 72, "just before the boundary" },
        { &cThenG, 4.0, gTriad, 67, "exactly on a boundary: the later slot" },
        { &cThenG, 8.0, gTriad, 67, "at the end: the last slot" },
        { &cThenG, 100., gTriad, 67, "far beyond the end" },
        { &cThenRest, 5.0, cTriad, 72, "a rest sounds the chord before it" },
        { &restFirst, 0.0, fTriad, 65, "a rest in the first slot wraps to the last non-rest" },
        { &allRests, 0.0, gTriad, 67, "all rests: the slot under the position" },
        { &allRests, 4.0, fTriad, 65, "all rests: the slot under the position (2)" },
        // D minor from before the change, over the D major scale in force at the rest: C is out.
        { &restAfterChange, 4.0, { 2, 5, 7, 9, 11 }, 62, "rest after a key change" },
        { &restAfterChange, 0.0, { 0, 2, 5, 7, 9, 11 }, 62, "before the key change" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        int reference = -1;
        const auto flags = allowedPitchesAtBeat (*c.chain, 0, 0, 4.0, 55, 84, c.beat, reference);
        EXPECT_EQ (flagged (flags), c.flags);
        EXPECT_EQ (reference, c.reference);
    }
}

TEST (TheoryAllowedPitches, EmptyChainAllowsNothing)
{
    int reference = 0;
    const auto flags = allowedPitchesAtBeat (Progression {}, 0, 0, 4.0, 55, 84, 0.0, reference);
    EXPECT_TRUE (flagged (flags).empty());
    // With no chord to aim at, the reference is the middle of the range itself, 139 / 2 = 69 in
    // integer division.
    EXPECT_EQ (reference, 69);
}

TEST (TheoryAllowedPitches, ChordTonesOutsideTheScaleAreAllowed)
{
    Slot d7;
    d7.chromatic = true;
    d7.rootSemi = 2;
    d7.quality = 7;

    int reference = 0;
    const auto flags = allowedPitchesAtBeat (chainOf ({ d7 }), 0, 0, 4.0, 55, 84, 0.0, reference);
    // D F# A C; G is a semitone from F# but is no chord tone, F and B are out.
    EXPECT_EQ (flagged (flags), (std::vector<int> { 0, 2, 4, 6, 9 }));
    EXPECT_EQ (reference, 62);
}

TEST (TheoryAllowedPitches, ReferencePitchLiesInTheWindowAroundTheMiddle)
{
    for (int root = 0; root < 12; ++root)
        for (int lo : { 40, 55, 61 })
        {
            // A chromatic slot can put a major triad on each of the twelve roots, whatever the
            // scale.
            Slot s;
            s.chromatic = true;
            s.rootSemi = root;

            int reference = 0;
            allowedPitchesAtBeat (chainOf ({ s }), 0, 0, 4.0, lo, lo + 29, 0.0, reference);
            // The window from mid - 7 to mid + 4 spans twelve pitches, so it holds each root
            // exactly once and the reference is unambiguous. For lo = 40, mid is 109 / 2 = 54 and
            // the window runs from 47 to 58. With mid 69, a D is therefore 62 and not 74.
            const int mid = (lo + lo + 29) / 2;
            EXPECT_EQ (pitchClass (reference), root);
            EXPECT_GE (reference, mid - 7);
            EXPECT_LE (reference, mid + 4);
        }
}

TEST (TheoryAllowedPitches, ReadsTheFiveValuesFromASettingsRecord)
{
    // A local type is enough for the overload, since it goes by the member names. Key, mode and
    // range differ from those in the other tests.
    struct Settings
    {
        int key = 2;
        int mode = 1;
        double barLength = 3.0;
        int melLo = 60;
        int melHi = 72;
    };

    // Beat 3 is the start of bar 1 only if the bar length 3 is really read; with 4 beats to the
    // bar it would still fall in slot 0 and give root D.
    const Progression p = chainOf ({ degreeSlot (0), degreeSlot (4) });
    int fromRecord = 0, direct = 0;
    const auto a = allowedPitchesAtBeat (p, Settings {}, 3.0, fromRecord);
    const auto b = allowedPitchesAtBeat (p, 2, 1, 3.0, 60, 72, 3.0, direct);
    EXPECT_EQ (a, b);
    EXPECT_EQ (fromRecord, direct);
    EXPECT_EQ (pitchClass (direct), 9); // A minor, the fifth degree of D natural minor, at bar 1 of 3/4
}

//==============================================================================
// Chain helpers

TEST (TheoryChain, LengthAndSlotUnderAPosition)
{
    const Progression p = chainOf ({ degreeSlot (0, 0, 0.5), degreeSlot (1, 0, 2.0), degreeSlot (2, 0, 1.0) });
    EXPECT_DOUBLE_EQ (progressionBars (p), 3.5);

    struct Case
    {
        double bar;
        int slot;
    };
    // The slots start at 0, 0.5 and 2.5. A slot owns its start but not its end, and positions
    // outside the chain go to the first or last slot.
    const Case cases[] { { -1.0, 0 }, { 0.0, 0 }, { 0.4999, 0 }, { 0.5, 1 }, { 2.4999, 1 }, { 2.5, 2 }, { 3.5, 2 }, { 9.0, 2 } };

    for (const auto& c : cases)
        EXPECT_EQ (slotAtBar (p, c.bar), c.slot) << "bar " << c.bar;

    EXPECT_EQ (slotAtBar (Progression {}, 0.0), -1);

    // 0.1 + 0.1 + 0.1 sums to a hair above 0.3: the boundary still belongs to the later slot.
    const Progression tenths = chainOf ({ degreeSlot (0, 0, 0.1), degreeSlot (1, 0, 0.1), degreeSlot (2, 0, 0.1), degreeSlot (3) });
    // In doubles the sum is 0.30000000000000004, so a plain comparison would put 0.3 in slot 2.
    // The tolerance that prevents this must stay below 0.0001, or the next check would land in
    // slot 3.
    EXPECT_EQ (slotAtBar (tenths, 0.3), 3);
    EXPECT_EQ (slotAtBar (tenths, 0.2999), 2);
}

TEST (TheoryChain, LimitedToRanges)
{
    Slot wild;
    wild.degree = 9;
    wild.type = -1;
    wild.inversion = 7;
    wild.bars = 100.0;
    wild.rootSemi = -1;
    wild.quality = 27;
    wild.bassSemi = 14;
    wild.keyTo = 25;
    wild.keyMode = 9;

    // Pitch-like fields wrap modulo 12: rootSemi -1 becomes 11, bassSemi 14 becomes 2, keyTo 25
    // becomes 1. The others are clamped to the nearest limit. Note the difference for degree: here
    // 9 becomes 6, while diatonicChord would wrap it to 2.
    const Slot s = limitedToRanges (wild);
    EXPECT_EQ (s.degree, 6);
    EXPECT_EQ (s.type, 0);
    EXPECT_EQ (s.inversion, 4);
    EXPECT_DOUBLE_EQ (s.bars, 8.0);
    EXPECT_EQ (s.rootSemi, 11);
    EXPECT_EQ (s.quality, 26);
    EXPECT_EQ (s.bassSemi, 2);
    EXPECT_EQ (s.keyTo, 1);
    EXPECT_EQ (s.keyMode, 8);

    // Zero is raised to an eighth of a bar, so a slot keeps some length. Negative bassSemi and
    // keyTo collapse to -1, "none", instead of wrapping to a pitch.
    wild.bars = 0.0;
    wild.bassSemi = -9;
    wild.keyTo = -4;
    const Slot t = limitedToRanges (wild);
    EXPECT_DOUBLE_EQ (t.bars, 0.125);
    EXPECT_EQ (t.bassSemi, -1);
    EXPECT_EQ (t.keyTo, -1);

    // NaN compares false with both limits, so ordinary clamping could let it through; it is
    // replaced by the default of one bar.
    wild.bars = std::numeric_limits<double>::quiet_NaN();
    EXPECT_DOUBLE_EQ (limitedToRanges (wild).bars, 1.0);
}
} // namespace theorytests
