#pragma once

// Two later words on the key. A key written in the file name (Am, F#_major, take_d) wins outright.
// Otherwise, once a loop is found, the key is chosen again from the key model's scores plus the share
// of the loop that the tonic chord holds, since a loop usually comes back to its tonic.

#include "analysis/Loops.h"

#include <array>
#include <string>

namespace audiochords
{

struct NamedKey
{
    bool found = false;
    int key = 0; // tonic pitch class
    int mode = 0; // 0 major, 1 minor
};

/** The first word of the name (split at spaces, underscores and "-.()[]", lower-cased) that is a note
    name, sharp or flat, alone or followed by "m", "min", "minor", "maj" or "major". The word "a"
    alone is an ordinary word. */
NamedKey keyFromName (const std::string& name);

/** The key whose model score plus twice the loop's share of its tonic triad is highest: major keys on
    C .. B, then minor keys, the first met winning ties. Sevenths count as their triads. */
NamedKey keyFromLoop (const SongLoop& loop, const std::array<double, 24>& keyScores);

} // namespace audiochords
