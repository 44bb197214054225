#pragma once

// Fingerings of a chord for a six-string guitar in standard tuning and for a re-entrant G C E A
// ukulele: the one standard shape of a chord, and for the guitar a short list of shapes up the neck
// between which the user steps. Common chords come from fixed tables; every other chord is found by a
// deterministic cost search over fret windows in single-precision floats, in which a combination
// replaces the best only when it is strictly cheaper (so the first one met wins ties; doubles would
// change which).
//
// The searches are pure functions of the chord. Their results live in caches for the whole process,
// handed out by reference, because the views ask for them many times a second while they repaint.
// Message thread only: the caches carry no lock.

#include "core/Theory.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TonvexProcessor;

namespace guitar
{

/** The open strings of the guitar, lowest (string 0) first: E A D G B E. */
inline constexpr std::array<int32_t, 6> guitarTuning { 40, 45, 50, 55, 59, 64 };

/** The open strings of the ukulele, string 0 to 3: G C E A with the G above the C. */
inline constexpr std::array<int32_t, 4> ukuleleTuning { 67, 60, 64, 69 };

/** One fingering. A ukulele shape uses strings 0 to 3 and holds -1 in the last two. */
struct GuitarShape
{
    std::array<int32_t, 6> frets { -1, -1, -1, -1, -1, -1 }; // -1 muted, 0 open, n fretted at n
    int32_t baseFret = 1; // first fret a diagram shows
    int32_t barreFret = 0; // 0: no barre
    int32_t barreFrom = 0; // lowest string under the barre (read only while barreFret > 0)
    int32_t barreTo = 0; // highest string under the barre
    bool valid = false; // false: nothing was found and the shape is empty
    int32_t stringCount = 6;

    bool operator== (const GuitarShape& other) const noexcept
    {
        return frets == other.frets && baseFret == other.baseFret && barreFret == other.barreFret && barreFrom == other.barreFrom && barreTo == other.barreTo && valid == other.valid && stringCount == other.stringCount;
    }
};

/** The empty shape: every string muted, no barre, not valid. */
GuitarShape emptyShape (int32_t stringCount = 6) noexcept;

/** The row of theory::chordQualityTable whose tone count and intervals equal the chord's, the first
    such; -1 when none does. The chord's stored quality field is not consulted. */
int matchQuality (const theory::Chord& chord) noexcept;

/** The name under which the guitar shape caches and the chosen fingerings know a chord: root, ":",
    bass (-1 when none), then "," and each interval, in decimal. C major is "0:-1,0,4,7". */
juce::String shapeCacheKey (const theory::Chord& chord);

/** Base fret and barre completed from six frets; valid, six strings. */
GuitarShape finishShape (const std::array<int32_t, 6>& frets) noexcept;

/** The standard guitar shape of a chord (open table, movable table, then the search), cached. */
const GuitarShape& find (const theory::Chord& chord);

/** Up to ten guitar shapes up the neck, the standard shape first when it is valid; cached, may be empty. */
const std::vector<GuitarShape>& variants (const theory::Chord& chord);

/** The ukulele shape of a chord (table, then the window search); the slash bass plays no part. Cached. */
const GuitarShape& findUkulele (const theory::Chord& chord);

/** The ukulele search in one fret window: replaces best (and bestCost) by every strictly cheaper
    combination. findUkulele carries one best across the windows 0 to 10. */
void searchUkulele (const theory::Chord& chord, int window, float& bestCost, GuitarShape& best);

/** The index of the shape the user chose for a chord name, 0 when none is stored. */
int chosenGuitarVariant (const TonvexProcessor& processor, const juce::String& chordName);

/** The guitar shape a view shows for a chord: the chosen entry of its variants, the index kept
    inside the list (negative counts as 0), or the standard shape when the list is empty. */
const GuitarShape& chosenShape (const TonvexProcessor& processor, const theory::Chord& chord);

/** Six frets written as a diagram reads them, lowest string first, "x" for muted: "x32010". Frets
    above 9 are written in parentheses, "x(10)(12)..."; a ukulele shape gives its four strings. */
std::string fretText (const GuitarShape& shape);

} // namespace guitar
