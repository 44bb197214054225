/*
 * Checks how chords turn into notes, with exact MIDI note numbers as expected results. The first
 * tests call the voicing functions directly; later ones mostly go through slotVoicing, which works
 * on a PlayerState. That state holds cached voicings, a count of computations and the last voicing
 * to lead from, so the order of calls on one state affects the result. Tests take a fresh state
 * where earlier calls must not matter. Voicing choices and the melody limit are applied afterwards
 * and leave the voicing used for leading unchanged.
 */
#include "core/Voicing.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace voicingtest
{
namespace
{
using theory::Chord;
using theory::PlayContext;
using theory::PlayerState;
using theory::Progression;
using theory::SlotSpan;
using theory::Voicing;

// A bass of -1 means no slash bass, so the bass follows the root; otherwise it is a pitch class,
// such as 4 for C over E. The quality index keeps its default, unlike in qualityChord.
Chord makeChord (int root, std::initializer_list<int> intervals, int bass = -1)
{
    Chord chord;
    chord.root = root;
    chord.count = (int) intervals.size();
    int k = 0;
    for (int i : intervals)
        chord.intervals[(size_t) k++] = i;
    chord.bass = bass;
    return chord;
}

// Looks the chord up by its exact suffix, where an empty suffix finds the major triad. An unknown
// suffix records a failure but does not stop the test, which goes on with a default chord.
Chord qualityChord (int root, const char* suffix)
{
    for (int q = 0; q < theory::numChordQualities; ++q)
    {
        const auto& row = theory::chordQualityTable[(size_t) q];
        if (std::string (row.suffix) == suffix)
        {
            Chord chord;
            chord.root = root;
            chord.count = row.count;
            chord.intervals = row.intervals;
            chord.quality = q;
            return chord;
        }
    }
    ADD_FAILURE() << "no quality " << suffix;
    return {};
}

// Copies only the notes in use, since the array behind them has a fixed size. The copy also stays
// valid when the cache entry behind a slotVoicing result is replaced.
std::vector<int> notesOf (const Voicing& v)
{
    return std::vector<int> (v.notes.begin(), v.notes.begin() + v.count);
}

template <size_t N>
std::vector<int> firstOf (const std::array<int32_t, N>& values, int count)
{
    return std::vector<int> (values.begin(), values.begin() + count);
}

// Degrees count from 0, so in the default key 0 is C, 3 is F and 6 is B diminished.
theory::Slot diatonic (int degree, int inversion = 0, int type = 0)
{
    theory::Slot slot;
    slot.degree = degree;
    slot.type = type;
    slot.inversion = inversion;
    return slot;
}

// The root is given in semitones and the quality as an index into the chord table, so (0, 6) is
// Cmaj7 and (4, 24) is Em13.
theory::Slot chromatic (int rootSemi, int quality)
{
    theory::Slot slot;
    slot.chromatic = true;
    slot.rootSemi = rootSemi;
    slot.quality = quality;
    return slot;
}

Progression chain (std::initializer_list<theory::Slot> slots)
{
    Progression p;
    for (const auto& s : slots)
        p.slots[(size_t) p.count++] = s;
    return p;
}

// The context keeps only the address of the progression, which therefore has to outlive it.
// Passing a temporary chain would leave a dangling pointer.
PlayContext contextFor (const Progression& progression)
{
    PlayContext context;
    context.progression = &progression;
    return context;
}

SlotSpan span (int slot, double start = 0.0, double end = 4.0, int64_t cycle = 0)
{
    return SlotSpan { slot, start, end, cycle };
}

//==============================================================================
TEST (VoicingChordTones, LargeChordsLoseTheirFifthAndClashingTones)
{
    struct Case
    {
        const char* suffix;
        std::vector<int> expected;
    };
    // The eleventh and thirteenth chords give up their fifth, 7, while maj9 with its five tones
    // keeps it. "11" also loses its major third: an octave up, 4 becomes 16, one semitone below
    // the eleventh at 17. The minor third of "m11" does not clash and stays.
    const Case cases[] = {
        { "11", { 0, 10, 14, 17 } },
        { "m11", { 0, 3, 10, 14, 17 } },
        { "13", { 0, 4, 10, 14, 21 } },
        { "m13", { 0, 3, 10, 14, 21 } },
        { "7#11", { 0, 4, 10, 14, 18 } },
        { "maj9", { 0, 4, 7, 11, 14 } },
        { "", { 0, 4, 7 } },
    };

    for (const auto& c : cases)
    {
        std::array<int32_t, theory::maxChordTones> out {};
        const int n = theory::chordVoiceIntervals (qualityChord (0, c.suffix), out);
        EXPECT_EQ (firstOf (out, n), c.expected) << c.suffix;
    }
}

TEST (VoicingVoiceChord, CloseInversionAndRange)
{
    const Chord cMajor = makeChord (0, { 0, 4, 7 });
    const Chord cOverE = makeChord (0, { 0, 4, 7 }, 4);
    const Chord aMinor = makeChord (9, { 0, 3, 7 });

    struct Case
    {
        const char* what;
        Chord chord;
        int inversion, lo, hi, bassLo;
        std::vector<int> notes;
        int bass;
    };
    // The root goes to the first matching note from lo up: from 53, C is 60 and A is 57.
    // Inversions wrap by the tone count, so 4 acts as 1 and -1 as 2 for a triad. A range below an
    // octave is widened, and notes fold into it one by one: in 60..71, 67 72 76 becomes 60 64 67.
    // The bass is the first match from bassLo, so C from 37 is 48.
    const Case cases[] = {
        { "root position", cMajor, 0, 53, 77, 31, { 60, 64, 67 }, 36 },
        { "first inversion", cMajor, 1, 53, 77, 31, { 64, 67, 72 }, 36 },
        { "inversion = tone count", cMajor, 3, 53, 77, 31, { 60, 64, 67 }, 36 },
        { "inversion 4 of a triad", cMajor, 4, 53, 77, 31, { 64, 67, 72 }, 36 },
        { "negative counts from top", cMajor, -1, 53, 77, 31, { 67, 72, 76 }, 36 },
        { "narrow range widened", cMajor, 2, 60, 62, 31, { 60, 64, 67 }, 36 },
        { "folded into the range", aMinor, 1, 53, 64, 31, { 57, 60, 64 }, 33 },
        { "slash bass", cOverE, 0, 53, 77, 31, { 60, 64, 67 }, 40 },
        { "bass range not widened", cMajor, 0, 53, 77, 37, { 60, 64, 67 }, 48 },
        { "eleventh chord", qualityChord (0, "11"), 0, 48, 84, 31, { 48, 58, 62, 65 }, 36 },
    };

    for (const auto& c : cases)
    {
        Voicing v;
        // Filling with 99 shows whether unused entries are really cleared to 0. A melodyLow of 128
        // lies above the highest MIDI note, 127, and stands for no melody.
        v.notes.fill (99);
        theory::voiceChord (v, c.chord, c.inversion, c.lo, c.hi, c.bassLo);
        EXPECT_EQ (notesOf (v), c.notes) << c.what;
        EXPECT_EQ (v.bass, c.bass) << c.what;
        EXPECT_EQ (v.melodyLow, 128) << c.what;
        for (int i = v.count; i < theory::maxVoicingNotes; ++i)
            EXPECT_EQ (v.notes[(size_t) i], 0) << c.what;
    }
}

TEST (VoicingSpread, ThinsAndContinuesByOctaves)
{
    const Chord cMajor = makeChord (0, { 0, 4, 7 });
    const Chord cMaj7 = makeChord (0, { 0, 4, 7, 11 });
    Voicing triad;
    theory::voiceChord (triad, cMajor, 0, 53, 77, 31); // C4 E4 G4
    Voicing seventh;
    theory::voiceChord (seventh, cMaj7, 0, 53, 77, 31); // C4 E4 G4 B4

    struct Case
    {
        const char* what;
        const Voicing* v;
        const Chord* chord;
        int voices;
        bool fromTop;
        std::vector<int> expected;
    };
    // With fewer voices than tones, maj7 gives up its fifth, while a triad keeps its lowest notes.
    // With more, the chord repeats an octave higher, up to 8 notes. Reading from the top only
    // reverses the finished list: 60 64 67 72 becomes 72 67 64 60.
    const Case cases[] = {
        { "4 voices", &triad, &cMajor, 4, false, { 60, 64, 67, 72 } },
        { "6 voices", &triad, &cMajor, 6, false, { 60, 64, 67, 72, 76, 79 } },
        { "maj7 in 3 voices", &seventh, &cMaj7, 3, false, { 60, 64, 71 } },
        { "triad keeps fifth", &triad, &cMajor, 2, false, { 60, 64 } },
        { "0 voices as voiced", &seventh, &cMaj7, 0, false, { 60, 64, 67, 71 } },
        { "0 voices from top", &seventh, &cMaj7, 0, true, { 71, 67, 64, 60 } },
        { "above 8 gives 8", &triad, &cMajor, 12, false, { 60, 64, 67, 72, 76, 79, 84, 88 } },
        { "from top reversed", &triad, &cMajor, 4, true, { 72, 67, 64, 60 } },
    };

    for (const auto& c : cases)
    {
        std::array<int32_t, theory::maxVoicingNotes> out {};
        const int n = theory::spreadVoicing (*c.v, *c.chord, c.voices, c.fromTop, out);
        EXPECT_EQ (firstOf (out, n), c.expected) << c.what;
    }

    std::array<int32_t, theory::maxVoicingNotes> out {};
    EXPECT_EQ (theory::spreadVoicing (Voicing {}, cMajor, 4, false, out), 0);
}

TEST (VoicingBassTones, BassThenChordTonesWithinTheOctave)
{
    Voicing v;
    std::array<int32_t, theory::maxVoicingNotes> out {};

    v.bass = 48;
    // firstOf takes the array by reference and copies from it only after bassTones has filled it,
    // so the order in which the two arguments are evaluated does not matter.
    EXPECT_EQ (firstOf (out, theory::bassTones (v, makeChord (0, { 0, 4, 7 }), out)), (std::vector<int> { 48, 52, 55 }));

    v.bass = 40;
    // Above the bass E at 40, G lies 3 semitones up and C 8, giving 43 and 48 in rising order,
    // whatever their order in the chord.
    EXPECT_EQ (firstOf (out, theory::bassTones (v, makeChord (0, { 0, 4, 7 }, 4), out)), (std::vector<int> { 40, 43, 48 }));

    // Only the first five tones count; the ninth (14) shares the second's pitch class.
    v.bass = 36;
    EXPECT_EQ (firstOf (out, theory::bassTones (v, qualityChord (0, "13"), out)), (std::vector<int> { 36, 38, 40, 43, 46 }));

    // Every tone on the bass pitch class: only the bass note.
    EXPECT_EQ (firstOf (out, theory::bassTones (v, makeChord (0, { 0, 12, 24 }), out)), (std::vector<int> { 36 }));
}

//==============================================================================
TEST (VoicingSlot, VoiceLeadingFollowsThePreviousSlot)
{
    // C then F with inversions 1 and 2 written on the slots.
    const Progression p = chain ({ diatonic (0, 1), diatonic (3, 2) });
    PlayContext context = contextFor (p);

    {
        PlayerState state (1);
        // First slot after a fresh state: no previous voicing, so the inversion applies.
        EXPECT_EQ (notesOf (theory::slotVoicing (state, context, span (0))), (std::vector<int> { 64, 67, 72 }));
        // Nearest to 64 67 72 is F in root position an octave up; the written inversion is ignored.
        EXPECT_EQ (notesOf (theory::slotVoicing (state, context, span (1, 4, 8))), (std::vector<int> { 65, 69, 72 }));
    }

    {
        context.voiceLead = false;
        PlayerState state (1);
        EXPECT_EQ (notesOf (theory::slotVoicing (state, context, span (0))), (std::vector<int> { 64, 67, 72 }));
        // F in root position is 53 57 60 here; inversion 2 lifts the lower two notes by an octave,
        // which gives 60 65 69.
        EXPECT_EQ (notesOf (theory::slotVoicing (state, context, span (1, 4, 8))), (std::vector<int> { 60, 65, 69 }));
    }
}

TEST (VoicingSlot, VoiceLeadingPrefersTheNearestAndFirstCandidate)
{
    const Progression p = chain ({ diatonic (0), diatonic (3) });
    PlayContext context = contextFor (p);
    PlayerState state (1);

    EXPECT_EQ (notesOf (theory::slotVoicing (state, context, span (0))), (std::vector<int> { 60, 64, 67 }));
    // The second inversion of F lies 0, 1 and 2 semitones away from 60 64 67, closer than 53 57 60
    // or 57 60 65. It is taken although the slot asks for inversion 0.
    EXPECT_EQ (notesOf (theory::slotVoicing (state, context, span (1, 4, 8))), (std::vector<int> { 60, 65, 69 }));
}

TEST (VoicingSlot, RangeDecidesWhichRotationsAreAdmissible)
{
    // Cmaj7 in 60..66 (folded up to 71): only root position fits.
    const Progression p = chain ({ diatonic (0), chromatic (0, 6) });
    PlayContext context = contextFor (p);
    context.chordLo = 60;
    context.chordHi = 66;

    PlayerState state (1);
    // Called only for its effect on the state: without a previous voicing the next slot would use
    // its written inversion and no rotation would be compared.
    theory::slotVoicing (state, context, span (0));
    EXPECT_EQ (notesOf (theory::slotVoicing (state, context, span (1, 4, 8))), (std::vector<int> { 60, 64, 67, 71 }));
}

TEST (VoicingSlot, NoAdmissibleRotationFallsBackToTheInversion)
{
    // Em13 (voiced 0 3 10 14 21) spans more than 60..71 in every rotation and octave shift.
    theory::Slot em13 = chromatic (4, 24);
    em13.inversion = 2;
    const Progression p = chain ({ diatonic (0), em13 });
    PlayContext context = contextFor (p);
    context.chordLo = 60;
    context.chordHi = 71;

    PlayerState state (1);
    theory::slotVoicing (state, context, span (0));
    const Voicing& v = theory::slotVoicing (state, context, span (1, 4, 8));

    // The fallback must equal a direct voiceChord call with the slot's inversion 2, the same chord
    // range and the default lowest bass of 31.
    Voicing expected;
    theory::voiceChord (expected, theory::slotChord (p, 1, 0, 0), 2, 60, 71, 31);
    EXPECT_EQ (notesOf (v), notesOf (expected));
    EXPECT_EQ (v.count, 5);
}

TEST (VoicingSlot, FirstSlotOfAPassLeadsFromTheLastSlotOfThePassBefore)
{
    const Progression p = chain ({ diatonic (0), diatonic (4), diatonic (3) });
    PlayContext context = contextFor (p);
    PlayerState state (1);

    theory::slotVoicing (state, context, span (0, 0, 4, 0));
    theory::slotVoicing (state, context, span (1, 4, 8, 0));
    // Kept as a copy, because slotVoicing hands out a reference into the state's cache, whose
    // entries are reused by later computations.
    const Voicing lastOfPass = theory::slotVoicing (state, context, span (2, 8, 12, 0));

    // Another computation moves lastBase elsewhere; the pass-before entry must still be found.
    const Voicing elsewhere = theory::slotVoicing (state, context, span (1, 100, 104, 7));

    const Voicing led = theory::slotVoicing (state, context, span (0, 12, 16, 1));

    // Gives the voicing that slot 0 gets when led from a known one. The state is fresh, so no
    // entry of an earlier pass exists and lastBase is what it leads from.
    const auto ledFrom = [&] (const Voicing& previous)
    {
        PlayerState reference (1);
        reference.lastBase = previous;
        return notesOf (theory::slotVoicing (reference, context, span (0, 0, 4, 9)));
    };

    // If both starting points led to the same notes, the check below could not tell which of them
    // was used.
    ASSERT_NE (ledFrom (lastOfPass), ledFrom (elsewhere));
    EXPECT_EQ (notesOf (led), ledFrom (lastOfPass));
}

TEST (VoicingSlot, CacheIsKeyedByPassSlotAndHashedSettings)
{
    const Progression p = chain ({ diatonic (0), diatonic (3) });
    PlayContext context = contextFor (p);
    PlayerState state (1);

    // The result refers to an entry inside the state, so an equal address together with an
    // unchanged next proves that nothing was computed again.
    const Voicing* first = &theory::slotVoicing (state, context, span (0));
    EXPECT_EQ (state.next, 1u);
    EXPECT_EQ (&theory::slotVoicing (state, context, span (0)), first);
    EXPECT_EQ (state.next, 1u);

    // Settings outside the hash do not miss the cache.
    context.barBeats = 3.0;
    context.velocity = 10;
    EXPECT_EQ (&theory::slotVoicing (state, context, span (0)), first);
    EXPECT_EQ (state.next, 1u);

    // Hashed settings and the slot's own fields do.
    context.chordLo = 48;
    theory::slotVoicing (state, context, span (0));
    EXPECT_EQ (state.next, 2u);

    Progression changed = p;
    changed.slots[0].inversion = 1;
    context.progression = &changed;
    theory::slotVoicing (state, context, span (0));
    EXPECT_EQ (state.next, 3u);

    // Another pass is another key.
    theory::slotVoicing (state, context, span (0, 8, 12, 1));
    EXPECT_EQ (state.next, 4u);

    // A reset forgets the entries but the count goes on.
    state.reset();
    EXPECT_EQ (state.lastBase.count, 0);
    // The same pass and slot were computed just before the reset, so the step from 4 to 5 shows
    // that the entry is really gone.
    theory::slotVoicing (state, context, span (0, 8, 12, 1));
    EXPECT_EQ (state.next, 5u);
}

TEST (VoicingSlot, EntriesAreReplacedAfterSixComputations)
{
    Progression p;
    p.count = 8;
    for (int i = 0; i < 8; ++i)
        p.slots[(size_t) i] = diatonic (i % 7);
    PlayContext context = contextFor (p);
    PlayerState state (1);

    // Seven computations go into six entries, so the seventh takes the place of slot 0. Slot 6 is
    // then found without raising next, while slot 0 has to be computed again and raises it to 8.
    for (int i = 0; i < 7; ++i)
        theory::slotVoicing (state, context, span (i, 4.0 * i, 4.0 * i + 4));

    EXPECT_EQ (state.next, 7u);
    theory::slotVoicing (state, context, span (6, 24, 28)); // still cached
    EXPECT_EQ (state.next, 7u);
    theory::slotVoicing (state, context, span (0, 0, 4)); // replaced by the seventh
    EXPECT_EQ (state.next, 8u);
}

TEST (VoicingChoice, OpenNoFifthAndPower)
{
    const Progression p = chain ({ diatonic (0), chromatic (0, 6), diatonic (6) });
    PlayContext context = contextFor (p);
    context.voiceLead = false;

    struct Case
    {
        int choice;
        int slot;
        std::vector<int> expected;
    };
    // Choice 1 turns 60 64 67 into 60 67 76 by lifting 64 an octave, and 60 64 67 71 into 55 60 64
    // 71 by lowering 67. Choice 2 removes the fifth from four notes only. Choice 3 keeps root,
    // fifth and upper root; the fifth of B diminished is 6 semitones, so 59 gives 65 and 71.
    const Case cases[] = {
        { 1, 0, { 60, 67, 76 } }, // three notes: the middle one up
        { 1, 1, { 55, 60, 64, 71 } }, // four: the second-highest down
        { 2, 0, { 60, 64, 67 } }, // a triad keeps its fifth
        { 2, 1, { 60, 64, 71 } },
        { 3, 0, { 60, 67, 72 } },
        { 3, 1, { 60, 67, 72 } },
        { 3, 2, { 59, 65, 71 } }, // B diminished: its own fifth
    };

    for (const auto& c : cases)
    {
        context.voicing = static_cast<theory::VoicingChoice> (c.choice);
        // A fresh state per case keeps a voicing cached for another choice out of the result.
        PlayerState state (1);
        const Voicing& v = theory::slotVoicing (state, context, span (c.slot));
        EXPECT_EQ (notesOf (v), c.expected) << "choice " << c.choice << " slot " << c.slot;
        EXPECT_EQ (v.bass, c.slot == 2 ? 35 : 36);
        // Voice leading always starts from the voicing before the choice.
        EXPECT_EQ (state.lastBase.count, c.slot == 1 ? 4 : 3);
    }
}

TEST (VoicingChoice, OpenOnTwoNotesOnlySortsAndRaisesLowNotes)
{
    Voicing v;
    v.count = 2;
    v.notes[0] = 60;
    v.notes[1] = 40;
    // The notes are given out of order. After sorting, 40 lies below the lower limit of 53 and
    // goes up one octave to 52, which is still under the limit.
    theory::applyVoicingChoice (v, makeChord (0, { 0, 4, 7 }), theory::VoicingChoice::open, 53);
    EXPECT_EQ (notesOf (v), (std::vector<int> { 52, 60 }));
}

TEST (VoicingMelody, ChordsStayUnderTheMelody)
{
    const Progression p = chain ({ diatonic (0), diatonic (3) });
    PlayContext context = contextFor (p);
    context.voiceLead = false;

    std::vector<theory::MelodyNote> melody { { 0.0, 2.0, 65, 90 }, { 6.0, 1.0, 41, 90 } };
    // The context holds a bare pointer into the vector, so the vector must outlive it and must not
    // grow while it is in use.
    context.melody = melody.data();
    context.melodyCount = (int) melody.size();
    context.melodyVersion = 3;

    {
        PlayerState state (1);
        const Voicing& v = theory::slotVoicing (state, context, span (0, 0, 4));
        // The lowest melody note in the span is 65, so 67 drops an octave to 55 and becomes the
        // lowest note, while 60 and 64 stay. The voicing kept for leading is the one before this
        // step.
        EXPECT_EQ (notesOf (v), (std::vector<int> { 55, 60, 64 }));
        EXPECT_EQ (v.melodyLow, 65);
        EXPECT_EQ (notesOf (state.lastBase), (std::vector<int> { 60, 64, 67 }));
    }
    {
        // Melody at chordLo - 12 or below: no note survives, the voicing stays, melodyLow is set.
        PlayerState state (1);
        const Voicing& v = theory::slotVoicing (state, context, span (1, 4, 8));
        EXPECT_EQ (notesOf (v), (std::vector<int> { 53, 57, 60 }));
        EXPECT_EQ (v.melodyLow, 41);
    }
    {
        // A note that ends where the span starts does not sound in it.
        PlayerState state (1);
        const Voicing& v = theory::slotVoicing (state, context, span (0, 2, 4));
        EXPECT_EQ (v.melodyLow, 128);
        EXPECT_EQ (notesOf (v), (std::vector<int> { 60, 64, 67 }));
    }
    {
        // In the second pass the melody sounds two bars (8 beats) later.
        PlayerState state (1);
        EXPECT_EQ (theory::slotVoicing (state, context, span (0, 8, 12, 1)).melodyLow, 65);
        // Both calls use slot 0 of pass 1, so a second state makes sure this result is computed
        // and not taken from the cache. In that pass the note at beat 0 sounds at beat 8, outside
        // this span.
        PlayerState other (1);
        EXPECT_EQ (theory::slotVoicing (other, context, span (0, 0, 4, 1)).melodyLow, 128);
    }
    {
        // Without underMelody nothing moves.
        PlayContext plain = context;
        // The count and version stay set; a null melody pointer is enough to switch the limit off.
        plain.melody = nullptr;
        PlayerState state (1);
        EXPECT_EQ (theory::slotVoicing (state, plain, span (0, 0, 4)).melodyLow, 128);
    }
}

TEST (VoicingMelody, DuplicatesAfterLoweringAreDropped)
{
    Voicing v;
    v.count = 4;
    v.notes = { 48, 55, 60, 67 };
    theory::keepUnderMelody (v, 62, 48);
    EXPECT_EQ (notesOf (v), (std::vector<int> { 48, 55, 60 })); // 67 -> 55, already there
    EXPECT_EQ (v.melodyLow, 62);
}

TEST (VoicingMelody, MelodyVersionDecidesTheCache)
{
    const Progression p = chain ({ diatonic (0) });
    PlayContext context = contextFor (p);
    std::vector<theory::MelodyNote> melody { { 0.0, 4.0, 65, 90 } };
    context.melody = melody.data();
    context.melodyCount = 1;
    context.melodyVersion = 1;

    PlayerState state (1);
    EXPECT_EQ (theory::slotVoicing (state, context, span (0)).melodyLow, 65);

    // The cache compares the version number, not the notes. Whoever changes the melody has to
    // change melodyVersion as well, or slots already voiced keep the old limit, here 65 in place
    // of 70.
    melody[0].pitch = 70; // same version: the cached voicing stays
    EXPECT_EQ (theory::slotVoicing (state, context, span (0)).melodyLow, 65);

    context.melodyVersion = 2;
    EXPECT_EQ (theory::slotVoicing (state, context, span (0)).melodyLow, 70);
}

} // namespace
} // namespace voicingtest
