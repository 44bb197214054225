// The ladder a drawn melody degree counts in: rows of the melody grid are its steps, so step 2 must
// be the chord's third and step 4 its fifth under every chord, the steps between must come from the
// scale in force, and every tone the composer may choose must stand on some step (or a melody taken
// into the grid could not be drawn).

#include "core/DegreeLadder.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace degreeladdertest
{
using namespace theory;

namespace
{
PitchClassFlags scaleOf (int key, int mode)
{
    PitchClassFlags scale {};
    for (int interval : modeTable[(size_t) mode].intervals)
        scale[(size_t) pitchClass (key + interval)] = true;
    return scale;
}

// The harmony of a one-chord chain in a key, through the same path the composer takes.
HarmonyAtBeat harmonyOf (const Slot& slot, int key, int mode)
{
    Progression chain;
    chain.count = 1;
    chain.slots[0] = slot;
    return harmonyAtBeat (chain, key, mode, 4.0, 55, 84, 0.0);
}

Slot degreeSlot (int degree, int type = 0)
{
    Slot s;
    s.degree = degree;
    s.type = type;
    return s;
}

Slot chromaticSlot (int rootSemi, int quality, int bassSemi = -1)
{
    Slot s;
    s.chromatic = true;
    s.rootSemi = rootSemi;
    s.quality = quality;
    s.bassSemi = bassSemi;
    return s;
}

std::string namesOf (const DegreeLadder& ladder, int root)
{
    std::string names;
    for (int step : ladder)
        names += std::string (names.empty() ? "" : " ") + keyNames[(size_t) pitchClass (root + step)];
    return names;
}

int qualityRow (const char* suffix)
{
    for (int q = 0; q < numChordQualities; ++q)
        if (std::string (chordQualityTable[(size_t) q].suffix) == suffix)
            return q;
    ADD_FAILURE() << "no quality " << suffix;
    return 0;
}
} // namespace

//==============================================================================
struct LadderCase
{
    const char* name;
    int key, mode;
    Slot slot;
    const char* ladder; // the seven steps' pitch classes from the root up
};

void PrintTo (const LadderCase& c, std::ostream* os) { *os << c.name; }

class ChordLadders : public ::testing::TestWithParam<LadderCase>
{
};

TEST_P (ChordLadders, HoldTheChordsToneOnItsStepAndTheScaleBetween)
{
    const auto& c = GetParam();
    const auto harmony = harmonyOf (c.slot, c.key, c.mode);
    EXPECT_EQ (namesOf (degreeLadder (harmony), harmony.chord.root), c.ladder);
}

INSTANTIATE_TEST_SUITE_P (
    Chords, ChordLadders,
    ::testing::Values (
        // Chords of the scale: the scale from the chord's root, whatever the mode.
        LadderCase { "CMajorTonic", 0, 0, degreeSlot (0), "C D E F G A B" },
        LadderCase { "CMajorSubdominant", 0, 0, degreeSlot (3), "F G A B C D E" },
        LadderCase { "CMajorDominantSeventh", 0, 0, degreeSlot (4, 3), "G A B C D E F" },
        LadderCase { "CMajorLeadingToneDiminished", 0, 0, degreeSlot (6), "B C D E F G A" },
        LadderCase { "AMinorTonic", 9, 1, degreeSlot (0), "A B C D E F G" },
        LadderCase { "EPhrygianSubdominantNinth", 4, 3, degreeSlot (3, 4), "A B C D E F G" },
        LadderCase { "AHarmonicMinorDominant", 9, 7, degreeSlot (4), "E F Ab A B C D" },
        LadderCase { "CHarmonicMinorAugmentedMediant", 0, 7, degreeSlot (2), "Eb F G Ab B C D" },
        // A sus chord or a chord without a third leaves the third's step to the scale; its second
        // or fourth stands on its own step.
        LadderCase { "CMajorSus2", 0, 0, degreeSlot (0, 1), "C D E F G A B" },
        LadderCase { "DDorianSus4", 2, 2, degreeSlot (0, 2), "D E F G A B C" },
        LadderCase { "ChromaticSus4OffTheScale", 0, 0, chromaticSlot (1, qualityRow ("sus4")), "C# D E F# Ab A B" },
        // Tones off the scale: the chord's own, and the scale around them.
        LadderCase { "CMajorBorrowedFlatSeven", 0, 0, chromaticSlot (10, 0), "Bb C D E F G A" },
        LadderCase { "CMajorSecondaryDominantOfTheSixth", 0, 0, chromaticSlot (4, qualityRow ("7")), "E F Ab A B C D" },
        LadderCase { "CMajorSecondaryDominantOfTheFifth", 0, 0, chromaticSlot (2, qualityRow ("7")), "D E F# G A B C" },
        LadderCase { "CMajorMinorSubdominant", 0, 0, chromaticSlot (5, qualityRow ("m")), "F G Ab B C D E" },
        LadderCase { "CMajorNeapolitan", 0, 0, chromaticSlot (1, 0), "C# D F G Ab A B" },
        LadderCase { "CMajorAugmentedTonic", 0, 0, chromaticSlot (0, qualityRow ("aug")), "C D E F Ab A B" },
        LadderCase { "CMajorDiminishedSeventh", 0, 0, chromaticSlot (11, qualityRow ("dim7")), "B C D E F G Ab" },
        LadderCase { "CMajorAddedSixth", 0, 0, chromaticSlot (5, qualityRow ("6")), "F G A B C D E" },
        LadderCase { "CMajorSlashBassOnTheSeventh", 0, 0, chromaticSlot (0, 0, 10), "C D E F G A Bb" }),
    [] (const auto& info)
    { return std::string (info.param.name); });

// A chord of two tones (a power chord) is not in the palettes' tables; a ladder made for one still
// takes the third and the steps around the fifth from the scale.
TEST (Ladders, APowerChordTakesItsThirdFromTheScale)
{
    Chord power;
    power.root = 9;
    power.count = 2;
    power.intervals = { 0, 7 };
    // Every scale tone choosable: all seven must stand on the ladder.
    EXPECT_EQ (namesOf (degreeLadder (power, scaleOf (0, 0), scaleOf (0, 0)), 9), "A B C D E F G");
    EXPECT_EQ (namesOf (degreeLadder (power, scaleOf (9, 7), scaleOf (9, 7)), 9), "A B C D E F Ab");
}

//==============================================================================
// Every chord a slot can give, in every key and mode: the chord's third, fifth and seventh stand on
// steps 2, 4 and 6, and every tone the composer may choose stands on a step. A slash bass may crowd
// more than seven choosable tones together, which no ladder of seven can hold; up to seven, they
// all stand on it still.
namespace
{
void expectLadderHolds (const HarmonyAtBeat& h, bool chordSteps, const std::string& what)
{
    const auto ladder = degreeLadder (h);
    ASSERT_EQ (ladder[0], 0) << what;
    for (int s = 1; s < ladderSteps; ++s)
        ASSERT_LT (ladder[(size_t) s - 1], ladder[(size_t) s]) << what;
    ASSERT_LT (ladder[6], 12) << what;

    PitchClassFlags onLadder {};
    for (int step : ladder)
        onLadder[(size_t) pitchClass (h.chord.root + step)] = true;
    int choosable = 0;
    for (int pc = 0; pc < 12; ++pc)
        choosable += h.allowed[(size_t) pc] ? 1 : 0;
    if (choosable <= ladderSteps)
        for (int pc = 0; pc < 12; ++pc)
            ASSERT_TRUE (!h.allowed[(size_t) pc] || onLadder[(size_t) pc]) << what << ": " << keyNames[(size_t) pc] << " is off " << namesOf (ladder, h.chord.root);

    if (!chordSteps)
        return;
    PitchClassFlags own {};
    for (int k = 0; k < h.chord.count; ++k)
        own[(size_t) pitchClass (h.chord.intervals[(size_t) k])] = true;
    const int third = own[4] ? 4 : own[3] ? 3
                                          : -1;
    const int fifth = own[7] ? 7 : own[6] ? 6
        : own[8]                          ? 8
                                          : -1;
    const int seventh = own[10] ? 10 : own[11] ? 11
        : (fifth == 6 && own[9])               ? 9
                                               : -1;
    for (const auto& [step, tone] : { std::pair { 2, third }, std::pair { 4, fifth }, std::pair { 6, seventh } })
        if (tone >= 0)
            ASSERT_EQ (ladder[(size_t) step], tone) << what << ": step " << step << " of " << namesOf (ladder, h.chord.root);
}
} // namespace

TEST (Ladders, EveryChordOfEveryKeyHoldsItsTonesAndEveryChoosableTone)
{
    for (int key = 0; key < 12; ++key)
        for (int mode = 0; mode < numModes; ++mode)
        {
            const auto where = std::string (keyNames[(size_t) key]) + " mode " + std::to_string (mode);
            for (int degree = 0; degree < 7; ++degree)
                for (int type = 0; type < numChordTypes; ++type)
                    expectLadderHolds (harmonyOf (degreeSlot (degree, type), key, mode), true,
                                       where + " degree " + std::to_string (degree) + " type " + std::to_string (type));
            for (int root = 0; root < 12; ++root)
                for (int quality = 0; quality < numChordQualities; ++quality)
                {
                    const auto chord = where + " root " + std::to_string (root) + " " + chordQualityTable[(size_t) quality].suffix;
                    expectLadderHolds (harmonyOf (chromaticSlot (root, quality), key, mode), true, chord);
                    if (key == 0 && (mode == 0 || mode == 7)) // slash basses: two modes are enough to meet every crowding
                        for (int bass = 0; bass < 12; ++bass)
                            expectLadderHolds (harmonyOf (chromaticSlot (root, quality, bass), key, mode), false, chord + "/" + std::to_string (bass));
                }
        }
}

//==============================================================================
TEST (Degrees, CountStepsOfTheLadderAndOctavesFromTheReference)
{
    const DegreeLadder major { 0, 2, 4, 5, 7, 9, 11 };
    struct Case
    {
        int degree, pitch;
    };
    for (const auto& c : std::initializer_list<Case> { { 0, 60 }, { 1, 62 }, { 2, 64 }, { 4, 67 }, { 6, 71 }, { 7, 72 }, { 11, 79 }, { -1, 59 }, { -3, 55 }, { -4, 53 }, { -7, 48 }, { -8, 47 } })
    {
        EXPECT_EQ (pitchOfDegree (major, 60, c.degree), c.pitch) << "degree " << c.degree;
        EXPECT_EQ (degreeOfPitch (major, 60, c.pitch), c.degree) << "pitch " << c.pitch;
    }
    // A pitch off the ladder counts as the step below it; MIDI's ends hold any degree, even a damaged one.
    EXPECT_EQ (degreeOfPitch (major, 60, 61), 0);
    EXPECT_EQ (degreeOfPitch (major, 60, 58), -2);
    EXPECT_EQ (pitchOfDegree (major, 60, 1000), 127);
    EXPECT_EQ (pitchOfDegree (major, 60, -1000), 0);
    EXPECT_EQ (pitchOfDegree (major, 60, std::numeric_limits<int>::min()), 0);
    EXPECT_EQ (pitchOfDegree (major, 60, std::numeric_limits<int>::max()), 127);
}

} // namespace degreeladdertest
