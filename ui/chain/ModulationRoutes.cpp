/*
 * Builds the usual target keys and the short chord routes between two keys, and writes a chosen
 * route into a chain. Routes hold absolute pitch classes and know nothing of the chain;
 * insertRoute() converts them to slots relative to the key in effect at the insertion point. The
 * functions keep no state between calls, and out-of-range keys and modes are wrapped or limited on
 * entry. scaleTriad() and triadQuality() link the two halves of the harmony: the first reads a
 * triad from a scale, the second finds its row in the chord table.
 */
#include "ui/chain/ModulationRoutes.h"

#include "core/ChordSymbols.h"
#include "ui/palettes/ChordLabels.h"
#include "ui/chain/ProgressionEdits.h"

#include <algorithm>
#include <cmath>

namespace chords
{
namespace
{
// Semitones above the target tonic; chordAt() wraps the sum, so a fifth above B is 11 + 7 = 18,
// which becomes 6.
constexpr int fifthAbove = 7, wholeToneAbove = 2, leadingNote = 11, semitoneAbove = 1;

// One bit per pitch class, so two triads are equal when they hold the same notes, whatever the
// order or octave. C major sets bits 0, 4 and 7, which is 145.
uint16_t triadMask (int tonic, int mode, int degree) noexcept
{
    const auto triad = scaleTriad (mode, degree);
    const int root = tonic + triad.rootOffset;
    auto bit = [] (int pc)
    { return (uint16_t) (1u << theory::pitchClass (pc)); };
    return (uint16_t) (bit (root) | bit (root + triad.third) | bit (root + triad.fifth));
}

// Compares only what is heard. Names and pivot degrees are left out, so two recipes with the same
// chords count as one route.
bool sameChords (const std::vector<RouteChord>& a, const std::vector<RouteChord>& b) noexcept
{
    if (a.size() != b.size())
        return false;
    for (size_t k = 0; k < a.size(); ++k)
        if (a[k].root != b[k].root || a[k].quality != b[k].quality)
            return false;
    return true;
}

RouteChord chordAt (int root, int quality) noexcept { return { theory::pitchClass (root), quality }; }

// Which source keys a target row is offered from, and the mode it leads to.
enum class FromKind
{
    any,
    minorOnly,
    notMinor
};
enum class ToMode
{
    same,
    major,
    minor,
    parallel // major from a minor mode, minor from the others
};

// `semitones` counts up from the source tonic and is wrapped later: from A (9), the relative major
// at 3 gives 12, which is C (0).
struct KeyTargetRow
{
    const char* label;
    int semitones;
    ToMode mode;
    FromKind from;
};

constexpr KeyTargetRow keyTargetRows[] = {
    { "В доминанту", 7, ToMode::same, FromKind::any },
    { "В субдоминанту", 5, ToMode::same, FromKind::any },
    { "В параллельный мажор", 3, ToMode::major, FromKind::minorOnly },
    { "В параллельный минор", 9, ToMode::minor, FromKind::notMinor },
    { "В одноимённый", 0, ToMode::parallel, FromKind::any },
    { "На полтона вверх", 1, ToMode::same, FromKind::any },
    { "На тон вверх", 2, ToMode::same, FromKind::any },
};
} // namespace

std::vector<KeyTarget> usualKeyTargets (int tonic, int mode)
{
    const int from = limitedMode (mode);
    const bool minor = theory::modeTable[(size_t) from].minor;
    std::vector<KeyTarget> targets;
    for (const auto& row : keyTargetRows)
    {
        if ((row.from == FromKind::minorOnly && !minor) || (row.from == FromKind::notMinor && minor))
            continue;
        // Mode 0 serves as major and 1 as minor. A parallel row from a minor mode is caught by the
        // first test, so the one that reaches the second comes from a non-minor mode.
        int to = from;
        if (row.mode == ToMode::major || (row.mode == ToMode::parallel && minor))
            to = 0;
        else if (row.mode == ToMode::minor || row.mode == ToMode::parallel)
            to = 1;
        targets.push_back ({ row.label, theory::pitchClass (tonic + row.semitones), to });
    }
    return targets;
}

juce::String chordLabelInKey (const theory::Progression& progression, int i, int homeTonic, int homeMode)
{
    const int index = std::clamp (i, 0, theory::maxSlots - 1);
    const auto key = keyInEffect (progression, index, homeTonic, homeMode);
    const auto& slot = progression.slots[(size_t) index];

    theory::Chord chord;
    if (slot.chromatic)
    {
        const auto& row = theory::chordQualityTable[(size_t) std::clamp (slot.quality, 0, lastQualityRow)];
        // The slot's root is relative to the key in effect: a stored 2 in G (7) is 9, an A. The
        // bass below is worked out the same way.
        chord.root = theory::pitchClass (theory::pitchClass (slot.rootSemi) + key.key);
        chord.count = row.count;
        chord.intervals = row.intervals;
        chord.quality = slot.quality;
    }
    else
    {
        chord = theory::diatonicChord (key.key, key.mode, slot.degree, slot.type);
    }

    if (slot.bassSemi >= 0)
    {
        const int bass = theory::pitchClass (theory::pitchClass (slot.bassSemi) + key.key);
        // A bass equal to the root adds nothing to the symbol, so it is dropped.
        chord.bass = bass == chord.root ? -1 : bass;
    }

    return theory::chordSymbol (chord, key.key, key.mode);
}

int triadQuality (int third, int fifth) noexcept
{
    for (int row = 0; row < theory::numChordQualities; ++row)
    {
        const auto& q = theory::chordQualityTable[(size_t) row];
        // The count test matters because a seventh chord can have the same third and fifth as a
        // plain triad.
        if (q.count == 3 && q.intervals[1] == third && q.intervals[2] == fifth)
            return row;
    }
    return 0;
}

ScaleTriad scaleTriad (int mode, int k) noexcept
{
    const auto& s = theory::modeTable[(size_t) limitedMode (mode)].intervals;
    // The second modulo brings negative degrees into range: -1 becomes 6.
    const int degree = ((k % 7) + 7) % 7;
    auto above = [&] (int steps)
    {
        const int step = degree + steps;
        // Notes past the seventh step come from the next octave, hence the 12. For degree 4 of
        // major the fifth is step 8, which reads index 1: 2 - 7 + 12 = 7.
        return s[(size_t) (step % 7)] - s[(size_t) degree] + (step >= 7 ? 12 : 0);
    };
    return { s[(size_t) degree], above (2), above (4) };
}

RouteList modulationRoutes (int fromTonic, int fromMode, int toTonic, int toMode)
{
    fromTonic = theory::pitchClass (fromTonic);
    toTonic = theory::pitchClass (toTonic);
    fromMode = limitedMode (fromMode);
    toMode = limitedMode (toMode);

    RouteList routes;
    if (fromTonic == toTonic && fromMode == toMode)
        return routes;

    const auto& s = theory::modeTable[(size_t) toMode].intervals;
    const int tonicQuality = triadQuality (s[2], s[4]);
    const RouteChord tonic = chordAt (toTonic, tonicQuality);
    // The dominant is a seventh chord a perfect fifth up in every mode, so C minor is also reached
    // through G7.
    const RouteChord dominant = chordAt (toTonic + fifthAbove, dominantSeventhRow);

    // The first of two equal routes wins. When the shared chord is the target's fourth-degree
    // triad, the subdominant recipe gives the same chords and is dropped, and the route with the
    // pivot note stays.
    auto keep = [&routes] (Route route)
    {
        for (const auto& kept : routes)
            if (sameChords (kept.chords, route.chords))
                return;
        routes.push_back (std::move (route));
    };

    // The common chord: target degrees in their order, then the lowest source degree.
    for (int e : pivotDegreeOrder)
    {
        // From C to G major the first try, A C E, is already found as degree 5 of C. From C to F#
        // major no triad is shared, and the list starts with the next recipe.
        const uint16_t target = triadMask (toTonic, toMode, e);
        int found = -1;
        for (int d = 0; d < 7 && found < 0; ++d)
            if (triadMask (fromTonic, fromMode, d) == target)
                found = d;
        if (found >= 0)
        {
            const auto triad = scaleTriad (toMode, e);
            keep ({ "Через общий аккорд",
                    { chordAt (toTonic + triad.rootOffset, triadQuality (triad.third, triad.fifth)), dominant, tonic },
                    found,
                    e });
            break;
        }
    }

    // Over a minor or diminished tonic the second-degree chord gets a lowered fifth: D F Ab C
    // before C minor, D F A C before C major.
    const bool darkTonic = tonicQuality == minorRow || tonicQuality == diminishedRow;
    keep ({ "Через ii – V",
            { chordAt (toTonic + wholeToneAbove, darkTonic ? halfDiminishedRow : minorSeventhRow), dominant, tonic } });
    // The triad on the scale's own fourth. Its fifth is the upper tonic, so a fourth at 5
    // semitones leaves 12 - 5 = 7.
    keep ({ "Через субдоминанту и доминанту",
            { chordAt (toTonic + s[3], triadQuality (s[5] - s[3], 12 - s[3])), dominant, tonic } });
    keep ({ "Через доминанту", { dominant, tonic } });
    keep ({ "Через уменьшённый септаккорд", { chordAt (toTonic + leadingNote, diminishedSeventhRow), tonic } });
    // This chord's root lies a tritone from the dominant's: for C it is Db7 in place of G7.
    keep ({ "Через тритоновую замену", { chordAt (toTonic + semitoneAbove, dominantSeventhRow), tonic } });
    keep ({ "Сразу, без подготовки", { tonic } });
    return routes;
}

int insertRoute (theory::Progression& p, const RouteInsertion& in)
{
    const int n = (int) in.chords.size();
    const int count = std::clamp (p.count, 0, theory::maxSlots);
    // Tested before anything is written, so a refused insertion leaves even `count` as it was.
    if (n == 0 || count + n > theory::maxSlots)
        return -1;
    p.count = count;

    // The slot is limited to the last chord, then one is added. An empty chain gives
    // min(afterSlot, -1) + 1 = 0, the start.
    const int pos = in.afterSlot < 0 ? 0 : std::min (in.afterSlot, count - 1) + 1;
    const int homeKey = theory::pitchClass (in.homeKey);
    const int homeMode = limitedMode (in.homeMode);
    const int targetTonic = theory::pitchClass (in.targetTonic);
    const int targetMode = limitedMode (in.targetMode);
    // std::clamp would let a NaN through, so a length that isn't finite becomes one bar.
    const double bars = std::isfinite (in.chordBars) ? std::clamp (in.chordBars, 0.125, 8.0) : 1.0;

    // Read before any slot moves. The new chords are stored relative to this key, because the key
    // change comes only with the last of them.
    const auto before = pos == 0 ? theory::KeyInEffect { homeKey, homeMode }
                                 : keyInEffect (p, std::min (pos - 1, count - 1), homeKey, homeMode);

    for (int j = 0; j < n; ++j)
    {
        theory::Slot slot;
        slot.bars = bars;
        slot.chromatic = true;
        slot.rootSemi = theory::pitchClass (theory::pitchClass (in.chords[(size_t) j].root) - before.key);
        slot.quality = std::clamp ((int) in.chords[(size_t) j].quality, 0, lastQualityRow);
        slot.bassSemi = -1;
        slot.keyTo = -1;
        slot = respellSlot (slot, before.key, before.mode, before.key, before.mode);

        const int at = pos + j;
        // Shifts from the end down so that each slot is copied before it is overwritten. The size
        // test above keeps the top index within the array.
        for (int k = p.count; k > at; --k)
            p.slots[(size_t) k] = p.slots[(size_t) (k - 1)];
        p.slots[(size_t) at] = slot;
        ++p.count;
    }

    const int last = pos + n - 1;
    if (!in.carry)
    {
        // Later chords are to keep their sound, so the key change goes through setKeyChange(),
        // which is given the home key and the target.
        setKeyChange (p, last, homeKey, homeMode, targetTonic, targetMode);
    }
    else
    {
        auto& tonicSlot = p.slots[(size_t) last];
        // Respelling replaces the whole slot, so the key change has to be written after it. The
        // slots behind are left untouched and follow the new key. `keyTo` is relative to the home
        // key: from home C to G it is 7.
        tonicSlot = respellSlot (tonicSlot, before.key, before.mode, targetTonic, targetMode);
        tonicSlot.keyTo = theory::pitchClass (targetTonic - homeKey);
        tonicSlot.keyMode = targetMode;
    }

    // A key change to the key that already holds before it says nothing.
    if (pos + n >= 2)
    {
        const int previous = std::min (p.count - 1, last - 1);
        const auto held = keyInEffect (p, previous, homeKey, homeMode);
        if (held.key == targetTonic && held.mode == targetMode)
            p.slots[(size_t) last].keyTo = -1;
    }

    return pos;
}

std::function<void (theory::Progression&)> insertRouteEdit (RouteInsertion insertion, int& result)
{
    // The edit owns the insertion but only refers to `result`. It writes there on success and
    // doesn't reset it otherwise, so the caller has to start it at -1.
    return [insertion = std::move (insertion), &result] (theory::Progression& progression)
    {
        const int first = insertRoute (progression, insertion);
        if (first >= 0)
            result = first;
    };
}

} // namespace chords
