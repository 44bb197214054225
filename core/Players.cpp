#include "core/Players.h"

#include "core/PitchMasks.h"

#include <algorithm>
#include <cmath>

namespace theory
{

namespace
{

/** Where the slots of the chain lie, in bars from the start of a pass. */
struct ChainLayout
{
    int count = 0;
    double totalBars = 0.0;
    std::array<double, maxSlots + 1> startBar {}; // startBar[j]: start of slot j; startBar[count]: the end

    explicit ChainLayout (const Progression& progression) noexcept
    {
        count = std::clamp ((int) progression.count, 0, maxSlots);

        for (int j = 0; j < count; ++j)
            startBar[(size_t) (j + 1)] = startBar[(size_t) j] + progression.slots[(size_t) j].bars;

        totalBars = startBar[(size_t) count];
    }

    /** The slot under a position in bars within a pass. */
    int slotAt (double within) const noexcept
    {
        for (int j = 0; j < count; ++j)
            if (startBar[(size_t) (j + 1)] > within + 1e-9)
                return j;

        return count - 1;
    }
};

// Bar and pass numbers come from the host's position; an absurd one must still convert defined.
int64_t floorToInt64 (double value) noexcept
{
    constexpr double limit = 1.0e15;
    if (std::isnan (value))
        return 0;
    return (int64_t) std::floor (std::clamp (value, -limit, limit));
}

int positiveModulo (int64_t value, int64_t divisor) noexcept
{
    return (int) (((value % divisor) + divisor) % divisor);
}

bool isFinite (double value) noexcept
{
    return std::isfinite (value);
}

/** The note the players schedule over a held chord of a `once` pattern. */
PatternNote heldChordNote (bool chordsPart) noexcept
{
    PatternNote note;
    note.tone = 0;
    note.chordUp = chordsPart;
    note.hold = true;
    return note;
}

} // namespace

//==============================================================================
void playPatternStep (PlayerState& state, const PlayContext& context, const Pattern& pattern,
                      int part, bool catchUp, const BlockTiming& timing,
                      double windowStart, double windowEnd)
{
    if (context.progression == nullptr || context.style == nullptr)
        return;

    if (!isFinite (windowStart) || !isFinite (windowEnd) || !(context.barBeats > 0.0))
        return;

    const Progression& progression = *context.progression;
    const Style& style = *context.style;
    const ChainLayout chain (progression);

    if (chain.count == 0 || !(chain.totalBars > 0.0))
        return;

    if (!pattern.once && std::none_of (pattern.steps.begin(), pattern.steps.end(), [] (const PatternStep& step)
                                       { return !step.notes.empty(); }))
        return;

    const bool bass = part == bassPart;
    const int sustainMode = pattern.sustainMode >= 0 ? pattern.sustainMode : style.sustainMode;
    const double barBeats = context.barBeats;
    const double beatLength = context.beatLength > 0.0 ? context.beatLength : 1.0;
    const double T = chain.totalBars;

    const auto beatOfBar = [&context, barBeats] (double barPosition)
    {
        return (barPosition - context.barOrigin) * barBeats + context.beatOrigin;
    };

    const auto slotBeats = [&progression, barBeats] (int slot)
    {
        return progression.slots[(size_t) slot].bars * barBeats;
    };

    if (pattern.once)
    {
        const int64_t firstPass = floorToInt64 ((context.barOrigin + (windowStart - context.beatOrigin) / barBeats) / T);
        const int64_t lastPass = floorToInt64 ((context.barOrigin + (windowEnd - context.beatOrigin) / barBeats) / T);
        const PatternNote held = heldChordNote (!bass);

        for (int64_t pass = firstPass; pass <= lastPass; ++pass)
        {
            for (int j = 0; j < chain.count; ++j)
            {
                if (progression.slots[(size_t) j].rest)
                    continue;

                const double start = beatOfBar ((double) pass * T + chain.startBar[(size_t) j]);
                const double end = start + slotBeats (j);
                const bool starts = start >= windowStart && start < windowEnd;
                const bool caughtUp = catchUp && start < windowStart && end > windowStart + 1e-6;

                if (!starts && !caughtUp)
                    continue;

                const Voicing voicing = slotVoicing (state, context, SlotSpan { j, start, end, pass });
                const Chord chord = slotChord (progression, j, context.key, context.mode);

                playPatternNote (state, context, held, part, voicing, chord,
                                 starts ? start : windowStart, end,
                                 pattern.voices, pattern.fromTop, timing);
            }
        }

        return;
    }

    const double stepLength = pattern.stepLength;
    const int64_t stepCount = (int64_t) pattern.steps.size();

    if (!(stepLength > 1e-9) || stepCount == 0)
        return;

    double swingAmount = 0.0;
    double swingUnit = 0.5;

    if (!context.straight)
    {
        const bool swung = pattern.swung == 1 || (pattern.swung < 0 && style.swung);
        swingAmount = std::max (swung ? 1.0 : 0.0, (double) context.swing);

        // Swing sixteenths when either part moves in sixteenths, else eighths.
        const Pattern& bassPattern = context.bassFigure != nullptr ? *context.bassFigure : style.bass;
        swingUnit = std::min (style.chords.stepLength, bassPattern.stepLength) <= 0.3 ? 0.25 : 0.5;
    }

    // A pattern of whole bars runs on across bar lines; any other restarts at each bar.
    const double patternBars = (double) stepCount * stepLength / barBeats;
    const bool wholeBars = patternBars >= 0.999999 && std::abs (patternBars - std::round (patternBars)) <= 1e-6;
    const int64_t barsInPattern = std::max ((int64_t) 1, (int64_t) std::llround (patternBars));

    const int64_t firstBar = floorToInt64 ((windowStart - 0.5 - context.beatOrigin) / barBeats + context.barOrigin);
    const int64_t lastBar = floorToInt64 ((windowEnd - context.beatOrigin) / barBeats + context.barOrigin);

    for (int64_t bar = firstBar; bar <= lastBar; ++bar)
    {
        const double barStart = beatOfBar ((double) bar);

        for (int64_t k = 0; (double) k * stepLength < barBeats - 1e-9; ++k)
        {
            const double intoBar = (double) k * stepLength;
            const double stepTime = barStart + intoBar;
            double delay = 0.0;

            if (swingAmount > 0.0)
            {
                const double units = intoBar / swingUnit;
                const double whole = std::floor (units + 1e-6);

                if (std::abs (units - whole) <= 1e-6 && ((int64_t) whole) % 2 == 1)
                    delay = swingUnit * swingAmount / 3.0;
            }

            const double playTime = stepTime + delay;

            if (!(playTime >= windowStart && playTime < windowEnd))
                continue;

            int64_t index = k;

            if (wholeBars)
            {
                const double position = (double) positiveModulo (bar, barsInPattern) * barBeats + intoBar;
                index = (int64_t) std::llround (position / stepLength);
            }

            const PatternStep& step = pattern.steps[(size_t) positiveModulo (index, stepCount)];

            if (step.notes.empty())
                continue;

            // The slot under the step.
            const double p = (stepTime + 1e-7 - context.beatOrigin) / barBeats + context.barOrigin;
            int64_t pass = floorToInt64 (p / T);
            int slot = chain.slotAt (p - (double) pass * T);
            double slotStart = beatOfBar ((double) pass * T + chain.startBar[(size_t) slot]);
            double slotEnd = slotStart + slotBeats (slot);
            bool first = stepTime - slotStart < stepLength - 1e-6;

            if (step.anticipate)
            {
                const double beatEnd = barStart + (std::floor (intoBar / beatLength + 1e-9) + 1.0) * beatLength;
                const bool wraps = slot + 1 >= chain.count;
                const int nextSlot = wraps ? 0 : slot + 1;

                if (slotEnd <= beatEnd + 1e-6 && !progression.slots[(size_t) nextSlot].rest)
                {
                    slot = nextSlot;
                    pass += wraps ? 1 : 0;
                    slotStart = slotEnd;
                    slotEnd = slotStart + slotBeats (slot);
                    first = true;
                }
            }

            if (progression.slots[(size_t) slot].rest)
                continue;

            const Voicing voicing = slotVoicing (state, context, SlotSpan { slot, slotStart, slotEnd, pass });
            const Chord chord = slotChord (progression, slot, context.key, context.mode);
            const size_t stepIndex = (size_t) positiveModulo (index, stepCount);
            const int holdSteps = stepIndex < pattern.holdSteps.size() ? pattern.holdSteps[stepIndex] : 1;
            const double stepDuration = stepLength * holdSteps;
            const double lastBeat = slotEnd - beatLength - 1e-6;

            for (const PatternNote& note : step.notes)
            {
                if ((note.condition == 1 && !first) || (note.condition == 2 && first) || (note.condition == 3 && stepTime < lastBeat) || note.lengthScale <= 0.0f)
                    continue;

                const double noteOn = playTime + note.offset * stepLength;
                double noteOff;

                if (note.hold || sustainMode == 1)
                    noteOff = slotEnd;
                else if (sustainMode == 2)
                    noteOff = std::min (slotEnd, barStart + (std::floor (intoBar / (2.0 * beatLength) + 1e-9) + 1.0) * 2.0 * beatLength);
                else
                    noteOff = std::min (slotEnd, noteOn + style.gate * note.lengthScale * stepDuration);

                noteOff = std::max (noteOn + 0.03, noteOff - 0.01);

                playPatternNote (state, context, note, part, voicing, chord, noteOn, noteOff,
                                 pattern.voices, pattern.fromTop, timing);
            }
        }
    }
}

void playPatternNote (PlayerState& state, const PlayContext& context, const PatternNote& note,
                      int part, const Voicing& voicing, const Chord& chord,
                      double noteOn, double noteOff, int voices, bool fromTop,
                      const BlockTiming& timing)
{
    const bool bass = part == bassPart;
    const int t = std::max ((int) note.tone, 0);
    const int chordTones = std::clamp ((int) chord.count, 0, maxChordTones);

    std::array<int32_t, maxVoicingNotes> list {};
    std::array<int32_t, maxVoicingNotes> tones {};
    int toneCount = 0;

    if (!bass)
    {
        const int n = spreadVoicing (voicing, chord, voices, fromTop, list);

        if (n < 1)
            return;

        if (note.chordUp)
        {
            for (int i = t; i < n; ++i)
                tones[(size_t) toneCount++] = list[(size_t) i];
        }
        else
        {
            tones[0] = list[(size_t) (t % n)] + (t / n) * (fromTop ? -12 : 12);
            toneCount = 1;
        }
    }
    else
    {
        const int n = bassTones (voicing, chord, list);

        if (note.chordUp)
        {
            tones[0] = voicing.bass;
            tones[1] = voicing.bass + 7;
            toneCount = 2;
        }
        else
        {
            tones[0] = list[(size_t) (t % n)] + (t / n) * 12;
            toneCount = 1;
        }
    }

    // Suspensions act on the chord's third wherever it was voiced.
    const int thirdInterval = chordTones >= 2 ? chord.intervals[1] : 4;
    const int thirdPc = pitchClass (chord.root + thirdInterval);

    if (note.suspension == 1 || note.suspension == 2)
    {
        const int move = (note.suspension == 1 ? 2 : 5) - (thirdInterval == 3 || thirdInterval == 4 ? thirdInterval : 4);

        for (int i = 0; i < toneCount; ++i)
            if (pitchClass (tones[(size_t) i]) == thirdPc)
                tones[(size_t) i] += move;
    }
    else if (note.suspension == 3)
    {
        int kept = 0;

        for (int i = 0; i < toneCount; ++i)
            if (pitchClass (tones[(size_t) i]) == thirdPc)
                tones[(size_t) kept++] = tones[(size_t) i];

        toneCount = kept;
    }

    const int partVelocity = bass ? context.bassVelocity : context.velocity;

    if (partVelocity < 1)
        return;

    // Two draws per pattern note, whether or not any tone sounds, so that a fixed seed gives a
    // fixed performance.
    const float r1 = state.random.nextFloat();
    const double r2 = state.random.nextDouble();
    const double baseVelocity = partVelocity * (double) note.velocityScale * (1.0 + (2.0 * r1 - 1.0) * context.humanizeVel * 0.12);
    const double noteShift = (2.0 * r2 - 1.0) * context.humanize * 0.04;

    if (toneCount == 0)
        return;

    const int fifthInterval = chord.intervals[2];
    const bool ownFifth = note.tone <= 0 && chord.bass < 0 && chordTones >= 3 && fifthInterval >= 6 && fifthInterval <= 8;

    for (int i = 0; i < toneCount; ++i)
    {
        int p = tones[(size_t) i];

        if (note.fifth)
            p += ownFifth ? fifthInterval : 7;

        if (note.third)
            p += thirdInterval;

        p += 12 * note.octave;

        if (note.below && (note.fifth || note.third))
            p -= 12;

        if (note.scaleSteps != 0)
        {
            const uint16_t mask = scaleChordMask (chord, context.key, context.mode);
            const auto allowed = [mask] (int pitch)
            { return (mask >> pitchClass (pitch)) & 1u; };

            for (int d = 0; d < 12; ++d)
            {
                if (allowed (p - d))
                {
                    p -= d;
                    break;
                }
                if (allowed (p + d))
                {
                    p += d;
                    break;
                }
            }

            for (int s = 0; s < note.scaleSteps; ++s)
                p = nearestAllowedAbove (p, mask);

            for (int s = 0; s > note.scaleSteps; --s)
                p = nearestAllowedBelow (p, mask);
        }

        p += note.semitones;

        if (bass)
        {
            const int high = context.bassHi - context.bassLo < 11 ? context.bassLo + 11 : context.bassHi;
            p = foldIntoRange (p, context.bassLo, high);
        }
        else
        {
            // Open voicings spread down to an octave below the chord range.
            const int low = context.voicing == 1 ? context.chordLo - 12 : context.chordLo;
            const int high = context.chordHi - low < 11 ? low + 11 : context.chordHi;
            p = foldIntoRange (p, low, high);
            p = octavesNotAbove (p, std::max ((int) context.chordLo, (int) voicing.melodyLow) - 1);
        }

        if (p < 0 || p > 127)
            continue;

        const float r3 = state.random.nextFloat();
        const double r4 = state.random.nextDouble();
        const double velocity = baseVelocity * (1.0 + (2.0 * r3 - 1.0) * context.humanizeVel * 0.3);
        const int rounded = (int) std::clamp (std::lround (velocity), 1L, 127L);
        const double shift = noteShift + (2.0 * r4 - 1.0) * context.humanize * 0.08;

        if (timing.sink != nullptr)
            timing.sink->playTimedNote (timing, part + 1, p, rounded, noteOn + shift, noteOff + shift, patternNoteTag);
    }
}

} // namespace theory
