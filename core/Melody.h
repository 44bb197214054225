#pragma once

// The automatically composed melody over a chain.
//
// Composition is a pure function of the chain and the settings: one generator, seeded from
// melSeed, is drawn from in a fixed order by the rhythm phase (melodyOnsets) and then by the
// note phase (melodyNotes), so the same inputs always give the same notes. Nothing here keeps
// state between calls or touches shared data, so any thread may compose; the processor does it
// on the message thread, never per audio block (the phases allocate their result lists).

#include "core/Theory.h"

#include <cstdint>
#include <vector>

namespace theory
{

/** The metre limits a melody is composed for, in quarter notes: bars of at most 16 quarters and
    beats of at least a sixteenth. Callers keep their metre inside them (the processor does). */
inline constexpr double longestMelodyBar = 16.0;
inline constexpr double shortestMelodyBeat = 0.25;

/** The most notes a melody over a chain within those limits can hold: one note per finest grid
    step (a third of the shortest beat) over 32 slots of 8 bars of the longest bar. The audio
    thread's copy of the melody is made this large before playback. */
inline constexpr int maxMelodyNotes = maxSlots * 8 * (int) longestMelodyBar * (int) (3.0 / shortestMelodyBeat);

/** Rhythm kinds of MelodySettings::melRhythm, in the order of the parameter's choices.
    Any other value acts as Auto. */
enum class MelodyRhythmKind : int32_t
{
    automatic = 0,
    even = 1,
    syncopated = 2,
    triplets = 3,
    dotted = 4,
    longNotes = 5,
};

/** Everything the composer reads besides the chain. */
struct MelodySettings
{
    int32_t key = 0; // tonic pitch class of the home key, 0..11
    int32_t mode = 0; // row of modeTable, 0..8
    double barLength = 4.0; // quarter-note beats per bar (4/4: 4, 3/4: 3, 6/8: 3, 12/8: 6)
    double beatLength = 1.0; // quarter-note beats per metre beat; 1.5 in compound metres
    int32_t melLo = 55; // lowest and highest MIDI note; callers make melHi >= melLo + 5
    int32_t melHi = 84;
    float melIntensity = 0.5f; // nominally 0..1, clamped by the composer
    float melComplexity = 0.35f;
    int32_t melSeed = 1;
    int32_t melRhythm = 0; // MelodyRhythmKind

    // The user's melody rhythm laid out in sixteenth steps. Empty sequences stand for "absent":
    // an empty userSteps means no user rhythm, missing accents read as false and missing degrees
    // as 99 (the composer chooses).
    std::vector<int32_t> userSteps; // per step: length in sixteenths of the note starting there, 0 = none
    std::vector<bool> userAccents; // per step: that note is accented
    std::vector<int32_t> userDegrees; // per step: allowed tones above (+) / below (-) the chord's reference note
};

/** Result of the rhythm phase, input of the note phase. */
struct MelodyOnsets
{
    std::vector<double> times; // onset times in beats, ascending, each below totalBeats
    bool fromUser = false; // the onsets come from the user rhythm
    std::vector<double> lengths; // with fromUser: user length of each onset in beats
    std::vector<bool> accents; // with fromUser: accent of each onset
    std::vector<int32_t> degrees; // with fromUser: fixed degree of each onset (99 = free)
    double step = 0.5; // grid step in beats
    int32_t phraseBars = 1; // phrase length in bars, 1..4
    double totalBeats = 0.0; // length of the chain in beats
};

/** The composer's random generator: the 48-bit linear congruential generator of drand48 on a
    64-bit state seeded from melSeed. Only bits 16..47 are ever read. */
class MelodyRandom
{
public:
    explicit MelodyRandom (int32_t seed) noexcept;

    /** Uniform in [0, 1 - 2^-23], single precision. */
    float uniform() noexcept;

    /** `count` uniform draws at once: exactly what as many calls of uniform() give, worked out
        side by side instead of one after the other. */
    void uniforms (float* out, int count) noexcept;

    /** A whole number 0..4. */
    int pick5() noexcept;

    /** One uniform draw that succeeds below p (so p > 1 always succeeds, p <= 0 never);
        the draw is consumed whatever p is. */
    bool chance (float p) noexcept;

    uint64_t state() const noexcept { return value; }

private:
    uint32_t next() noexcept;

    uint64_t value;
};

/** The rhythm phase: when notes start. Draws from `random` (the templates first). */
MelodyOnsets melodyOnsets (const Progression& progression, const MelodySettings& settings,
                           MelodyRandom& random);

/** The note phase: a pitch, length and velocity for each onset, continuing the draws of the
    same generator. One note per onset, in onset order. */
std::vector<MelodyNote> melodyNotes (const Progression& progression, const MelodySettings& settings,
                                     const MelodyOnsets& onsets, MelodyRandom& random);

/** The whole composer: seeds a fresh generator from melSeed and runs both phases.
    Notes ascend by start; the whole chain is composed. */
std::vector<MelodyNote> composeMelody (const Progression& progression, const MelodySettings& settings);

} // namespace theory
