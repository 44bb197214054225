/*
 * Checks how a chord is chosen for each beat, from the score of one chord on one beat up to the
 * full run of passes. Chord names become ideal treble and bass profiles, a ChordScorer rates them
 * against a key scale, firstChordPass decodes a path at a low change cost, and refineChords
 * decodes again with costs that follow the bar and, where a vocabulary results, with that
 * vocabulary alone. Refining works on the first pass's result, so the tests call the two in that
 * order. A state is the root times five plus the template index, so template order decides which
 * state is lowest in a tie.
 */
#include "analysis/BeatChords.h"

#include "tests/analysis/CaseNames.h"
#include "tests/analysis/ChordNames.h"

#include <gtest/gtest.h>

#include <ostream>

namespace beatchordstest
{
using namespace audiochords;
using analysistest::nameOf;
using analysistest::namesOf;
using analysistest::stateOf;
using analysistest::tonesOf;

namespace
{
// Beat chroma: one treble profile per beat; the bass holds the chord's root unless told otherwise.
struct Beats
{
    // Both lists hold one profile per beat and stay equally long, as the scorer is given the two
    // side by side.
    std::vector<PitchProfile> treble, bass;

    static Beats ofChords (const std::vector<std::string>& names)
    {
        Beats b;
        for (const auto& n : names)
        {
            const int s = stateOf (n);
            b.treble.push_back (tonesOf (s));
            // The root is the only and so the loudest bass tone, which earns the matching chord
            // the whole bass bonus of 0.25.
            b.bass.push_back (analysistest::profileOf ({ chordState (s).root }));
        }
        return b;
    }

    static Beats silent (int count)
    {
        Beats b;
        b.treble.assign ((size_t) count, PitchProfile {});
        b.bass.assign ((size_t) count, PitchProfile {});
        return b;
    }
};

// Writes runs out beat by beat, so a path can be compared with the list directly: { C, 2 }, { F, 1
// } becomes C, C, F.
std::vector<std::string> repeated (std::initializer_list<std::pair<const char*, int>> runs)
{
    std::vector<std::string> names;
    for (const auto& [name, count] : runs)
        names.insert (names.end(), (size_t) count, name);
    return names;
}

// Bit n stands for the pitch class n semitones above C. Mode 0 is major.
const uint16_t cMajor = keyScaleMask (0, 0);
} // namespace

TEST (ChordTemplates, AreMajorMinorDiminishedAndTheTwoSuspendedInThatOrder)
{
    const auto& t = chordTemplates();
    ASSERT_EQ (t.size(), 5u);
    const std::vector<std::vector<int>> intervals { { 0, 4, 7 }, { 0, 3, 7 }, { 0, 3, 6 }, { 0, 5, 7 }, { 0, 2, 7 } };
    // The kind is not the position in the list: sus4 comes fourth but has kind 5, and sus2 comes
    // fifth with kind 4.
    const int kinds[] { 0, 1, 2, 5, 4 };
    const float weights[] { 1.0f, 1.0f, 0.88f, 0.86f, 0.85f };
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ (t[i].intervals, intervals[i]) << i;
        EXPECT_EQ (t[i].kind, kinds[i]) << i;
        EXPECT_EQ (t[i].weight, weights[i]) << i;
    }
    // Comparing addresses shows that a second call hands out the same list and not an equal copy.
    EXPECT_EQ (&chordTemplates(), &t) << "built once";
    // D# is pitch class 3 and minor is template 1, hence state 16. The last of the 60 states, 59,
    // splits back into root 11 and template 4.
    EXPECT_EQ (stateOf ("D#m"), 3 * 5 + 1);
    EXPECT_EQ (chordState (59).root, 11);
    EXPECT_EQ (chordState (59).templateIndex, 4);
}

