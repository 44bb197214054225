/*
 * Holds the FM patch figures and the voice code that plays them. The table is written by field and
 * turned into one FmPatch per column at compile time. startFm picks a patch and resets phases and
 * decays; it must run before fmSample, which reads the stored patch and moves that state on by one
 * sample per call.
 */
#include "instruments/FmPatches.h"

#include "instruments/SynthVoice.h"

#include <algorithm>
#include <cmath>

namespace synth
{
namespace
{
constexpr int fieldCount = 11;

// One line per field, one column per patch.
constexpr float patchColumns[fieldCount][fmPatchCount] = {
    // field                                columns: patch 0, 1, 2, ...
    /*  0 modRatio                     */ { 1, 3.5f, 1 },
    /*  1 modIndex                     */ { 1.9f, 3.2f, 1.1f },
    /*  2 indexDecay (s)               */ { 0.55f, 1.6f, 0.08f },
    /*  3 indexFloor                   */ { 0.18f, 0.25f, 0.55f },
    /*  4 partialRatio                 */ { 14, 7, 8 },
    /*  5 partialLevel                 */ { 0.28f, 0.1f, 0.35f },
    /*  6 partialDecay (s)             */ { 0.045f, 0.4f, 0.012f },
    /*  7 ampDecay (s, 0 = none)       */ { 2.6f, 3.8f, 0 },
    /*  8 attack (s)                   */ { 0.002f, 0.001f, 0.003f },
    /*  9 release (s)                  */ { 0.35f, 1.2f, 0.09f },
    /* 10 level                        */ { 0.32f, 0.24f, 0.22f },
};

// The fields are passed by position, so the table's lines must keep the order of FmPatch's
// members.
constexpr FmPatch column (int p)
{
    const auto f = [p] (int field)
    { return patchColumns[field][p]; };
    return FmPatch { f (0), f (1), f (2), f (3), f (4), f (5), f (6), f (7), f (8), f (9), f (10) };
}
} // namespace

// A new patch needs a further column call here as well as a higher count; an element left out
// would be all zeros.
constexpr FmPatch fmPatches[fmPatchCount] = { column (0), column (1), column (2) };

const FmPatch& fmPatchFor (int patch) noexcept
{
    return fmPatches[std::clamp (patch, 0, fmPatchCount - 1)];
}

//==============================================================================
// The FM engine of the voice: one modulator, one carrier and an extra decaying sine partial.

void Voice::startFm (int midiNote, int patch) noexcept
{
    const auto& q = fmPatchFor (patch);
    fmPatch = &q;
    fmPhases[0] = fmPhases[1] = fmPhases[2] = 0.0f;

    // The decay halves every two octaves above note 48 and doubles below: 2.6 s becomes 1.3 s at
    // note 72. It is kept within 0.3 to 8 s.
    decayFactors[0] = q.ampDecay > 0.0f
        ? decayFactor (std::clamp (q.ampDecay * std::pow (2.0, (midiNote - 48) / -24.0), 0.3, 8.0), outputRate)
        : 1.0f;
    decayFactors[1] = decayFactor (q.indexDecay, outputRate);
    decayFactors[2] = decayFactor (q.partialDecay, outputRate);
    decayLevels[0] = decayLevels[1] = decayLevels[2] = 1.0f;

    gain = q.level;
    setEnvelope (q.attack, 0.0f, 1.0f, q.release);
}

float Voice::fmSample() noexcept
{
    const auto& q = *fmPatch;
    const float fi = (float) (frequency / outputRate);
    const float v = noteVelocity;

    const float m = std::sin (twoPi * fmPhases[0]);
    // At full velocity patch 0 falls from an index of 1.9 towards 0.18 * 1.9 = 0.34; zero velocity
    // still keeps 45% of that.
    const float index = ((1.0f - q.indexFloor) * decayLevels[1] + q.indexFloor) * (0.55f * v + 0.45f) * q.modIndex;
    const float c = std::sin (twoPi * fmPhases[1] + m * index);
    const float value = c * decayLevels[0] + std::sin (twoPi * fmPhases[2]) * v * q.partialLevel * decayLevels[2];

    // Phases and decays advance after the sample is computed, so a note starts at phase zero and
    // full level.
    fmPhases[0] = advance (fmPhases[0], q.modRatio * fi);
    fmPhases[1] = advance (fmPhases[1], fi);
    fmPhases[2] = advance (fmPhases[2], q.partialRatio * fi);

    for (int i = 0; i < 3; ++i)
        decayLevels[i] *= decayFactors[i];

    return value;
}

} // namespace synth
