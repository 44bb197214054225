/*
 * Plays patterns through playPatternStep and checks the pitches, times, velocities and random
 * draws that result. A typical test builds a Style and a Progression, points a PlayContext at
 * both, and lets play() feed blocks to a RecordingSink, where chords arrive on channel 1 and bass
 * on channel 2. The context keeps only pointers, so the style, chain, melody and bass figure must
 * outlive it. PlayerState carries the random generator from block to block, so each independent
 * run starts with a new one. Tests on the built-in styles call initStyleTables before they read
 * the table.
 */
#include "tests/core/PlayerDriver.h"
#include "tests/support/AllocationCounter.h"

#include "core/RhythmFigures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>
#include <vector>

namespace playertest
{
namespace
{
using namespace playertest;
using theory::PlayContext;
using theory::PlayerState;
using theory::Progression;
using theory::Style;

// Keeps the order in which the notes were recorded, so expectations built on it also fix the order
// of the tones within a chord.
std::vector<int> pitchesOf (const std::vector<Played>& notes)
{
    std::vector<int> result;
    for (const auto& n : notes)
        result.push_back (n.note);
    return result;
}

// Rounding to a thousandth of a beat merges the notes of one chord, and any floating-point noise,
// into a single onset.
std::set<double> onsetsOf (const std::vector<Played>& notes)
{
    std::set<double> result;
    for (const auto& n : notes)
        result.insert (std::round (n.startBeat * 1000.0) / 1000.0);
    return result;
}

// The size assertion returns from this helper only, not from the calling test; it protects the
// indexing below. GoogleTest allows such assertions only in functions returning void.
void expectStarts (const std::vector<Played>& notes, const std::vector<double>& expected, const char* what)
{
    ASSERT_EQ (notes.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_NEAR (notes[i].startBeat, expected[i], 1e-9) << what << " note " << i;
        // The note-on sits at that beat on the running sample count (truncated).
        const double sample = expected[i] * samplesPerBeat;
        // onSample counts within its block, so the block's start is added to get back to the
        // running count.
        EXPECT_NEAR ((double) (notes[i].blockStart + notes[i].onSample), sample, 1.0) << what << " note " << i;
    }
}

//==============================================================================
TEST (PlayerSteps, ThreeStepPatternRestartsAtEachBarLine)
{
    // Three half-beat steps do not divide the eight steps of a bar, so the cycle is cut after its
    // second tone: bar 1 ends on 64, and bar 2 starts again on 60 instead of going on to 67.
    const Style style = styleOf ("1 2 3");
    const Progression p = chainOf ({ degreeSlot (0, 2.0) });
    const PlayContext context = contextOf (p, style);
    PlayerState state (7);
    RecordingSink sink;
    play (state, context, sink, 0.0, 8.0, 256);

    const auto chords = sink.on (1);
    const std::vector<int> bar { 60, 64, 67, 60, 64, 67, 60, 64 };
    std::vector<int> expected = bar;
    expected.insert (expected.end(), bar.begin(), bar.end());
    EXPECT_EQ (pitchesOf (chords), expected);

    std::vector<double> starts;
    for (int i = 0; i < 16; ++i)
        starts.push_back (0.5 * i);
    expectStarts (chords, starts, "eighths");
    // An empty bass text has no steps and therefore adds nothing on channel 2.
    EXPECT_TRUE (sink.on (2).empty());
}

TEST (PlayerSteps, TwoBarPatternAlternatesItsHalvesAlsoBeforeTheOrigin)
{
    // Sixteen half-beat steps span two bars, with tone 1 in the first and tone 3 in the second.
    const Style style = styleOf ("1 1 1 1 1 1 1 1 3 3 3 3 3 3 3 3");
    const Progression p = chainOf ({ degreeSlot (0, 4.0) });
    const PlayContext context = contextOf (p, style);
    PlayerState state (7);
    RecordingSink sink;
    // Starts one bar before beat 0 to cover negative positions, where bar -1 must take the second
    // half of the pattern.
    play (state, context, sink, -4.0, 12.0, 100);

    const auto chords = sink.on (1);
    ASSERT_EQ (chords.size(), 32u);
    for (size_t i = 0; i < chords.size(); ++i)
    {
        // floor puts beats -4 up to 0 into bar -1; a plain cast would round them towards bar 0.
        const int bar = (int) std::floor (chords[i].startBeat / 4.0);
        // In C++ -1 % 2 is -1, so 2 is added and the remainder taken again, which makes bar -1
        // odd.
        EXPECT_EQ (chords[i].note, ((bar % 2) + 2) % 2 == 0 ? 60 : 67) << "beat " << chords[i].startBeat;
    }
}

TEST (PlayerSteps, StepsFollowTheMetreAndTheBarOrigin)
{
    // A 4/4 pattern played in 3/4 restarts at every 3-beat bar; the origin moves the bar lines.
    const Style style = styleOf ("1 2 3 4 5 6 7 8");
    // Two bars of 3 beats make 12 half-beat steps, so the pattern's seventh and eighth tones are
    // never reached.
    const Progression p = chainOf ({ degreeSlot (0, 2.0) });
    PlayContext context = contextOf (p, style);
    context.barBeats = 3.0;
    context.beatOrigin = 1.0; // bar 0 starts at beat 1
    PlayerState state (7);
    RecordingSink sink;
    play (state, context, sink, 1.0, 7.0, 128);

    const auto chords = sink.on (1);
    ASSERT_EQ (chords.size(), 12u);
    for (size_t i = 0; i < chords.size(); ++i)
        EXPECT_NEAR (chords[i].startBeat, 1.0 + 0.5 * (double) i, 1e-9);
    // Note 6 falls at 1 + 6 * 0.5 = beat 4, the first beat of the second bar.
    EXPECT_EQ (chords[0].note, chords[6].note); // both start a bar with tone 1
    EXPECT_NE (chords[5].note, chords[6].note);
}

TEST (PlayerSwing, OddStepsAreDelayedByAThirdOfTheUnit)
{
    const Progression p = chainOf ({ degreeSlot (0) });

    struct Case
    {
        const char* what;
        bool styleSwung;
        float swing;
        bool straight;
        int grid;
        double delay;
    };
    // The delay is the swing amount times a third of the step. A swung style counts as full swing
    // even if the context asks for 0, and straight switches off both sources.
    const Case cases[] = {
        { "swung style", true, 0.0f, false, 8, 0.5 / 3.0 },
        { "straight overrides", true, 1.0f, true, 8, 0.0 },
        { "half swing", false, 0.5f, false, 8, 0.5 * 0.5 / 3.0 },
        { "no swing", false, 0.0f, false, 8, 0.0 },
        { "sixteenths", true, 0.0f, false, 16, 0.25 / 3.0 },
    };

    for (const auto& c : cases)
    {
        Style style = styleOf ("", "", c.styleSwung);
        // The text has one token, so the grid alone sets the step length: 0.5 beats for 8 and 0.25
        // for 16.
        style.chords = patternOf ("1", "4/4", 1, c.grid);
        PlayContext context = contextOf (p, style);
        context.swing = c.swing;
        context.straight = c.straight;
        PlayerState state (3);
        RecordingSink sink;
        play (state, context, sink, 0.0, 4.0, 64);

        const double step = 4.0 / c.grid;
        std::vector<double> expected;
        // Odd steps of the bar move and even ones stay: at grid 8 with full swing, step 1 goes
        // from 0.5 to about 0.667.
        for (int k = 0; k < c.grid; ++k)
            expected.push_back (k * step + (k % 2 == 1 ? c.delay : 0.0));
        expectStarts (sink.on (1), expected, c.what);
    }
}

TEST (PlayerSwing, SwungStepIsPlayedOnceByTheBlockItFallsInto)
{
    const Style style = styleOf ("1", "", true);
    const Progression p = chainOf ({ degreeSlot (0) });
    const PlayContext context = contextOf (p, style);

    // Block 0 ends at 0.6 beats: the step at 0.5 is delayed to 0.667 and belongs to block 1.
    PlayerState state (3);
    RecordingSink sink;
    play (state, context, sink, 0.0, 1.2, 288);
    const auto chords = sink.on (1);
    // The onsets are 0, 0.667 and 1.0. A different count would mean that the delayed step was lost
    // at the block edge or played in both blocks.
    ASSERT_EQ (chords.size(), 3u);
    EXPECT_EQ (chords[1].blockStart, 288);
    EXPECT_NEAR (chords[1].startBeat, 0.5 + 0.5 / 3.0, 1e-9);
}

TEST (PlayerTiming, OffsetNeverMovesANoteToAnotherBlock)
{
    const Style style = styleOf ("_1 .");
    const Progression p = chainOf ({ degreeSlot (0) });
    const PlayContext context = contextOf (p, style);
    PlayerState state (3);
    RecordingSink sink;
    play (state, context, sink, 0.0, 1.0, 24); // block 0 ends at 0.05 beats; the note starts at 0.0625

    ASSERT_EQ (sink.notes.size(), 1u);
    EXPECT_EQ (sink.notes[0].blockStart, 0);
    // The offset is 0.125 of a 0.5-beat step, or 30 samples, which is past this 24-sample block.
    // The note stays in the block that owns its step and is held at the last sample, 23, while the
    // computed start beat keeps its exact value.
    EXPECT_EQ (sink.notes[0].onSample, 23);
    EXPECT_NEAR (sink.notes[0].startBeat, 0.0625, 1e-9);
}

TEST (PlayerTiming, NoteWithinOneSampleLastsOneSample)
{
    const Style style = styleOf ("1'");
    const Progression p = chainOf ({ degreeSlot (0) });
    const PlayContext context = contextOf (p, style);
    PlayerState state (3);
    RecordingSink sink;

    playback::BlockTiming timing;
    timing.numSamples = 16;
    timing.blockStartBeat = 0.0;
    // At this scale the shortened note is far less than a sample long, so only the minimum length
    // keeps its release after its onset.
    timing.beatsPerSample = 1.0; // one beat per sample
    timing.samplePosition = 1000;
    timing.sink = &sink;
    // Called directly because play() fixes the scale at 480 samples per beat. The window ends at
    // 0.5, which leaves the second step out.
    theory::playPatternStep (state, context, style.chords, theory::chordsPart, false, timing, 0.0, 0.5);

    ASSERT_EQ (sink.notes.size(), 1u);
    EXPECT_EQ (sink.notes[0].onSample, 0);
    // Releases are on the running count: 1000 + 0 + 1.
    EXPECT_EQ (sink.notes[0].release, 1001);
    EXPECT_EQ (sink.notes[0].tag, -1);
}

TEST (PlayerTiming, NoteLengthsFollowTheSustainMode)
{
    const Progression p = chainOf ({ degreeSlot (0) });

    struct Case
    {
        const char* what;
        const char* chords;
        int sustain;
        float gate;
        double expectedEnd;
    };
    // The length is held steps times step length times gate, less 0.01: 4 * 0.5 * 1 - 0.01 = 1.99.
    // In the 0.03 row 0.5 * 0.1 * 0.2 - 0.01 is zero, so the minimum applies. Hold and mode 1 run
    // to the end of the 4-beat slot. In mode 2 the note at 2.5 runs to the end of its group, beats
    // 2 to 4.
    const Case cases[] = {
        { "gate over held steps", "1 . . .", 0, 1.0f, 1.99 },
        { "gate factor", "1 . . .", 0, 0.5f, 0.99 },
        { "length factor", "1!", 0, 1.0f, 0.24 },
        { "short note kept 0.03", "1'", 0, 0.2f, 0.03 },
        { "hold to slot end", "1s", 0, 1.0f, 3.99 },
        { "mode 1 to slot end", "1", 1, 1.0f, 3.99 },
        { "mode 2 two-beat group", ". . . . . 1 . .", 2, 1.0f, 3.99 },
    };

    for (const auto& c : cases)
    {
        const Style style = styleOf (c.chords, "", false, c.sustain, c.gate);
        const PlayContext context = contextOf (p, style);
        PlayerState state (3);
        RecordingSink sink;
        // One block covers the bar, so the first recorded note is the one under test.
        play (state, context, sink, 0.0, 4.0, 4 * 480);
        ASSERT_FALSE (sink.notes.empty()) << c.what;
        EXPECT_NEAR (sink.notes[0].endBeat, c.expectedEnd, 1e-9) << c.what;
    }
}

//==============================================================================
TEST (PlayerConditions, ChordStartLastBeatAndAnticipation)
{
    // The second bar holds two half-bar chords, so a chord change also falls in mid-bar, at beat
    // 6.
    const Progression cFg = chainOf ({ degreeSlot (0), degreeSlot (3, 0.5), degreeSlot (4, 0.5) });
    const Progression cF = chainOf ({ degreeSlot (0), degreeSlot (3) });

    struct Case
    {
        const char* what;
        const char* chords;
        const Progression* chain;
        std::set<double> onsets;
    };
    // An anticipated step counts as belonging to the next chord, so "@0#" sounds at 3 and 3.5 as
    // well as at 4. In the last row the two conditions complement each other and no step stays
    // silent.
    const Case cases[] = {
        { "# at chord changes", "0#", &cFg, { 0.0, 4.0, 6.0 } },
        { "? in the last beat", "1?", &cF, { 3.0, 3.5, 7.0, 7.5 } },
        { "@ with #", "@0#", &cF, { 0.0, 3.0, 3.5, 4.0, 7.0, 7.5 } },
        { "1# splits the note", "1f#", &cF, { 0.0, 0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 3.5, 4.0, 4.5, 5.0, 5.5, 6.0, 6.5, 7.0, 7.5 } },
    };

    for (const auto& c : cases)
    {
        const Style style = styleOf (c.chords);
        const PlayContext context = contextOf (*c.chain, style);
        PlayerState state (3);
        RecordingSink sink;
        play (state, context, sink, 0.0, 8.0, 200);
        EXPECT_EQ (onsetsOf (sink.notes), c.onsets) << c.what;
    }

    // The anticipated steps sound the next slot's chord: F at beats 3 and 3.5, C at 7 and 7.5.
    const Style style = styleOf ("@0#");
    const PlayContext context = contextOf (cF, style);
    PlayerState state (3);
    RecordingSink sink;
    play (state, context, sink, 0.0, 8.0, 200);
    for (const auto& n : sink.notes)
    {
        // The limits lie between steps, so the F range takes in the anticipations at 3 and 3.5 and
        // the chord at 4, while 7 and 7.5 already belong to the C of the next pass.
        const bool fChord = n.startBeat > 2.5 && n.startBeat < 6.5;
        const std::set<int> pcs = fChord ? std::set<int> { 5, 9, 0 } : std::set<int> { 0, 4, 7 };
        EXPECT_EQ (pcs.count (n.note % 12), 1u) << "beat " << n.startBeat << " note " << n.note;
    }

    // "1f#": the extra chord sounds only at the chord start, the fifth-note (condition 2) only after it.
    const Style split = styleOf ("1f#");
    const PlayContext splitContext = contextOf (cF, split);
    PlayerState splitState (3);
    RecordingSink splitSink;
    play (splitState, splitContext, splitSink, 0.0, 4.0, 200);
    std::vector<int> firstStep;
    for (const auto& n : splitSink.notes)
    {
        // A quarter beat is half a step, which separates step 0 from the later ones without an
        // exact comparison.
        if (n.startBeat < 0.25)
            firstStep.push_back (n.note); // the whole chord, not the single fifth
        else
            EXPECT_EQ (n.note, 67); // tone 0 raised by the fifth: G
    }
    EXPECT_EQ (firstStep, (std::vector<int> { 60, 64, 67, 72 }));
    // Four chord tones on step 0, then one G on each of the bar's other seven steps.
    EXPECT_EQ (splitSink.notes.size(), 4u + 7u);
}

TEST (PlayerConditions, RestSlotsAreSilentAndNotAnticipated)
{
    theory::Slot rest = degreeSlot (3);
    rest.rest = true;
    const Progression p = chainOf ({ degreeSlot (0), rest });
    // Only the chords carry "@", so the bass shows what happens without anticipation.
    const Style style = styleOf ("@1", "1");
    const PlayContext context = contextOf (p, style);
    PlayerState state (3);
    RecordingSink sink;
    // A block size of 333 does not divide the beat, so block edges fall at uneven places around
    // the steps.
    play (state, context, sink, 0.0, 8.0, 333);

    // Nothing sounds in the rest; its last beat anticipates the C of the next pass.
    for (const auto& n : sink.notes)
    {
        EXPECT_TRUE (n.startBeat < 4.0 || (n.channel == 1 && n.startBeat >= 7.0)) << n.startBeat;
        EXPECT_EQ (n.note % 12, 0);
    }
    // Beats 3 and 3.5 keep their own C because the next slot is a rest, which gives eight notes in
    // the first bar; 7 and 7.5 add two.
    EXPECT_EQ (sink.on (1).size(), 8u + 2u);
    EXPECT_EQ (sink.on (2).size(), 8u);
}

//==============================================================================
TEST (PlayerNotes, SuspensionsAndTheThirdForm)
{
    const Progression p = chainOf ({ degreeSlot (0) });

    struct Case
    {
        const char* chords;
        std::vector<int> expected;
    };
    // The voicing is 60 64 67, with 72 as a fourth voice once a chordUp note is present. A
    // suspension replaces the third, 64, by 62 or 65, and "T" lets only the third through. "2*"
    // starts at the second voice and plays upwards, and "&" lowers the raised fifth by an octave,
    // 67 - 12 = 55.
    const Case cases[] = {
        { "1T", {} }, // the first tone is not the third
        { "2T", { 64 } },
        { "xT", { 64 } },
        { "x", { 60, 64, 67, 72 } }, // a chordUp note prepares four voices
        { "xS2", { 60, 62, 67, 72 } },
        { "xS4", { 60, 65, 67, 72 } },
        { "2*", { 64, 67, 72 } },
        { "4*", { 72 } },
        { "5*", {} }, // chordUp beyond the list: nothing
        { "1t", { 64 } },
        { "1f", { 67 } },
        { "1f&", { 55 } },
    };

    for (const auto& c : cases)
    {
        const Style style = styleOf (c.chords);
        const PlayContext context = contextOf (p, style);
        PlayerState state (3);
        RecordingSink sink;
        // Half a beat covers a single step, so just the tones of the first token are recorded.
        play (state, context, sink, 0.0, 0.5, 240);
        const std::vector<int> pitches = pitchesOf (sink.notes);
        EXPECT_EQ (pitches, c.expected) << c.chords;
    }
}

TEST (PlayerNotes, ToneBeyondTheListWraps)
{
    const Progression p = chainOf ({ degreeSlot (0) });

    struct Case
    {
        const char* what;
        bool fromTop;
        int part;
        int expected;
    };
    // Tone 5 is index 4, and 4 mod 3 leaves index 1 with one wrap. Upwards that is 52 + 12 = 64.
    // From the top the list reads 55 52 48 and the wrap goes down, 52 - 12 = 40. The bass ignores
    // fromTop: 36 40 43 gives 40 + 12 = 52.
    const Case cases[] = {
        { "chords up", false, 0, 64 },
        { "chords from top", true, 0, 40 },
        { "bass always up", true, 1, 52 },
    };

    for (const auto& c : cases)
    {
        theory::PatternSpec spec;
        spec.kind = "arpeggio";
        spec.text = "5";
        // Fixes the list at three tones; without it the text would ask for five and nothing would
        // wrap.
        spec.voices = 3;
        spec.fromTop = c.fromTop;
        Style style = styleOf ("");
        (c.part == 0 ? style.chords : style.bass) = theory::parsePattern (spec, "4/4");
        PlayContext context = contextOf (p, style);
        context.chordLo = 40; // C major voiced 48 52 55
        PlayerState state (3);
        RecordingSink sink;
        play (state, context, sink, 0.0, 0.5, 240);
        ASSERT_EQ (sink.notes.size(), 1u) << c.what;
        EXPECT_EQ (sink.notes[0].note, c.expected) << c.what;
        EXPECT_EQ (sink.notes[0].channel, c.part + 1) << c.what;
    }
}

TEST (PlayerNotes, BassPlaysTheBassToneListAndTheFifth)
{
    theory::Slot cOverE = degreeSlot (0);
    cOverE.bassSemi = 4;
    const Progression p = chainOf ({ cOverE });
    const Style style = styleOf ("", "1 2 3 4 x");
    const PlayContext context = contextOf (p, style);
    PlayerState state (3);
    RecordingSink sink;
    // Five half-beat steps are 2.5 beats or 1200 samples, played here as one block.
    play (state, context, sink, 0.0, 2.5, 1200);
    // Bass tones of C/E from bassLo 31: 40 43 48; tone 4 wraps to 52; "x" is the bass and its fifth.
    EXPECT_EQ (pitchesOf (sink.on (2)), (std::vector<int> { 40, 43, 48, 52, 40, 47 }));
}

TEST (PlayerNotes, ScaleStepsAndSemitones)
{
    const Progression p = chainOf ({ degreeSlot (0) });

    struct Case
    {
        const char* chords;
        int expected;
    };
    // Each row starts from the chord's lowest tone, 60. Scale marks move along C major, so "1>"
    // gains two semitones but "1<" loses only one, while "/" and "\" move by one semitone whatever
    // the scale.
    const Case cases[] = {
        { "1>", 62 }, // C up one step of the scale: D
        { "1<", 59 }, // down: B
        { "1>>", 64 },
        { "1/", 61 },
        { "1\\", 59 },
        { "1+", 72 },
        { "1-", 60 }, // 48 folds back up into 53..77
    };

    for (const auto& c : cases)
    {
        const Style style = styleOf (c.chords);
        const PlayContext context = contextOf (p, style);
        PlayerState state (3);
        RecordingSink sink;
        play (state, context, sink, 0.0, 0.5, 240);
        ASSERT_EQ (sink.notes.size(), 1u) << c.chords;
        EXPECT_EQ (sink.notes[0].note, c.expected) << c.chords;
    }
}

TEST (PlayerNotes, ChordsStayUnderTheMelodyAndOpenReachesAnOctaveLower)
{
    Progression p = chainOf ({ degreeSlot (0), degreeSlot (5), degreeSlot (3), degreeSlot (4) });
    for (int i = 0; i < p.count; ++i)
        p.slots[(size_t) i].type = 3;
    const Style style = styleOf ("x 1 2 3 4 x+ 2+ 3+");
    std::vector<theory::MelodyNote> melody;
    // The pitches stay within 62 to 73 and change on each beat; the first bar has 62 67 72 65, so
    // its chords must stay below 62.
    for (int i = 0; i < 16; ++i)
        melody.push_back ({ i * 1.0, 1.0, 62 + (i * 5) % 12, 90 });

    PlayContext context = contextOf (p, style);
    context.melody = melody.data();
    context.melodyCount = (int) melody.size();
    PlayerState state (3);
    RecordingSink sink;
    play (state, context, sink, 0.0, 16.0, 256);

    ASSERT_FALSE (sink.notes.empty());
    for (const auto& n : sink.notes)
    {
        // Starts above the MIDI range so that the first overlapping melody note replaces it.
        int low = 128;
        // Each slot lasts one bar, so the bar index also names the chord. The small addition keeps
        // a start just short of a bar line in the bar it belongs to.
        const int bar = (int) std::floor (n.startBeat / 4.0 + 1e-9);
        // Collects the lowest melody pitch that overlaps the bar. The margins of 1e-6 leave out
        // notes that merely touch a bar line, such as one ending exactly where the bar begins.
        for (const auto& m : melody)
            if (m.start < bar * 4.0 + 4.0 - 1e-6 && bar * 4.0 + 1e-6 < m.start + m.length)
                low = std::min (low, m.pitch);
        EXPECT_LT (n.note, low) << "beat " << n.startBeat;
    }

    // Open: the second-highest note of Am7 (57 60 64 67) drops to 52, below chordLo.
    context.melody = nullptr;
    context.voicing = theory::VoicingChoice::open;
    // Voice leading is switched off so that the preceding chord does not influence the voicing.
    context.voiceLead = false;
    PlayerState openState (3);
    RecordingSink openSink;
    play (openState, context, openSink, 0.0, 16.0, 256);
    bool belowRange = false;
    for (const auto& n : openSink.notes)
    {
        EXPECT_GE (n.note, context.chordLo - 12);
        EXPECT_LE (n.note, context.chordHi);
        belowRange = belowRange || n.note < context.chordLo;
    }
    // Shows that the open voicing really went below chordLo; the limits above would also hold if
    // it never did.
    EXPECT_TRUE (belowRange);
}

TEST (PlayerNotes, HeldChordOfAOncePatternCatchesUp)
{
    const Progression p = chainOf ({ degreeSlot (0), degreeSlot (3) });
    Style style = styleOf ("");
    style.chords = patternOf ("", "4/4", 0, 0, "once");
    style.bass = patternOf ("", "4/4", 0, 0, "once");
    const PlayContext context = contextOf (p, style);

    {
        PlayerState state (3);
        RecordingSink sink;
        // Playing starts in the middle of the first slot. With catchUp the chord that should
        // already be sounding starts at once, on sample 480, and still ends with its slot at 1920.
        play (state, context, sink, 1.0, 2.0, 240, true);
        const auto chords = sink.on (1);
        ASSERT_EQ (pitchesOf (chords), (std::vector<int> { 60, 64, 67 }));
        EXPECT_EQ (chords[0].blockStart + chords[0].onSample, 480);
        EXPECT_EQ (chords[0].release, 4 * 480);
        EXPECT_EQ (pitchesOf (sink.on (2)), (std::vector<int> { 36 }));
    }
    {
        PlayerState state (3);
        RecordingSink sink;
        // Without catchUp a start missed before the window stays silent until the next slot.
        play (state, context, sink, 1.0, 2.0, 240, false);
        EXPECT_TRUE (sink.notes.empty());
    }
    {
        PlayerState state (3);
        RecordingSink sink;
        // The window now reaches the second slot at beat 4, whose chord is held until beat 8.
        play (state, context, sink, 1.0, 6.0, 240, false);
        ASSERT_EQ (sink.on (1).size(), 3u);
        EXPECT_NEAR (sink.on (1)[0].startBeat, 4.0, 1e-9);
        EXPECT_EQ (sink.on (1)[0].release, 8 * 480);
    }
}

//==============================================================================
TEST (PlayerHumanise, VelocityZeroSilencesAPartWithoutDrawing)
{
    // Compares the bass of two runs with the same seed, one with chords at velocity 0 and one with
    // no chord steps. Both parts share one generator, so a draw made for a silent chord would
    // shift the bass values that follow.
    const Progression p = chainOf ({ degreeSlot (0), degreeSlot (4) });
    const Style style = styleOf ("x 1 2 3", "1 . 1+ .");
    PlayContext context = contextOf (p, style);
    context.humanize = 1.0f;
    context.humanizeVel = 1.0f;

    PlayerState silentChords (11);
    RecordingSink withChords;
    context.velocity = 0;
    play (silentChords, context, withChords, 0.0, 8.0, 256);
    EXPECT_TRUE (withChords.on (1).empty());

    Style bassOnly = style;
    bassOnly.chords = patternOf ("");
    PlayContext bassContext = contextOf (p, bassOnly);
    bassContext.humanize = 1.0f;
    bassContext.humanizeVel = 1.0f;
    PlayerState reference (11);
    RecordingSink referenceSink;
    play (reference, bassContext, referenceSink, 0.0, 8.0, 256);

    const auto a = withChords.on (2);
    const auto b = referenceSink.on (2);
    ASSERT_EQ (a.size(), b.size());
    // Two empty lists would pass the loop below without checking anything.
    ASSERT_FALSE (a.empty());
    for (size_t i = 0; i < a.size(); ++i)
    {
        EXPECT_EQ (a[i].velocity, b[i].velocity);
        EXPECT_DOUBLE_EQ (a[i].startBeat, b[i].startBeat);
    }
}

TEST (PlayerHumanise, TwoDrawsPerNoteAndTwoPerToneEvenWithoutHumanising)
{
    const Progression p = chainOf ({ degreeSlot (0) });
    const Style style = styleOf ("x 1 2"); // 4 tones (a chordUp note prepares four voices), 1, 1
    const PlayContext context = contextOf (p, style);
    PlayerState state (99);
    RecordingSink sink;
    play (state, context, sink, 0.0, 4.0, 256);

    // The three tokens repeat over eight steps as x 1 2 x 1 2 x 1, which makes 17 tones.
    ASSERT_EQ (sink.notes.size(), 4u + 1u + 1u + 4u + 1u + 1u + 4u + 1u);
    for (const auto& n : sink.notes)
    {
        EXPECT_EQ (n.velocity, 90);
        EXPECT_NEAR (std::fmod (n.startBeat, 0.5), 0.0, 1e-9);
    }

    // Replays the draws on a generator with the same seed: a float and a double for each of the 8
    // pattern notes, then the same pair for each of the 17 tones. Playing interleaves the two
    // groups, but the pairs are identical, so the state ends up the same.
    juce::Random reference (99);
    for (int step = 0; step < 8; ++step)
    {
        reference.nextFloat();
        reference.nextDouble();
    }
    for (size_t i = 0; i < sink.notes.size(); ++i)
    {
        reference.nextFloat();
        reference.nextDouble();
    }
    // The next value agrees only if both generators have advanced equally far, so this catches an
    // extra or missing draw even when no note changes.
    EXPECT_EQ (state.random.nextInt(), reference.nextInt());
}

TEST (PlayerHumanise, ReproducibleForASeedAndWithinBounds)
{
    const Progression p = chainOf ({ degreeSlot (0), degreeSlot (5), degreeSlot (1), degreeSlot (4) });
    const Style style = styleOf ("x 1 2 3 x 3 2 1", "1 . 1+ 1");
    PlayContext context = contextOf (p, style);
    context.humanize = 1.0f;
    context.humanizeVel = 1.0f;

    // Builds a new state and sink for each call, so the seed is the only difference between runs.
    const auto run = [&] (juce::int64 seed)
    {
        PlayerState state (seed);
        RecordingSink sink;
        play (state, context, sink, 0.0, 32.0, 512);
        return sink.notes;
    };

    const auto a = run (5);
    const auto b = run (5);
    const auto c = run (6);
    ASSERT_EQ (a.size(), b.size());
    // Another seed may change times and velocities but not which notes are played.
    ASSERT_EQ (a.size(), c.size());

    bool anyDifferent = false;
    std::set<int> velocities;
    for (size_t i = 0; i < a.size(); ++i)
    {
        EXPECT_EQ (a[i].note, b[i].note);
        EXPECT_EQ (a[i].velocity, b[i].velocity);
        EXPECT_EQ (a[i].onSample, b[i].onSample);
        EXPECT_EQ (a[i].release, b[i].release);
        anyDifferent = anyDifferent || a[i].velocity != c[i].velocity || a[i].startBeat != c[i].startBeat;
        velocities.insert (a[i].velocity);

        // 90 x (1 +- 0.12) x (1 +- 0.3), and a shift of at most 0.04 + 0.08 beats from the grid.
        EXPECT_GE (a[i].velocity, (int) std::floor (90 * 0.88 * 0.7));
        EXPECT_LE (a[i].velocity, (int) std::ceil (90 * 1.12 * 1.3));
        // The largest shift of 0.12 beats is less than half of the 0.5-beat step, so rounding
        // finds the step the note came from.
        const double grid = std::round (a[i].startBeat * 2.0) / 2.0;
        EXPECT_LE (std::abs (a[i].startBeat - grid), 0.12 + 1e-9);
        EXPECT_NEAR (a[i].endBeat - a[i].startBeat, b[i].endBeat - b[i].startBeat, 1e-12);
    }
    EXPECT_TRUE (anyDifferent);
    // A velocity that hardly varied would still lie within the bounds, so a minimum spread is
    // required as well.
    EXPECT_GT (velocities.size(), 5u);
}

//==============================================================================
// Every built-in style in every metre: notes in range, at step times of their pattern, and the
// same whatever the block size.

struct Onset
{
    int channel;
    int note;
    double start;
    double end;
};

// The driver plays chords before bass in each block, so the recorded order depends on the block
// size. Sorting by time first, with the other fields breaking ties, makes runs comparable.
std::vector<Onset> sortedOnsets (const std::vector<Played>& notes)
{
    std::vector<Onset> result;
    for (const auto& n : notes)
        result.push_back ({ n.channel, n.note, n.startBeat, n.endBeat });
    std::sort (result.begin(), result.end(), [] (const Onset& x, const Onset& y)
               { return std::tie (x.start, x.channel, x.note, x.end) < std::tie (y.start, y.channel, y.note, y.end); });
    return result;
}

// Mixes a seventh chord, a chromatic root, a slash bass, a rest and a key change. The bars add up
// to 1 + 0.5 + 1.5 + 1 + 0.5 + 1 = 5.5, so the second pass begins in the middle of a bar.
Progression richChain()
{
    theory::Slot minorSeventh = degreeSlot (5, 0.5);
    minorSeventh.type = 3;
    theory::Slot chromaticNinth;
    chromaticNinth.chromatic = true;
    chromaticNinth.rootSemi = 10;
    chromaticNinth.quality = 15;
    chromaticNinth.bars = 1.5;
    theory::Slot slash = degreeSlot (3);
    slash.bassSemi = 9;
    theory::Slot rest = degreeSlot (1, 0.5);
    rest.rest = true;
    theory::Slot modulated = degreeSlot (4);
    modulated.keyTo = 2;
    modulated.keyMode = 1;
    return chainOf ({ degreeSlot (0), minorSeventh, chromaticNinth, slash, rest, modulated });
}

// Tells whether a start is a whole number of steps after a bar line plus one of the given offsets.
// With 0.5-beat steps in 4-beat bars and offset 0.125, a start at 4.5625 is 0.5625 into its bar;
// taking off 0.0625 leaves exactly one step. Swing is not considered.
bool onStepGrid (double start, const theory::Pattern& pattern, double barBeats, double beatOrigin,
                 const std::vector<double>& offsets)
{
    const double x = start - beatOrigin;
    const double barStart = std::floor (x / barBeats + 1e-9) * barBeats;
    // The preceding bar is tried too, because an offset on a late step can push a note over the
    // bar line.
    for (double bar : { barStart, barStart - barBeats })
    {
        for (double offset : offsets)
        {
            const double steps = (x - bar - offset * pattern.stepLength) / pattern.stepLength;
            // The step must be whole, must begin before the end of the bar and must not be
            // negative, since the pattern restarts at each bar line.
            if (std::abs (steps - std::round (steps)) < 1e-6 && std::round (steps) * pattern.stepLength < barBeats - 1e-9 && steps > -1e-6)
                return true;
        }
    }
    return false;
}

std::vector<double> offsetsOf (const theory::Pattern& pattern)
{
    // Zero comes first so that the plain grid is accepted even for a pattern without notes;
    // repeated offsets do no harm.
    std::vector<double> offsets { 0.0 };
    for (const auto& step : pattern.steps)
        for (const auto& note : step.notes)
            offsets.push_back (note.offset);
    return offsets;
}

TEST (PlayerBuiltinStyles, EveryStyleInEveryMetrePlaysInRangeOnItsGrid)
{
    theory::initStyleTables();
    const Progression p = richChain();
    const double chainBars = theory::progressionBars (p);

    for (int metre = 0; metre < theory::numTimeSignatures; ++metre)
    {
        const auto& sig = theory::timeSignatureTable[(size_t) metre];

        for (const Style& style : theory::builtinStyles())
        {
            PlayContext context = contextOf (p, style);
            context.barBeats = sig.barLength;
            context.beatLength = sig.beatLength;
            // Swing would move odd steps off the grid that onStepGrid checks.
            context.straight = true;
            // Rotates through four voicing choices along with the metres, which avoids another
            // nested loop.
            context.voicing = static_cast<theory::VoicingChoice> (metre % 4);
            context.beatOrigin = 0.0;

            const double end = 2.0 * chainBars * sig.barLength;
            PlayerState state (17);
            RecordingSink sink;
            play (state, context, sink, 0.0, end, 256);

            const juce::String what = style.name + " in " + sig.name;
            EXPECT_FALSE (sink.notes.empty()) << what;

            const auto chordOffsets = offsetsOf (style.chords);
            const auto bassOffsets = offsetsOf (style.bass);

            for (const auto& n : sink.notes)
            {
                ASSERT_TRUE (n.channel == 1 || n.channel == 2) << what;
                ASSERT_EQ (n.tag, -1);
                EXPECT_GT (n.release, n.blockStart + n.onSample) << what;
                EXPECT_GE (n.endBeat, n.startBeat + 0.03 - 1e-9) << what;

                if (n.channel == 1)
                {
                    // Only the open voicing may go below the chord range, by at most an octave.
                    EXPECT_GE (n.note, context.chordLo - (context.voicing == theory::VoicingChoice::open ? 12 : 0)) << what;
                    EXPECT_LE (n.note, context.chordHi) << what;
                }
                else
                {
                    EXPECT_GE (n.note, context.bassLo) << what;
                    EXPECT_LE (n.note, context.bassHi) << what;
                }

                const theory::Pattern& pattern = n.channel == 1 ? style.chords : style.bass;
                if (pattern.once)
                {
                    // Held chords start at slot starts.
                    bool atSlot = false;
                    // A held chord follows slots, not pattern steps, so its start is compared with
                    // the slot starts of both passes. For the third slot that is 1.5 bars in the
                    // first pass and 5.5 + 1.5 = 7 in the second.
                    for (int pass = 0; pass < 2; ++pass)
                        for (int j = 0; j < p.count; ++j)
                        {
                            double startBar = pass * chainBars;
                            for (int i = 0; i < j; ++i)
                                startBar += p.slots[(size_t) i].bars;
                            atSlot = atSlot || std::abs (startBar * sig.barLength - n.startBeat) < 1e-6;
                        }
                    EXPECT_TRUE (atSlot) << what << " at " << n.startBeat;
                }
                else
                {
                    EXPECT_TRUE (onStepGrid (n.startBeat, pattern, sig.barLength, 0.0,
                                             n.channel == 1 ? chordOffsets : bassOffsets))
                        << what << " channel " << n.channel << " at " << n.startBeat;
                }
            }
        }
    }
}

// Humanising stays off on purpose: both parts draw from one generator in block order, so random
// shifts would depend on the block size.
TEST (PlayerBuiltinStyles, BlockSizeDoesNotChangeThePerformance)
{
    theory::initStyleTables();
    const Progression p = richChain();
    const double end = 2.0 * theory::progressionBars (p) * 4.0;

    for (int row : { 0, 9, 20, 33, 47, 61 })
    {
        const Style& style = theory::builtinStyles()[(size_t) row];
        PlayContext context = contextOf (p, style);
        // Swing pushes odd steps later, so some of them cross a block edge that lies between their
        // plain and their delayed time.
        context.swing = 0.3f;

        std::vector<std::vector<Onset>> runs;
        // The last size puts the performance into one block, so all its chords are played before
        // any bass.
        for (int blockSize : { 64, 333, (int) (end * samplesPerBeat) })
        {
            PlayerState state (23);
            RecordingSink sink;
            play (state, context, sink, 0.0, end, blockSize);
            runs.push_back (sortedOnsets (sink.notes));
        }

        for (size_t r = 1; r < runs.size(); ++r)
        {
            ASSERT_EQ (runs[r].size(), runs[0].size()) << style.name;
            for (size_t i = 0; i < runs[0].size(); ++i)
            {
                EXPECT_EQ (runs[r][i].note, runs[0][i].note) << style.name;
                EXPECT_EQ (runs[r][i].channel, runs[0][i].channel) << style.name;
                EXPECT_DOUBLE_EQ (runs[r][i].start, runs[0][i].start) << style.name;
                EXPECT_DOUBLE_EQ (runs[r][i].end, runs[0][i].end) << style.name;
            }
        }
    }
}

TEST (PlayerBuiltinStyles, BassFigureReplacesTheStylesBass)
{
    theory::initStyleTables();
    const Progression p = richChain();
    const Style& style = theory::builtinStyles()[9];
    PlayContext context = contextOf (p, style);
    // play() takes this figure in place of the style's bass whenever the pointer is set.
    context.bassFigure = &theory::rhythmForMeter (5, 4.0, 1.0);
    PlayerState state (3);
    RecordingSink sink;
    play (state, context, sink, 0.0, 16.0, 256);

    const auto offsets = offsetsOf (*context.bassFigure);
    ASSERT_FALSE (sink.on (2).empty());
    for (const auto& n : sink.on (2))
        EXPECT_TRUE (onStepGrid (n.startBeat, *context.bassFigure, 4.0, 0.0, offsets)) << n.startBeat;
}

//==============================================================================
class CountingSink : public playback::NoteSink
{
public:
    // Only counts, so an allocation seen by the test cannot come from storing notes.
    void playNote (int, int, int, int, int64_t, int) override { ++count; }
    int count = 0;
};

TEST (PlayerRealTime, PlayingABlockAllocatesNothing)
{
    theory::initStyleTables();
    const Progression p = richChain();
    std::vector<theory::MelodyNote> melody { { 0.0, 8.0, 70, 90 }, { 8.0, 8.0, 66, 90 } };
    CountingSink sink;

    for (int row : { 0, 9, 33, 61 })
    {
        const Style& style = theory::builtinStyles()[(size_t) row];
        // Humanising, swing, open voicing and a melody limit are all switched on, so the check
        // also covers their code paths.
        PlayContext context = contextOf (p, style);
        context.humanize = 0.5f;
        context.humanizeVel = 0.5f;
        context.swing = 0.5f;
        context.voicing = theory::VoicingChoice::open;
        context.melody = melody.data();
        context.melodyCount = (int) melody.size();
        PlayerState state (5);

        play (state, context, sink, 0.0, 4.0, 512); // warm-up (the first pass of the chain)

        // Created after the warm-up and before the measured 60 beats; the same state carries on,
        // so this is steady playing, not a new start.
        testsupport::AllocationCounter counter;
        play (state, context, sink, 4.0, 64.0, 512);
        EXPECT_EQ (counter.count(), 0) << style.name;
    }
    // The counter is shared by the rows and shows that notes really were played while allocations
    // were counted.
    EXPECT_GT (sink.count, 0);
}

} // namespace

// A host can report any position; far-off windows must neither misbehave nor play garbage times.
TEST (PlayerGuards, FarOffWindowsStayDefined)
{
    using namespace playertest;
    const auto style = styleOf ("1 2 3 4", "1 . 1 .");
    const auto chain = chainOf ({ degreeSlot (0), degreeSlot (4) });
    const auto context = contextOf (chain, style);
    RecordingSink sink;
    theory::PlayerState state (7);
    // At these sizes neighbouring doubles are more than a beat apart, so at + 1.0 equals at, and
    // the position in samples does not fit into 64 bits. The driver's play() would have to round
    // it to such an integer, which is why the player is called directly.
    for (double at : { 1.0e25, -1.0e25, 1.0e300, 9.0e18 })
    {
        playback::BlockTiming timing;
        timing.numSamples = 512;
        timing.blockStartBeat = at;
        timing.beatsPerSample = 1.0 / samplesPerBeat;
        timing.samplePosition = 0;
        timing.sink = &sink;
        theory::playPatternStep (state, context, style.chords, theory::chordsPart, true, timing, at, at + 1.0);
        theory::playPatternStep (state, context, style.bass, theory::bassPart, false, timing, at, at + 1.0);
    }
    // The notes are not examined; the test passes once each call has returned.
    SUCCEED();
}
} // namespace playertest