TEST (ChordTemplates, TheKeyScaleIsMajorOrNaturalMinor)
{
    EXPECT_EQ (keyScaleMask (0, 0), 0b101010110101);
    EXPECT_EQ (keyScaleMask (9, 1), keyScaleMask (0, 0)) << "A minor has the notes of C major";
    EXPECT_EQ (keyScaleMask (2, 2), keyScaleMask (2, 1)) << "any mode but major counts as natural minor";
    // Moving a scale up by 7 semitones is a rotation within 12 bits. F, bit 5, goes to bit 0 by
    // the right shift, and B, bit 11, goes to bit 6, the F# of G major; the mask drops what the
    // left shift pushes past bit 11.
    EXPECT_EQ (keyScaleMask (7, 0), (uint16_t) ((keyScaleMask (0, 0) << 7 | keyScaleMask (0, 0) >> 5) & 0xfff));
}

namespace
{
struct ScoreCase
{
    const char* name;
    PitchProfile treble, bass;
    const char* chord;
    float expected;
};

// Found by GoogleTest through the case's namespace, so a failure shows the case's words instead of
// the bytes of the struct.
void PrintTo (const ScoreCase& c, std::ostream* os) { *os << c.name; }

class ChordScore : public ::testing::TestWithParam<ScoreCase>
{
};
} // namespace

// The score is fit times template weight, plus 0.25 times the root's share of the loudest bass
// tone, plus 0.05 if the chord's tones all lie in the scale. A minor on the tones of C shares two
// of three, so it gets 2/3 + 0.05, and nothing for a bass on C.
TEST_P (ChordScore, IsFitTimesWeightPlusBassAndScale)
{
    const auto& c = GetParam();
    const std::vector<PitchProfile> treble { c.treble }, bass { c.bass };
    const ChordScorer scorer (treble, bass, cMajor);
    // The sums are floats, so they are compared within a small tolerance.
    EXPECT_NEAR (scorer.score (stateOf (c.chord), 0), c.expected, 1e-6);
}

INSTANTIATE_TEST_SUITE_P (
    Analysis, ChordScore,
    ::testing::Values (
        ScoreCase { "C major on its own tones with C in the bass", tonesOf (stateOf ("C")), analysistest::profileOf ({ 0 }), "C", 1.0f + 0.25f + 0.05f },
        ScoreCase { "A minor on the tones of C major", tonesOf (stateOf ("C")), analysistest::profileOf ({ 0 }), "Am", 2.0f / 3.0f + 0.05f },
        ScoreCase { "bass at half the loudest", tonesOf (stateOf ("C")), analysistest::mixOf (analysistest::profileOf ({ 0 }, 0.5f), analysistest::profileOf ({ 7 })), "C", 1.0f + 0.125f + 0.05f },
        ScoreCase { "B diminished weighs 0.88", tonesOf (stateOf ("Bdim")), {}, "Bdim", 0.88f + 0.05f },
        ScoreCase { "G sus4 weighs 0.86", tonesOf (stateOf ("Gsus4")), {}, "Gsus4", 0.86f + 0.05f },
        ScoreCase { "D sus2 weighs 0.85", tonesOf (stateOf ("Dsus2")), {}, "Dsus2", 0.85f + 0.05f },
        ScoreCase { "E major lies outside C major", tonesOf (stateOf ("E")), analysistest::profileOf ({ 4 }), "E", 1.0f + 0.25f },
        ScoreCase { "no treble: the bass and the scale alone", {}, analysistest::profileOf ({ 9 }), "Am", 0.25f + 0.05f },
        ScoreCase { "nothing at all: the scale alone", {}, {}, "C", 0.05f },
        ScoreCase { "nothing at all outside the scale", {}, {}, "C#", 0.0f }),
    analysistest::ByName {});

