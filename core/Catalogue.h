#pragma once

// The built-in library of chord progressions, grouped by mood and genre, and the roman-numeral
// text they are written in ("I V vi IV", "i bVI bIII bVII", "V/VII", "Imaj7:0.5").
//
// An entry is named by its (category, entry) pair: the picker list, the mood menu's item ids and
// the favourite keys all store that pair, so the order of the tables never changes.
// The tables are built once and only read afterwards, so any thread may read them.

#include "core/Theory.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace catalogue
{

struct BuiltinProgression
{
    bool minor; // the numerals are read from a minor tonic
    const char* text; // UTF-8 roman-numeral text
    const char* name; // Russian display name (shown through translate), or nullptr
};

struct ProgressionCategory
{
    const char* name; // Russian source text, shown through translate
    uint8_t group; // 0 mood, 1 genre or collection
    std::vector<BuiltinProgression> entries;
    bool pinned; // listed before all groups, in stored order
};

inline constexpr int numBuiltinProgressions = 415;
inline constexpr int numCategories = 41;

/** All built-in entries, category by category in category order. */
extern const BuiltinProgression builtinProgressions[numBuiltinProgressions];

/** The categories with their entries; built on the first call, never changed. */
const std::vector<ProgressionCategory>& progressionCategories();

/** The tonic that the entry's numerals are read from and the mode the chain is expressed in. */
std::pair<int, int> catalogueTonicAndMode (const BuiltinProgression& entry, int key, int mode, bool moodSetsMode) noexcept;

/** Reads accidentals and one roman numeral of `token` from `position`. On success sets
    `semitones` (0..11 above the tonic) and `upper` and moves `position` past the numeral;
    on failure leaves both unchanged and `position` after the accidentals it read. */
bool parseRomanNumeral (const juce::String& token, int& position, int& semitones, bool& upper);

/** Fills `out` from the text form, with `tonic` the pitch class of "I" and the slots expressed
    in `key` and `mode`. Never fails: unknown parts fall back to the tonic and a major triad. */
void parseRomanProgression (theory::Progression& out, const char* text, int tonic, int key, int mode);

} // namespace catalogue
