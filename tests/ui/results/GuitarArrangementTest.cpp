/*
 * Checks how chord slots and timeline notes become guitar notes, each with a string and a fret,
 * and then staff voices. Most tests build slots by hand from a string of six frets, pass them to
 * the arrangers and compare starts, pitches and voices with values worked out beforehand. Voice 0
 * carries the chords or the picking, voice 1 the bass and voice 2 the melody. The last tests go
 * through a processor instead: they put a fingering index into its map under the lock and look at
 * which shape comes back, in one case after saving and restoring the state.
 */
#include "tests/support/ProcessorFixture.h"
#include "tests/ui/results/FrettedTestSupport.h"
#include "ui/results/GuitarArrangement.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace guitararrangementtest
{
namespace
{
using frettedtest::chordOf;
using guitartab::TabNote;
using score::GuitarSlot;
using score::ScoreTiming;
using score::TimelineTicks;

// The first number is the bar and the last the whole score, so each of these scores is one bar
// long. A quarter lasts 24 ticks, which makes 96 for four of them. Six-eight has the same 72 ticks
// as three-four and differs only in the 36 and the flag.
constexpr ScoreTiming fourFour { 96, 24, false, 96 };
constexpr ScoreTiming threeFour { 72, 24, false, 72 };
constexpr ScoreTiming twoFour { 48, 24, false, 48 };
constexpr ScoreTiming sixEight { 72, 36, true, 72 };

// Frets are written from the lowest string up, one character per string, with x for a muted one.
// The text must have six characters, and a single digit limits it to frets 0 to 9.
GuitarSlot slotWith (const theory::Chord& chord, const char* frets, int32_t start, int32_t end)
{
    GuitarSlot slot;
    slot.start = start;
    slot.end = end;
    slot.chord = chord;
    std::array<int32_t, 6> f {};
    for (size_t s = 0; s < 6; ++s)
        f[s] = frets[s] == 'x' ? -1 : frets[s] - '0';
    // The shape goes through finishShape so that its base fret, barre and valid flag agree with
    // the frets, as in a shape from the program's own lists.
    slot.shape = guitar::finishShape (f);
    return slot;
}

GuitarSlot cMajorSlot (int32_t end) { return slotWith (chordOf (0, ""), "x32010", 0, end); }

// "start:pitch@string:fret" per note, with "*" after a flagged note.
std::string describe (const std::vector<TabNote>& notes)
{
    // One line of text per arrangement lets a single comparison cover order, timing, pitch and
    // fingering, and a failure prints both sides in full.
    std::ostringstream out;
    for (const auto& n : notes)
        out << n.start << ":" << n.pitch << "@" << n.string << ":" << n.fret << (n.flag ? "*" : "") << " ";
    auto text = out.str();
    // Each note leaves a space behind it. An empty arrangement has none to remove, and pop_back on
    // an empty string would be undefined.
    if (!text.empty())
        text.pop_back();
    return text;
}

// Keeps the order of the arrangement, so the result can be compared as a sequence in time.
std::vector<int32_t> pitchesOfVoice (const std::vector<TabNote>& notes, int voice)
{
    std::vector<int32_t> pitches;
    for (const auto& n : notes)
        if (n.voice == voice)
            pitches.push_back (n.pitch);
    return pitches;
}

TEST (Fingerstyle, WithoutAMelodyBassAndFigureKeepTheChosenShapesStrings)
{
    // The bass falls on the beats 0, 24, 48 and 72 and the figure between them at 12, 36, 60 and
    // 84, with one more note together with the first bass. With no melody the figure carries the
    // flag, which otherwise belongs to the melody.
    const auto tab = score::arrangeFingerstyle ({}, { cMajorSlot (96) }, fourFour);
    EXPECT_EQ (describe (tab), "0:48@1:3 0:64@5:0* 12:60@4:1* 24:52@2:2 36:64@5:0* 48:48@1:3 60:55@3:0* 72:52@2:2 84:64@5:0*");
}

TEST (Fingerstyle, AShapeOfTwoStringsOrNoShapeGetsNoNotes)
{
    // Two different ways to be unusable: a valid shape with only two sounding strings, and a shape
    // that is not valid at all. Both must give the same result.
    auto invalid = cMajorSlot (96);
    invalid.shape = guitar::emptyShape();
    for (const auto& slot : { slotWith (chordOf (0, ""), "xxxx10", 0, 96), invalid })
    {
        EXPECT_TRUE (score::arrangeFingerstyle ({}, { slot }, fourFour).empty());
        // The melody over such a slot stays.
        const auto tab = score::arrangeFingerstyle ({ { 0, 48, 64, 2 } }, { slot }, fourFour);
        // The size is asserted because the next lines index the first note, which would not exist
        // in an empty result.
        ASSERT_EQ (tab.size(), 1u);
        EXPECT_EQ (tab[0].voice, 2);
        EXPECT_EQ (tab[0].pitch, 64);
        EXPECT_TRUE (tab[0].flag);
    }
}

// One row per metre, with the expected pitches of the bass and of the picking in time order.
struct MetreCase
{
    const char* name;
    ScoreTiming timing;
    std::vector<int32_t> bass;
    std::vector<int32_t> picking;
};

// GoogleTest finds this function through the namespace of its argument, so it must stay beside the
// struct. Without it a failing row would be printed as raw bytes.
void PrintTo (const MetreCase& c, std::ostream* os) { *os << c.name; }

class FingerstyleMetre : public ::testing::TestWithParam<MetreCase>
{
};

TEST_P (FingerstyleMetre, AlternatesBassAndPicksInTheMetresOrder)
{
    const auto& c = GetParam();
    // The slot is stretched to the timing's full length, so the chord covers the bar in every
    // metre.
    const auto tab = score::arrangeFingerstyle ({}, { cMajorSlot (c.timing.totalTicks) }, c.timing);
    EXPECT_EQ (pitchesOfVoice (tab, 1), c.bass);
    std::vector<int32_t> picking;
    // The note struck together with the first bass is skipped, which leaves the moving figure. In
    // four-four that drops the 64 at tick 0 and keeps 60, 64, 55, 64.
    for (const auto& n : tab)
        if (n.voice == 0 && n.start > 0)
            picking.push_back (n.pitch);
    EXPECT_EQ (picking, c.picking);
}

// The open C shape: bass C 48 on the A string, alternate bass E 52, picking strings G 55, C 60, E 64.
INSTANTIATE_TEST_SUITE_P (Metres, FingerstyleMetre,
                          ::testing::Values (MetreCase { "FourFourAlternatesEveryBeat", fourFour, { 48, 52, 48, 52 }, { 60, 64, 55, 64 } },
                                             MetreCase { "ThreeFourPlaysBassThenAlternateTwice", threeFour, { 48, 52, 52 }, { 60, 64, 55 } },
                                             MetreCase { "TwoFourStaysOnTheBass", twoFour, { 48, 48 }, { 60, 64 } },
                                             MetreCase { "SixEightStaysOnTheBassAndPicksByBeat", sixEight, { 48, 48 }, { 55, 60, 64, 60 } }),
                          [] (const ::testing::TestParamInfo<MetreCase>& row)
                          { return std::string (row.param.name); });

TEST (Fingerstyle, AMelodyNoteSilencesOrLowersThePickingUnderIt)
{
    // E4 from the second eighth to the half bar.
    const auto tab = score::arrangeFingerstyle ({ { 12, 48, 64, 2 } }, { cMajorSlot (96) }, fourFour);
    // Looking up a start with brackets adds an empty list when nothing is there, so a missing note
    // shows up as a failed comparison and not as a crash.
    std::map<int32_t, std::vector<int32_t>> pickingAt;
    for (const auto& n : tab)
        if (n.voice == 0)
            pickingAt[n.start].push_back (n.pitch);
    EXPECT_EQ (pickingAt.count (12), 0u) << "the melody starts there";
    // Without a melody the figure has 64 at this tick. The melody holds that same 64 until 48, so
    // the figure takes 60, the next chord tone down.
    EXPECT_EQ (pickingAt[36], std::vector<int32_t> { 60 }) << "the high E moves below the held melody";
    EXPECT_EQ (pickingAt[60], std::vector<int32_t> { 55 }) << "after the melody the figure goes on";
    for (const auto& n : tab)
    {
        EXPECT_EQ (n.flag, n.voice == 2) << "the melody alone is the upper voice";
        // Pitch and fingering are stored separately, and this ties them together: string 1 at fret
        // 3 must be 45 + 3 = 48.
        EXPECT_EQ (n.pitch, guitar::guitarTuning[(size_t) n.string] + n.fret);
    }
}

TEST (Fingerstyle, ABassTooCloseUnderTheMelodyIsLeftOut)
{
    // The open D shape: bass D 50, alternate A 57. The melody's E 52 is only two semitones above the bass.
    const std::vector<TimelineTicks> melody { { 0, 24, 52, 2 }, { 24, 48, 60, 2 }, { 48, 72, 62, 2 }, { 72, 96, 64, 2 } };
    // At tick 0 the bass 50 lies two semitones under 52 and is dropped. On the second beat the
    // alternate 57 lies three under 60, which is far enough to stay.
    const auto tab = score::arrangeFingerstyle (melody, { slotWith (chordOf (2, ""), "xx0232", 0, 96) }, fourFour);
    std::set<int32_t> bassStarts;
    for (const auto& n : tab)
        if (n.voice == 1)
            bassStarts.insert (n.start);
    EXPECT_EQ (bassStarts, (std::set<int32_t> { 24, 48, 72 }));
}

TEST (Fingerstyle, MelodyMovesIntoTheGuitarsSingingRange)
{
    EXPECT_EQ (score::melodyOctaveShift ({ 67, 72, 76, 79, 84 }), -12);
    EXPECT_EQ (score::melodyOctaveShift ({ 60, 62, 64 }), 0);
    EXPECT_EQ (score::melodyOctaveShift ({ 36, 40, 43 }), 24);
    EXPECT_EQ (score::melodyOctaveShift ({}), 0);
}

TEST (Tablature, ChordsAndBassMoveIntoGuitarRange)
{
    // Chords around C5 go down an octave; a low and a high bass fold into E2..F#3.
    const std::vector<TimelineTicks> notes { { 0, 48, 67, 0 }, { 0, 48, 72, 0 }, { 0, 48, 76, 0 }, { 0, 48, 36, 1 }, { 48, 96, 69, 0 }, { 48, 96, 74, 0 }, { 48, 96, 77, 0 }, { 48, 96, 62, 1 }, { 0, 96, 80, 2 } };
    const auto tab = score::arrangeTablature (notes);
    // Multisets ignore the order of the notes but still count duplicates, so a note written twice
    // would fail.
    std::multiset<int32_t> chords, bass;
    for (const auto& n : tab)
    {
        EXPECT_NE (n.voice, 2) << "the melody has no place in the tablature of the style";
        (n.voice == 1 ? bass : chords).insert (n.pitch);
        EXPECT_EQ (n.pitch, guitar::guitarTuning[(size_t) n.string] + n.fret);
    }
    EXPECT_EQ (chords, (std::multiset<int32_t> { 55, 60, 64, 57, 62, 65 }));
    // The low 36 goes up an octave to 48 and the high 62 comes down one to 50.
    EXPECT_EQ (bass, (std::multiset<int32_t> { 48, 50 }));
}

TEST (Tablature, EveryNoteStaysInsideItsRange)
{
    std::vector<TimelineTicks> notes;
    for (int i = 0; i < 64; ++i)
    {
        // Four notes share each start, the first of them a bass. Because 37 and 90 have no common
        // factor, the 64 pitches are all different and spread between 24 and 113, far beyond both
        // ranges.
        const int32_t start = (i / 4) * 24;
        notes.push_back ({ start, start + 24, 24 + (i * 37) % 90, i % 4 == 0 ? 1 : 0 });
    }
    for (const auto& n : score::arrangeTablature (notes))
    {
        if (n.voice == 1)
        {
            // The range 40 to 54 is wider than an octave, so whole octave steps can bring any bass
            // pitch into it.
            EXPECT_GE (n.pitch, 40);
            EXPECT_LE (n.pitch, 54);
        }
        else
        {
            EXPECT_GE (n.pitch, 47);
            EXPECT_LE (n.pitch, 69);
        }
    }
}

// The calls build on each other: each one is compared with the inputs of the call before it, so
// their order matters.
TEST (GuitarTab, RebuildsOnlyWhenItsInputsChange)
{
    const std::vector<offline::ArrangementNote> timeline { { 0.0, 0.5, 64, 0, true } };
    std::vector<GuitarSlot> slots { cMajorSlot (96) };
    score::GuitarTab tab;
    EXPECT_TRUE (tab.update (timeline, 7, slots, fourFour, score::fingerstyleMode));
    EXPECT_NE (tab.tabKey, 0u);
    EXPECT_FALSE (tab.update (timeline, 7, slots, fourFour, score::fingerstyleMode));
    slots[0] = slotWith (chordOf (0, ""), "x35553", 0, 96);
    EXPECT_TRUE (tab.update (timeline, 7, slots, fourFour, score::fingerstyleMode)) << "another fingering";
    // The notes are the same as before and only the number differs. That number alone stands for a
    // change of timeline, so a caller has to change it together with the notes.
    EXPECT_TRUE (tab.update (timeline, 8, slots, fourFour, score::fingerstyleMode)) << "another timeline";
    EXPECT_TRUE (tab.update (timeline, 8, slots, fourFour, score::tablatureMode)) << "another score mode";
    EXPECT_FALSE (tab.update (timeline, 8, slots, fourFour, score::tablatureMode));
}

TEST (GuitarTab, TimelineNotesBecomeTicksInsideTheScore)
{
    // A time of 1.0 is one bar of 96 ticks here, so 0.25 becomes 24. The last note starts at 96,
    // exactly the end of the score, and is dropped, which leaves three of the four.
    const std::vector<offline::ArrangementNote> timeline { { 0.0, 0.25, 60, 0, false }, { 0.5, 0.5, 43, 1, false }, { 0.75, 1.5, 72, 0, true }, { 1.0, 1.25, 64, 0, false } };
    const auto ticks = score::timelineInTicks (timeline, fourFour);
    ASSERT_EQ (ticks.size(), 3u);
    EXPECT_EQ (ticks[0].end, 24);
    EXPECT_EQ (ticks[1].end, 49) << "a note without length lasts one tick";
    // The third note comes in with part 0 and its melody mark set. The mark decides, and it goes
    // out as part 2.
    EXPECT_EQ (ticks[2].part, 2);
    EXPECT_EQ (ticks[2].end, 96) << "cut at the end of the score";
}

TEST (GuitarStaff, IsWrittenAnOctaveUpInOneOrTwoVoices)
{
    const auto tab = score::arrangeFingerstyle ({ { 0, 96, 64, 2 } }, { cMajorSlot (96) }, fourFour);
    // With a spacing of 8, rests move two spaces, 16 up for the upper voice and 16 down for the
    // lower, so that the rests of the two voices do not collide.
    const auto voices = score::guitarStaffVoices (tab, fourFour, score::fingerstyleMode, 8.0f, std::nullopt);
    ASSERT_EQ (voices.size(), 2u);
    EXPECT_EQ (voices[0].stemDirection, 1);
    EXPECT_EQ (voices[1].stemDirection, -1);
    EXPECT_FLOAT_EQ (voices[0].restOffset, -16.0f);
    EXPECT_FLOAT_EQ (voices[1].restOffset, 16.0f);
    EXPECT_TRUE (voices[0].treble && voices[1].treble);
    ASSERT_FALSE (voices[0].events.empty());
    // The sounding 64 is written as 76, twelve semitones higher.
    EXPECT_EQ (voices[0].events[0].pitches, std::vector<int32_t> { 76 });

    const auto single = score::guitarStaffVoices (tab, fourFour, score::tablatureMode, 8.0f, std::nullopt);
    ASSERT_EQ (single.size(), 1u);
    EXPECT_EQ (single[0].stemDirection, 0);
}

//==============================================================================
// The fingering the user chose, through the processor.

TEST (ChosenFingering, SurvivesAStateRoundTripAndChangesTheTab)
{
    const auto cMajor = chordOf (0, "");
    const auto key = guitar::shapeCacheKey (cMajor);
    ASSERT_EQ (key, "0:-1,0,4,7");
    const auto& list = guitar::variants (cMajor);
    // Index 2 is chosen below, so the list needs at least three shapes.
    ASSERT_GT (list.size(), 2u);

    // The second processor gets the same chord but no choice, and shows what the default fingering
    // would give.
    testsupport::ProcessorFixture chosen, fresh;
    chosen.chain ({ testsupport::degreeSlot (0) }).key (0, 0);
    fresh.chain ({ testsupport::degreeSlot (0) }).key (0, 0);
    {
        // The map may only be touched under its lock. The braces give the lock back before the
        // state is saved.
        const juce::ScopedLock sl (chosen->guitarShapesLock);
        chosen->guitarShapes[key] = 2;
    }
    juce::MemoryBlock state;
    chosen->getStateInformation (state);
    // This processor gets no chain of its own, so its single slot below comes from the restored
    // state as well.
    testsupport::ProcessorFixture restored;
    restored->setStateInformation (state.getData(), (int) state.getSize());

    EXPECT_EQ (guitar::chosenGuitarVariant (restored.processor(), key), 2);
    EXPECT_EQ (guitar::chosenGuitarVariant (fresh.processor(), key), 0);
    const auto restoredSlots = score::guitarSlots (restored.processor(), 96);
    const auto freshSlots = score::guitarSlots (fresh.processor(), 96);
    ASSERT_EQ (restoredSlots.size(), 1u);
    EXPECT_EQ (restoredSlots[0].shape, list[2]);
    EXPECT_EQ (freshSlots[0].shape, list[0]);
    EXPECT_NE (describe (score::arrangeFingerstyle ({}, restoredSlots, fourFour)),
               describe (score::arrangeFingerstyle ({}, freshSlots, fourFour)));
}

// A stored index can lie outside the list, so it is clamped when it is used: 99 gives the last
// shape and -3 the first.
TEST (ChosenFingering, AnIndexBeyondTheListIsKeptInside)
{
    const auto cMajor = chordOf (0, "");
    testsupport::ProcessorFixture f;
    {
        const juce::ScopedLock sl (f->guitarShapesLock);
        f->guitarShapes[guitar::shapeCacheKey (cMajor)] = 99;
    }
    EXPECT_EQ (guitar::chosenShape (f.processor(), cMajor), guitar::variants (cMajor).back());
    {
        const juce::ScopedLock sl (f->guitarShapesLock);
        f->guitarShapes[guitar::shapeCacheKey (cMajor)] = -3;
    }
    EXPECT_EQ (guitar::chosenShape (f.processor(), cMajor), guitar::variants (cMajor).front());
}

} // namespace
} // namespace guitararrangementtest
