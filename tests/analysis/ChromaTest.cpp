/*
 * Checks the tuning estimate and the pitch-class profiles against synthetic signals whose notes
 * are known. Most tests generate a sine or silence, and chromaOf turns the samples into frames
 * through a bin-to-note table made for one tuning; the assertions then look up pitch classes in
 * the treble and bass profiles. The bin table, the peak-search bounds and the salience step are
 * also called directly with hand-picked numbers, so an error there shows without the frame code.
 * The tests share no state and can run in any order.
 */
#include "analysis/Chroma.h"

#include "tests/analysis/Signals.h"
#include "tests/analysis/CaseNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <ostream>

namespace chromatest
{
using namespace audiochords;

namespace
{
// The expected tuning is a signed fraction of a semitone from the nearest note: 440 * 2^(0.3 / 12)
// Hz gives 0.3.
struct TuningCase
{
    const char* name;
    double hz;
    double tuning;
};

void PrintTo (const TuningCase& c, std::ostream* os) { *os << c.hz << " Hz"; }

class TuningOfASine : public ::testing::TestWithParam<TuningCase>
{
};

// The start value 0.0 makes accumulate add in double; a float start would round at each step.
double sum (const PitchProfile& p) { return std::accumulate (p.begin(), p.end(), 0.0); }

ChromaFrames chromaOf (const std::vector<float>& samples, double tuning = 0.0)
{
    return chromaFrames (samples.data(), samples.size(), signals::rate, binNotes (signals::rate, tuning));
}
} // namespace

TEST_P (TuningOfASine, IsItsDistanceFromTheNearestNoteAtA440)
{
    const auto& c = GetParam();
    const auto samples = signals::sine (c.hz, signals::samplesFor (2.0));
    EXPECT_NEAR (estimateTuning (samples.data(), samples.size(), signals::rate), c.tuning, 0.02);
}

INSTANTIATE_TEST_SUITE_P (Chroma, TuningOfASine,
                          ::testing::Values (TuningCase { "A 440", 440.0, 0.0 },
                                             TuningCase { "A 440 three tenths sharp", 440.0 * std::pow (2.0, 0.3 / 12.0), 0.3 },
                                             TuningCase { "A 440 a fifth of a semitone flat", 440.0 * std::pow (2.0, -0.2 / 12.0), -0.2 },
                                             TuningCase { "C5 in tune", signals::noteHz (72), 0.0 },
                                             TuningCase { "E3 a tenth sharp", signals::noteHz (52.1), 0.1 }),
                          analysistest::ByName {});

TEST (Chroma, ASineAQuarterToneSharpSitsHalfWayEitherSide)
{
    const auto samples = signals::sine (440.0 * std::pow (2.0, 0.5 / 12.0), signals::samplesFor (2.0));
    const double tuning = estimateTuning (samples.data(), samples.size(), signals::rate);
    // Half way between two notes either neighbour may count as nearest, so the sign is left open;
    // -0.5 itself is excluded, 0.5 is allowed.
    EXPECT_GT (tuning, -0.5);
    EXPECT_LE (tuning, 0.5);
    EXPECT_NEAR (std::abs (tuning), 0.5, 0.02);
}

TEST (Chroma, SilenceHasNoTuningAndEmptyProfiles)
{
    const auto samples = signals::silence (signals::samplesFor (1.0));
    EXPECT_EQ (estimateTuning (samples.data(), samples.size(), signals::rate), 0.0);
    const auto chroma = chromaOf (samples);
    // Without a frame the loop below would pass while checking nothing.
    ASSERT_FALSE (chroma.treble.empty());
    for (size_t f = 0; f < chroma.treble.size(); ++f)
    {
        EXPECT_EQ (sum (chroma.treble[f]), 0.0);
        EXPECT_EQ (sum (chroma.bass[f]), 0.0);
    }
}

TEST (Chroma, PeakSearchRunsFrom100HzTo2000Hz)
{
    // A bin is 11025 / 4096 = 2.69 Hz wide, so 100 Hz lies at bin 37.15 and 2000 Hz at bin 743.04.
    EXPECT_EQ (tuningPeakLow (11025.0), 37);
    EXPECT_EQ (tuningPeakHigh (11025.0), 743);
    // At low rates the bins are wide: 100 Hz falls below bin 2 and 2000 Hz beyond bin 2046.
    EXPECT_EQ (tuningPeakLow (250000.0), 2);
    EXPECT_EQ (tuningPeakHigh (2000.0), 2046);
}

TEST (Chroma, JustOverAThirdOfASecondPaddedGivesOneFrameAtHalfAWindow)
{
    auto samples = signals::sine (440.0, 3308);
    samples.resize (minimumPaddedCount, 0.0f);
    const auto chroma = chromaOf (samples);
    ASSERT_EQ (chroma.times.size(), 1u);
    // A frame's time is the middle of its 4096-sample window.
    EXPECT_DOUBLE_EQ (chroma.times[0], 2048.0 / 11025.0);
    EXPECT_EQ (chroma.treble.size(), 1u);
    EXPECT_EQ (chroma.bass.size(), 1u);
}

TEST (Chroma, FramesFollowEvery512Samples)
{
    // Windows of 4096 fit at offsets 0, 512, ... 4608, which makes ten; the one sample left over
    // starts no eleventh.
    const auto samples = signals::sine (440.0, 4096 + 512 * 9 + 1);
    const auto chroma = chromaOf (samples);
    ASSERT_EQ (chroma.times.size(), 10u);
    EXPECT_DOUBLE_EQ (chroma.times[9], (512.0 * 9 + 2048.0) / 11025.0);
}

TEST (Chroma, BinsMapToTheNearestNoteUnderTheTuning)
{
    const auto inTune = binNotes (11025.0, 0.0);
    ASSERT_EQ (inTune.size(), 2048u);
    EXPECT_EQ (inTune[0], -1);
    const int binOf440 = (int) std::lround (440.0 * 4096 / 11025.0); // 163.5 rounds to 163 or 164
    EXPECT_EQ (inTune[(size_t) binOf440], 69);
    EXPECT_EQ (inTune[1], -1); // 2.7 Hz lies far below note 24
    EXPECT_EQ (inTune[2047], 113); // 5510 Hz
    EXPECT_EQ (inTune[163], 69); // 438.7 Hz
    EXPECT_EQ (inTune[164], 69); // 441.4 Hz

    // Half a semitone sharp, the same bins lie nearer the note below.
    const auto sharp = binNotes (11025.0, 0.5);
    // Bin 163 is note 68.95 on the A 440 scale; less the tuning of 0.5 it is 68.45 and rounds to
    // 68. Bin 164 is 69.06, so 68.56 still rounds to 69.
    EXPECT_EQ (sharp[163], 68);
    EXPECT_EQ (sharp[164], 69);

    // At 44100 Hz the top bins reach past note 119 and are left out.
    const auto wide = binNotes (44100.0, 0.0);
    EXPECT_EQ (wide[2047], -1);
}

TEST (Chroma, ANoteWithoutAPeakOfItsOwnGetsNoCreditFromItsHarmonics)
{
    std::array<float, 128> peaks {}, salience {};
    peaks[57 + 12] = 1.0f; // only the octave above A3 sounds
    peaks[40] = 2.0f;
    noteSaliences (peaks.data(), salience.data());
    // A note's own peak is a factor under the square root, so its zero cancels the octave's 1.0.
    EXPECT_EQ (salience[57], 0.0f);
    EXPECT_FLOAT_EQ (salience[69], 1.0f);
    // E2 with its own peak collects its harmonics: sqrt ((2 + 0.8 * P[52] + ...) * 2).
    peaks[40 + 19] = 1.0f;
    noteSaliences (peaks.data(), salience.data());
    EXPECT_FLOAT_EQ (salience[40], std::sqrt ((2.0f + 0.64f * 1.0f) * 2.0f));
}

TEST (Chroma, A3CountsInTheTrebleOnly)
{
    const auto samples = signals::sine (220.0, signals::samplesFor (1.0));
    const auto chroma = chromaOf (samples);
    // Index 9 is A, counted from C. Note 57 lies above the bass range, which ends at 50.
    const auto& treble = chroma.treble[5];
    const auto& bass = chroma.bass[5];
    EXPECT_GT (treble[9], 0.95 * sum (treble));
    EXPECT_LT (sum (bass), 0.01 * treble[9]);
}

TEST (Chroma, A2CountsInTrebleAndBassMostlyAsA)
{
    const auto samples = signals::sine (110.0, signals::samplesFor (1.0));
    const auto chroma = chromaOf (samples);
    const auto& treble = chroma.treble[5];
    const auto& bass = chroma.bass[5];
    // Note 45 lies inside the bass range too, so both profiles must hear it.
    EXPECT_GT (treble[9], 0.9 * sum (treble));
    EXPECT_GT (bass[9], 0.9 * sum (bass));
    EXPECT_GT (bass[9], 0.5 * treble[9]);
}

TEST (Chroma, PitchClassThreeOfTheBassHearsOnlyEflat2)
{
    // The bass folds notes 28..50: D#1 (27) lies below it, D#3 (51) above it, only D#2 (39) counts.
    const auto bassEflat = [] (int note)
    {
        const auto samples = signals::sine (signals::noteHz (note), signals::samplesFor (1.0));
        return chromaOf (samples).bass[5][3];
    };
    // Notes 27, 39 and 51 are all pitch class 3, so a leak from either neighbour would land in the
    // entry read here.
    const double counted = bassEflat (39);
    EXPECT_GT (counted, 0.0);
    EXPECT_LT (bassEflat (27), 0.01 * counted);
    EXPECT_LT (bassEflat (51), 0.01 * counted);
}
} // namespace chromatest