TEST (BeatChords, AllZeroChromaGivesCMajorThroughoutInCMajorAndInAMinor)
{
    // Only the scale bonus counts, and C major is the lowest state whose tones all lie in the scale.
    const auto beats = Beats::silent (100);
    // C major and A minor share one mask, so the winner must be the same: the key decides nothing
    // here beyond its set of notes.
    for (auto [key, mode] : { std::pair { 0, 0 }, std::pair { 9, 1 } })
    {
        const ChordScorer scorer (beats.treble, beats.bass, keyScaleMask (key, mode));
        auto chords = firstChordPass (scorer, 100, 0);
        refineChords (chords, scorer, 0, 0);
        EXPECT_EQ (chords.path, std::vector<int> (100, stateOf ("C"))) << key;
        EXPECT_EQ (chords.vocabulary, 0) << "one chord is no vocabulary";
        // A path with a single chord leaves nothing to narrow to, so the work ends after the bar
        // pass.
        EXPECT_EQ (chords.passes, 2);
    }
}

TEST (BeatChords, OneBeatTakesTheBestFittingState)
{
    const auto beats = Beats::ofChords ({ "Am" });
    const ChordScorer scorer (beats.treble, beats.bass, cMajor);
    // With one beat there is no change to pay for, so the path is simply the best score. One beat
    // is also too short for a bar pass, which leaves the count at 1.
    auto chords = firstChordPass (scorer, 1, 0);
    refineChords (chords, scorer, 0, 0);
    EXPECT_EQ (namesOf (chords.path), std::vector<std::string> { "Am" });
    EXPECT_EQ (chords.passes, 1);
}

TEST (BeatChords, TheFirstBeatIsAnAbsoluteIndex)
{
    const auto beats = Beats::ofChords ({ "F", "F", "G", "Em" });
    const ChordScorer scorer (beats.treble, beats.bass, cMajor);
    // The arguments are a count of two and a start at beat 2. The path holds just those beats, so
    // its entry 0 is beat 2, the G.
    EXPECT_EQ (namesOf (firstChordPass (scorer, 2, 2).path), (std::vector<std::string> { "G", "Em" }));
}

namespace
{
struct PassCase
{
    const char* name;
    int beats;
    int passes;
};

void PrintTo (const PassCase& c, std::ostream* os) { *os << c.name; }

class ChordPasses : public ::testing::TestWithParam<PassCase>
{
};
} // namespace

TEST_P (ChordPasses, FollowTheBarOnlyFromEightBeats)
{
    const auto& c = GetParam();
    std::vector<std::string> names;
    // Changes fall on beats 4, 8 and so on, which are bar lines at phase 0, so the bar pass has no
    // reason to move them and the path must equal the input whatever the number of passes.
    for (int i = 0; i < c.beats; ++i)
        names.push_back (i / 4 % 2 == 0 ? "C" : "G");
    const auto beats = Beats::ofChords (names);
    const ChordScorer scorer (beats.treble, beats.bass, cMajor);
    auto chords = firstChordPass (scorer, c.beats, 0);
    refineChords (chords, scorer, 0, 0);
    EXPECT_EQ (chords.passes, c.passes);
    EXPECT_EQ (namesOf (chords.path), names);
    if (c.passes < 2)
    {
        // The vocabulary is counted after the bar pass; without one it stays at its initial 0.
        EXPECT_EQ (chords.vocabulary, 0);
    }
}

INSTANTIATE_TEST_SUITE_P (Analysis, ChordPasses,
                          ::testing::Values (PassCase { "one beat", 1, 1 }, PassCase { "seven beats", 7, 1 },
                                             PassCase { "eight beats", 8, 3 }, PassCase { "forty beats", 40, 3 }),
                          analysistest::ByName {});

TEST (BeatChords, ABriefChordSurvivesTheFirstPassButNotAnOffBeatOfTheBarPass)
{
    // One beat of F inside C: the first pass's change cost (0.12 twice) is below what F gains there,
    // the bar pass's cost on beat 1 of the bar (1.0 in, 0.4 out on beat 2) is above it.
    const auto names = repeated ({ { "C", 5 }, { "F", 1 }, { "C", 10 } });
    const auto beats = Beats::ofChords (names);
    const ChordScorer scorer (beats.treble, beats.bass, cMajor);
    // On the F beat, F scores 1.3 and C only 1/3 + 0.05, a gain of about 0.92. That lies between
    // the 0.24 for two changes here and the 1.4 the bar pass asks.
    auto chords = firstChordPass (scorer, 16, 0);
    EXPECT_EQ (namesOf (chords.path), names);
    refineChords (chords, scorer, 0, 0);
    EXPECT_EQ (namesOf (chords.path), std::vector<std::string> (16, "C"));
}

