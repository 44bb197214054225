#pragma once

#include <cstdint>
#include <vector>

namespace synth
{

// Synthesis algorithm of a row; voices clamp the stored value to 0-9.
enum class Category : int32_t
{
    piano = 0,
    electricPiano = 1,
    pad = 2,
    strings = 3,
    organ = 4,
    pluck = 5,
    lead = 6,
    reedPiano = 7,
    vintage = 8,
    fm = 9
};

// One built-in sound. The sample fields (samplePrefix, loops, releaseSeconds, lowestNote,
// noteCount, layers, level) only matter while the row plays from the samples pack.
struct InstrumentDef
{
    const char* name; // Russian display name (UTF-8), shown through translate()
    const char* samplePrefix; // first part of the pack keys; nullptr for a synthesised-only row
    int32_t category; // Category value
    int32_t loops; // 1: sustained samples that get a loop when loaded
    float releaseSeconds;
    int32_t lowestNote; // MIDI note of the first zone
    int32_t noteCount; // zones, one every zoneSpacing semitones from lowestNote
    int32_t layers; // velocity layers, 1-3
    float level;
    int32_t patch; // vintage (category 8) or FM (category 9) patch row; -1 otherwise
};

inline constexpr int instrumentCount = 62;
inline constexpr int zoneSpacing = 3; // semitones between neighbouring zones
inline constexpr int maxZones = 32; // zones beyond this are never loaded
inline constexpr int maxLayers = 3;

// The process-wide table, built on first use (thread-safe) and never changed afterwards.
// Callers bound their index themselves.
const std::vector<InstrumentDef>& buildInstrumentTable();
inline const std::vector<InstrumentDef>& instrumentTable() { return buildInstrumentTable(); }

} // namespace synth
