#pragma once

// Chord voicing: the MIDI notes of a slot's chord for the chords part, led smoothly from slot to
// slot, and the two tone lists that pattern notes index (the arpeggio tones and the bass tones).
//
// Everything here runs on the audio thread for every pattern step: fixed arrays of eight notes,
// no allocation. slotVoicing() keeps a small cache in the caller's PlayerState so that the
// voice-leading search runs once per slot and settings, not once per step.

#include "core/Theory.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <limits>

namespace theory
{

struct Style;
struct Pattern;

/** The "voicing" setting: how the voiced chord is laid out. */
enum class VoicingChoice : int32_t
{
    close = 0,
    open = 1, // one inner tone an octave away
    noFifth = 2,
    power = 3 // root, fifth, octave
};

inline constexpr int maxVoicingNotes = 8;

/** Lowered by whole octaves until at most `high`. */
constexpr int octavesNotAbove (int note, int high) noexcept
{
    return note > high ? note - 12 * ((note - high + 11) / 12) : note;
}

/** Raised by whole octaves until at least `low`. */
constexpr int octavesNotBelow (int note, int low) noexcept
{
    return note < low ? note + 12 * ((low - note + 11) / 12) : note;
}

/** Folded into low..high by whole octaves: first lowered to at most high, then raised to at
    least low (so a range narrower than an octave favours its low end). */
constexpr int foldIntoRange (int note, int low, int high) noexcept
{
    return octavesNotBelow (octavesNotAbove (note, high), low);
}

/** A voiced chord. */
struct Voicing
{
    int32_t count = 0; // notes in use, 0..8
    std::array<int32_t, maxVoicingNotes> notes {}; // ascending; entries beyond count are 0
    int32_t bass = -1; // bass note at or above the bass range's low end; -1 until set
    int32_t melodyLow = 128; // lowest melody note over the slot; 128 when not kept under it
};

/** What the players are told for one audio block or one rendering. Filled by the caller. */
struct PlayContext
{
    const Progression* progression = nullptr;
    const Style* style = nullptr;
    const Pattern* bassFigure = nullptr; // null: the style's own bass pattern
    bool straight = false; // no swing at all
    int32_t key = 0;
    int32_t mode = 0;
    int32_t chordLo = 53;
    int32_t chordHi = 77;
    int32_t bassLo = 31;
    int32_t bassHi = 55;
    bool voiceLead = true;
    int32_t velocity = 90;
    int32_t bassVelocity = 90;
    float swing = 0.0f;
    float humanize = 0.0f;
    float humanizeVel = 0.0f;
    double barBeats = 4.0; // quarter-note beats per bar
    double beatLength = 1.0; // 1.5 in compound metres
    double beatOrigin = 0.0; // bar position p lies at beat (p - barOrigin) x barBeats + beatOrigin
    double barOrigin = 0.0;
    VoicingChoice voicing = VoicingChoice::close;
    const MelodyNote* melody = nullptr; // the composed melody to stay under, or null
    int32_t melodyCount = 0;
    int32_t melodyVersion = 0; // changes whenever the melody is recomposed
};

/** The slot being played. */
struct SlotSpan
{
    int32_t slot = 0; // index in the progression
    double start = 0.0; // beat at which the slot starts in this pass
    double end = 0.0; // beat at which it ends
    int64_t cycle = 0; // passes of the whole chain before this one (negative before the origin)
};

/** The players' own state: the voicing cache and the humanising generator. One per processor
    (used only by its audio thread) and one fresh instance per rendering. */
struct PlayerState
{
    static constexpr int numEntries = 6;
    static constexpr int64_t noKey = std::numeric_limits<int64_t>::min();

    struct Entry
    {
        int64_t cacheKey = noKey;
        int32_t hash = 0;
        Voicing result;
        Voicing base; // before the voicing choice and the melody step: what the next slot leads from
    };

    std::array<Entry, numEntries> entries {};
    uint64_t next = 0; // entries written so far; the next write goes to entry next mod 6
    Voicing lastBase;
    juce::Random random;

    /** A fresh state with a randomly seeded generator. */
    PlayerState() = default;

    /** A fresh state whose generator starts from `seed`, for a reproducible performance. */
    explicit PlayerState (juce::int64 seed) : random (seed) {}

    /** Forgets every cached voicing and the previous voicing; the generator and `next` go on. */
    void reset() noexcept;
};

/** The tones a chord is voiced with, as intervals above its root in the chord's order: all of
    them up to five tones; of larger chords the fifth, the natural eleventh of a seven-tone chord
    and the major third under an eleventh are left out. Returns how many were written. */
int chordVoiceIntervals (const Chord& chord, std::array<int32_t, maxChordTones>& out) noexcept;

/** Close position of the chord inside chordLo..chordHi (widened to an octave when narrower),
    with the inversion (floor modulo the tone count) and the bass note at or above bassLo. */
void voiceChord (Voicing& voicing, const Chord& chord, int inversion,
                 int chordLo, int chordHi, int bassLo) noexcept;

/** The voicing choice (1 open, 2 no fifth, 3 power; anything else leaves it) applied in place. */
void applyVoicingChoice (Voicing& voicing, const Chord& chord, VoicingChoice choice, int chordLo) noexcept;

/** Moves the voicing under the melody note `low` (see slotVoicing); sets melodyLow. */
void keepUnderMelody (Voicing& voicing, int low, int chordLo) noexcept;

/** The voicing of one slot as the players use it, through the state's cache. The reference
    stays valid until six further computations have replaced its entry. */
const Voicing& slotVoicing (PlayerState& state, const PlayContext& context, const SlotSpan& span) noexcept;

/** The chords part's tone list: the voicing thinned or continued by octaves to `voices` tones
    (all of them when voices is 0), ascending, or highest first with fromTop. Returns the count. */
int spreadVoicing (const Voicing& voicing, const Chord& chord, int voices, bool fromTop,
                   std::array<int32_t, maxVoicingNotes>& out) noexcept;

/** The bass part's tone list: the bass note, then the chord's other pitch classes within the
    octave above it, ascending. Returns the count (at least 1). */
int bassTones (const Voicing& voicing, const Chord& chord, std::array<int32_t, maxVoicingNotes>& out) noexcept;

} // namespace theory
