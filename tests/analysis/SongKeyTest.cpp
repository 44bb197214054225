#include "analysis/SongKey.h"

#include "analysis/BeatChords.h"

#include "tests/analysis/CaseNames.h"
#include "tests/analysis/ChordNames.h"

#include <gtest/gtest.h>

#include <ostream>

namespace songkeytest
{
using namespace audiochords;
using analysistest::stateOf;

namespace
{
struct NameCase
{
    const char* name;
    bool found;
    int key, mode;
    const char* label = nullptr; // the case's name where two file names differ only in capitals
};

void PrintTo (const NameCase& c, std::ostream* os) { *os << c.name; }

class KeyFromName : public ::testing::TestWithParam<NameCase>
{
};
} // namespace

TEST_P (KeyFromName, TakesTheFirstWordThatIsAKey)
{
    const auto& c = GetParam();
    const auto named = keyFromName (c.name);
    EXPECT_EQ (named.found, c.found);
    if (c.found)
    {
        EXPECT_EQ (named.key, c.key);
        EXPECT_EQ (named.mode, c.mode);
    }
}

INSTANTIATE_TEST_SUITE_P (Analysis, KeyFromName,
                          ::testing::Values (NameCase { "Song_Am_120bpm", true, 9, 1 },
                                             NameCase { "song-in-F#", true, 6, 0 },
                                             NameCase { "Bbmaj7", false, 0, 0 },
                                             NameCase { "a_song", false, 0, 0 },
                                             NameCase { "A_song", false, 0, 0, "capital A_song" },
                                             NameCase { "take_d", true, 2, 0 },
                                             NameCase { "Cm_Em", true, 0, 1 },
                                             NameCase { "riff (Ebminor).final", true, 3, 1 },
                                             NameCase { "groove [Db]", true, 1, 0 },
                                             NameCase { "Gmaj loop", true, 7, 0 },
                                             NameCase { "f#min 90", true, 6, 1 },
                                             NameCase { "bass and drums", false, 0, 0 },
                                             NameCase { "Am7 vamp", false, 0, 0 },
                                             NameCase { "", false, 0, 0 }),
                          [] (const auto& testCase)
                          { return analysistest::camelName (testCase.param.label != nullptr ? testCase.param.label : testCase.param.name); });

namespace
{
SongLoop loopOf (std::initializer_list<const char*> bars)
{
    SongLoop loop;
    for (const char* bar : bars)
        loop.chords.push_back ({ stateOf (bar), 1.0, 0, 0, 0 });
    loop.loopLength = (int) loop.chords.size();
    return loop;
}

std::array<double, 24> scoresWith (std::initializer_list<std::pair<int, double>> entries)
{
    std::array<double, 24> scores {};
    for (auto [index, score] : entries)
        scores[(size_t) index] = score;
    return scores;
}
} // namespace

TEST (KeyFromLoop, TheTonicsShareOfTheLoopIsAddedToTheModelsScore)
{
    const auto cAmFG = loopOf ({ "C", "Am", "F", "G" });
    // With equal model scores C major, F major, G major and A minor each gain 0.5: the first met wins.
    auto k = keyFromLoop (cAmFG, {});
    EXPECT_EQ (k.key, 0);
    EXPECT_EQ (k.mode, 0);
    // Among them, the model decides.
    k = keyFromLoop (cAmFG, scoresWith ({ { 12 + 9, 0.1 } }));
    EXPECT_EQ (k.key, 9);
    EXPECT_EQ (k.mode, 1);
    k = keyFromLoop (cAmFG, scoresWith ({ { 7, 0.01 } }));
    EXPECT_EQ (k.key, 7);
    EXPECT_EQ (k.mode, 0);
    // C, C, F, G adds 1.0 to C major and 0.5 to F and G major: a model lead under 0.5 loses to it.
    k = keyFromLoop (loopOf ({ "C", "C", "F", "G" }), scoresWith ({ { 5, 0.45 }, { 7, 0.45 } }));
    EXPECT_EQ (k.key, 0);
    EXPECT_EQ (k.mode, 0);
    // A key the loop does not touch can still win on its score.
    k = keyFromLoop (cAmFG, scoresWith ({ { 12 + 4, 2.0 } }));
    EXPECT_EQ (k.key, 4);
    EXPECT_EQ (k.mode, 1);
}

TEST (KeyFromLoop, SeventhsCountAsTheirTriads)
{
    auto loop = loopOf ({ "Dm", "G", "Am", "Am" });
    loop.chords[2].kind = 8; // Am7
    loop.chords[3].kind = 8;
    const auto k = keyFromLoop (loop, {});
    EXPECT_EQ (k.key, 9);
    EXPECT_EQ (k.mode, 1);
}
} // namespace songkeytest
