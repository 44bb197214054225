#include "core/Melody.h"

#include <algorithm>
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
    double totalBars = 0.0; // S
    double totalBeats = 0.0; // L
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
    const float I = f.intensity, C = f.complexity;
    const double autoStep = (I <= 0.55f && C <= 0.7f) || f.compound ? 0.5 : 0.25;

    switch (kind)
    {
        case MelodyRhythmKind::even: return I <= 0.7f || f.compound ? 0.5 : 0.25;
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
        default: return 1.0f;
    }
}

/** The chance that a grid step at bar position x > 0 starts a note. */
float onsetChance (MelodyRhythmKind kind, double x, const Frame& f) noexcept
{
    const float I = f.intensity, C = f.complexity;

    const double xb = std::fmod (x, f.beatLength);
    const bool onBeat = xb < timeTolerance || f.beatLength - xb < timeTolerance;
    const double half = f.compound ? 0.5 : f.beatLength / 2.0;
    const double xh = std::fmod (x, half);
    const bool onHalf = !onBeat && (xh < timeTolerance || half - xh < timeTolerance);

    switch (kind)
    {
        case MelodyRhythmKind::even:
            return onBeat ? 0.55f + 0.4f * I : onHalf ? 0.25f + 0.6f * I
                                                      : 0.15f + 0.5f * I;

        case MelodyRhythmKind::syncopated:
            return onBeat ? 0.12f : onHalf ? 0.75f
                                           : 0.2f + 0.5f * I;

        case MelodyRhythmKind::triplets:
            return onBeat ? 0.5f + 0.3f * I : 0.35f + 0.45f * I;

        case MelodyRhythmKind::dotted:
            if (onBeat)
                return 0.7f + 0.2f * I;
            return std::abs (xb - 0.75) < timeTolerance ? 0.65f + 0.3f * I : 0.04f;

        case MelodyRhythmKind::longNotes:
            return std::fmod (x, f.barLength / 2.0) < timeTolerance ? 0.35f + 0.3f * I : 0.08f * I;

        case MelodyRhythmKind::automatic:
        default:
        {
            float b = onBeat ? 0.4f + 0.45f * I
                : onHalf     ? 0.1f + 0.6f * I
                             : 0.03f + 0.45f * I * (0.4f + 0.6f * C);

            if (C > 0.35f)
            {
                if (onBeat)
                    b -= 0.2f * C;
                else if (onHalf)
                    b += 0.18f * C;
            }

            return I < 0.25f ? b * (2.0f * I + 0.5f) : b;
        }
    }
}

