#include "core/DegreeLadder.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace theory
{

namespace
{
// The steps an interval above the root is named after: a second (minor or major) at 1, a third
// at 2, a fourth at 3, a tritone at 3 or 4 (a sharp eleventh or a flat fifth), a fifth at 4, a minor
// sixth at 4 or 5 (a sharp fifth or a flat thirteenth), a major sixth at 5 or 6 (a sixth or a
// diminished seventh), a seventh at 6. A minor third also stands at 1 as a sharp ninth.
constexpr std::array<std::array<int, 2>, 12> namedSteps { {
    { 0, 0 },
    { 1, 1 },
    { 1, 1 },
    { 1, 2 },
    { 2, 2 },
    { 3, 3 },
    { 3, 4 },
    { 4, 4 },
    { 4, 5 },
    { 5, 6 },
    { 6, 6 },
    { 6, 6 },
} };

// Twice the semitones each step lies above the root in the middle of its usual sizes: a major
// second, between the thirds, a fourth, a fifth, between the sixths, between the sevenths.
constexpr std::array<int, 7> middleOfStep { 0, 4, 7, 10, 14, 17, 21 };

// A tone outside both scale and chord costs more than any placement of tones that are in them, and
// a tone away from the step its interval is named after more than any distance from the middle.
constexpr int foreignTone = 10000, misplacedStep = 100;

int placementCost (int offset, int step) noexcept
{
    const auto& [lo, hi] = namedSteps[(size_t) offset];
    const int misplaced = step < lo ? lo - step : step > hi ? step - hi
                                                            : 0;
    return misplacedStep * misplaced + std::abs (2 * offset - middleOfStep[(size_t) step]);
}

struct Wanted
{
    std::array<int, ladderSteps> fixed {}; // the tone a step must hold, -1 when free
    PitchClassFlags required {}; // tones, above the root, the ladder must hold
};

// Every rising ladder that keeps the fixed steps and holds the required tones, searched in rising
// order of its tones so that the first of equal cost wins.
class Search
{
public:
    Search (const Wanted& w, const PitchClassFlags& known) noexcept : wanted (w), inScaleOrChord (known) {}

    bool run (DegreeLadder& out) noexcept
    {
        current[0] = 0;
        from (1, 1, 0);
        if (bestCost == INT_MAX)
            return false;
        out = best;
        return true;
    }

private:
    const Wanted& wanted;
    const PitchClassFlags& inScaleOrChord;
    DegreeLadder current {}, best {};
    int bestCost = INT_MAX;

    // The lowest required tone at or above `lowest`, or 12.
    int nextRequired (int lowest) const noexcept
    {
        for (int t = lowest; t < 12; ++t)
            if (wanted.required[(size_t) t])
                return t;
        return 12;
    }

    void from (int step, int lowest, int cost) noexcept
    {
        if (cost >= bestCost)
            return;

        const int required = nextRequired (lowest);
        if (step == ladderSteps)
        {
            if (required == 12)
            {
                best = current;
                bestCost = cost;
            }
            return;
        }

        // A tone passed over is never reached again, so no step may go beyond the next required one.
        const int highest = std::min (required, 12 - (ladderSteps - step));
        const int fixed = wanted.fixed[(size_t) step];
        const int first = fixed >= 0 ? fixed : lowest;
        const int last = fixed >= 0 ? fixed : highest;

        for (int tone = std::max (first, lowest); tone <= std::min (last, highest); ++tone)
        {
            current[(size_t) step] = tone;
            const int own = (inScaleOrChord[(size_t) tone] ? 0 : foreignTone) + placementCost (tone, step);
            from (step + 1, tone + 1, cost + own);
        }
    }
};

bool has (const PitchClassFlags& tones, int t) noexcept { return tones[(size_t) t]; }
} // namespace

DegreeLadder degreeLadder (const Chord& chord, const PitchClassFlags& scale, const PitchClassFlags& allowed) noexcept
{
    const int root = chord.root;
    const auto above = [root] (int pitch)
    { return pitchClass (pitch - root); };

    // The chord's own tones, its slash bass, and what the scale and the melody's choice add.
    PitchClassFlags own {}, chordTones {}, known {}, choosable {};
    for (int k = 0; k < std::clamp (chord.count, 0, maxChordTones); ++k)
        own[(size_t) pitchClass (chord.intervals[(size_t) k])] = true;
    chordTones = own;
    if (chord.bass >= 0)
        chordTones[(size_t) above (chord.bass)] = true;
    for (int pc = 0; pc < 12; ++pc)
    {
        known[(size_t) above (pc)] = scale[(size_t) pc] || chordTones[(size_t) above (pc)];
        choosable[(size_t) above (pc)] = allowed[(size_t) pc] || chordTones[(size_t) above (pc)];
    }

    // The chord's third, fifth and seventh, from its own tones: a major third before a minor one (a
    // minor third beside a major one is a sharp ninth), a perfect fifth before a flat or a sharp one,
    // a minor or major seventh, or the diminished seventh of a chord with a flat fifth.
    const int third = has (own, 4) ? 4 : has (own, 3) ? 3
                                                      : -1;
    const int fifth = has (own, 7) ? 7 : has (own, 6) ? 6
        : has (own, 8)                                ? 8
                                                      : -1;
    const int seventh = has (own, 10) ? 10 : has (own, 11) ? 11
        : (fifth == 6 && has (own, 9))                     ? 9
                                                           : -1;

    Wanted chordSteps;
    chordSteps.fixed = { 0, -1, third, -1, fifth, -1, seventh };
    Wanted rootOnly;
    rootOnly.fixed = { 0, -1, -1, -1, -1, -1, -1 };

    // What gives way when not everything fits: first the chord's steps, then the tones the melody
    // may choose besides the chord's, then the slash bass.
    const auto withRequired = [] (Wanted w, const PitchClassFlags& tones)
    {
        w.required = tones;
        return w;
    };
    const std::array<Wanted, 6> attempts { withRequired (chordSteps, choosable), withRequired (rootOnly, choosable),
                                           withRequired (chordSteps, chordTones), withRequired (rootOnly, chordTones),
                                           withRequired (rootOnly, own), rootOnly };

    DegreeLadder ladder { 0, 2, 4, 5, 7, 9, 11 };
    for (const auto& wanted : attempts)
        if (Search (wanted, known).run (ladder))
            break;
    return ladder;
}

DegreeLadder degreeLadder (const HarmonyAtBeat& harmony) noexcept
{
    return degreeLadder (harmony.chord, harmony.scale, harmony.allowed);
}

int pitchOfDegree (const DegreeLadder& ladder, int referencePitch, int degree) noexcept
{
    // Far enough for any reference to reach both ends of the MIDI range, and no overflow below for
    // a damaged rhythm's degree.
    degree = std::clamp (degree, -20 * ladderSteps, 20 * ladderSteps);
    const int octave = degree >= 0 ? degree / ladderSteps : -((-degree + ladderSteps - 1) / ladderSteps);
    const int step = degree - octave * ladderSteps;
    const long pitch = (long) referencePitch + 12L * octave + ladder[(size_t) step];
    return (int) std::clamp (pitch, 0L, 127L);
}

int degreeOfPitch (const DegreeLadder& ladder, int referencePitch, int pitch) noexcept
{
    const int offset = pitch - referencePitch;
    const int octave = offset >= 0 ? offset / 12 : -((-offset + 11) / 12);
    const int tone = offset - 12 * octave;
    int step = 0;
    for (int s = 0; s < ladderSteps; ++s)
        if (ladder[(size_t) s] <= tone)
            step = s;
    return octave * ladderSteps + step;
}

} // namespace theory
