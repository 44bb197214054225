/*
 * Edits a chord chain in place while keeping the sound of its chords and the reach of its key
 * changes. Respelling reads a slot as a concrete chord in its old key, searches the new key's
 * scale for the same root and intervals, and falls back to a chromatic root with a quality row.
 * Key changes and lead-ins build on respelling, while moves and removals share the helpers that
 * shift the slot array. A slot's key change has to be handed on before the slot is taken out,
 * because its neighbour then changes index.
 */
#include "ui/chain/ProgressionEdits.h"

#include "ui/palettes/ChordLabels.h"

#include <algorithm>
#include <cmath>

namespace chords
{
namespace
{
using theory::Chord;
using theory::Progression;
using theory::Slot;

constexpr int sus2Type = 1, sus4Type = 2;
constexpr int sus2Fifth = 7, sus2Second = 2, sus4Fourth = 5;
// A previous slot this long or longer gives up its second half to a lead-in.
constexpr double halvableBars = 0.499999999;

int chainCount (const Progression& p) noexcept { return std::clamp (p.count, 0, theory::maxSlots); }

int qualityRow (int quality) noexcept { return std::clamp (quality, 0, lastQualityRow); }

Chord chordOfQuality (int root, int quality) noexcept
{
    const auto& row = theory::chordQualityTable[(size_t) qualityRow (quality)];
    Chord chord;
    chord.root = theory::pitchClass (root);
    chord.count = row.count;
    chord.intervals = row.intervals;
    chord.quality = quality;
    return chord;
}

// The scale chord of a type on a degree, without the sus fallback of the chord builder.
Chord scaleChord (int tonic, int mode, int degree, int type) noexcept
{
    const auto& scale = theory::modeTable[(size_t) limitedMode (mode)].intervals;
    const auto& steps = theory::chordTypeSteps[(size_t) type];
    Chord chord;
    chord.root = theory::pitchClass (tonic + scale[(size_t) degree]);
    chord.count = theory::chordTypeCounts[(size_t) type];

    for (int k = 0; k < chord.count; ++k)
    {
        // Steps past the seventh wrap to the scale's start an octave up. For a fifth on degree 4
        // of a major scale, step 4 + 4 = 8 reads scale[1] = 2, and 2 + 12 - 7 gives 7 semitones.
        const int step = degree + steps[(size_t) k];
        chord.intervals[(size_t) k] = scale[(size_t) (step % 7)] + 12 * (step / 7) - scale[(size_t) degree];
    }

    return chord;
}

// scaleChord takes whatever the scale holds, so a sus type can come out misshapen: on degree 2 of
// a major scale the second is 5 - 4 = 1 semitone. Such candidates are rejected here; the other
// types pass as they are.
bool fitsScale (const Chord& candidate, int type) noexcept
{
    if (type == sus2Type)
        return candidate.intervals[1] == sus2Second && candidate.intervals[2] == sus2Fifth;
    if (type == sus4Type)
        return candidate.intervals[1] == sus4Fourth && candidate.intervals[2] == sus2Fifth;
    return true;
}

bool sameIntervals (const Chord& a, int count, const std::array<int32_t, theory::maxChordTones>& intervals) noexcept
{
    if (a.count != count)
        return false;
    for (int k = 0; k < count; ++k)
        if (a.intervals[(size_t) k] != intervals[(size_t) k])
            return false;
    return true;
}

// A row for a chord the quality table has no exact row for, by its third, fifth and seventh.
int nearestQualityRow (const Chord& chord) noexcept
{
    // The minor branch never looks at the seventh's size, and any third other than 3 counts as
    // major, so a sus chord that gets here lands in a major, augmented or dominant row.
    const bool seventhOrMore = chord.count >= 4;
    if (chord.intervals[1] == 3)
    {
        if (chord.intervals[2] == 6)
            return seventhOrMore ? halfDiminishedRow : diminishedRow;
        return seventhOrMore ? minorSeventhRow : minorRow;
    }
    if (!seventhOrMore)
        return chord.intervals[2] == 8 ? augmentedRow : majorRow;
    return chord.intervals[3] == 11 ? majorSeventhRow : dominantSeventhRow;
}

int exactQualityRow (const Chord& chord) noexcept
{
    for (int row = 0; row < theory::numChordQualities; ++row)
    {
        const auto& q = theory::chordQualityTable[(size_t) row];
        if (sameIntervals (chord, q.count, q.intervals))
            return row;
    }
    return -1;
}

// Takes slot i out; the slots after it move up and the freed place holds the default slot.
void takeOut (Progression& p, int i) noexcept
{
    const int count = chainCount (p);
    for (int j = i; j < count - 1; ++j)
        p.slots[(size_t) j] = p.slots[(size_t) (j + 1)];
    p.slots[(size_t) (count - 1)] = Slot {};
    p.count = count - 1;
}

// Puts a slot in at index i (0..count); the later slots move down. The caller checks for room.
void putIn (Progression& p, int i, const Slot& slot) noexcept
{
    const int count = chainCount (p);
    for (int j = count; j > i; --j)
        p.slots[(size_t) j] = p.slots[(size_t) (j - 1)];
    p.slots[(size_t) i] = slot;
    p.count = count + 1;
}

// A slot's key change passes to the next slot when that exists and has none of its own.
void passKeyChangeOn (Progression& p, int i) noexcept
{
    const auto& slot = p.slots[(size_t) i];
    if (slot.keyTo < 0 || i + 1 >= chainCount (p))
        return;
    auto& next = p.slots[(size_t) (i + 1)];
    if (next.keyTo < 0)
    {
        next.keyTo = slot.keyTo;
        next.keyMode = slot.keyMode;
    }
}

double finiteBars (double bars) noexcept { return std::isfinite (bars) && bars > 0.0 ? bars : 1.0; }
} // namespace

Slot respellSlot (const Slot& slot, int fromTonic, int fromMode, int toTonic, int toMode) noexcept
{
    if (slot.rest)
        return slot;

    // Every sum below stays small whatever a damaged slot or a caller hands in.
    fromTonic = theory::pitchClass (fromTonic);
    toTonic = theory::pitchClass (toTonic);

    const Chord chord = slot.chromatic ? chordOfQuality (fromTonic + theory::pitchClass (slot.rootSemi), slot.quality)
                                       : theory::diatonicChord (fromTonic, limitedMode (fromMode), slot.degree, slot.type);
    Slot result = slot;
    bool found = false;

    // The outer condition tests found because the break leaves just the inner loop. C major moved
    // from C to G matches at degree 3: 7 + 5 = 12 is pitch class 0, with the same third and fifth.
    for (int degree = 0; degree < 7 && !found; ++degree)
    {
        for (int type = 0; type < theory::numChordTypes; ++type)
        {
            const Chord candidate = scaleChord (toTonic, toMode, degree, type);
            if (!fitsScale (candidate, type))
                continue;
            if (candidate.root == chord.root && sameIntervals (candidate, chord.count, chord.intervals))
            {
                result.chromatic = false;
                result.degree = degree;
                result.type = type;
                found = true;
                break;
            }
        }
    }

    if (!found)
    {
        result.chromatic = true;
        result.rootSemi = theory::pitchClass (chord.root - toTonic);
        // An already chromatic slot keeps its own row, as the search by intervals would return the
        // first row that matches, not necessarily the one stored.
        if (slot.chromatic && slot.quality >= 0)
            result.quality = qualityRow (slot.quality);
        else if (const int row = exactQualityRow (chord); row >= 0)
            result.quality = row;
        else
            result.quality = nearestQualityRow (chord);
    }

    // The bass is stored relative to the tonic. Bass 4 in C is E; in G it becomes 4 + 0 - 7 = -3,
    // so 9, and 7 + 9 is E again.
    if (slot.bassSemi >= 0)
        result.bassSemi = theory::pitchClass (theory::pitchClass (slot.bassSemi) + fromTonic - toTonic);

    return result;
}

void setKeyChange (Progression& p, int i, int homeKey, int homeMode, int newTonic, int newMode) noexcept
{
    const int count = chainCount (p);
    if (i < 0 || i >= count)
        return;

    homeKey = theory::pitchClass (homeKey);
    // Read before keyTo is written: afterwards the lookup for slot i would answer with the new
    // key, and the old sound could not be worked out.
    const auto from = keyInEffect (p, i, homeKey, homeMode);
    auto& first = p.slots[(size_t) i];
    first.keyTo = theory::pitchClass (theory::pitchClass (newTonic) - homeKey);
    first.keyMode = limitedMode (newMode);
    const int toTonic = theory::pitchClass (homeKey + first.keyTo);
    const int toMode = first.keyMode;

    first = respellSlot (first, from.key, from.mode, toTonic, toMode);
    // These slots had no key change of their own, so they sounded in the same old key as slot i.
    // One that has its own keeps its key and ends the run.
    for (int j = i + 1; j < count && p.slots[(size_t) j].keyTo < 0; ++j)
        p.slots[(size_t) j] = respellSlot (p.slots[(size_t) j], from.key, from.mode, toTonic, toMode);
}

void moveSlot (Progression& p, int from, int to) noexcept
{
    const int count = chainCount (p);
    if (from < 0 || from >= count)
        return;

    // Dropping a slot on its own place is no edit: its key change must not wander to the next slot.
    const int target = std::clamp (to > from ? to - 1 : to, 0, count - 1);
    // A drop index is a gap counted with the slot still in place, so a move to the right lands one
    // lower: from 1 to gap 4 gives 3, and gap 2 gives 1, its own place.
    if (target == from)
        return;

    Slot moved = p.slots[(size_t) from];
    passKeyChangeOn (p, from);
    takeOut (p, from);
    // The key change was handed on above or ends here; carried along, it would change the key at
    // the new place as well.
    moved.keyTo = -1;
    putIn (p, target, moved);
}

void removeSlot (Progression& p, int i) noexcept
{
    if (i < 0 || i >= chainCount (p))
        return;
    passKeyChangeOn (p, i);
    takeOut (p, i);
}

int insertLeadIn (Progression& p, int i, int homeKey, int homeMode, const LeadIn& chords)
{
    const int n = (int) chords.size();
    int count = chainCount (p);
    if (n == 0 || i < 0 || i >= count || count + n > theory::maxSlots)
        return -1;
    p.count = count;
    homeKey = theory::pitchClass (homeKey);

    double length = 1.0;
    int position = 0;

    if (count >= 2)
    {
        const int previous = i == 0 ? count - 1 : i - 1;
        auto& prev = p.slots[(size_t) previous];
        const double prevBars = finiteBars (prev.bars);

        if (prevBars >= halvableBars)
        {
            length = prevBars / 2.0;
            prev.bars = prevBars - length;
            position = i == 0 ? count : i;
        }
        else
        {
            removeSlot (p, previous);
            count = p.count;
            length = prevBars;
            // The removal has moved slot i one place down. If it was slot 1 it is now first, so
            // its lead-in goes to the chain's end, as it does for slot 0.
            position = (i == 0 || i - 1 == 0) ? count : i - 1;
        }
    }

    // Lead-in chords carry no key change, so they sound in the key of the slot before them, or in
    // the home key at index 0, and have to be written in that key.
    const auto written = position == 0 ? theory::KeyInEffect { theory::pitchClass (homeKey), limitedMode (homeMode) }
                                       : keyInEffect (p, std::min (p.count - 1, position - 1), homeKey, homeMode);

    for (int j = 0; j < n; ++j)
    {
        Slot slot;
        slot.bars = length / n;
        slot.chromatic = true;
        slot.rootSemi = theory::pitchClass (theory::pitchClass (chords[(size_t) j].root) - written.key);
        slot.quality = qualityRow (chords[(size_t) j].quality);
        slot.bassSemi = -1;
        slot.keyTo = -1;
        putIn (p, std::min (p.count, position + j), respellSlot (slot, written.key, written.mode, written.key, written.mode));
    }

    return position;
}

LeadIn tonicisationChords (const Chord& target, int kind)
{
    const int r = target.root;
    // A diminished target also has a third of 3 and gets the minor forms. For D, root 2, the
    // dominant is 2 + 7 = 9, A.
    const bool minor = target.intervals[1] == 3;

    switch (kind)
    {
        case twoFiveLeadIn:
            return { { theory::pitchClass (r + 2), minor ? halfDiminishedRow : minorSeventhRow },
                     { theory::pitchClass (r + 7), minor ? dominantFlatNinthRow : dominantSeventhRow } };
        case diminishedLeadIn:
            return { { theory::pitchClass (r + 11), diminishedSeventhRow } };
        case dominantChainLeadIn:
            return { { theory::pitchClass (r + 2), dominantSeventhRow }, { theory::pitchClass (r + 7), dominantSeventhRow } };
        case dominantLeadIn:
        default:
            return { { theory::pitchClass (r + 7), dominantSeventhRow } };
    }
}

int tonicise (Progression& p, int i, int homeKey, int homeMode, int kind)
{
    if (i < 0 || i >= chainCount (p) || p.slots[(size_t) i].rest)
        return -1;

    const Chord target = theory::slotChord (p, i, homeKey, limitedMode (homeMode));
    return insertLeadIn (p, i, homeKey, homeMode, tonicisationChords (target, kind));
}

} // namespace chords
