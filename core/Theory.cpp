/*
 * Turns a chain of slots into sounding chords and, for any beat, into the notes a melody may use
 * there. A beat is mapped to a slot, the slot to the key and mode in force, and these to a chord
 * taken from a scale or from the quality table. Nothing is stored between calls, so results depend
 * on the arguments and the constant tables alone. Counts, modes and table rows are clamped at the
 * point of use, so callers may pass slots that have not been through limitedToRanges.
 */
#include "core/Theory.h"

#include <algorithm>
#include <cmath>

namespace theory
{

namespace
{
// Every caller keeps mode in 0..8; holding it there anyway keeps a stray value from
// reading outside the table.
constexpr int modeRow (int mode) noexcept { return std::clamp (mode, 0, numModes - 1); }

// Absorbs rounding in the summed slot lengths and in beat / barLength: with one-bar slots, bar
// 0.9999999999 already belongs to slot 1.
constexpr double slotEndTolerance = 1e-9;

// Stacks scale steps on a degree. Both table indices are unchecked here, so the caller must pass
// degree 0..6 and type 0..4.
Chord triadFromScale (const std::array<int32_t, 7>& scale, int root, int degree, int type) noexcept
{
    Chord chord;
    chord.root = root;
    chord.count = chordTypeCounts[(size_t) type];

    for (int i = 0; i < chord.count; ++i)
    {
        const int j = degree + chordTypeSteps[(size_t) type][(size_t) i];
        // Steps past the seventh degree continue an octave up, which keeps the intervals
        // ascending. In major, a seventh on degree 4 reads j = 4, 6, 8, 10 and gives 0, 4, 7, 10.
        chord.intervals[(size_t) i] = scale[(size_t) (j % 7)] + 12 * (j / 7) - scale[(size_t) degree];
    }

    return chord;
}
} // namespace

KeyInEffect keyAtSlot (const Progression& progression, int index, int key, int mode) noexcept
{
    KeyInEffect result { key, mode };
    const int count = std::clamp (progression.count, 0, maxSlots);

    if (count == 0 || index < 0)
        return result;

    for (int i = std::min (index, count - 1); i >= 0; --i)
    {
        const Slot& slot = progression.slots[(size_t) i];

        if (slot.keyTo >= 0)
        {
            // keyTo counts from the main key, not from the previous change, so the latest change
            // alone decides: main key 9 with keyTo 5 gives 14, pitch class 2.
            result.key = pitchClass (key + slot.keyTo);
            result.mode = slot.keyMode;
            break;
        }
    }

    return result;
}

double progressionBars (const Progression& progression) noexcept
{
    const int count = std::clamp (progression.count, 0, maxSlots);
    double total = 0.0;

    for (int i = 0; i < count; ++i)
        total += progression.slots[(size_t) i].bars;

    return total;
}

// A negative position falls in the first slot and one past the end stays in the last, so the chain
// does not loop here.
int slotAtBar (const Progression& progression, double bar) noexcept
{
    const int count = std::clamp (progression.count, 0, maxSlots);

    if (count == 0)
        return -1;

    double end = 0.0;

    for (int i = 0; i < count; ++i)
    {
        end += progression.slots[(size_t) i].bars;

        if (end - slotEndTolerance > bar)
            return i;
    }

    return count - 1;
}

Slot limitedToRanges (const Slot& slot) noexcept
{
    Slot s = slot;
    s.degree = std::clamp (s.degree, 0, 6);
    s.type = std::clamp (s.type, 0, numChordTypes - 1);
    s.inversion = std::clamp (s.inversion, 0, 4);
    // std::clamp would let a NaN through, so non-finite lengths take the default of one bar first.
    s.bars = std::isfinite (s.bars) ? std::clamp (s.bars, 0.125, 8.0) : Slot().bars;
    s.rootSemi = pitchClass (s.rootSemi);
    s.quality = std::clamp (s.quality, 0, numChordQualities - 1);
    // Negative means none and must bypass pitchClass, which would turn -1 into a real bass at 11.
    s.bassSemi = s.bassSemi < 0 ? -1 : pitchClass (s.bassSemi);
    s.keyTo = s.keyTo < 0 ? -1 : pitchClass (s.keyTo);
    s.keyMode = std::clamp (s.keyMode, 0, numModes - 1);
    return s;
}

Chord diatonicChord (int key, int mode, int degree, int type) noexcept
{
    const auto& scale = modeTable[(size_t) modeRow (mode)].intervals;
    const int d = ((degree % 7) + 7) % 7;
    const int t = std::clamp (type, 0, numChordTypes - 1);
    const int root = pitchClass (key + scale[(size_t) d]);

    Chord chord = triadFromScale (scale, root, d, t);

    // A sus chord stands only where the scale holds its second or fourth above a perfect fifth.
    const bool susFits = (t == 1 && chord.intervals[1] == 2 && chord.intervals[2] == 7) || (t == 2 && chord.intervals[1] == 5 && chord.intervals[2] == 7);

    // In major, sus4 on degree 3 yields 0, 6, 7 and so becomes the triad 0, 4, 7.
    if ((t == 1 || t == 2) && !susFits)
        chord = triadFromScale (scale, root, d, 0);

    return chord;
}

// The slot's rest flag and inversion are not consulted; harmonyAtBeat resolves rests before
// calling.
Chord slotChord (const Progression& progression, int index, int key, int mode) noexcept
{
    const KeyInEffect inEffect = keyAtSlot (progression, index, key, mode);
    const Slot& slot = progression.slots[(size_t) std::clamp (index, 0, maxSlots - 1)];

    Chord chord;

    if (slot.chromatic)
    {
        const auto& row = chordQualityTable[(size_t) std::clamp (slot.quality, 0, numChordQualities - 1)];
        chord.root = pitchClass (slot.rootSemi + inEffect.key);
        chord.count = row.count;
        chord.intervals = row.intervals;
        chord.quality = slot.quality;
        chord.bass = -1;
    }
    else
    {
        chord = diatonicChord (inEffect.key, inEffect.mode, slot.degree, slot.type);
    }

    if (slot.bassSemi >= 0)
    {
        const int bass = pitchClass (inEffect.key + slot.bassSemi);
        // A bass on the root is no slash chord; storing -1 keeps the rule that bass never equals
        // root.
        chord.bass = bass == chord.root ? -1 : bass;
    }

    return chord;
}

HarmonyAtBeat harmonyAtBeat (const Progression& progression, int key, int mode, double barLength,
                             int melLo, int melHi, double beat) noexcept
{
    HarmonyAtBeat h;
    const int mid = (melLo + melHi) / 2;
    h.referencePitch = mid;

    const int count = std::clamp (progression.count, 0, maxSlots);

    if (count == 0)
        return h;

    const int underPosition = slotAtBar (progression, beat / barLength);

    // A rest sounds the chord before it, wrapping to the end of the chain. With every slot a
    // rest the walk comes full circle and ends at the slot under the position.
    int chordSlot = underPosition;

    // Adding count before the remainder keeps the index non-negative: from slot 0 of 4 it goes to
    // 3. The step limit ends the walk when all slots rest.
    for (int steps = 0; steps < count && progression.slots[(size_t) chordSlot].rest; ++steps)
        chordSlot = (chordSlot + count - 1) % count;

    h.chord = slotChord (progression, chordSlot, key, mode);

    // The scale follows the key at the position even when the chord comes from an earlier slot.
    const KeyInEffect scaleKey = keyAtSlot (progression, underPosition, key, mode);

    for (int interval : modeTable[(size_t) modeRow (scaleKey.mode)].intervals)
        h.scale[(size_t) pitchClass (scaleKey.key + interval)] = true;

    // For a C major triad in C major, F and B are dropped, leaving C, D, E, G and A.
    h.allowed = h.scale;
    PitchClassFlags isChordTone {};

    for (int k = 0; k < std::clamp (h.chord.count, 0, maxChordTones); ++k)
        isChordTone[(size_t) pitchClass (h.chord.root + h.chord.intervals[(size_t) k])] = true;

    if (h.chord.bass >= 0)
        isChordTone[(size_t) pitchClass (h.chord.bass)] = true;

    // Keep the scale notes that do not rub a semitone against a chord tone, and every chord tone.
    for (int c = 0; c < 12; ++c)
    {
        if (!isChordTone[(size_t) c])
            continue;

        // Neighbours that are chord tones themselves are spared, otherwise the root and major
        // seventh of a maj7 chord would clear each other.
        for (int neighbour : { pitchClass (c + 1), pitchClass (c - 1) })
            if (!isChordTone[(size_t) neighbour])
                h.allowed[(size_t) neighbour] = false;

        h.allowed[(size_t) c] = true;
    }

    // The one pitch of the root's class in the twelve pitches mid - 7 .. mid + 4.
    const int low = mid - 7;
    // With mid 60, low is 53: root 0 gives 53 + 7 = 60, and root 7 gives 53 + 2 = 55.
    h.referencePitch = low + pitchClass (h.chord.root - low);

    return h;
}

PitchClassFlags allowedPitchesAtBeat (const Progression& progression,
                                      int key, int mode, double barLength, int melLo, int melHi,
                                      double beat, int& referencePitch) noexcept
{
    const auto h = harmonyAtBeat (progression, key, mode, barLength, melLo, melHi, beat);
    referencePitch = h.referencePitch;
    return h.allowed;
}

} // namespace theory