TEST (BeatChords, ChangesMoveToTheBarLinesOfTheBarPass)
{
    // The chroma changes one beat after the bar lines of phase 1 (beats 1, 5, 9 and 13). A change
    // costs 0.02 on a bar line and 1.0 a beat later; giving one beat to a chord that shares fewer
    // tones with its chroma loses less than that, so every change moves back to its bar line.
    const auto names = repeated ({ { "C", 6 }, { "Am", 4 }, { "F", 4 }, { "C", 2 } });
    const auto beats = Beats::ofChords (names);
    const ChordScorer scorer (beats.treble, beats.bass, cMajor);
    auto chords = firstChordPass (scorer, 16, 0);
    EXPECT_EQ (namesOf (chords.path), names);
    // The last argument is the phase. The final move is the closest: C on a beat of F loses about
    // 0.92, against 0.98 saved by changing on beat 13 instead of 14. The other two lose about 0.58
    // each.
    refineChords (chords, scorer, 0, 1);
    EXPECT_EQ (namesOf (chords.path), repeated ({ { "C", 5 }, { "Am", 4 }, { "F", 4 }, { "C", 3 } }));
}

TEST (BeatChords, DisallowedStatesScoreMinusAThousand)
{
    const auto beats = Beats::ofChords ({ "E", "E", "E" });
    const ChordScorer scorer (beats.treble, beats.bass, cMajor);
    // Starts with no state allowed, so only the two set below can win.
    AllowedStates allowed;
    allowed.set ((size_t) stateOf ("C"));
    allowed.set ((size_t) stateOf ("Em"));
    // Changes are free here, so each beat is decided by score alone. Em shares E and B and has the
    // root in the bass, about 0.97; C shares only E, about 0.38. E itself would score 1.25 but is
    // barred.
    const auto path = decodeChords (scorer, allowed, 3, 0, [] (int)
                                    { return 0.0f; });
    EXPECT_EQ (namesOf (path), (std::vector<std::string> { "Em", "Em", "Em" }));
}

TEST (BeatChords, StayingWinsATieWithSwitching)
{
    // Two beats of nothing outside any scale: every state scores 0. With no change cost staying and
    // switching tie, so the path stays on the lowest state it started from.
    const auto beats = Beats::silent (4);
    // An empty mask holds no chord's tones, so even the scale bonus is gone.
    const ChordScorer scorer (beats.treble, beats.bass, 0);
    const auto path = decodeChords (scorer, AllowedStates().set(), 4, 0, [] (int)
                                    { return 0.0f; });
    EXPECT_EQ (path, std::vector<int> (4, 0));
}

TEST (BeatChords, TheBarCostsFollowThePhase)
{
    const float expected[] { 0.02f, 1.0f, 0.4f, 1.0f, 0.02f };
    // The cost depends on the beat's distance from the phase, modulo four, so the fifth entry is
    // the next bar line and costs 0.02 again.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (barChangeCost (i + 2, 2), expected[i]) << i;
    // Beat 1 lies two before the bar line at 3, and -2 must count as place 2 of a bar. The C++
    // remainder alone would give -2.
    EXPECT_EQ (barChangeCost (1, 3), 0.4f) << "beats before the first bar line count backwards";
    EXPECT_EQ (barChangeCost (0, 3), 1.0f);
}

namespace
{
struct VocabularyCase
{
    const char* name;
    std::vector<std::pair<const char*, int>> counts; // chord and beats, in path order
    // An empty list means the path is not narrowed.
    std::vector<std::string> kept;
};

void PrintTo (const VocabularyCase& c, std::ostream* os) { *os << c.name; }

class Vocabulary : public ::testing::TestWithParam<VocabularyCase>
{
};
} // namespace

