/*
 * Runs the whole chord analysis on synthetic audio, from samples and hints to a Result with key,
 * tempo, bars and chord progression. Most tests render a known loop or a damaged signal, call
 * analyseSamples and inspect the Result, or the StageData that keeps what the stages produced on
 * the way. One shared check, expectSound, states what must hold for whatever input came in, errors
 * included. Two tests set an environment variable and capture stderr, so they set, run, capture
 * and unset in that order.
 */
#include "analysis/ChordAnalysis.h"

#include "analysis/Onsets.h"

#include "tests/analysis/Signals.h"
#include "tests/analysis/CaseNames.h"

#include <gtest/gtest.h>

#include <atomic>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <thread>

#include <stdlib.h>

namespace chordanalysistest
{
using namespace audiochords;

namespace
{
// C, Am, F, G, one chord per bar of four beats.
std::vector<float> songInC (double bpm, double seconds, double sampleRate = signals::rate)
{
    // Notes are MIDI numbers, one inner list per beat. The lowest note of each chord is its root,
    // so the bass confirms the harmony.
    std::vector<std::vector<int>> beats;
    for (const auto& chord : std::vector<std::vector<int>> { { 48, 60, 64, 67 }, { 45, 57, 60, 64 }, { 41, 57, 60, 65 }, { 43, 55, 59, 62 } })
        for (int b = 0; b < 4; ++b)
            beats.push_back (chord);
    return signals::beatChords (beats, bpm, signals::samplesFor (seconds, sampleRate), sampleRate);
}

bool allFinite (const std::vector<double>& values)
{
    // True for an empty list, so results that stopped early pass as well.
    return std::all_of (values.begin(), values.end(), [] (double x)
                        { return std::isfinite (x); });
}

// What every result must be, whatever the input: a known code, numbers in range, nothing undefined.
void expectSound (const Result& r, const StageData& data)
{
    // A cancelled run has an error code of its own that is not accepted here, so this check is
    // only for runs left to finish.
    EXPECT_TRUE (r.error.isEmpty() || r.error == "format" || r.error == "short" || r.error == "silent" || r.error == "chords") << r.error;
    // Success and an error code exclude each other; one of the two must be there.
    EXPECT_EQ (r.ok, r.error.isEmpty());
    // Key, mode and tempo must be in range on failure too, since an early stop leaves the initial
    // C major and 120 BPM.
    EXPECT_GE (r.key, 0);
    EXPECT_LE (r.key, 11);
    EXPECT_TRUE (r.mode == 0 || r.mode == 1);
    EXPECT_TRUE (std::isfinite (r.tempo));
    EXPECT_GE (r.tempo, 20.0);
    EXPECT_LE (r.tempo, 400.0);
    EXPECT_TRUE (std::isfinite (r.startTime));
    EXPECT_TRUE (std::isfinite (r.loopCoverage));
    EXPECT_TRUE (allFinite (r.barTimes));
    EXPECT_TRUE (allFinite (r.partStarts));
    for (const auto& c : r.timedChords)
    {
        EXPECT_TRUE (std::isfinite (c.start) && std::isfinite (c.end));
        // A chord of no length is as wrong as a reversed one.
        EXPECT_LT (c.start, c.end);
    }
    if (r.ok)
    {
        EXPECT_GE (r.progression.count, 1);
        EXPECT_GE (r.chainBars, 1);
        // Stops this helper before front() is called on an empty list. The calling test goes on.
        ASSERT_FALSE (r.partStarts.empty());
        EXPECT_EQ (r.startTime, r.partStarts.front());
        EXPECT_EQ (r.parts.size(), r.partStarts.size());
    }
    // When no chords are found, the chain must be empty rather than half built.
    if (r.error == "chords")
        EXPECT_EQ (r.chainBars, 0);

    EXPECT_TRUE (std::isfinite (data.tuning));
    EXPECT_TRUE (std::all_of (data.onsetEnvelope.begin(), data.onsetEnvelope.end(), [] (float x)
                              { return std::isfinite (x) && x >= 0.0f; }));
    // Asserts rather than expects, so one bad profile ends the check at its first value instead of
    // filling the log with thousands of failures.
    for (const auto* frames : { &data.trebleChroma, &data.bassChroma, &data.beatTreble, &data.beatBass })
        for (const auto& profile : *frames)
            for (float x : profile)
                ASSERT_TRUE (std::isfinite (x) && x >= 0.0f);
    EXPECT_TRUE (allFinite (data.beatTimes));
    // Equal neighbours pass: beats may coincide, but time may not run backwards.
    EXPECT_TRUE (std::is_sorted (data.beatTimes.begin(), data.beatTimes.end()));
    for (double s : data.keyScores)
        EXPECT_TRUE (std::isfinite (s));
}
} // namespace

TEST (ChordAnalysis, AFreshResultHoldsTheInitialState)
{
    const Result r;
    EXPECT_FALSE (r.ok);
    EXPECT_TRUE (r.error.isEmpty());
    EXPECT_EQ (r.key, 0);
    EXPECT_EQ (r.mode, 0);
    EXPECT_EQ (r.tempo, 120.0);
    EXPECT_EQ (r.progression.count, 0);
    // Looks at a slot far behind the count of 0: unused slots too start with one bar and with -1
    // for no bass note.
    EXPECT_EQ (r.progression.slots[31].bars, 1.0);
    EXPECT_EQ (r.progression.slots[31].bassSemi, -1);
    EXPECT_EQ (r.barCount + r.chainBars + r.loopBars + r.chordVocabulary, 0);
    EXPECT_EQ (r.startTime, 0.0);
    EXPECT_EQ (r.loopCoverage, 0.0);
    EXPECT_TRUE (r.barTimes.empty() && r.parts.empty() && r.partStarts.empty() && r.timedChords.empty());
    EXPECT_EQ (maxLoopBars, 16);
}

namespace
{
struct LengthCase
{
    const char* name;
    size_t samples;
    double sampleRate;
    bool analysed;
};

void PrintTo (const LengthCase& c, std::ostream* os) { *os << c.samples << " samples at " << c.sampleRate << " Hz"; }

class LengthCheck : public ::testing::TestWithParam<LengthCase>
{
};
} // namespace

TEST_P (LengthCheck, NeedsThreeTenthsOfASecond)
{
    const auto& c = GetParam();
    // Silence shows which check stopped the run. Long enough input gets past the length check and
    // fails as silent; shorter input never gets that far.
    const auto r = analyseSamples (signals::silence (c.samples), c.sampleRate, {});
    if (c.analysed)
    {
        EXPECT_EQ (r.error, "silent");
    }
    else
    {
        EXPECT_EQ (r.error, "short");
        EXPECT_EQ (r.tempo, 120.0);
    }
    EXPECT_FALSE (r.ok);
}

INSTANTIATE_TEST_SUITE_P (ChordAnalysis, LengthCheck,
                          ::testing::Values (LengthCase { "nothing", 0, 11025.0, false },
                                             LengthCase { "one sample short at 10000", 2999, 10000.0, false },
                                             LengthCase { "exactly 0.3 s at 10000", 3000, 10000.0, true },
                                             LengthCase { "half a sample short at 11025", 3307, 11025.0, false },
                                             LengthCase { "just over 0.3 s at 11025", 3308, 11025.0, true }),
                          analysistest::ByName {});

TEST (ChordAnalysis, SilenceIsSilentInTheInitialStateWithTheChosenTempo)
{
    const auto samples = signals::silence (signals::samplesFor (5.0));
    // Without a name or a hint, the tempo of a failed run is the initial 120. The runs below show
    // that a chosen tempo is reported even though nothing was analysed.
    const auto plain = analyseSamples (samples, signals::rate, {});
    EXPECT_EQ (plain.error, "silent");
    EXPECT_FALSE (plain.ok);
    EXPECT_EQ (plain.tempo, 120.0);
    EXPECT_EQ (plain.key, 0);
    EXPECT_EQ (plain.mode, 0);

    Hints named;
    named.name = "quiet take 96 bpm";
    named.tempo = 130.0; // the name wins over the hint
    EXPECT_EQ (analyseSamples (samples, signals::rate, named).tempo, 96.0);

    Hints hinted;
    hinted.tempo = 130.0;
    EXPECT_EQ (analyseSamples (samples, signals::rate, hinted).tempo, 130.0);
}

TEST (ChordAnalysis, RatesNoDecoderGivesAreUnreadable)
{
    // Two seconds of music would pass the length and silence checks, so the error can only come
    // from the rate.
    const auto samples = songInC (120.0, 2.0);
    // 999 and 768001 show that there is a limit on both sides. NaN needs its own case because it
    // compares false with any limit, and a plain range test could let it through.
    for (double rate : { 0.0, -11025.0, 999.0, 768001.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        const auto r = analyseSamples (samples, rate, {});
        EXPECT_EQ (r.error, "format") << rate;
        EXPECT_EQ (r.tempo, 120.0);
    }
}

TEST (ChordAnalysis, MusicGetsKeyTempoBeatsBarsAndItsChain)
{
    StageData data;
    const auto r = analyseSamples (songInC (100.0, 30.0), signals::rate, {}, data);
    // Shared rules first, then the values known from the rendered song.
    expectSound (r, data);
    EXPECT_EQ (r.key, 0);
    EXPECT_EQ (r.mode, 0);
    EXPECT_NEAR (r.tempo, 100.0, 2.0);
    ASSERT_TRUE (r.ok) << r.error;
    EXPECT_TRUE (r.error.isEmpty());

    // At 100 BPM, 30 s hold 50 beats; the margin allows for a few lost at the edges.
    EXPECT_GT (data.beatTimes.size(), 45u);
    EXPECT_DOUBLE_EQ (data.beatTimes.back(), 30.0);
    // A profile covers the span between two beat times, so there is one fewer than there are
    // times.
    EXPECT_EQ (data.beatTreble.size(), data.beatTimes.size() - 1);
    EXPECT_LE (data.firstBeat, 1);
    EXPECT_GE (data.lastBeat, (int) data.beatTreble.size() - 2);
    EXPECT_NEAR (data.tuning, 0.0, 0.05);

    // C, Am, F, G, a bar each: a four-bar loop over the whole song, written in C major.
    EXPECT_EQ (r.loopBars, 4);
    EXPECT_GT (r.loopCoverage, 0.8);
    ASSERT_EQ (r.progression.count, 4);
    // Degrees count from 0 within the key's scale: C is 0, A is 5, F is 3 and G is 4 in C major.
    const int degrees[] { 0, 5, 3, 4 };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FALSE (r.progression.slots[(size_t) i].chromatic) << i;
        EXPECT_EQ (r.progression.slots[(size_t) i].degree, degrees[i]) << i;
        EXPECT_EQ (r.progression.slots[(size_t) i].bars, 1.0) << i;
    }
    EXPECT_EQ (r.chainBars, 4);
    ASSERT_EQ (r.parts.size(), 1u);
    EXPECT_EQ (r.partStarts.front(), r.startTime);
    // The first bar line is the first beat of C.
    EXPECT_NEAR (r.startTime, 0.0, 0.1);
    EXPECT_GE (r.barCount, 11);
    // Checked before the first two bar times are read. Thirty seconds hold 12.5 bars of 2.4 s
    // each.
    ASSERT_GE (r.barTimes.size(), 12u);
    EXPECT_NEAR (r.barTimes[1] - r.barTimes[0], 2.4, 0.1);
    ASSERT_GE (r.timedChords.size(), 8u);
    // Roots are pitch classes from C, unlike the scale degrees above, and repeat every four
    // chords.
    const int roots[] { 0, 9, 5, 7 };
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ (r.timedChords[i].root, roots[i % 4]) << i;
    EXPECT_EQ (r.timedChords[1].kind, 1) << "A minor";
}

TEST (ChordAnalysis, AMidiLikeGridKeepsTheLoopInItsOwnOrder)
{
    // F, G, C, Am from time 0 on an exact grid, as a rendered MIDI file comes: the downbeat is on the
    // grid's bar line and the loop is not turned, however long the song.
    std::vector<std::vector<int>> beats;
    for (const auto& chord : std::vector<std::vector<int>> { { 41, 57, 60, 65 }, { 43, 55, 59, 62 }, { 48, 60, 64, 67 }, { 45, 57, 60, 64 } })
        for (int b = 0; b < 4; ++b)
            beats.push_back (chord);
    // All three hints are needed for the exact comparisons below: a tempo, the promise that it is
    // exact, and beats counted from time 0.
    Hints hints;
    hints.tempo = 120.0;
    hints.tempoExact = true;
    hints.gridFromZero = true;
    const auto r = analyseSamples (signals::beatChords (beats, 120.0, signals::samplesFor (80.0)), signals::rate, hints);
    ASSERT_TRUE (r.ok) << r.error;
    EXPECT_EQ (r.key, 0);
    EXPECT_EQ (r.mode, 0);
    EXPECT_EQ (r.tempo, 120.0);
    EXPECT_EQ (r.startTime, 0.0);
    EXPECT_EQ (r.loopBars, 4);
    ASSERT_EQ (r.progression.count, 4);
    // Degree 3 is F. A loop turned to begin on its tonic would have 0 here and C's place would
    // move from slot 2.
    EXPECT_EQ (r.progression.slots[0].degree, 3);
    EXPECT_EQ (r.progression.slots[2].degree, 0);
    // Four beats of half a second make the second bar start at exactly 2.0.
    EXPECT_EQ (r.barTimes[1], 2.0);
}

TEST (ChordAnalysis, TheKeyInTheNameWins)
{
    Hints hints;
    hints.name = "demo_Am";
    // The same audio is heard as C major when it has no name, so key 9 and mode 1 can only come
    // from the name.
    const auto r = analyseSamples (songInC (100.0, 30.0), signals::rate, hints);
    ASSERT_TRUE (r.ok) << r.error;
    EXPECT_EQ (r.key, 9);
    EXPECT_EQ (r.mode, 1);
    EXPECT_EQ (r.progression.slots[0].degree, 2) << "C is degree 2 of A minor";
}

TEST (ChordAnalysis, PrintsTheLoopsOnlyWhenAsked)
{
    const auto samples = songInC (100.0, 30.0);
    ::testing::internal::CaptureStderr();
    // The unset case comes first, before the variable below changes the environment of the whole
    // process.
    analyseSamples (samples, signals::rate, {});
    EXPECT_EQ (::testing::internal::GetCapturedStderr(), "");

    ::setenv ("QL_AC_LOOP", "", 1);
    StageData data;
    ::testing::internal::CaptureStderr();
    const auto r = analyseSamples (samples, signals::rate, {}, data);
    // The text is taken and the variable removed before any check runs, so a failed check cannot
    // leave printing on for later tests.
    const auto printed = ::testing::internal::GetCapturedStderr();
    ::unsetenv ("QL_AC_LOOP");

    // The printout must be exactly what the stage data gives, so the two cannot drift apart.
    EXPECT_EQ (printed, loopPrintout (data.halfBarChords, data.songLoops));
    // The chords are listed by half bar, so each one-bar chord appears twice.
    EXPECT_EQ (printed.substr (0, 10), "\nC C Am Am") << printed;
    EXPECT_NE (printed.find ("loop 4 bars from bar 0, covers "), std::string::npos) << printed;
    EXPECT_TRUE (r.ok);
}

TEST (ChordAnalysis, TwoAnalysesRunSideBySide)
{
    // Each call owns its buffers; the chord templates are built once for every thread.
    const auto samples = songInC (110.0, 20.0);
    const auto alone = analyseSamples (samples, signals::rate, {});
    // Sized before any thread starts: each thread writes through a reference to its element, and
    // growing the vector would leave those references dangling.
    std::vector<Result> results (4);
    std::vector<std::thread> threads;
    for (auto& r : results)
        threads.emplace_back ([&samples, &r]
                              { r = analyseSamples (samples, signals::rate, {}); });
    // The results may be read only after the joins, since the threads are still writing them until
    // then.
    for (auto& t : threads)
        t.join();
    for (const auto& r : results)
    {
        EXPECT_EQ (r.ok, alone.ok);
        // Compared exactly: the same samples must give the same numbers, and a difference would
        // point to state shared between the calls.
        EXPECT_EQ (r.tempo, alone.tempo);
        EXPECT_EQ (r.barTimes, alone.barTimes);
        EXPECT_EQ (r.progression.count, alone.progression.count);
        EXPECT_EQ (theory::describeSlot (r.progression.slots[0]), theory::describeSlot (alone.progression.slots[0]));
    }
}

TEST (ChordAnalysis, TheSideChainsHintsAreTheHostTempoExactlyWithoutAGrid)
{
    // A host gives a tempo but says nothing about where the audio starts within a beat, so the
    // grid flag must stay down and the beats have to be found.
    const auto h = sideChainHints (93.0);
    EXPECT_EQ (h.tempo, 93.0);
    EXPECT_TRUE (h.tempoExact);
    EXPECT_FALSE (h.gridFromZero);
    EXPECT_TRUE (h.name.isEmpty());
}

TEST (ChordAnalysis, AHintedGridFromZeroGivesTheBeatsOfTheHint)
{
    Hints hints;
    hints.tempo = 96.0;
    hints.tempoExact = true;
    hints.gridFromZero = true;
    StageData data;
    const auto r = analyseSamples (songInC (96.0, 10.0), signals::rate, hints, data);
    EXPECT_EQ (r.tempo, 96.0);
    // 0, 0.625, ... 9.375, then the duration.
    ASSERT_EQ (data.beatTimes.size(), 17u);
    EXPECT_EQ (data.beatTimes[1], 0.625);
    EXPECT_EQ (data.beatTimes[15], 9.375);
    EXPECT_DOUBLE_EQ (data.beatTimes.back(), 10.0);
}

TEST (ChordAnalysis, TheGridStepsByRepeatedAdditionSoABeatJustBelowTheEndCounts)
{
    // Fifteen additions of 60 / 90 stay just below 10 s, which makes one beat more than 10 / (2/3).
    Hints hints;
    hints.tempo = 90.0;
    hints.gridFromZero = true;
    StageData data;
    analyseSamples (songInC (90.0, 10.0), signals::rate, hints, data);
    // Sixteen beats start below the end, the last of them by rounding alone, and the duration
    // follows almost on top of it.
    ASSERT_EQ (data.beatTimes.size(), 17u);
    EXPECT_LT (data.beatTimes[15], 10.0);
    EXPECT_NEAR (data.beatTimes[15], 10.0, 1e-12);
}

TEST (ChordAnalysis, ACancelledAnalysisStopsAtTheNextStage)
{
    // The window that asked may be closing: it must not wait for the chroma, tempo and chords of a
    // whole song.
    std::atomic<bool> cancel { true };
    // The flag is up before the call, so the run ends at the first place where it is looked at,
    // and the stage data shows how far it came.
    StageData data;
    const auto r = analyseSamples (songInC (100.0, 30.0), signals::rate, {}, data, &cancel);
    EXPECT_FALSE (r.ok);
    EXPECT_EQ (r.error, "cancelled");
    EXPECT_EQ (r.progression.count, 0);
    // The stages finished before the stop are still listed, with the onsets last, while the chroma
    // that follows them is empty.
    ASSERT_EQ (data.times.size(), 2u);
    EXPECT_STREQ (data.times.back().stage, "onsets");
    EXPECT_TRUE (data.trebleChroma.empty());

    cancel = false;
    EXPECT_TRUE (analyseSamples (songInC (100.0, 30.0), signals::rate, {}, &cancel).ok) << "a flag left down changes nothing";
}

TEST (ChordAnalysis, ShortInputIsPaddedToOneChromaFrame)
{
    StageData data;
    analyseSamples (songInC (120.0, 0.31), signals::rate, {}, data);
    // The onsets are counted on the 3418 samples of 0.31 s, before padding; the chroma and the
    // last beat time see 4097.
    EXPECT_EQ (data.onsetEnvelope.size(), onsetFrameCount (3418));
    ASSERT_EQ (data.chromaTimes.size(), 1u);
    EXPECT_DOUBLE_EQ (data.beatTimes.back(), 4097.0 / 11025.0);
}

TEST (ChordAnalysis, PrintsTheStageTimesOnlyWhenAsked)
{
    const auto samples = songInC (120.0, 6.0);
    ::testing::internal::CaptureStderr();
    analyseSamples (samples, signals::rate, {});
    EXPECT_EQ (::testing::internal::GetCapturedStderr(), "");

    ::setenv ("QL_AC_TIMES", "", 1);
    StageData data;
    ::testing::internal::CaptureStderr();
    analyseSamples (samples, signals::rate, {}, data);
    const auto printed = ::testing::internal::GetCapturedStderr();
    ::unsetenv ("QL_AC_TIMES");

    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE (data.times.empty());
    for (const auto& stage : data.times)
        EXPECT_NE (printed.find (std::string ("analysis ") + stage.stage), std::string::npos) << stage.stage;
    EXPECT_NE (printed.find ("analysis total"), std::string::npos) << printed;
}

namespace
{
struct BadInput
{
    const char* name;
    // A function rather than a vector, so a case's audio is built when its own test runs and not
    // held for the whole table.
    std::function<std::vector<float>()> samples;
    Hints hints;
};

// A grid hint also counts as exact here; without it the tempo is only a suggestion and the beats
// are tracked.
Hints hintOf (double tempo, bool grid = false)
{
    Hints h;
    h.tempo = tempo;
    h.tempoExact = grid;
    h.gridFromZero = grid;
    return h;
}

// Overwrites sample 0 and then one in each step, on its own copy of the samples. The step must not
// be 0, or the loop would not end.
std::vector<float> withEvery (std::vector<float> samples, size_t step, float value)
{
    for (size_t i = 0; i < samples.size(); i += step)
        samples[i] = value;
    return samples;
}

void PrintTo (const BadInput& c, std::ostream* os) { *os << c.name; }

class BadInputs : public ::testing::TestWithParam<BadInput>
{
};
} // namespace

TEST_P (BadInputs, GiveASoundResult)
{
    const auto& c = GetParam();
    StageData data;
    const auto r = analyseSamples (c.samples(), signals::rate, c.hints, data);
    // Only soundness is asked for. Whether such input ends in chords or in an error code is left
    // open.
    expectSound (r, data);
}

INSTANTIATE_TEST_SUITE_P (
    ChordAnalysis, BadInputs,
    ::testing::Values (
        BadInput { "all NaN", []
                   { return std::vector<float> (signals::samplesFor (6.0), std::numeric_limits<float>::quiet_NaN()); },
                   {} },
        BadInput { "NaN inside music", []
                   { return withEvery (songInC (110.0, 12.0), 997, std::numeric_limits<float>::quiet_NaN()); },
                   {} },
        BadInput { "infinities inside music", []
                   { return withEvery (songInC (110.0, 12.0), 1301, -std::numeric_limits<float>::infinity()); },
                   {} },
        BadInput { "huge values", []
                   { return withEvery (songInC (110.0, 12.0), 501, 3.0e38f); },
                   {} },
        BadInput { "DC", []
                   { return std::vector<float> (signals::samplesFor (10.0), 0.5f); },
                   {} },
        BadInput { "clipped music", []
                   {
                      auto s = songInC (120.0, 12.0);
                      // Twenty times the level, cut off at full scale, which flattens the peaks
                      // and adds harmonics that were not played.
                      for (auto& x : s)
                          x = std::clamp (x * 20.0f, -1.0f, 1.0f);
                      return s; },
                   {} },
        BadInput { "full-scale square", []
                   {
                      auto s = signals::sine (110.0, signals::samplesFor (8.0));
                      for (auto& x : s)
                          x = x >= 0.0f ? 1.0f : -1.0f;
                      return s; },
                   {} },
        BadInput { "just over 0.3 s of music", []
                   { return songInC (120.0, 0.3001); },
                   {} },
        BadInput { "silence", []
                   { return signals::silence (signals::samplesFor (20.0)); },
                   {} },
        BadInput { "a single click", []
                   {
                      auto s = signals::silence (signals::samplesFor (10.0));
                      // One sample in the middle: not silence, but no second onset from which a
                      // beat could be measured.
                      s[s.size() / 2] = 1.0f;
                      return s; },
                   {} },
        BadInput { "a click on the first sample", []
                   {
                      auto s = signals::silence (signals::samplesFor (1.0));
                      // An onset with nothing before it, at the very edge where a comparison with
                      // earlier frames has no frame to use.
                      s[0] = 1.0f;
                      return s; },
                   {} },
        BadInput { "white noise", []
                   {
                      std::vector<float> s (signals::samplesFor (10.0));
                      // A fixed start value gives the same noise on each run, so a failure can be
                      // repeated. The product wraps around in unsigned arithmetic, which is well
                      // defined.
                      unsigned state = 1;
                      for (auto& x : s)
                      {
                          state = state * 1664525u + 1013904223u;
                          // Divides by 2 to the power of 32 in double, which maps the state to the
                          // range from -0.5 to 0.5 around zero.
                          x = (float) ((double) state / 4294967296.0 - 0.5);
                      }
                      return s; },
                   {} },
        BadInput { "hint NaN", []
                   { return songInC (100.0, 8.0); },
                   hintOf (std::numeric_limits<double>::quiet_NaN(), true) },
        BadInput { "hint infinite", []
                   { return songInC (100.0, 8.0); },
                   hintOf (std::numeric_limits<double>::infinity(), true) },
        BadInput { "hint a billion on a grid", []
                   { return songInC (100.0, 8.0); },
                   hintOf (1.0e9, true) },
        BadInput { "hint a millionth on a grid", []
                   { return songInC (100.0, 8.0); },
                   hintOf (1.0e-6, true) },
        BadInput { "hint a billion tracked", []
                   { return songInC (100.0, 8.0); },
                   hintOf (1.0e9, false) }),
    analysistest::ByName {});

TEST (ChordAnalysis, FourMinutesOfMusicGiveASoundResult)
{
    StageData data;
    // 512 beats in 128 bars, so errors that grow with the length of a song have room to show.
    const auto r = analyseSamples (songInC (128.0, 240.0), signals::rate, {}, data);
    expectSound (r, data);
    EXPECT_TRUE (r.ok) << r.error;
    EXPECT_EQ (r.key, 0);
    EXPECT_NEAR (r.tempo, 128.0, 2.5);
}

TEST (ChordAnalysis, OutOfRangeHintsAreHeldInside20To400)
{
    StageData data;
    // Unlimited, a billion BPM would step by 60 billionths of a second and fill the grid with over
    // a hundred million beats.
    const auto fast = analyseSamples (songInC (100.0, 8.0), signals::rate, hintOf (1.0e9, true), data);
    EXPECT_EQ (fast.tempo, 400.0);
    // The limit must reach the grid and not just the reported tempo: 60 / 400 is 0.15 s.
    EXPECT_DOUBLE_EQ (data.beatTimes[1], 0.15);
    const auto slow = analyseSamples (songInC (100.0, 8.0), signals::rate, hintOf (1.0, true), data);
    EXPECT_EQ (slow.tempo, 20.0);
}
} // namespace chordanalysistest