void layOutUserRhythm (const MelodySettings& settings, MelodyOnsets& result)
{
    const double sixteenths = std::floor (result.totalBeats * 4.0 + timeTolerance);
    if (!(sixteenths >= 1.0))
        return;

    const auto total = (int64_t) sixteenths;
    const auto m = (int64_t) settings.userSteps.size();

    for (int64_t i = 0; i < total; ++i)
    {
        const auto j = (size_t) (i % m);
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

/** The slot under an onset: the first whose end lies beyond it, else the last. */
int containingSlot (const std::vector<double>& slotEnds, double t, double barLength) noexcept
{
    const double tb = (t + timeTolerance) / barLength;
    const int count = (int) slotEnds.size();
    for (int i = 0; i < count; ++i)
        if (slotEnds[(size_t) i] - barTolerance > tb)
            return i;
    return count - 1;
}

/** The pitch that lies `degree` allowed tones above (or below) the reference pitch. */
int fixedDegreePitch (const PitchClassFlags& allowed, int reference, int32_t degree) noexcept
{
    // Walking stops at the MIDI limits: the result is held to 0..127 anyway, and an empty set
    // or a huge degree from a damaged rhythm must not loop for long.
    int pitch = reference;
    int64_t wanted = degree < 0 ? -(int64_t) degree : (int64_t) degree;
    const int direction = degree < 0 ? -1 : 1;

    while (wanted > 0 && (direction > 0 ? pitch < 127 : pitch > 0))
    {
        pitch += direction;
        if (allowed[(size_t) pitchClass (pitch)])
            --wanted;
    }
    return std::clamp (pitch, 0, 127);
}

float motionCost (int pitch, int prev, bool hasPrev, int lastInterval, bool leapsEased,
                  float I, float C) noexcept
{
    if (!hasPrev)
        return 0.0f;

    const int d = pitch - prev;
    const int ad = std::abs (d);

    float m;
    if (ad == 0)
        m = 1.4f - 0.6f * I;
    else if (ad <= 2)
        m = 0.0f;
    else if (ad <= 4)
        m = 0.8f - 0.7f * C;
    else if (ad <= 9)
        m = 1.8f - 1.5f * C - (leapsEased ? 1.6f : 0.0f);
    else if (ad <= 12)
        m = 3.2f - 1.8f * C;
    else
        m = 9.0f;

    // Going on in the direction of the last leap sounds aimless: the line should turn.
    if (std::abs (lastInterval) >= 5 && d != 0 && ((d > 0) == (lastInterval > 0)))
        m += 4.0f;

    return m;
}

} // namespace

//==============================================================================
MelodyRandom::MelodyRandom (int32_t seed) noexcept
    : value ((uint64_t) (int64_t) seed * 7919u + 17u)
{
}

uint32_t MelodyRandom::next() noexcept
{
    value = value * 25214903917ull + 11u;
    return (uint32_t) (value >> 16);
}

float MelodyRandom::uniform() noexcept
{
    constexpr float scale = 1.0f / 4294967296.0f; // 2^-32
    constexpr float largest = 1.0f - 1.0f / 8388608.0f; // 1 - 2^-23
    return std::min ((float) next() * scale, largest);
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
MelodyOnsets melodyOnsets (const Progression& progression, const MelodySettings& settings,
                           MelodyRandom& random)
{
    MelodyOnsets result;
    const Frame f (progression, settings);
    if (!f.usable)
        return result;

    const auto kind = rhythmKind (settings.melRhythm);
    const double L = f.totalBeats;
    result.totalBeats = L;

    double step = gridStep (kind, f);
    const double rawSteps = roundHalfAway (f.barLength / step);

    const double S = f.totalBars;
    const double bars = std::ceil (S - barTolerance);

    if (!(rawSteps * std::max (bars, 1.0) <= maxGridSteps) || !(L * 4.0 <= maxGridSteps))
    {
        result.totalBeats = 0.0;
        return result;
    }

    const int raw = (int) rawSteps;
    const int n = std::max (raw, 1);

    const bool userRhythm = !settings.userSteps.empty();
    if (userRhythm)
    {
        step = 0.25;
        result.fromUser = true;
        layOutUserRhythm (settings, result);
    }

    const int G = (int) std::max (bars, 0.0);
    const int T = std::min (G, 2);
    const int P = std::clamp (G, 1, 4);
    result.step = step;
    result.phraseBars = P;

    // Two bar rhythms alternate (A B A B ...). They are drawn also under a user rhythm, whose
    // onsets ignore them, so that the note phase's draws depend on the settings the same way.
    std::vector<std::vector<bool>> templates ((size_t) T, std::vector<bool> ((size_t) n, false));
    for (auto& flags : templates)
    {
        flags[0] = random.chance (firstStepChance (kind));
        if (raw >= 2)
            for (int k = 1; k < n; ++k)
                flags[(size_t) k] = random.chance (onsetChance (kind, k * step, f));
        if (!flags[0])
            flags[0] = random.chance (firstStepRetryChance);
    }

    if (userRhythm)
        return result;

    auto& times = result.times;
    times.reserve ((size_t) G * (size_t) n + (size_t) chainCount (progression));

    const bool varies = raw >= 2 && kind != MelodyRhythmKind::even && kind != MelodyRhythmKind::dotted;
    const float variationChance = 0.3f * f.complexity + 0.08f;
    const float breathChance = 0.85f - 0.5f * f.intensity;

    std::vector<bool> flags ((size_t) n);
    for (int b = 0; b < G; ++b)
    {
        flags = templates[(size_t) (b % T)];

        if (varies)
            for (int k = 1; k < raw; ++k)
                if (random.chance (variationChance))
                    flags[(size_t) k] = random.chance (onsetChance (kind, k * step, f));

        if (b % P == P - 1 || b == G - 1)
        {
            // A phrase breathes: its last bar may fall silent after the middle step.
            const int h = n / 2;
            if (random.chance (breathChance) && h + 1 < raw)
                for (int k = h + 1; k < raw; ++k)
                    flags[(size_t) k] = false;
        }

        const double barStart = b * f.barLength;
        bool added = false;
        for (int k = 0; k < n; ++k)
        {
            const double t = barStart + k * step;
            if (flags[(size_t) k] && t < L - timeTolerance)
            {
                times.push_back (t);
                added = true;
            }
        }
        if (!added && barStart < L)
            times.push_back (barStart);
    }

    double slotStart = 0.0;
    for (int i = 0; i < chainCount (progression); ++i)
    {
        const auto& slot = progression.slots[(size_t) i];
        const double st = roundHalfAway (slotStart * f.barLength / step) * step;
        slotStart += slot.bars;

        if (st >= L - timeTolerance || slot.rest)
            continue;
        if (random.chance (chordChangeChance))
            times.push_back (st);
    }

    std::sort (times.begin(), times.end());
    size_t kept = 0;
    for (size_t i = 0; i < times.size(); ++i)
        if (kept == 0 || times[i] - times[kept - 1] >= timeTolerance)
            times[kept++] = times[i];
    times.resize (kept);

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

    const float I = f.intensity, C = f.complexity;
    const double L = onsets.totalBeats;
    const int P = std::max (onsets.phraseBars, 1);

    // MIDI notes are 0..127; holding the range there keeps every pitch playable whatever the
    // caller passes (the parameters stay well inside it).
    MelodySettings range;
    range.key = settings.key;
    range.mode = settings.mode;
    range.barLength = settings.barLength;
    range.melLo = std::clamp (settings.melLo, 0, 127);
    range.melHi = std::clamp (settings.melHi, 0, 127);

    const int mid = (range.melLo + range.melHi) / 2;
    const int spread = (int) std::round (10.0f * C + 6.0f);
    const int lo = std::max (range.melLo, mid - spread);
    const int hi = std::min (range.melHi, mid + spread);
    const int centre = mid - 3 + (random.pick5() - 2);

    std::vector<double> slotEnds ((size_t) count);
    std::vector<SlotHarmony> harmony;
    harmony.reserve ((size_t) count);
    double end = 0.0;
    for (int i = 0; i < count; ++i)
    {
        slotEnds[(size_t) i] = (end += progression.slots[(size_t) i].bars);
        harmony.push_back (harmonyOfSlot (progression, settings, i, count));
    }

    const bool fromUser = onsets.fromUser;
    const float randomWeight = 1.1f * C + 0.7f;
    const float easeChance = 0.4f * C * C;
    const float shortenChance = 0.35f + 0.3f * I;
    const double longGap = 1.5 * f.beatLength;

    bool hasPrev = false;
    int prev = 0;
    int lastInterval = 0;

    notes.reserve (times.size());

    for (size_t i = 0; i < times.size(); ++i)
    {
        const double t = times[i];
        const double next = i + 1 < times.size() ? times[i + 1] : L;
        const double gap = next - t;

        const SlotHarmony& here = harmony[(size_t) containingSlot (slotEnds, t, f.barLength)];
        const auto& chordTone = here.chordTone;
        const auto& allowed = here.allowed;
        const bool chromatic = here.chromatic;

        const double xb = std::fmod (t, f.beatLength);
        const bool onBeat = xb < timeTolerance || f.beatLength - xb < timeTolerance;
        const bool finalOnset = next >= L - timeTolerance;
        const auto bar = (int64_t) std::floor (t / f.barLength + barTolerance);
        const bool phraseEnd = gap >= longGap && (bar % P == P - 1 || finalOnset);

        // An arch per phrase: from the centre up seven semitones at its middle and back.
        constexpr double pi = 3.14159265358979323846;
        const auto target = (float) (centre + 7.0 * std::sin (pi * std::fmod (t / f.barLength, (double) P) / P));

        const bool leapsEased = random.uniform() < easeChance;

        const int32_t degree = fromUser && i < onsets.degrees.size() ? onsets.degrees[i] : freeDegree;
        int pitch = -1;

        if (fromUser && degree != freeDegree)
        {
            int reference = 0;
            const auto fixedAllowed = allowedPitchesAtBeat (progression, range, t + timeTolerance, reference);
            pitch = fixedDegreePitch (fixedAllowed, reference, degree);
        }
        else
        {
            if (lo > hi)
                continue;

            const float nonChord = (chromatic ? 0.8f : 0.0f) + (onBeat ? 3.2f * std::pow (1.0f - C, 1.5f) + 0.25f : 0.45f - 0.35f * C);
            const int root = here.root;
            const int third = here.third;

            float best = 1.0e9f;
            for (int p = lo; p <= hi; ++p)
            {
                const int pc = pitchClass (p);
                if (!allowed[(size_t) pc])
                    continue;

                const float m = motionCost (p, prev, hasPrev, lastInterval, leapsEased, I, C);
                float cost;
                if (phraseEnd)
                {
                    cost = chordTone[(size_t) pc] ? m : m + nonChord + 4.0f;
                    if (pc == root || pc == third)
                        cost -= 0.6f;
                    if (finalOnset && pc == here.tonic)
                        cost -= 1.0f;
                }
                else
                {
                    cost = chordTone[(size_t) pc] ? m : m + nonChord;
                }

                const float score = std::abs ((float) p - target) * 0.14f + cost + random.uniform() * randomWeight;
                if (score < best)
                {
                    best = score;
                    pitch = p;
                }
            }

            if (pitch < 0)
                continue;
        }

        double length;
        if (fromUser)
        {
            const double userLength = i < onsets.lengths.size() ? onsets.lengths[i] : gap;
            length = std::min (gap, userLength) * 0.95;
        }
        else
        {
            length = gap;
            // A long note is sometimes cut short, leaving a rest.
            if (gap > longGap && random.chance (shortenChance))
                length = std::max (gap * (0.5 + 0.2 * random.uniform()), onsets.step);
            length *= 0.92;
        }
        length = std::max (length, 0.1);

        const float u = random.uniform();
        const bool accented = fromUser && i < onsets.accents.size() && onsets.accents[i];
        float v = (onBeat ? 1.0f : 0.7f) * 30.0f * I + 62.0f;
        if (std::abs (std::fmod (t, f.barLength)) < timeTolerance)
            v += 8.0f;
        v += 8.0f * u;
        if (accented)
            v += 18.0f;

        notes.push_back ({ t, length, pitch, std::clamp ((int) v, 30, 127) });

        lastInterval = hasPrev ? pitch - prev : 0;
        prev = pitch;
        hasPrev = true;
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
