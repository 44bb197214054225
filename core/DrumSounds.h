#pragma once

#include <array>
#include <cstddef>

namespace theory
{

// The drum sounds are named by index everywhere (groove lanes, hits, the kits' voices);
// the General MIDI note of each index is fixed here once.
enum DrumSound : int
{
    drumKick = 0,
    drumSnare = 1,
    drumRim = 2,
    drumClap = 3,
    drumClosedHat = 4,
    drumPedalHat = 5,
    drumOpenHat = 6,
    drumLowTom = 7,
    drumHighTom = 8,
    drumCrash = 9,
    drumRide = 10,
    drumRideBell = 11,
    drumTambourine = 12,
    drumCowbell = 13,
    drumShaker = 14,
    drumConga = 15,
    drumClaves = 16
};

inline constexpr int drumSoundCount = 17;

// kick, snare, rim, clap, closed hi-hat, pedal hi-hat, open hi-hat, low tom, high tom,
// crash, ride, ride bell, tambourine, cowbell, shaker, conga, claves
inline constexpr std::array<int, drumSoundCount> drumGmNotes {
    36, 38, 37, 39, 42, 44, 46, 45, 48, 49, 51, 53, 54, 56, 70, 63, 75
};

// A sound index from outside the table is held to its nearest end, so a damaged index
// still yields a drum note and never reads past the table.
constexpr int drumGmNote (int sound) noexcept
{
    return drumGmNotes[(std::size_t) (sound < 0 ? 0 : (sound >= drumSoundCount ? drumSoundCount - 1 : sound))];
}

} // namespace theory
