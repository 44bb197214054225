#pragma once

// The music behind the modulation planner, free of any view: the chord label of a slot in the
// key in effect there, the short chord routes from one key to another, and the chain edit that
// inserts a route with its key change.

#include "core/Theory.h"

#include <juce_core/juce_core.h>

#include <array>
#include <functional>
#include <vector>

namespace chords
{

/** One chord of a route. */
struct RouteChord
{
    int32_t root = 0; // pitch class 0..11
    int32_t quality = 0; // row 0..26 of the chord-quality table
};

/** One route: 1 to 3 chords, the last always the tonic chord of the target key. */
struct Route
{
    const char* name = ""; // Russian source text, translated only when shown
    std::vector<RouteChord> chords;
    int32_t pivotFrom = -1; // common-chord route: degree of the shared chord in the source key
    int32_t pivotTo = -1; // and in the target key; -1 on every other route
};

using RouteList = std::vector<Route>;

// Target degrees tried for a common chord, in this order: ii, IV, vi, iii, vii.
inline constexpr std::array<int, 5> pivotDegreeOrder { 1, 3, 5, 2, 6 };

/** The root offset above the tonic, third and fifth of the triad on degree k (0..6) of a mode. */
struct ScaleTriad
{
    int rootOffset = 0;
    int third = 0;
    int fifth = 0;
};

/** A key that a key change is often aimed at, seen from another key. */
struct KeyTarget
{
    const char* label = ""; // Russian source text, translated only when shown
    int32_t tonic = 0; // 0..11
    int32_t mode = 0; // 0..8
};

/** The six usual targets from a key, in the order the menus and the planner offer them: the
    dominant, the subdominant, the relative major (from a minor mode) or minor (from the others),
    the parallel key, a half step up and a whole step up, each in the source's mode unless it
    names one. */
std::vector<KeyTarget> usualKeyTargets (int tonic, int mode);

/** The chord symbol of slot i spelled in the key in effect there (the index is limited to the
    32 slots; callers pass one below the count). */
juce::String chordLabelInKey (const theory::Progression& progression, int i, int homeTonic, int homeMode);

/** The first three-note row of the chord-quality table with this third and fifth; major when none. */
int triadQuality (int third, int fifth) noexcept;

/** The triad on degree k (taken modulo 7) of a mode (limited to 0..8). */
ScaleTriad scaleTriad (int mode, int k) noexcept;

/** Up to seven routes from one key to another in a fixed order of recipes, without repeats;
    none when the keys are the same. Tonics are taken modulo 12 and modes limited to 0..8. */
RouteList modulationRoutes (int fromTonic, int fromMode, int toTonic, int toMode);

/** What a route insertion needs, captured when the user clicks. */
struct RouteInsertion
{
    std::vector<RouteChord> chords; // the route's chords (a copy)
    int afterSlot = -1; // the chords go after this slot (-1: at the start)
    int homeKey = 0, homeMode = 0; // the `key` and `mode` parameters at the click
    int targetTonic = 0, targetMode = 0;
    double chordBars = 1.0; // length of each inserted chord (0.5 or 1)
    bool carry = false; // later chords move to the new key instead of keeping their sound
};

/** Inserts a route after a slot and puts the key change on its last chord. Returns the index of
    the first inserted slot, or -1, with the chain unchanged, when the route is empty or the
    chain would grow beyond 32 slots. */
int insertRoute (theory::Progression& progression, const RouteInsertion& insertion);

/** The same as an edit function for the chain's edit protocol; `result` receives the index of
    the first inserted slot and keeps -1 when nothing was inserted. It must outlive the call. */
std::function<void (theory::Progression&)> insertRouteEdit (RouteInsertion insertion, int& result);

} // namespace chords
