/*
 * Turns the chord of a progression slot into MIDI notes and derives the chord and bass tone lists
 * from them. slotVoicing() runs the chain: it looks in the cache, then builds a base voicing with
 * leadFrom() or, failing that, voiceChord(), applies the voicing choice and moves the result under
 * the melody. The PlayerState passed in carries the cache and the last base voicing between calls,
 * so results depend on the order in which slots are computed. spreadVoicing() and bassTones() only
 * read a finished Voicing and need the chord it was made from.
 */
#include "core/Voicing.h"

#include <algorithm>
#include <cstdlib>

namespace theory
{

namespace
{

// Rounds towards minus infinity, which plain division would not: -3 has pitch class 9, so the
// result is -12 / 12 = -1.
constexpr int floorDiv12 (int value) noexcept
{
    return (value - pitchClass (value)) / 12;
}

/** The lowest pitch at or above `low` with the pitch class of `pc`. */
constexpr int lowestAtOrAbove (int pc, int low) noexcept
{
    // With pc 0 and low 53, floorDiv12 (-53) is -5, which gives note 60.
    return pc - 12 * floorDiv12 (pc - low);
}

// The clamp keeps loops over a chord's tones inside the fixed interval array.
int chordCount (const Chord& chord) noexcept
{
    return std::clamp ((int) chord.count, 0, maxChordTones);
}

// A negative bass means the chord names none, so the root serves.
int bassPitchClass (const Chord& chord) noexcept
{
    return chord.bass >= 0 ? pitchClass (chord.bass) : pitchClass (chord.root);
}

// Folding by octaves needs twelve consecutive notes to have a place for every pitch class, so
// 53..60 is widened to 53..64.
int foldingHigh (int chordLo, int chordHi) noexcept
{
    return chordHi - chordLo < 11 ? chordLo + 11 : chordHi;
}

// Restores the Voicing invariant after an edit: ascending notes, and zeros beyond count. Call it
// after count shrinks too, since the dropped notes are still in the array.
void sortNotes (Voicing& v) noexcept
{
    std::sort (v.notes.begin(), v.notes.begin() + v.count);

    for (int i = v.count; i < maxVoicingNotes; ++i)
        v.notes[(size_t) i] = 0;
}

/** The chord's fifth as a pitch class: its own when the third tone is a fifth of some kind,
    else a perfect fifth above the root. */
int fifthPitchClass (const Chord& chord) noexcept
{
    const int interval2 = chord.intervals[2];

    if (chordCount (chord) >= 3 && interval2 >= 6 && interval2 <= 8)
        return pitchClass (chord.root + interval2);

    return pitchClass (chord.root + 7);
}

// An empty `other` yields the largest int, which would overflow when summed; callers must compare
// voicings that hold notes.
int distanceToNearest (int note, const Voicing& other) noexcept
{
    int best = std::numeric_limits<int>::max();

    for (int i = 0; i < other.count; ++i)
        best = std::min (best, std::abs (note - other.notes[(size_t) i]));

    return best;
}

// Distances are summed in both directions, so an old note left without a near successor costs as
// much as a new note that leaps. From 60 65 69 to 60 64 67 the cost is (0 + 1 + 2) + (0 + 1 + 2) =
// 6.
int voiceLeadingCost (const Voicing& candidate, const Voicing& previous) noexcept
{
    int cost = 0;

    for (int i = 0; i < candidate.count; ++i)
        cost += distanceToNearest (candidate.notes[(size_t) i], previous);

    for (int i = 0; i < previous.count; ++i)
        cost += distanceToNearest (previous.notes[(size_t) i], candidate);

    return cost;
}

/** The voicing nearest to `previous` among the rotations and octave shifts that fit the range;
    false when none fits. */
bool leadFrom (const Voicing& previous, const Chord& chord, int chordLo, int chordHi, int bassLo,
               Voicing& result) noexcept
{
    std::array<int32_t, maxChordTones> intervals {};
    const int n = chordVoiceIntervals (chord, intervals);
    const int high = foldingHigh (chordLo, chordHi);
    const int rootBase = lowestAtOrAbove (chord.root, chordLo);

    bool found = false;
    int bestCost = 0;

    for (int r = 0; r < n; ++r)
    {
        // The octave below is tried because raising the first r tones can bring a low start back
        // into range: C major in 53..77 with r = 2 and shift -1 gives 55 60 64.
        for (int shift = -1; shift <= 1; ++shift)
        {
            Voicing candidate;
            candidate.count = n;

            for (int k = 0; k < n; ++k)
                candidate.notes[(size_t) k] = rootBase + 12 * shift + intervals[(size_t) k] + (k < r ? 12 : 0);

            sortNotes (candidate);

            if (candidate.notes[0] < chordLo || candidate.notes[(size_t) (n - 1)] > high)
                continue;

            const int cost = voiceLeadingCost (candidate, previous);

            // The strict comparison keeps the first of equally near candidates, so the outcome is
            // repeatable: the smaller r wins, then the lower octave.
            if (!found || cost < bestCost)
            {
                found = true;
                bestCost = cost;
                result = candidate;
            }
        }
    }

    if (found)
    {
        result.bass = lowestAtOrAbove (bassPitchClass (chord), bassLo);
        result.melodyLow = 128;
    }

    return found;
}

// Condenses the slot and the settings that shape its voicing. A new setting that affects the
// result must be mixed in here, or slotVoicing() goes on returning entries computed under its old
// value.
uint32_t slotHash (const Slot& slot, const PlayContext& context) noexcept
{
    // Wrap-around arithmetic in unsigned form: the same bits as the 32-bit signed formula.
    const uint32_t id = slot.chromatic ? (uint32_t) (32 * slot.rootSemi + slot.quality + 1000)
                                       : (uint32_t) (8 * slot.degree + slot.type);

    uint32_t h = 7919u + (uint32_t) context.bassHi;
    h += 256u * (128u * id + 16u * (uint32_t) slot.inversion + (uint32_t) context.key);
    h += 7919u * (uint32_t) slot.bassSemi;
    h += (uint32_t) (16 * context.mode) | (context.voiceLead ? 1u : 0u);
    h += 13u * ((131u * (uint32_t) context.chordLo + (uint32_t) context.chordHi) * 131u + (uint32_t) context.bassLo);
    h += 104729u * (uint32_t) context.voicing;

    // Adding 1 keeps a melody of version 0 distinct from no melody at all.
    if (context.melody != nullptr)
        h += 15485863u * ((uint32_t) context.melodyVersion + 1u);

    return h;
}

/** The lowest melody note sounding during the span, or -1. */
int lowestMelodyNote (const PlayContext& context, const SlotSpan& span) noexcept
{
    const double totalBars = progressionBars (*context.progression);
    // Moves melody times, counted from the start of the chain, to the beats of this pass: with 4
    // bars of 4 beats, cycle 2 and both origins 0, the shift is 32.
    const double shift = (totalBars * (double) span.cycle - context.barOrigin) * context.barBeats + context.beatOrigin;
    int low = -1;

    for (int i = 0; i < context.melodyCount; ++i)
    {
        const MelodyNote& note = context.melody[i];
        const double t = note.start + shift;

        // The small tolerance keeps a note that merely touches the slot's edge from counting as
        // sounding in it.
        if (t < span.end - 1e-6 && span.start + 1e-6 < t + note.length)
            if (low < 0 || note.pitch < low)
                low = note.pitch;
    }

    return low;
}

} // namespace

//==============================================================================
void PlayerState::reset() noexcept
{
    for (auto& entry : entries)
        entry.cacheKey = noKey;

    // With an empty last voicing there is nothing to lead from, so the next computed slot takes
    // its own inversion.
    lastBase = Voicing {};
}

int chordVoiceIntervals (const Chord& chord, std::array<int32_t, maxChordTones>& out) noexcept
{
    const int n = chordCount (chord);

    if (n <= 5)
    {
        for (int k = 0; k < n; ++k)
            out[(size_t) k] = chord.intervals[(size_t) k];

        return n;
    }

    // Six and seven tones: the fifth adds nothing but mud at the top of the range; the natural
    // eleventh of a seven-tone chord and the major third under an eleventh clash.
    const bool dropThird = chord.intervals[1] == 4 && chord.intervals[5] == 17;
    int written = 0;

    // For example, 0 4 7 10 14 17 21 becomes 0 10 14 21, while a minor third stays: 0 3 7 10 14 17
    // 21 becomes 0 3 10 14 21.
    for (int k = 0; k < n; ++k)
    {
        const int interval = chord.intervals[(size_t) k];

        if (k == 2 || (n == 7 && interval == 17) || (k == 1 && dropThird))
            continue;

        out[(size_t) written++] = interval;
    }

    return written;
}

void voiceChord (Voicing& voicing, const Chord& chord, int inversion,
                 int chordLo, int chordHi, int bassLo) noexcept
{
    std::array<int32_t, maxChordTones> intervals {};
    const int n = chordVoiceIntervals (chord, intervals);
    const int base = lowestAtOrAbove (chord.root, chordLo);
    const int high = foldingHigh (chordLo, chordHi);

    voicing = Voicing {};
    voicing.count = n;

    if (n > 0)
    {
        // Floor modulo lets negative inversions count down from the top: -1 of three tones raises
        // two.
        const int raised = ((inversion % n) + n) % n;

        for (int k = 0; k < n; ++k)
        {
            const int note = base + intervals[(size_t) k] + (k < raised ? 12 : 0);
            // Folding can undo the raise in a narrow range: with 53..64, a C raised to 72 comes
            // back to 60.
            voicing.notes[(size_t) k] = foldIntoRange (note, chordLo, high);
        }
    }

    sortNotes (voicing);
    voicing.bass = lowestAtOrAbove (bassPitchClass (chord), bassLo);
    voicing.melodyLow = 128;
}

void applyVoicingChoice (Voicing& v, const Chord& chord, VoicingChoice choice, int chordLo) noexcept
{
    if (v.count <= 0)
        return;

    const int fifth = fifthPitchClass (chord);

    switch (choice)
    {
        case VoicingChoice::open:
        {
            // Four or more notes drop the second highest, so 60 64 67 70 becomes 55 60 64 70; a
            // triad lifts its middle note, so 60 64 67 becomes 60 67 76.
            if (v.count >= 4)
                v.notes[(size_t) (v.count - 2)] -= 12;
            else if (v.count == 3)
                v.notes[1] += 12;

            sortNotes (v);

            // The lowest note may lie up to a fifth below the range. Sorting after each lift puts
            // the new lowest note first for the next test.
            while (v.notes[0] < chordLo - 7)
            {
                v.notes[0] += 12;
                sortNotes (v);
            }
            break;
        }

        case VoicingChoice::noFifth:
        {
            // Triads keep their fifth, as only two notes would remain.
            if (v.count >= 4)
            {
                int kept = 0;

                for (int i = 0; i < v.count; ++i)
                    if (pitchClass (v.notes[(size_t) i]) != fifth)
                        v.notes[(size_t) kept++] = v.notes[(size_t) i];

                v.count = kept;
                sortNotes (v);
            }
            break;
        }

        case VoicingChoice::power:
        {
            const int root = lowestAtOrAbove (chord.root, chordLo);
            v.count = 3;
            v.notes[0] = root;
            // The fifth follows the chord's own, so a diminished chord on C with chordLo 53 gives
            // 60 66 72.
            v.notes[1] = root + pitchClass (fifth - chord.root);
            v.notes[2] = root + 12;
            sortNotes (v);
            break;
        }

        case VoicingChoice::close:
            break;
    }
}

void keepUnderMelody (Voicing& v, int low, int chordLo) noexcept
{
    if (v.count <= 0)
        return;

    Voicing kept = v;
    kept.count = 0;

    for (int i = 0; i < v.count; ++i)
    {
        // Strictly below the melody: with low 64, the voicing 60 64 67 turns into 60 52 55, which
        // the final sort puts in order.
        const int note = octavesNotAbove (v.notes[(size_t) i], low - 1);

        if (note < chordLo - 12)
            continue;

        if (std::find (kept.notes.begin(), kept.notes.begin() + kept.count, note) != kept.notes.begin() + kept.count)
            continue;

        kept.notes[(size_t) kept.count++] = note;
    }

    // When every note would sink more than an octave below chordLo, the voicing stays as it was
    // rather than falling silent.
    if (kept.count > 0)
        v = kept;

    sortNotes (v);
    v.melodyLow = low;
}

const Voicing& slotVoicing (PlayerState& state, const PlayContext& context, const SlotSpan& span) noexcept
{
    static constexpr Progression emptyProgression {};
    const Progression& progression = context.progression != nullptr ? *context.progression : emptyProgression;
    const Slot& slot = progression.slots[(size_t) std::clamp ((int) span.slot, 0, maxSlots - 1)];

    // Pass and slot share one number, 64 apart per pass, so neighbouring slots have neighbouring
    // keys.
    const int64_t cacheKey = span.cycle * 64 + span.slot;
    const int32_t hash = (int32_t) slotHash (slot, context);

    for (const auto& entry : state.entries)
        if (entry.cacheKey == cacheKey && entry.hash == hash)
            return entry.result;

    // The first slot follows the last one of the pass before: in cycle 2 with four slots, 128 + 4
    // - 65 = 67, which is slot 3 of cycle 1.
    const int64_t previousKey = span.slot >= 1 ? cacheKey - 1
                                               : span.cycle * 64 + progression.count - 65;

    const Chord chord = slotChord (progression, span.slot, context.key, context.mode);

    Voicing base;
    bool led = false;

    if (context.voiceLead)
    {
        const Voicing* previous = &state.lastBase;

        // Only the key is compared, so a previous slot voiced under other settings still leads;
        // without such an entry, the voicing computed last does.
        for (const auto& entry : state.entries)
            if (entry.cacheKey == previousKey)
                previous = &entry.base;

        if (previous->count > 0)
            led = leadFrom (*previous, chord, context.chordLo, context.chordHi, context.bassLo, base);
    }

    // The slot's inversion counts only here; a led chord takes whichever rotation lies nearest.
    if (!led)
        voiceChord (base, chord, slot.inversion, context.chordLo, context.chordHi, context.bassLo);

    Voicing result = base;

    if (context.voicing != VoicingChoice::close)
        applyVoicingChoice (result, chord, context.voicing, context.chordLo);

    if (context.melody != nullptr && context.melodyCount > 0 && result.count > 0)
    {
        const int low = lowestMelodyNote (context, span);

        if (low >= 0)
            keepUnderMelody (result, low, context.chordLo);
    }

    // The oldest entry is overwritten. `previous` may point into this array, so the write must
    // come after leadFrom() has finished.
    auto& entry = state.entries[(size_t) (state.next % PlayerState::numEntries)];
    entry.cacheKey = cacheKey;
    entry.hash = hash;
    entry.result = result;
    entry.base = base;
    ++state.next;
    state.lastBase = base;

    return entry.result;
}

int spreadVoicing (const Voicing& voicing, const Chord& chord, int voices, bool fromTop,
                   std::array<int32_t, maxVoicingNotes>& out) noexcept
{
    int n = std::clamp ((int) voicing.count, 0, maxVoicingNotes);

    // Works on a copy, so the cached voicing stays intact.
    for (int i = 0; i < n; ++i)
        out[(size_t) i] = voicing.notes[(size_t) i];

    // Fewer voices than notes: the fifth is the tone a thinned chord misses least.
    if (voices >= 1 && voices < n && chordCount (chord) >= 4)
    {
        const int fifth = pitchClass (chord.root + chord.intervals[2]);

        for (int i = 0; i < n; ++i)
        {
            if (pitchClass (out[(size_t) i]) == fifth)
            {
                // Only the lowest fifth is removed: 60 64 67 70 for three voices gives 60 64 70.
                std::copy (out.begin() + i + 1, out.begin() + n, out.begin() + i);
                --n;
                break;
            }
        }
    }

    if (voices >= 1 && n > 0)
    {
        const int wanted = std::min (voices, maxVoicingNotes);
        const int before = n;

        for (; n < wanted; ++n)
            out[(size_t) n] = out[(size_t) (n - before)] + 12;

        // Also cuts a list that is still too long, keeping the lowest tones, even with fromTop.
        n = wanted;
    }

    // Continued tones can land below the old top: 60 67 76 for four voices appends 72.
    std::sort (out.begin(), out.begin() + n);

    if (fromTop)
        std::reverse (out.begin(), out.begin() + n);

    return n;
}

int bassTones (const Voicing& voicing, const Chord& chord, std::array<int32_t, maxVoicingNotes>& out) noexcept
{
    const int bassPc = bassPitchClass (chord);
    std::array<int32_t, 5> above {};
    int collected = 0;
    // Tones past the fifth are ignored, which matches the size of `above`.
    const int n = std::min (chordCount (chord), 5);

    for (int k = 0; k < n; ++k)
    {
        // Distance upwards from the bass: C7 over E gives 8, 0, 3 and 6, so a bass of 40 yields 40
        // 43 46 48. Zero is the bass itself, already first in the list.
        const int d = pitchClass (chord.root + chord.intervals[(size_t) k] - bassPc);

        if (d != 0 && std::find (above.begin(), above.begin() + collected, d) == above.begin() + collected)
            above[(size_t) collected++] = d;
    }

    std::sort (above.begin(), above.begin() + collected);

    out[0] = voicing.bass;

    for (int i = 0; i < collected; ++i)
        out[(size_t) (i + 1)] = voicing.bass + above[(size_t) i];

    return 1 + collected;
}

} // namespace theory
