#include "core/Melody.h"

#include "core/DegreeLadder.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace theory
{

namespace
{

// Times and positions are compared with these tolerances throughout; they decide on which grid
// step a position falls and must not be tightened or loosened independently.
constexpr double timeTolerance = 1.0e-6;
constexpr double barTolerance = 1.0e-9;

constexpr int32_t freeDegree = 99;

// Guards against settings that would make the grid or the user layout absurdly large
// (a bar of millions of beats, NaN lengths). Real chains stay far below: 256 bars of the
// finest grid are under 10^5 steps.
constexpr double maxGridSteps = 4194304.0;

constexpr float firstStepChanceAuto = 0.95f;
constexpr float firstStepChanceSyncopated = 0.7f;
constexpr float firstStepRetryChance = 0.8f;
constexpr float chordChangeChance = 0.75f;

double roundHalfAway (double x) noexcept { return std::round (x); }

float unitClamped (float x) noexcept
{
    if (!(x >= 0.0f))
        return 0.0f; // NaN as well
    return std::min (x, 1.0f);
}

MelodyRhythmKind rhythmKind (int32_t value) noexcept
{
    if (value >= 0 && value <= static_cast<int32_t> (MelodyRhythmKind::longNotes))
        return static_cast<MelodyRhythmKind> (value);
    return MelodyRhythmKind::automatic;
}

int modeRowOf (int mode) noexcept { return std::clamp (mode, 0, numModes - 1); }

int chainCount (const Progression& progression) noexcept
{
    return std::clamp (progression.count, 0, maxSlots);
}

/** The values of one composition that both phases derive in the same way from the settings. */
struct Frame
{
    float intensity = 0.0f;
    float complexity = 0.0f;
    double barLength = 4.0;
    double beatLength = 1.0;
    bool compound = false;
    double totalBars = 0.0;
    double totalBeats = 0.0;
    bool usable = false; // false: compose nothing

    Frame (const Progression& progression, const MelodySettings& settings) noexcept
        : intensity (unitClamped (settings.melIntensity)),
          complexity (unitClamped (settings.melComplexity)),
          barLength (settings.barLength),
          beatLength (settings.beatLength)
    {
        const int count = chainCount (progression);
        for (int i = 0; i < count; ++i)
            totalBars += progression.slots[(size_t) i].bars;

        totalBeats = totalBars * barLength;
        compound = std::abs (beatLength - 1.5) < timeTolerance;

        usable = totalBars > 0.0 && std::isfinite (totalBeats) && totalBeats > 0.0 && std::isfinite (barLength) && barLength > 0.0 && std::isfinite (beatLength) && beatLength > 0.0;
    }
};

//==============================================================================
// Rhythm phase

double gridStep (MelodyRhythmKind kind, const Frame& f) noexcept
{
    const float intensity = f.intensity, complexity = f.complexity;
    const double autoStep = (intensity <= 0.55f && complexity <= 0.7f) || f.compound ? 0.5 : 0.25;

    switch (kind)
    {
        case MelodyRhythmKind::even: return intensity <= 0.7f || f.compound ? 0.5 : 0.25;
        case MelodyRhythmKind::triplets: return f.compound ? autoStep : f.beatLength / 3.0;
        case MelodyRhythmKind::dotted: return f.compound ? autoStep : 0.25;
        case MelodyRhythmKind::longNotes: return f.compound ? 0.5 : 1.0;
        case MelodyRhythmKind::automatic:
        case MelodyRhythmKind::syncopated:
        default: return autoStep;
    }
}

float firstStepChance (MelodyRhythmKind kind) noexcept
{
    switch (kind)
    {
        case MelodyRhythmKind::automatic: return firstStepChanceAuto;
        case MelodyRhythmKind::syncopated: return firstStepChanceSyncopated;
        case MelodyRhythmKind::even:
        case MelodyRhythmKind::triplets:
        case MelodyRhythmKind::dotted:
        case MelodyRhythmKind::longNotes: break;
    }
    return 1.0f;
}

/** The chance that a grid step at bar position `position` > 0 starts a note. */
float onsetChance (MelodyRhythmKind kind, double position, const Frame& f) noexcept
{
    const float intensity = f.intensity, complexity = f.complexity;

    const double intoBeat = std::fmod (position, f.beatLength);
    const bool onBeat = intoBeat < timeTolerance || f.beatLength - intoBeat < timeTolerance;
    const double half = f.compound ? 0.5 : f.beatLength / 2.0;
    const double intoHalf = std::fmod (position, half);
    const bool onHalf = !onBeat && (intoHalf < timeTolerance || half - intoHalf < timeTolerance);

    switch (kind)
    {
        case MelodyRhythmKind::even:
            return onBeat ? 0.55f + 0.4f * intensity : onHalf ? 0.25f + 0.6f * intensity
                                                              : 0.15f + 0.5f * intensity;

        case MelodyRhythmKind::syncopated:
            return onBeat ? 0.12f : onHalf ? 0.75f
                                           : 0.2f + 0.5f * intensity;

        case MelodyRhythmKind::triplets:
            return onBeat ? 0.5f + 0.3f * intensity : 0.35f + 0.45f * intensity;

        case MelodyRhythmKind::dotted:
            if (onBeat)
                return 0.7f + 0.2f * intensity;
            return std::abs (intoBeat - 0.75) < timeTolerance ? 0.65f + 0.3f * intensity : 0.04f;

        case MelodyRhythmKind::longNotes:
            return std::fmod (position, f.barLength / 2.0) < timeTolerance ? 0.35f + 0.3f * intensity : 0.08f * intensity;

        case MelodyRhythmKind::automatic:
        default:
        {
            float chance = onBeat ? 0.4f + 0.45f * intensity
                : onHalf          ? 0.1f + 0.6f * intensity
                                  : 0.03f + 0.45f * intensity * (0.4f + 0.6f * complexity);

            if (complexity > 0.35f)
            {
                if (onBeat)
                    chance -= 0.2f * complexity;
                else if (onHalf)
                    chance += 0.18f * complexity;
            }

            return intensity < 0.25f ? chance * (2.0f * intensity + 0.5f) : chance;
        }
    }
}

void layOutUserRhythm (const MelodySettings& settings, MelodyOnsets& result)
{
    const double sixteenths = std::floor (result.totalBeats * 4.0 + timeTolerance);
    if (!(sixteenths >= 1.0))
        return;

    const auto total = (int64_t) sixteenths;
    const auto rhythmSteps = (int64_t) settings.userSteps.size();

    for (int64_t i = 0; i < total; ++i)
    {
        const auto j = (size_t) (i % rhythmSteps);
        const int32_t length = settings.userSteps[j];
        if (length <= 0)
            continue;

        result.times.push_back ((double) i * 0.25);
        result.lengths.push_back ((double) length * 0.25);
        result.accents.push_back (j < settings.userAccents.size() && settings.userAccents[j]);
        result.degrees.push_back (j < settings.userDegrees.size() ? settings.userDegrees[j] : freeDegree);
    }
}

//==============================================================================
// Note phase

/** What the pitch choice needs of the harmony at an onset. It depends only on the slot under the
    onset, so it is worked out once per slot rather than once per onset. */
struct SlotHarmony
{
    std::array<bool, 12> chordTone {};
    PitchClassFlags allowed {}; // allowedPitchClasses
    bool chromatic = false; // a chord tone lies outside the scale
    int root = 0;
    int third = 0; // root + the chord's second interval
    int tonic = 0; // of the local key
};

SlotHarmony harmonyOfSlot (const Progression& progression, const MelodySettings& settings,
                           int containing, int count)
{
    // Inside a rest the chord of the last slot before it sounds on; an all-rest chain ends up
    // back where it started.
    int sounding = containing;
    for (int steps = 0; steps < count && progression.slots[(size_t) sounding].rest; ++steps)
        sounding = (sounding + count - 1) % count;

    const Chord chord = slotChord (progression, sounding, settings.key, settings.mode);

    // The key follows the slot under the onset, not the one whose chord sounds.
    int tonic = pitchClass (settings.key);
    int mode = modeRowOf (settings.mode);
    for (int i = containing; i >= 0; --i)
    {
        const auto& slot = progression.slots[(size_t) i];
        if (slot.keyTo >= 0)
        {
            tonic = pitchClass ((int) (((int64_t) settings.key + slot.keyTo) % 12));
            mode = modeRowOf (slot.keyMode);
            break;
        }
    }

    SlotHarmony h;
    h.root = pitchClass (chord.root);
    h.third = pitchClass (chord.root + chord.intervals[1]);
    h.tonic = tonic;

    for (int j = 0; j < std::clamp (chord.count, 0, maxChordTones); ++j)
        h.chordTone[(size_t) pitchClass (chord.root + chord.intervals[(size_t) j])] = true;
    if (chord.bass >= 0)
        h.chordTone[(size_t) pitchClass (chord.bass)] = true;

    std::array<bool, 12> scale {};
    for (int interval : modeTable[(size_t) mode].intervals)
        scale[(size_t) pitchClass (tonic + interval)] = true;

    for (int pc = 0; pc < 12; ++pc)
        h.chromatic = h.chromatic || (h.chordTone[(size_t) pc] && !scale[(size_t) pc]);

    // Scale tones a semitone from a chord tone would rub against it; chord tones always stay.
    h.allowed = scale;
    for (int pc = 0; pc < 12; ++pc)
    {
        if (!h.chordTone[(size_t) pc])
            continue;
        for (int neighbour : { (pc + 1) % 12, (pc + 11) % 12 })
            if (!h.chordTone[(size_t) neighbour])
                h.allowed[(size_t) neighbour] = false;
    }
    for (int pc = 0; pc < 12; ++pc)
        h.allowed[(size_t) pc] = h.allowed[(size_t) pc] || h.chordTone[(size_t) pc];

    return h;
}

/** The slot under an onset: the first whose end lies beyond it, else the last. Onsets come in
    time order, so the search goes on from the slot of the onset before. */
class SlotFinder
{
public:
    SlotFinder (const std::vector<double>& ends, double barLength) noexcept : slotEnds (ends), bar (barLength) {}

    int slotAt (double t) noexcept
    {
        const double tb = (t + timeTolerance) / bar;
        const int count = (int) slotEnds.size();
        while (from < count && !(slotEnds[(size_t) from] - barTolerance > tb))
            ++from;
        return from < count ? from : count - 1;
    }

private:
    const std::vector<double>& slotEnds;
    const double bar;
    int from = 0; // no slot before it holds a later onset
};

/** How much a move from the previous pitch costs the line: steps are free, repeats and leaps
    cost more the calmer and simpler the melody. The cost of each interval size is worked out once
    per melody, for leaps eased and not. */
class MotionCosts
{
public:
    MotionCosts (float intensity, float complexity) noexcept
    {
        for (int eased = 0; eased < 2; ++eased)
            for (int size = 0; size < 128; ++size)
            {
                float cost;
                if (size == 0)
                    cost = 1.4f - 0.6f * intensity;
                else if (size <= 2)
                    cost = 0.0f;
                else if (size <= 4)
                    cost = 0.8f - 0.7f * complexity;
                else if (size <= 9)
                    cost = 1.8f - 1.5f * complexity - (eased != 0 ? 1.6f : 0.0f);
                else if (size <= 12)
                    cost = 3.2f - 1.8f * complexity;
                else
                    cost = 9.0f;
                bySize[(size_t) eased][(size_t) size] = cost;
            }
    }

    float of (int pitch, int previous, bool hasPrevious, int lastInterval, bool leapsEased) const noexcept
    {
        if (!hasPrevious)
            return 0.0f;

        const int interval = pitch - previous;
        float cost = bySize[leapsEased ? 1 : 0][(size_t) std::min (std::abs (interval), 127)];

        // Going on in the direction of the last leap sounds aimless: the line should turn.
        if (std::abs (lastInterval) >= 5 && interval != 0 && ((interval > 0) == (lastInterval > 0)))
            cost += 4.0f;

        return cost;
    }

private:
    std::array<std::array<float, 128>, 2> bySize {};
};

/** The line so far, which the next pitch is chosen against. */
struct Line
{
    bool hasPrevious = false;
    int previous = 0;
    int lastInterval = 0;

    void add (int pitch) noexcept
    {
        lastInterval = hasPrevious ? pitch - previous : 0;
        previous = pitch;
        hasPrevious = true;
    }
};

/** Where an onset falls, as the note choices see it. */
struct OnsetPlace
{
    double time = 0.0;
    double gap = 0.0; // to the next onset, or to the end
    bool onBeat = false;
    bool finalOnset = false;
    bool phraseEnd = false; // a long note that ends a phrase or the melody
};

/** One pitch of the range that a slot allows, with what the scoring asks of it. */
struct Candidate
{
    int pitch = 0;
    bool chordTone = false;
    bool rootOrThird = false;
    bool tonic = false;
};

/** The allowed pitches of the range under each slot, in ascending order. */
class SlotCandidates
{
public:
    SlotCandidates (const std::vector<SlotHarmony>& harmony, int low, int high)
    {
        first.reserve (harmony.size() + 1);
        for (const auto& h : harmony)
        {
            first.push_back (all.size());
            for (int pitch = low; pitch <= high; ++pitch)
            {
                const int pc = pitchClass (pitch);
                if (h.allowed[(size_t) pc])
                    all.push_back ({ pitch, h.chordTone[(size_t) pc], pc == h.root || pc == h.third, pc == h.tonic });
            }
        }
        first.push_back (all.size());
    }

    const Candidate* begin (int slot) const noexcept { return all.data() + first[(size_t) slot]; }
    int count (int slot) const noexcept { return (int) (first[(size_t) slot + 1] - first[(size_t) slot]); }

    // The most a slot can offer: every pitch of the MIDI range.
    static constexpr int most = 128;

private:
    std::vector<Candidate> all;
    std::vector<size_t> first;
};

/** What the pitch choice of a free onset keeps from one onset to the next. */
struct FreePitchRules
{
    MotionCosts motion;
    float onBeatNonChord = 0.0f; // the cost of a non-chord tone on a beat, and between beats
    float offBeatNonChord = 0.0f;
    float randomWeight = 0.0f;

    explicit FreePitchRules (const Frame& f) noexcept
        : motion (f.intensity, f.complexity),
          onBeatNonChord (3.2f * std::pow (1.0f - f.complexity, 1.5f) + 0.25f),
          offBeatNonChord (0.45f - 0.35f * f.complexity),
          randomWeight (1.1f * f.complexity + 0.7f)
    {
    }
};

/** The pitch of a free onset: the cheapest allowed pitch of the range near the phrase's arch.
    One draw per allowed pitch, in ascending order of pitch. Returns -1 when the range has none. */
int chooseFreePitch (const SlotHarmony& here, const Candidate* candidates, int count, const OnsetPlace& place,
                     const Line& line, float target, bool leapsEased, const FreePitchRules& rules, MelodyRandom& random)
{
    std::array<float, SlotCandidates::most> draws;
    random.uniforms (draws.data(), count);

    const float nonChord = (here.chromatic ? 0.8f : 0.0f) + (place.onBeat ? rules.onBeatNonChord : rules.offBeatNonChord);

    int pitch = -1;
    float best = 1.0e9f;
    for (int i = 0; i < count; ++i)
    {
        const auto& c = candidates[i];
        const float motion = rules.motion.of (c.pitch, line.previous, line.hasPrevious, line.lastInterval, leapsEased);
        float cost = c.chordTone ? motion : motion + nonChord;
        if (place.phraseEnd)
        {
            // A phrase ends on a chord tone, best its root or third, the melody on the tonic.
            if (!c.chordTone)
                cost += 4.0f;
            if (c.rootOrThird)
                cost -= 0.6f;
            if (place.finalOnset && c.tonic)
                cost -= 1.0f;
        }

        const float score = std::abs ((float) c.pitch - target) * 0.14f + cost + draws[(size_t) i] * rules.randomWeight;
        if (score < best)
        {
            best = score;
            pitch = c.pitch;
        }
    }
    return pitch;
}

/** A note's length: a user rhythm's own, else the gap, a long one sometimes cut short. */
double noteLength (const MelodyOnsets& onsets, size_t i, const OnsetPlace& place, double longGap,
                   float shortenChance, MelodyRandom& random)
{
    double length;
    if (onsets.fromUser)
    {
        const double userLength = i < onsets.lengths.size() ? onsets.lengths[i] : place.gap;
        length = std::min (place.gap, userLength) * 0.95;
    }
    else
    {
        length = place.gap;
        // A long note is sometimes cut short, leaving a rest.
        if (place.gap > longGap && random.chance (shortenChance))
            length = std::max (place.gap * (0.5 + 0.2 * random.uniform()), onsets.step);
        length *= 0.92;
    }
    return std::max (length, 0.1);
}

/** A note's velocity: louder on beats and bar lines and with intensity, and on accents. */
int noteVelocity (const OnsetPlace& place, bool accented, const Frame& f, MelodyRandom& random)
{
    const float spread = random.uniform();
    float velocity = (place.onBeat ? 1.0f : 0.7f) * 30.0f * f.intensity + 62.0f;
    if (std::abs (std::fmod (place.time, f.barLength)) < timeTolerance)
        velocity += 8.0f;
    velocity += 8.0f * spread;
    if (accented)
        velocity += 18.0f;
    return std::clamp ((int) velocity, 30, 127);
}

} // namespace

//==============================================================================
MelodyRandom::MelodyRandom (int32_t seed) noexcept
    : value ((uint64_t) (int64_t) seed * 7919u + 17u)
{
}

namespace
{
constexpr uint64_t lcgMultiplier = 25214903917ull;
constexpr uint64_t lcgIncrement = 11u;

// Going j steps at once: state_j = multiplier_j × state + increment_j (mod 2^64).
struct Jump
{
    uint64_t multiplier = 1, increment = 0;
};
constexpr int longestJump = 64;

constexpr std::array<Jump, longestJump + 1> makeJumps() noexcept
{
    std::array<Jump, longestJump + 1> jumps {};
    for (size_t j = 1; j < jumps.size(); ++j)
        jumps[j] = { jumps[j - 1].multiplier * lcgMultiplier, jumps[j - 1].increment * lcgMultiplier + lcgIncrement };
    return jumps;
}
constexpr auto jumps = makeJumps();

float uniformOf (uint32_t bits) noexcept
{
    constexpr float scale = 1.0f / 4294967296.0f; // 2^-32
    constexpr float largest = 1.0f - 1.0f / 8388608.0f; // 1 - 2^-23
    return std::min ((float) bits * scale, largest);
}
} // namespace

uint32_t MelodyRandom::next() noexcept
{
    value = value * lcgMultiplier + lcgIncrement;
    return (uint32_t) (value >> 16);
}

float MelodyRandom::uniform() noexcept
{
    return uniformOf (next());
}

void MelodyRandom::uniforms (float* out, int count) noexcept
{
    // Each draw is its own multiply-add from the same state, so they do not wait for each other.
    while (count > 0)
    {
        const int n = std::min (count, longestJump);
        for (int j = 0; j < n; ++j)
            out[j] = uniformOf ((uint32_t) ((jumps[(size_t) j + 1].multiplier * value + jumps[(size_t) j + 1].increment) >> 16));
        value = jumps[(size_t) n].multiplier * value + jumps[(size_t) n].increment;
        out += n;
        count -= n;
    }
}

int MelodyRandom::pick5() noexcept
{
    return (int) (((uint64_t) next() * 5u) >> 32);
}

bool MelodyRandom::chance (float p) noexcept
{
    return uniform() < p;
}

//==============================================================================
namespace
{
using BarRhythm = std::vector<bool>; // one flag per grid step: a note starts there

/** The grid of the rhythm phase: steps of `step` beats, `stepsPerBar` of them (at least one;
    `rawStepsPerBar` may be 0 when the step is longer than the bar). */
struct Grid
{
    double step = 0.5;
    int rawStepsPerBar = 0;
    int stepsPerBar = 1;
    int barCount = 0;
};

/** The chance of an onset at each grid step of a bar (step 0 has its own rules). It depends only on
    the step's place in the bar, so it is worked out once per melody rather than once per draw. */
std::vector<float> stepChances (MelodyRhythmKind kind, const Grid& grid, const Frame& f)
{
    std::vector<float> chances ((size_t) grid.stepsPerBar, 0.0f);
    if (grid.rawStepsPerBar >= 2)
        for (int k = 1; k < grid.stepsPerBar; ++k)
            chances[(size_t) k] = onsetChance (kind, k * grid.step, f);
    return chances;
}

/** Two bar rhythms that alternate, A B A B ... */
std::vector<BarRhythm> drawBarTemplates (MelodyRhythmKind kind, const Grid& grid, const std::vector<float>& chances,
                                         MelodyRandom& random)
{
    const int templateCount = std::min (grid.barCount, 2);
    std::vector<BarRhythm> templates ((size_t) templateCount, BarRhythm ((size_t) grid.stepsPerBar, false));
    for (auto& flags : templates)
    {
        flags[0] = random.chance (firstStepChance (kind));
        if (grid.rawStepsPerBar >= 2)
            for (int k = 1; k < grid.stepsPerBar; ++k)
                flags[(size_t) k] = random.chance (chances[(size_t) k]);
        if (!flags[0])
            flags[0] = random.chance (firstStepRetryChance);
    }
    return templates;
}

/** Every bar's onsets: its template, varied, the last bar of a phrase breathing; a bar with no
    onset keeps one on its downbeat. */
void addBarOnsets (const std::vector<BarRhythm>& templates, MelodyRhythmKind kind, const Grid& grid, int phraseBars,
                   const std::vector<float>& chances, const Frame& f, MelodyRandom& random, std::vector<double>& times)
{
    const int raw = grid.rawStepsPerBar;
    const int stepsPerBar = grid.stepsPerBar;
    const bool varies = raw >= 2 && kind != MelodyRhythmKind::even && kind != MelodyRhythmKind::dotted;
    const float variationChance = 0.3f * f.complexity + 0.08f;
    const float breathChance = 0.85f - 0.5f * f.intensity;

    BarRhythm flags ((size_t) stepsPerBar);
    for (int bar = 0; bar < grid.barCount; ++bar)
    {
        flags = templates[(size_t) (bar % (int) templates.size())];

        if (varies)
            for (int k = 1; k < raw; ++k)
                if (random.chance (variationChance))
                    flags[(size_t) k] = random.chance (chances[(size_t) k]);

        if (bar % phraseBars == phraseBars - 1 || bar == grid.barCount - 1)
        {
            // A phrase breathes: its last bar may fall silent after the middle step.
            const int middle = stepsPerBar / 2;
            if (random.chance (breathChance) && middle + 1 < raw)
                for (int k = middle + 1; k < raw; ++k)
                    flags[(size_t) k] = false;
        }

        const double barStart = bar * f.barLength;
        bool added = false;
        for (int k = 0; k < stepsPerBar; ++k)
        {
            const double onset = barStart + k * grid.step;
            if (flags[(size_t) k] && onset < f.totalBeats - timeTolerance)
            {
                times.push_back (onset);
                added = true;
            }
        }
        if (!added && barStart < f.totalBeats)
            times.push_back (barStart);
    }
}

/** Most chord changes also start a note, on the grid step nearest the change. */
void addChordChangeOnsets (const Progression& progression, double step, const Frame& f, MelodyRandom& random,
                           std::vector<double>& times)
{
    double slotStart = 0.0;
    for (int i = 0; i < chainCount (progression); ++i)
    {
        const auto& slot = progression.slots[(size_t) i];
        const double onGrid = roundHalfAway (slotStart * f.barLength / step) * step;
        slotStart += slot.bars;

        if (onGrid >= f.totalBeats - timeTolerance || slot.rest)
            continue;
        if (random.chance (chordChangeChance))
            times.push_back (onGrid);
    }
}

/** The bar onsets and the chord-change onsets each come in time order (`firstRun` of them, then
    the rest): merged, with onsets closer than the tolerance kept once. */
void mergeTimes (std::vector<double>& times, size_t firstRun)
{
    std::inplace_merge (times.begin(), times.begin() + (std::ptrdiff_t) firstRun, times.end());
    size_t kept = 0;
    for (size_t i = 0; i < times.size(); ++i)
        if (kept == 0 || times[i] - times[kept - 1] >= timeTolerance)
            times[kept++] = times[i];
    times.resize (kept);
}
} // namespace

MelodyOnsets melodyOnsets (const Progression& progression, const MelodySettings& settings,
                           MelodyRandom& random)
{
    MelodyOnsets result;
    const Frame f (progression, settings);
    if (!f.usable)
        return result;

    const auto kind = rhythmKind (settings.melRhythm);
    result.totalBeats = f.totalBeats;

    Grid grid;
    grid.step = gridStep (kind, f);
    const double rawSteps = roundHalfAway (f.barLength / grid.step);
    const double bars = std::ceil (f.totalBars - barTolerance);

    if (!(rawSteps * std::max (bars, 1.0) <= maxGridSteps) || !(f.totalBeats * 4.0 <= maxGridSteps))
    {
        result.totalBeats = 0.0;
        return result;
    }

    grid.rawStepsPerBar = (int) rawSteps;
    grid.stepsPerBar = std::max (grid.rawStepsPerBar, 1);
    grid.barCount = (int) std::max (bars, 0.0);

    const bool userRhythm = !settings.userSteps.empty();
    if (userRhythm)
    {
        grid.step = 0.25;
        result.fromUser = true;
        layOutUserRhythm (settings, result);
    }

    const int phraseBars = std::clamp (grid.barCount, 1, 4);
    result.step = grid.step;
    result.phraseBars = phraseBars;

    // The bar rhythms are drawn also under a user rhythm, whose onsets ignore them, so that the
    // note phase's draws depend on the settings the same way.
    const auto chances = stepChances (kind, grid, f);
    const auto templates = drawBarTemplates (kind, grid, chances, random);

    if (userRhythm)
        return result;

    auto& times = result.times;
    times.reserve ((size_t) grid.barCount * (size_t) grid.stepsPerBar + (size_t) chainCount (progression));

    addBarOnsets (templates, kind, grid, phraseBars, chances, f, random, times);
    const size_t barOnsets = times.size();
    addChordChangeOnsets (progression, grid.step, f, random, times);
    mergeTimes (times, barOnsets);
    return result;
}

//==============================================================================
std::vector<MelodyNote> melodyNotes (const Progression& progression, const MelodySettings& settings,
                                     const MelodyOnsets& onsets, MelodyRandom& random)
{
    std::vector<MelodyNote> notes;
    const auto& times = onsets.times;
    if (times.empty())
        return notes;

    const Frame f (progression, settings);
    const int count = chainCount (progression);
    if (!f.usable || count == 0)
        return notes;

    const double totalBeats = onsets.totalBeats;
    const int phraseBars = std::max (onsets.phraseBars, 1);

    // MIDI notes are 0..127; holding the range there keeps every pitch playable whatever the
    // caller passes (the parameters stay well inside it).
    MelodySettings range;
    range.key = settings.key;
    range.mode = settings.mode;
    range.barLength = settings.barLength;
    range.melLo = std::clamp (settings.melLo, 0, 127);
    range.melHi = std::clamp (settings.melHi, 0, 127);

    const int middle = (range.melLo + range.melHi) / 2;
    const int spread = (int) std::round (10.0f * f.complexity + 6.0f);
    const int low = std::max (range.melLo, middle - spread);
    const int high = std::min (range.melHi, middle + spread);
    const int centre = middle - 3 + (random.pick5() - 2);

    std::vector<double> slotEnds ((size_t) count);
    std::vector<SlotHarmony> harmony;
    harmony.reserve ((size_t) count);
    double end = 0.0;
    for (int i = 0; i < count; ++i)
    {
        slotEnds[(size_t) i] = (end += progression.slots[(size_t) i].bars);
        harmony.push_back (harmonyOfSlot (progression, settings, i, count));
    }

    const float easeChance = 0.4f * f.complexity * f.complexity;
    const float shortenChance = 0.35f + 0.3f * f.intensity;
    const double longGap = 1.5 * f.beatLength;

    const SlotCandidates candidates (harmony, low, high);
    const FreePitchRules rules (f);
    SlotFinder slots (slotEnds, f.barLength);

    Line line;
    notes.reserve (times.size());

    struct
    {
        int slot = -1;
        DegreeLadder ladder {};
        int reference = 0;
    } fixedLadder;

    for (size_t i = 0; i < times.size(); ++i)
    {
        OnsetPlace place;
        place.time = times[i];
        const double next = i + 1 < times.size() ? times[i + 1] : totalBeats;
        place.gap = next - place.time;

        const int slot = slots.slotAt (place.time);
        const SlotHarmony& here = harmony[(size_t) slot];

        const double intoBeat = std::fmod (place.time, f.beatLength);
        place.onBeat = intoBeat < timeTolerance || f.beatLength - intoBeat < timeTolerance;
        place.finalOnset = next >= totalBeats - timeTolerance;
        const auto bar = (int64_t) std::floor (place.time / f.barLength + barTolerance);
        place.phraseEnd = place.gap >= longGap && (bar % phraseBars == phraseBars - 1 || place.finalOnset);

        // An arch per phrase: from the centre up seven semitones at its middle and back.
        constexpr double pi = 3.14159265358979323846;
        const auto target = (float) (centre + 7.0 * std::sin (pi * std::fmod (place.time / f.barLength, (double) phraseBars) / phraseBars));

        const bool leapsEased = random.uniform() < easeChance;

        const int32_t degree = onsets.fromUser && i < onsets.degrees.size() ? onsets.degrees[i] : freeDegree;
        int pitch = -1;

        if (onsets.fromUser && degree != freeDegree)
        {
            // The ladder depends only on the slot under the onset: worked out once per slot.
            const double beat = place.time + timeTolerance;
            const int under = slotAtBar (progression, beat / range.barLength);
            if (under != fixedLadder.slot)
            {
                const auto atBeat = harmonyAtBeat (progression, range.key, range.mode, range.barLength, range.melLo, range.melHi, beat);
                fixedLadder = { under, degreeLadder (atBeat), atBeat.referencePitch };
            }
            pitch = pitchOfDegree (fixedLadder.ladder, fixedLadder.reference, degree);
        }
        else
        {
            if (low > high)
                continue;

            pitch = chooseFreePitch (here, candidates.begin (slot), candidates.count (slot), place, line, target, leapsEased, rules, random);
            if (pitch < 0)
                continue;
        }

        const double length = noteLength (onsets, i, place, longGap, shortenChance, random);
        const bool accented = onsets.fromUser && i < onsets.accents.size() && onsets.accents[i];
        notes.push_back ({ place.time, length, pitch, noteVelocity (place, accented, f, random) });
        line.add (pitch);
    }

    return notes;
}

//==============================================================================
std::vector<MelodyNote> composeMelody (const Progression& progression, const MelodySettings& settings)
{
    if (!Frame (progression, settings).usable)
        return {};

    MelodyRandom random (settings.melSeed);
    const auto onsets = melodyOnsets (progression, settings, random);
    return melodyNotes (progression, settings, onsets, random);
}

} // namespace theory
