/*
 * Tests how a key is chosen from pitch profiles and how frames are gathered into beats. The key
 * tests feed averaged profiles straight to keyFromProfiles, then check that keyModel reaches the
 * same result from single frames once the quiet ones are dropped. The beat tests give
 * chromaPerBeat hand-placed frame and beat times, so that the sums, the range of beats kept and
 * the silent flag can be worked out by hand. Profiles are indexed by pitch class with C at 0, and
 * the 24 scores hold the major keys first, then the minor ones.
 */
#include "analysis/KeyModel.h"

#include "tests/analysis/CaseNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <ostream>

namespace keymodeltest
{
using namespace audiochords;

namespace
{
// Pitch classes must lie in 0 to 11, as nothing checks them. A class listed twice is set, not
// added, so it still holds the value once.
PitchProfile profileOf (std::initializer_list<int> pitchClasses, float each = 1.0f)
{
    PitchProfile p {};
    for (int pc : pitchClasses)
        p[(size_t) pc] = each;
    return p;
}

// Builds a profile that sums to 1, so each of three notes gets a third. An empty list never
// reaches the division and gives all zeros. Listing a class twice would leave the sum below 1.
std::array<double, 12> averageOf (const std::vector<int>& pitchClasses)
{
    std::array<double, 12> p {};
    for (int pc : pitchClasses)
        p[(size_t) pc] = 1.0 / (double) pitchClasses.size();
    return p;
}

struct KeyCase
{
    const char* name;
    std::vector<int> treble;
    std::vector<int> bass;
    // Mode 0 is major and 1 is minor, so the score of A minor is at 12 * 1 + 9 = 21.
    int key, mode;
    double score;
    int secondIndex; // the runner-up in keyScores, -1 when not checked
    double secondScore;
};

// GoogleTest finds this through the namespace of KeyCase and prints the name when a case fails,
// instead of the raw bytes.
void PrintTo (const KeyCase& c, std::ostream* os) { *os << c.name; }

class KeyOfProfiles : public ::testing::TestWithParam<KeyCase>
{
};

const std::vector<int> cMajorScale { 0, 2, 4, 5, 7, 9, 11 };
} // namespace

TEST_P (KeyOfProfiles, IsTheBestOfTheTwentyFourScores)
{
    const auto& c = GetParam();
    const auto choice = keyFromProfiles (averageOf (c.treble), averageOf (c.bass));
    EXPECT_EQ (choice.key, c.key);
    EXPECT_EQ (choice.mode, c.mode);
    EXPECT_NEAR (choice.scores[(size_t) (12 * c.mode + c.key)], c.score, 1e-3);

    // Ranks the score indexes from best to worst. The sort must be stable because the case without
    // a profile has ties: C minor at 12 and C sharp minor at 13 score the same, and the lower
    // index has to stay first.
    std::vector<int> order (24);
    std::iota (order.begin(), order.end(), 0);
    std::stable_sort (order.begin(), order.end(), [&] (int a, int b)
                      { return choice.scores[(size_t) a] > choice.scores[(size_t) b]; });
    if (c.secondIndex >= 0)
    {
        EXPECT_EQ (order[1], c.secondIndex);
        EXPECT_NEAR (choice.scores[(size_t) c.secondIndex], c.secondScore, 1e-3);
    }
}

INSTANTIATE_TEST_SUITE_P (
    KeyModel, KeyOfProfiles,
    ::testing::Values (KeyCase { "C major scale over C", cMajorScale, { 0 }, 0, 0, 28.900, 12 + 4, 23.4565 },
                       KeyCase { "C major scale over A", cMajorScale, { 9 }, 9, 1, 27.319, -1, 0.0 },
                       // Only the minor constant tells the keys apart when nothing sounds.
                       KeyCase { "no profile", {}, {}, 0, 1, 1.2311, 12 + 1, 1.2311 }),
    analysistest::ByName {});

TEST (KeyModel, AveragesTheLoudFramesEachScaledToOne)
{
    // The same C major triad over C, once loud and once soft, and one very quiet frame of F# that is
    // below 0.15 of the loudest and left out.
    const std::vector<PitchProfile> treble { profileOf ({ 0, 4, 7 }, 10.0f), profileOf ({ 0, 4, 7 }, 2.0f), profileOf ({ 6 }, 1.0f) };
    const std::vector<PitchProfile> bass { profileOf ({ 0 }, 5.0f), profileOf ({ 0 }, 1.0f), profileOf ({ 6 }, 1.0f) };
    // The soft frame has a fifth of the loud one's level, so it passes the 0.15 threshold. Scaled
    // to one, both become a third per treble note, which is just what averageOf gives.
    const auto fromFrames = keyModel (treble, bass);
    const auto expected = keyFromProfiles (averageOf ({ 0, 4, 7 }), averageOf ({ 0 }));
    EXPECT_EQ (fromFrames.key, expected.key);
    EXPECT_EQ (fromFrames.mode, expected.mode);
    for (size_t i = 0; i < 24; ++i)
        EXPECT_NEAR (fromFrames.scores[i], expected.scores[i], 1e-6) << "key " << i;
}

TEST (KeyModel, OneFrameAboveTheThresholdDecidesAlone)
{
    std::vector<PitchProfile> treble (50, profileOf ({ 1, 5, 8 }, 0.1f));
    std::vector<PitchProfile> bass (50, profileOf ({ 1 }, 0.1f));
    // The other 49 frames hold a C sharp major triad at a fiftieth of this level. If they counted,
    // they would outweigh the single A minor frame.
    treble[20] = profileOf ({ 9, 0, 4 }, 5.0f);
    bass[20] = profileOf ({ 9 }, 5.0f);
    const auto choice = keyModel (treble, bass);
    const auto alone = keyFromProfiles (averageOf ({ 9, 0, 4 }), averageOf ({ 9 }));
    EXPECT_EQ (choice.key, alone.key);
    EXPECT_EQ (choice.mode, alone.mode);
    // The literal values catch an error that both calls above would share.
    EXPECT_EQ (choice.key, 9);
    EXPECT_EQ (choice.mode, 1);
}

TEST (BeatChroma, SumsTheFramesOfEachIntervalAndLeavesFramesBeforeTheFirstBeatOut)
{
    const std::vector<PitchProfile> treble { profileOf ({ 0 }), profileOf ({ 4 }), profileOf ({ 7 }), profileOf ({ 11 }), profileOf ({ 2 }) };
    const std::vector<PitchProfile> bass { profileOf ({ 0 }), profileOf ({ 0 }), profileOf ({ 7 }), profileOf ({ 7 }), profileOf ({ 2 }) };
    const std::vector<double> times { 0.1, 0.3, 0.5, 0.7, 0.9 };
    // Frame 0 lies before the first beat; frame 1 falls into the first interval, frame 2 (at 0.5) opens
    // the second, frames 3 and 4 fall into the third.
    const auto beats = chromaPerBeat (treble, bass, times, { 0.2, 0.5, 0.6, 1.0 });
    // Four beat times bound three intervals. The assertion ends the test here if the count is
    // wrong, before the entries are indexed.
    ASSERT_EQ (beats.treble.size(), 3u);
    EXPECT_EQ (beats.treble[0], profileOf ({ 4 }));
    EXPECT_EQ (beats.treble[1], profileOf ({ 7 }));
    EXPECT_EQ (beats.treble[2], profileOf ({ 11, 2 }));
    EXPECT_EQ (beats.bass[0], profileOf ({ 0 }));
    EXPECT_EQ (beats.bass[2], profileOf ({ 7, 2 }));
    // Each frame has one treble note of 1, so the energy equals the number of frames. Adding the
    // bass would double these values.
    EXPECT_EQ (beats.energy, (std::vector<float> { 1.0f, 1.0f, 2.0f }));
    EXPECT_FALSE (beats.silent);
}

namespace
{
struct RangeCase
{
    const char* name;
    std::vector<float> energies;
    // Both are beat indexes, and the last one is included in the range.
    int first, last;
};

void PrintTo (const RangeCase& c, std::ostream* os) { *os << c.name; }

class QuietEnds : public ::testing::TestWithParam<RangeCase>
{
};
} // namespace

TEST_P (QuietEnds, KeepTheBeatsFromTheFirstToTheLastWithAtLeastFifteenPercent)
{
    const auto& c = GetParam();
    std::vector<PitchProfile> treble, bass;
    std::vector<double> times, beatTimes;
    for (size_t i = 0; i < c.energies.size(); ++i)
    {
        treble.push_back (profileOf ({ 0 }, c.energies[i]));
        bass.push_back (PitchProfile {});
        // One frame in the middle of each beat makes the energy of beat i equal to energies[i].
        times.push_back ((double) i + 0.5);
        beatTimes.push_back ((double) i);
    }
    // The last beat needs an end time too, so there is one more time than there are beats.
    beatTimes.push_back ((double) c.energies.size());
    const auto beats = chromaPerBeat (treble, bass, times, beatTimes);
    EXPECT_EQ (beats.firstBeat, c.first);
    EXPECT_EQ (beats.lastBeat, c.last);
    EXPECT_FALSE (beats.silent);
}

INSTANTIATE_TEST_SUITE_P (
    BeatChroma, QuietEnds,
    ::testing::Values (RangeCase { "two bars of silence then music that fades", { 0, 0, 0, 0, 0, 0, 0, 0, 1, 0.9f, 1, 0.8f, 0.3f, 0.15f, 0.1f, 0 }, 8, 13 },
                       RangeCase { "a quiet beat inside stays", { 1, 0.01f, 1 }, 0, 2 },
                       RangeCase { "one beat with energy", { 0, 0, 0.5f, 0 }, 2, 2 },
                       RangeCase { "exactly fifteen percent counts", { 0.15f, 1 }, 0, 1 }),
    analysistest::ByName {});

TEST (BeatChroma, NoTrebleEnergyAnywhereIsSilent)
{
    // Bass alone does not count.
    const std::vector<PitchProfile> treble (4, PitchProfile {});
    const std::vector<PitchProfile> bass (4, profileOf ({ 0 }));
    // Both intervals contain two frames, so the silence comes from the empty treble and not from a
    // lack of frames.
    const auto beats = chromaPerBeat (treble, bass, { 0.1, 0.2, 0.3, 0.4 }, { 0.0, 0.25, 0.5 });
    EXPECT_TRUE (beats.silent);
}
} // namespace keymodeltest