// Chords are taken by falling count until they cover three quarters, then only those with at least
// 4 percent are added, up to eight. With 40, 40, 17 and 3, the first two reach 80, 17 is added and
// 3 is not. Fewer than two chords, or eight that cover too little (64 of 100 in the last case),
// give an empty list.
TEST_P (Vocabulary, KeepsTheChordsThatCoverThreeQuarters)
{
    const auto& c = GetParam();
    std::vector<int> path;
    for (const auto& [name, count] : c.counts)
        path.insert (path.end(), (size_t) count, stateOf (name));
    EXPECT_EQ (namesOf (narrowedVocabulary (path)), c.kept);
}

INSTANTIATE_TEST_SUITE_P (
    Analysis, Vocabulary,
    ::testing::Values (
        VocabularyCase { "97 and 3 of 100 stop after the first", { { "C", 97 }, { "G", 3 } }, {} },
        VocabularyCase { "96 and 4 of 100 keep both", { { "C", 96 }, { "G", 4 } }, { "C", "G" } },
        VocabularyCase { "the most used come first", { { "G", 4 }, { "C", 96 } }, { "C", "G" } },
        VocabularyCase { "one chord throughout", { { "Am", 50 } }, {} },
        VocabularyCase { "a chord under 4 percent after three quarters is dropped", { { "C", 40 }, { "G", 40 }, { "F", 17 }, { "Dm", 3 } }, { "C", "G", "F" } },
        VocabularyCase { "a chord of 4 percent is kept after three quarters", { { "C", 40 }, { "G", 40 }, { "F", 16 }, { "Dm", 4 } }, { "C", "G", "F", "Dm" } },
        VocabularyCase { "eight at most", { { "C", 14 }, { "G", 13 }, { "Am", 12 }, { "F", 11 }, { "Dm", 10 }, { "Em", 9 }, { "E", 8 }, { "A", 7 }, { "D", 6 }, { "Bdim", 5 } }, { "C", "G", "Am", "F", "Dm", "Em", "E", "A" } },
        VocabularyCase { "eight that cover too little", { { "C", 8 }, { "G", 8 }, { "Am", 8 }, { "F", 8 }, { "Dm", 8 }, { "Em", 8 }, { "E", 8 }, { "A", 8 }, { "D", 8 }, { "Bdim", 8 }, { "B", 8 }, { "Bm", 8 }, { "G#", 4 } }, {} }),
    analysistest::ByName {});

TEST (BeatChords, TheThirdPassUsesOnlyTheKeptChordsAndCountsThem)
{
    // 96 beats of C and G in bars, and one bar whose chroma is E major: E covers 4 % of the beats and
    // so is kept with C and G. A single stray beat of Bb inside a bar is no change worth its cost.
    std::vector<std::string> names;
    for (int bar = 0; bar < 25; ++bar)
        for (int b = 0; b < 4; ++b)
            names.push_back (bar == 12 ? "E" : (bar % 2 == 0 ? "C" : "G"));
    // Beat 41 is the second beat of bar 10, a C bar. A# gains 1.2 there, but going in costs 1.0
    // and coming out 0.4, so the bar pass removes it before chords are counted.
    names[41] = "A#";
    const auto beats = Beats::ofChords (names);
    const ChordScorer scorer (beats.treble, beats.bass, cMajor);
    auto chords = firstChordPass (scorer, (int) names.size(), 0);
    refineChords (chords, scorer, 0, 0);
    EXPECT_EQ (chords.passes, 3);
    EXPECT_EQ (chords.vocabulary, 3);
    for (int s : chords.path)
        EXPECT_TRUE (nameOf (s) == "C" || nameOf (s) == "G" || nameOf (s) == "E") << nameOf (s);
    // Beat 48 opens bar 12. E outscores Em there even without the scale bonus, 1.25 to about 0.97.
    EXPECT_EQ (nameOf (chords.path[48]), "E");
}
} // namespace beatchordstest
