#pragma once

namespace synth
{

// One patch of the two-operator FM voice with an extra decaying sine partial (category 9).
struct FmPatch
{
    float modRatio;
    float modIndex;
    float indexDecay; // s
    float indexFloor;
    float partialRatio;
    float partialLevel;
    float partialDecay; // s
    float ampDecay; // s at note 48; 0 = the level holds
    float attack; // s
    float release; // s
    float level;
};

static_assert (sizeof (FmPatch) == 11 * sizeof (float), "an FM patch is 11 floats");

inline constexpr int fmPatchCount = 3;

// Rows by patch number: 0 DX electric piano, 1 DX bells, 2 M1 house organ.
extern const FmPatch fmPatches[fmPatchCount];

// The row for a table entry's patch number, clamped to the valid rows.
const FmPatch& fmPatchFor (int patch) noexcept;

} // namespace synth
