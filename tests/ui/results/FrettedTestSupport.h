#pragma once

#include "core/Theory.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace frettedtest
{
/** The row of the chord quality table with this symbol suffix ("" for major). */
inline int qualityRow (const char* suffix)
{
    for (size_t q = 0; q < theory::chordQualityTable.size(); ++q)
        if (std::strcmp (theory::chordQualityTable[q].suffix, suffix) == 0)
            return (int) q;
    throw std::invalid_argument (std::string ("no chord quality ") + suffix);
}

/** A chord as the chord services build it: root, the quality's intervals, an optional slash bass. */
inline theory::Chord chordOf (int root, int quality, int bass = -1)
{
    theory::Chord chord;
    const auto& row = theory::chordQualityTable[(size_t) quality];
    chord.root = root;
    chord.count = row.count;
    chord.intervals = row.intervals;
    chord.quality = quality;
    chord.bass = bass;
    return chord;
}

inline theory::Chord chordOf (int root, const char* suffix, int bass = -1) { return chordOf (root, qualityRow (suffix), bass); }
} // namespace frettedtest
