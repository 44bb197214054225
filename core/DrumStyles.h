#pragma once

#include "core/DrumSounds.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace theory
{

// One drum sound's step pattern within a groove. The pattern holds one character per step,
// for one bar or two: "." rest, "X" accent, "x" normal, "o" soft, "g" ghost, "r" three quick
// hits, "t" two quick hits.
struct DrumLane
{
    int32_t sound = drumKick;
    float minComplexity = 0.0f; // plays while the drum complexity is at least this
    float maxComplexity = 2.0f; // and below this (2.0: no upper bound)
    const char* pattern = ""; // static text, never freed
};

// One drum groove. Texts are static UTF-8 and live until the process ends.
struct DrumStyle
{
    const char* name = "";
    const char* group = ""; // Russian heading the picker lists the groove under
    double barBeats = 4.0; // bar length in quarter notes
    int32_t steps = 16; // pattern steps in one bar
    bool swing = false; // always swung at least 0.55
    std::vector<DrumLane> lanes; // hits of one step come in this order
};

// The plain groove of one fixed metre, standing in where no drum style fits the metre.
// Its style's lanes point into its own texts, so a groove is allocated once and never moves.
struct MeterGroove
{
    double barBeats = 4.0;
    double beatLength = 1.0;
    std::string kick, snare, hat;
    DrumStyle style;
};

// The 28 built-in grooves in choice order (choice k of the drum-style parameter is row k - 1).
const std::vector<DrumStyle>& drumStyles();

// One plain groove per row of the fixed metre table, in its order.
const std::vector<std::unique_ptr<MeterGroove>>& meterTable();

// Builds every drum table; call it before any audio block (the processor's prepareToPlay does), so
// the audio thread never builds one.
void initDrumTables();

// Index of the first groove named exactly `name`, or 0 when none is.
int drumStyleByName (const char* name) noexcept;

// Index of the groove that suits an accompaniment style's name in a metre.
int findDrumStyle (const char* styleName, double barBeats, double beatLength) noexcept;

// The groove to play for a drum-style choice (0 follows the accompaniment style), the
// accompaniment style's name and the metre in effect: a row of drumStyles() or a metre groove.
// The result lives as long as the process; hold it by reference (a copy would allocate its lanes).
const DrumStyle& resolveDrumStyle (int choice, const char* styleName, double barBeats, double beatLength) noexcept;

// Same, with an accompaniment style's name as the style record holds it. The framework's
// strings keep UTF-8 inside, so reading the raw text neither allocates nor locks.
inline const DrumStyle& resolveDrumStyle (int choice, const juce::String& styleName, double barBeats, double beatLength) noexcept
{
    return resolveDrumStyle (choice, styleName.toRawUTF8(), barBeats, beatLength);
}

} // namespace theory
