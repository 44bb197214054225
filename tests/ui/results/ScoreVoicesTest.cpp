/*
 * Checks the way from timed notes to written score events: notes gather into chords on a tick
 * grid, chords split into note and rest values that fit the bar and beat, and pitches get a staff
 * step and sign from the sounding chord or the key. Positions are in ticks, 24 to a quarter note.
 * Table rows run through parameterised fixtures, while plain tests cover the play position,
 * unusable timing and extreme input times. The tests share only constants and helpers, so rows can
 * be added or reordered freely.
 */
#include "ui/results/ScoreVoices.h"

#include <gtest/gtest.h>

#include <sstream>

namespace scorevoicestest
{
namespace
{
using score::ScoreChord;
using score::ScoreEvent;
using score::ScoreTiming;

// The fields are ticks per bar, ticks per beat, whether the metre is compound, and ticks in the
// whole score. A 6/8 bar has the same 72 ticks as a 3/4 bar but divides into two beats of 36
// instead of three of 24.
constexpr ScoreTiming fourFour (int bars) { return { 96, 24, false, 96 * bars }; }
constexpr ScoreTiming threeFour (int bars) { return { 72, 24, false, 72 * bars }; }
constexpr ScoreTiming sixEight (int bars) { return { 72, 36, true, 72 * bars }; }

// An event as a short text: "n24+48~" is a note at 24 lasting 48 tied on, "r0+96W" a whole-bar rest,
// a value in the table is marked "." when dotted and "t" when a triplet.
std::string describe (const std::vector<ScoreEvent>& events)
{
    std::ostringstream out;
    for (const auto& e : events)
    {
        out << (e.pitches.empty() ? "r" : "n") << e.start << "+" << e.length;
        if (e.value != nullptr && e.value->dotted)
            out << ".";
        if (e.value != nullptr && e.value->triplet)
            out << "t";
        if (e.tieToNext)
            out << "~";
        if (e.wholeBarRest)
            out << "W";
        out << " ";
    }
    auto text = out.str();
    // With no events the text is empty, and pop_back on an empty string is undefined, so the
    // trailing space is only removed when there is one.
    if (!text.empty())
        text.pop_back();
    return text;
}

struct WritingCase
{
    // Also becomes part of the generated test name, so it may hold only letters, digits and
    // underscores and must be unique within its table.
    const char* name;
    ScoreTiming timing;
    std::vector<ScoreChord> chords;
    const char* expected;
};

// GoogleTest finds this overload through the namespace of the case type, so the two must stay
// together. Without it a failure would print the raw bytes of the struct.
void PrintTo (const WritingCase& c, std::ostream* os) { *os << c.name; }

// The plain TESTs that reuse this suite name do not derive from the fixture, so GetParam is not
// available in them.
class VoiceWriting : public ::testing::TestWithParam<WritingCase>
{
};

TEST_P (VoiceWriting, WritesTheExpectedValues)
{
    const auto& c = GetParam();
    const auto events = score::buildVoiceEvents (c.chords, c.timing, std::nullopt);
    EXPECT_EQ (describe (events), c.expected);
    // Gapless from 0 to the end unless ticks had to be skipped.
    int32_t pos = 0;
    // pos holds the end of the previous event, so an overlap or a wrong order fails while a
    // skipped stretch passes. The null check is an ASSERT because the line after it reads the
    // value. A whole-bar rest is measured against the bar, 72 ticks in 3/4, and not against the
    // value it carries.
    for (const auto& e : events)
    {
        EXPECT_GE (e.start, pos);
        pos = e.start + e.length;
        ASSERT_NE (e.value, nullptr);
        EXPECT_EQ (e.length, e.wholeBarRest ? c.timing.ticksPerBar : e.value->ticks);
    }
}

// Values are cut where the metre needs to stay visible. In 4/4 a chord from 24 to 96 is cut at the
// half-bar, giving 24 tied to 48; in 3/4 a chord from 48 to 144 is cut at the bar line, giving 24
// tied to a dotted 72. Rests fill up in the same way: from 12 they run to 24, then 48, then 96. A
// score of 144 ticks ends halfway through its second 4/4 bar, so that remainder is an ordinary
// rest of 48, not a whole-bar one.
INSTANTIATE_TEST_SUITE_P (Examples, VoiceWriting, ::testing::Values (WritingCase { "FourFourFromBeatTwoIsQuarterTiedToHalf", fourFour (1), { { 24, 96, { 60 } } }, "r0+24 n24+24~ n48+48" }, WritingCase { "FourFourRestFromAnEighthIsEighthQuarterHalf", fourFour (1), { { 0, 12, { 60 } } }, "n0+12 r12+12 r24+24 r48+48" }, WritingCase { "FourFourHalfTiedToHalfOverTheBarLine", fourFour (2), { { 48, 144, { 60, 64 } } }, "r0+48 n48+48~ n96+48 r144+48" }, WritingCase { "ThreeFourEmptyBarIsOneWholeBarRest", threeFour (1), {}, "r0+72W" }, WritingCase { "ThreeFourOverTheBarLineIsQuarterTiedToDottedHalf", threeFour (2), { { 48, 144, { 60 } } }, "r0+48 n48+24~ n72+72." }, WritingCase { "EmptyVoiceWithPartialLastBar", ScoreTiming { 96, 24, false, 144 }, {}, "r0+96W r96+48" }, WritingCase { "EighthTripletsInOneBeat", fourFour (1), { { 0, 8, { 60 } }, { 8, 16, { 62 } }, { 16, 24, { 64 } } }, "n0+8t n8+8t n16+8t r24+24 r48+48" },
                                                                     // A triplet value stays inside its beat: the middle quarter of the triplet is cut at the beat.
                                                                     WritingCase { "QuarterTripletsAreCutAtTheBeat", fourFour (1), { { 0, 16, { 60 } }, { 16, 32, { 62 } }, { 32, 48, { 64 } } }, "n0+16t n16+8t~ n24+8t n32+16t r48+48" }, WritingCase { "DottedEighthAndSixteenth", fourFour (1), { { 0, 18, { 60 } }, { 18, 24, { 62 } } }, "n0+18. n18+6 r24+24 r48+48" }, WritingCase { "SixEightHasDottedQuarterBeats", sixEight (1), { { 0, 36, { 60 } }, { 36, 72, { 62 } } }, "n0+36. n36+36." }, WritingCase { "SixEightDottedRestOnTheSecondBeat", sixEight (1), { { 0, 36, { 60 } } }, "n0+36. r36+36." }, WritingCase { "TwelveEightDottedHalfOnTheThirdBeat", { 144, 36, true, 144 }, { { 72, 144, { 60 } } }, "r0+72. n72+72." }),
                          [] (const ::testing::TestParamInfo<WritingCase>& row)
                          { return std::string (row.param.name); });

// Notes of 8 ticks are a third of a 4/4 beat and would be triplets there. The compound flag has to
// reach both the grouping and the writing step, and the check for an empty result keeps the loop
// from passing without looking at anything.
TEST (VoiceWriting, SixEightNeverWritesTriplets)
{
    std::vector<score::NoteSpan> spans { { 0, 8, 60 }, { 8, 16, 62 }, { 16, 24, 64 } };
    const auto timing = sixEight (1);
    const auto chords = score::groupIntoChords (spans, timing.totalTicks, timing.compoundMetre, timing.beatTicks);
    const auto events = score::buildVoiceEvents (chords, timing, std::nullopt);
    ASSERT_FALSE (events.empty());
    for (const auto& e : events)
        EXPECT_FALSE (e.value->triplet) << describe (events);
}

// Tick 50 lies in the second of the two tied values, 48 to 96, so only that one sounds, although
// both belong to the same chord. Without a play position nothing sounds.
TEST (VoiceWriting, ChordUnderThePlayPositionSounds)
{
    const auto events = score::buildVoiceEvents ({ { 24, 96, { 60 } } }, fourFour (1), 50);
    ASSERT_EQ (describe (events), "r0+24 n24+24~ n48+48");
    EXPECT_FALSE (events[0].sounding);
    EXPECT_FALSE (events[1].sounding);
    EXPECT_TRUE (events[2].sounding);
    const auto hidden = score::buildVoiceEvents ({ { 24, 96, { 60 } } }, fourFour (1), std::nullopt);
    EXPECT_FALSE (hidden[2].sounding);
}

TEST (VoiceWriting, NonsenseTimingWritesNothingInsteadOfDividingByZero)
{
    EXPECT_TRUE (score::buildVoiceEvents ({ { 0, 24, { 60 } } }, { 0, 0, false, 96 }, std::nullopt).empty());
    EXPECT_TRUE (score::groupIntoChords ({ { 0, 24, 60 } }, 96, false, 0).empty());
}

//==============================================================================
struct GroupingCase
{
    const char* name;
    std::vector<score::NoteSpan> spans;
    int32_t totalTicks;
    std::vector<ScoreChord> expected;
};

void PrintTo (const GroupingCase& c, std::ostream* os) { *os << c.name; }

class ChordGrouping : public ::testing::TestWithParam<GroupingCase>
{
};

TEST_P (ChordGrouping, MergesAndRoundsEnds)
{
    const auto& c = GetParam();
    // The beat of 24 ticks in a simple metre lets ends round to triplet as well as straight
    // positions.
    const auto chords = score::groupIntoChords (c.spans, c.totalTicks, false, 24);
    ASSERT_EQ (chords.size(), c.expected.size());
    for (size_t i = 0; i < chords.size(); ++i)
    {
        EXPECT_EQ (chords[i].start, c.expected[i].start) << i;
        EXPECT_EQ (chords[i].end, c.expected[i].end) << i;
        EXPECT_EQ (chords[i].pitches, c.expected[i].pitches) << i;
    }
}

// Starts keep their tick while ends move: 40 becomes 42, and a note from 30 to 30 ends at 36, one
// step of 6. An end at 20 just before a chord at 22 is stretched to 22. A note is dropped if it
// starts before 0 or at the total, even when it reaches into the score, and an end at 200 is cut
// to 96.
INSTANTIATE_TEST_SUITE_P (Examples, ChordGrouping, ::testing::Values (GroupingCase { "EndAt23RoundsTo24", { { 0, 23, 60 } }, 96, { { 0, 24, { 60 } } } }, GroupingCase { "SmallGapBeforeNextChordCloses", { { 0, 20, 60 }, { 22, 40, 62 } }, 96, { { 0, 22, { 60 } }, { 22, 42, { 62 } } } }, GroupingCase { "SameStartAndPitchGiveOnePitch", { { 0, 24, 60 }, { 0, 24, 64 }, { 0, 12, 60 } }, 96, { { 0, 24, { 60, 64 } } } }, GroupingCase { "OrderedByStartWithPitchesInArrivalOrder", { { 24, 48, 67 }, { 0, 24, 64 }, { 24, 48, 60 } }, 96, { { 0, 24, { 64 } }, { 24, 48, { 67, 60 } } } }, GroupingCase { "NotesOutsideTheScoreAreDropped", { { 96, 120, 60 }, { -24, 12, 62 }, { 72, 200, 64 } }, 96, { { 72, 96, { 64 } } } }, GroupingCase { "ChordWithoutLengthGetsOneGridStep", { { 30, 30, 60 } }, 96, { { 30, 36, { 60 } } } }, GroupingCase { "TripletBeatRoundsToTriplets", { { 0, 7, 60 }, { 8, 15, 62 }, { 16, 23, 64 } }, 96, { { 0, 8, { 60 } }, { 8, 16, { 62 } }, { 16, 24, { 64 } } } }),
                          [] (const ::testing::TestParamInfo<GroupingCase>& row)
                          { return std::string (row.param.name); });

// Times scale so that 0.25 is tick 24 here. The last two fields of a note are its part, matched
// against the third argument, and a melody mark that excludes it. The note at 0.5 without length
// becomes 48 to 49 and then rounds up to 54.
TEST (CollectStaffNotes, TakesOnePartWithoutTheMelody)
{
    const std::vector<score::TimelineNote> timeline {
        { 0.0, 0.25, 60, 0, 0 },
        { 0.0, 0.25, 64, 0, 0 },
        { 0.0, 1.0, 36, 1, 0 }, // bass
        { 0.0, 0.5, 72, 0, 1 }, // melody
        { 0.5, 0.5, 67, 0, 0 }, // no length: one tick, then one grid step
        { 0.75 + 0.5 / 96.0, 1.0, 62, 0, 0 }, // 72.5 ticks rounds half away from zero to 73
    };
    const auto timing = fourFour (1);
    const auto chords = score::collectStaffNotes (timeline, timing, 0);
    ASSERT_EQ (chords.size(), 3u);
    EXPECT_EQ (chords[0].start, 0);
    EXPECT_EQ (chords[0].end, 24);
    EXPECT_EQ (chords[0].pitches, (std::vector<int32_t> { 60, 64 }));
    EXPECT_EQ (chords[1].start, 48);
    EXPECT_EQ (chords[1].end, 54);
    EXPECT_EQ (chords[2].start, 73);
    EXPECT_EQ (chords[2].end, 96);
    const auto bass = score::collectStaffNotes (timeline, timing, 1);
    ASSERT_EQ (bass.size(), 1u);
    EXPECT_EQ (bass[0].pitches, (std::vector<int32_t> { 36 }));
    EXPECT_EQ (bass[0].end, 96);
}

// Converting NaN or 1e300 directly to an integer is undefined in C++, so such times must be
// handled before the conversion. The undefined start lands on tick 0 and its note is kept.
TEST (CollectStaffNotes, UndefinedAndHugeTimesStayFinite)
{
    const std::vector<score::TimelineNote> timeline {
        { std::nan (""), 1.0, 60, 0, 0 },
        { 1.0e300, 2.0e300, 62, 0, 0 },
    };
    const auto chords = score::collectStaffNotes (timeline, fourFour (1), 0);
    ASSERT_EQ (chords.size(), 1u); // the far one lies outside the score
    EXPECT_EQ (chords[0].start, 0);
}

//==============================================================================
struct ChordToneCase
{
    const char* name;
    score::ChordSpan span;
    score::KeySignature key;
    int pitch;
    score::SpelledPitch expected;
};

void PrintTo (const ChordToneCase& c, std::ostream* os) { *os << c.name; }

// Builds a chord sounding from tick 0 to 96. Intervals are semitones above the root and are
// written by index, so the list must fit the chord's own storage. A rootLetter counts from C as 0,
// and -1 means the letter is unknown.
score::ChordSpan spanOf (int root, int rootLetter, std::vector<int> intervals, int bass = -1)
{
    score::ChordSpan span;
    span.start = 0;
    span.end = 96;
    span.chord.root = root;
    span.chord.count = (int32_t) intervals.size();
    for (size_t i = 0; i < intervals.size(); ++i)
        span.chord.intervals[i] = intervals[i];
    span.chord.bass = bass;
    span.rootLetter = rootLetter;
    return span;
}

constexpr score::KeySignature noSigns { 0, 0, 0, 0, 0, 0, 0 };
// One entry per letter from C to B, 1 for a sharp and -1 for a flat: here C, D, F and G are sharp.
constexpr score::KeySignature eMajor { 1, 1, 0, 1, 1, 0, 0 };
constexpr score::KeySignature eFlatMajor { 0, 0, -1, 0, 0, -1, -1 };

class SpellChordTone : public ::testing::TestWithParam<ChordToneCase>
{
};

TEST_P (SpellChordTone, SpellsAsAChordMember)
{
    const auto& c = GetParam();
    const auto spelled = score::spellChordTone ({ c.span }, c.key, false, c.pitch, 10);
    EXPECT_EQ (spelled.step, c.expected.step);
    EXPECT_EQ (spelled.accidental, c.expected.accidental);
}

// Steps count letters, with C4 at 28, so pitch 63 is step 30 lowered as E flat or step 29 raised
// as D sharp. The letter decides the octave, not the pitch: 60 as the third of G sharp is B sharp,
// step 27, one step below C4. In the C chord 63 is not a member, so the key chooses between the
// two spellings.
INSTANTIATE_TEST_SUITE_P (Examples, SpellChordTone, ::testing::Values (ChordToneCase { "MinorThirdOfCIsEFlatEvenInASharpKey", spanOf (0, 0, { 0, 3, 7 }), eMajor, 63, { 30, -1 } }, ChordToneCase { "DiminishedSeventhOnBHasAFlat", spanOf (11, 6, { 0, 3, 6, 9 }), noSigns, 68, { 33, -1 } }, ChordToneCase { "SixthChordKeepsTheSixth", spanOf (0, 0, { 0, 4, 7, 9 }), noSigns, 69, { 33, 0 } }, ChordToneCase { "ThirdOfGSharpIsBSharpInItsLettersOctave", spanOf (8, 4, { 0, 4, 7, 10 }), noSigns, 60, { 27, 1 } }, ChordToneCase { "SlashBassBelowTheRoot", spanOf (0, 0, { 0, 4, 7 }, 10), noSigns, 58, { 27, -1 } }, ChordToneCase { "NonChordToneFallsBackToTheKey", spanOf (0, 0, { 0, 4, 7 }), eFlatMajor, 63, { 30, -1 } }, ChordToneCase { "NonChordToneInASharpKey", spanOf (0, 0, { 0, 4, 7 }), eMajor, 63, { 29, 1 } }, ChordToneCase { "UnknownRootLetterUsesTheKey", spanOf (0, -1, { 0, 3, 7 }), eMajor, 63, { 29, 1 } }, ChordToneCase { "NinthOfADominantNinth", spanOf (7, 4, { 0, 4, 7, 10, 14 }), noSigns, 69, { 33, 0 } }),
                          [] (const ::testing::TestParamInfo<ChordToneCase>& row)
                          { return std::string (row.param.name); });

// The chord covers 96 to 192. At tick 50 it is not sounding yet, so 63 becomes D sharp from the
// key; at tick 100 it is the minor third, E flat.
TEST (SpellChordTone, OnlyTheChordSoundingAtTheTickCounts)
{
    auto cMinor = spanOf (0, 0, { 0, 3, 7 });
    cMinor.start = 96;
    cMinor.end = 192;
    EXPECT_EQ (score::spellChordTone ({ cMinor }, noSigns, false, 63, 50), (score::SpelledPitch { 29, 1 }));
    EXPECT_EQ (score::spellChordTone ({ cMinor }, noSigns, false, 63, 100), (score::SpelledPitch { 30, -1 }));
}

} // namespace
} // namespace scorevoicestest
