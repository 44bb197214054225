/*
 * Turns a parsed pattern into timed notes for one window of song time. playPatternStep checks its
 * input and builds a StepWalk, which uses ChainLayout's running bar sums to find the slot under a
 * time and then walks either whole slots (a `once` pattern) or single steps. Both walks fetch the
 * slot's voicing and chord and hand each pattern note to playPatternNote, which picks tones,
 * shapes them, folds them into the part's range and sends them to the timing sink. Voicing and
 * random draws both go through the one PlayerState, so the order in which slots and notes are
 * visited is part of the result. Times are in beats; bar positions become beats through the
 * context's barOrigin and beatOrigin.
 */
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
        // Clamped so that startBar, with its maxSlots + 1 entries, always has room for the end of
        // the last slot.
        count = std::clamp ((int) progression.count, 0, maxSlots);

        // A running sum: slots of 1, 2 and 1 bars give startBar 0, 1, 3, 4 and totalBars 4.
        for (int j = 0; j < count; ++j)
            startBar[(size_t) (j + 1)] = startBar[(size_t) j] + progression.slots[(size_t) j].bars;

        totalBars = startBar[(size_t) count];
    }

    /** The slot under a position in bars within a pass. */
    int slotAt (double within) const noexcept
    {
        // Takes the first slot that ends after the position. With the tolerance, a position on a
        // boundary, or a rounding error short of it, belongs to the slot that begins there, and a
        // slot of no length is passed over.
        for (int j = 0; j < count; ++j)
            if (startBar[(size_t) (j + 1)] > within + 1e-9)
                return j;

        // A position at or past the end falls to the last slot. An empty chain would give -1, so
        // callers must rule out count 0 first.
        return count - 1;
    }
};

// Bar and pass numbers come from the host's position; an absurd one must still convert defined.
int64_t floorToInt64 (double value) noexcept
{
    // Converting a double outside the int64_t range, or NaN, is undefined in C++, hence the clamp
    // and the NaN test before the cast.
    constexpr double limit = 1.0e15;
    if (std::isnan (value))
        return 0;
    return (int64_t) std::floor (std::clamp (value, -limit, limit));
}

int positiveModulo (int64_t value, int64_t divisor) noexcept
{
    // The % operator keeps the sign of the dividend, so bars before zero need the second step: -1
    // with divisor 4 gives -1, then 3. The divisor must be above 0.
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
    // The chords part sounds every voiced tone from the first upwards; the bass holds its first
    // tone alone.
    note.chordUp = chordsPart;
    note.hold = true;
    return note;
}

/** A step's swing: every other unit of `unit` beats is delayed by unit x amount / 3. */
struct Swing
{
    double amount = 0.0;
    double unit = 0.5;

    double delayAt (double intoBar) const noexcept
    {
        if (amount <= 0.0)
            return 0.0;

        // Only a step lying exactly on an odd unit is delayed; steps between units stay put. With
        // unit 0.5 and amount 1, the step at 1.5 is unit 3 and moves by 0.5 / 3 to about 1.667,
        // the last third of the beat.
        const double units = intoBar / unit;
        const double whole = std::floor (units + 1e-6);
        const bool offbeat = std::abs (units - whole) <= 1e-6 && ((int64_t) whole) % 2 == 1;
        return offbeat ? unit * amount / 3.0 : 0.0;
    }
};

/** The slot a step plays over, with where it lies in beats. */
struct StepSlot
{
    int slot = 0;
    int64_t pass = 0;
    double start = 0.0;
    double end = 0.0;
    bool first = false; // the step is the slot's first
};

/** One call of playPatternStep: the chain, the style and the window it walks. */
struct StepWalk
{
    PlayerState& state;
    const PlayContext& context;
    const Pattern& pattern;
    const BlockTiming& timing;
    const Progression& progression;
    const Style& style;
    // Must stay declared before passBars, which is initialised from it: members are initialised in
    // the order of declaration.
    const ChainLayout chain;
    const int part;
    const SustainMode sustainMode;
    const double barBeats;
    const double beatLength;
    const double passBars; // bars in one pass of the chain

    // Dereferences the context's progression and style, so both must be non-null before a StepWalk
    // is built. The walk keeps references to its arguments and must not outlive the call that made
    // it. A beat length of 0 or less becomes 1, because later steps divide by it.
    StepWalk (PlayerState& s, const PlayContext& c, const Pattern& p, int partIndex, const BlockTiming& t) noexcept
        : state (s), context (c), pattern (p), timing (t),
          progression (*c.progression), style (*c.style), chain (*c.progression), part (partIndex),
          sustainMode (p.sustainMode != SustainMode::asStyle ? p.sustainMode : c.style->sustainMode),
          barBeats (c.barBeats), beatLength (c.beatLength > 0.0 ? c.beatLength : 1.0), passBars (chain.totalBars)
    {
    }

    double beatOfBar (double barPosition) const noexcept
    {
        // barOrigin is the bar position found at beat beatOrigin. With barOrigin 4, beatOrigin 16
        // and four beats a bar, bar 5.5 lies at beat 22.
        return (barPosition - context.barOrigin) * barBeats + context.beatOrigin;
    }

    double slotBeats (int slot) const noexcept { return progression.slots[(size_t) slot].bars * barBeats; }

    void playNote (const PatternNote& note, const Voicing& voicing, const Chord& chord, double noteOn, double noteOff) const
    {
        playPatternNote (state, context, note, part, voicing, chord, noteOn, noteOff,
                         pattern.voices, pattern.fromTop, timing);
    }

    /** A `once` pattern: one held chord for every slot that starts in the window (or, catching
        up, is still sounding at its start). */
    void playHeldChords (bool catchUp, double windowStart, double windowEnd) const
    {
        // A window can run over the end of the chain, so every pass from the one under its start
        // to the one under its end is searched.
        const int64_t firstPass = floorToInt64 ((context.barOrigin + (windowStart - context.beatOrigin) / barBeats) / passBars);
        const int64_t lastPass = floorToInt64 ((context.barOrigin + (windowEnd - context.beatOrigin) / barBeats) / passBars);
        const PatternNote held = heldChordNote (part != bassPart);

        for (int64_t pass = firstPass; pass <= lastPass; ++pass)
        {
            for (int j = 0; j < chain.count; ++j)
            {
                if (progression.slots[(size_t) j].rest)
                    continue;

                const double start = beatOfBar ((double) pass * passBars + chain.startBar[(size_t) j]);
                const double end = start + slotBeats (j);
                // The window is half open: a slot starting exactly at windowEnd is left to the
                // window that begins there, so adjoining windows do not both play it.
                const bool starts = start >= windowStart && start < windowEnd;
                // A chord already under way starts at the window's start and keeps its own end.
                // The margin leaves out a slot that is about to end at windowStart.
                const bool caughtUp = catchUp && start < windowStart && end > windowStart + 1e-6;

                if (!starts && !caughtUp)
                    continue;

                const Voicing voicing = slotVoicing (state, context, SlotSpan { j, start, end, pass });
                const Chord chord = slotChord (progression, j, context.key, context.mode);
                playNote (held, voicing, chord, starts ? start : windowStart, end);
            }
        }
    }

    Swing swing() const noexcept
    {
        if (context.straight)
            return {};

        const bool swung = pattern.swung == 1 || (pattern.swung < 0 && style.swung);

        // Swing sixteenths when either part moves in sixteenths, else eighths.
        const Pattern& bassPattern = context.bassFigure != nullptr ? *context.bassFigure : style.bass;
        // The context's swing can only add: a swung style never drops below 1, and a pattern
        // marked straight still swings by context.swing unless the context itself is straight. The
        // unit comes from the chords and bass together, whichever part is playing, so both delay
        // the same offbeats. The 0.3 limit puts steps of 0.25 on sixteenths and triplet steps of
        // 0.333 on eighths.
        return { std::max (swung ? 1.0 : 0.0, (double) context.swing),
                 std::min (style.chords.stepLength, bassPattern.stepLength) <= 0.3 ? 0.25 : 0.5 };
    }

    /** The slot under a step; an anticipating step that ends its slot's last beat takes the next
        chord early. */
    StepSlot slotUnderStep (const PatternStep& step, double stepTime, double barStart, double intoBar) const noexcept
    {
        // The small nudge forward puts a step on a slot boundary into the new slot despite
        // rounding.
        const double p = (stepTime + 1e-7 - context.beatOrigin) / barBeats + context.barOrigin;
        StepSlot at;
        at.pass = floorToInt64 (p / passBars);
        at.slot = chain.slotAt (p - (double) at.pass * passBars);
        at.start = beatOfBar ((double) at.pass * passBars + chain.startBar[(size_t) at.slot]);
        at.end = at.start + slotBeats (at.slot);
        // Less than one step from the start, not equal to it, so a slot beginning between two
        // steps still has a first step: with steps of 0.5 and a start at 4.25, the step at 4.5
        // counts.
        at.first = stepTime - at.start < pattern.stepLength - 1e-6;

        if (step.anticipate)
        {
            // The end of the beat the step lies in. With beats of 1 and a slot ending at beat 4,
            // the step at 3.5 has its beat end at 4 and takes the next chord; the step at 2.5 does
            // not.
            const double beatEnd = barStart + (std::floor (intoBar / beatLength + 1e-9) + 1.0) * beatLength;
            const bool wraps = at.slot + 1 >= chain.count;
            const int nextSlot = wraps ? 0 : at.slot + 1;

            // A rest cannot be anticipated; the step then stays with its own chord.
            if (at.end <= beatEnd + 1e-6 && !progression.slots[(size_t) nextSlot].rest)
            {
                at.slot = nextSlot;
                // Going from the last slot back to slot 0 enters the next pass, and slotVoicing is
                // given the pass with the slot.
                at.pass += wraps ? 1 : 0;
                // The start stays the slot's true start, later than the step itself, so the end
                // and the last-beat test remain those of the new chord. Marking the step as first
                // lets chordStart notes sound on it.
                at.start = at.end;
                at.end = at.start + slotBeats (at.slot);
                at.first = true;
            }
        }

        return at;
    }

    bool conditionHolds (const PatternNote& note, const StepSlot& at, double stepTime) const noexcept
    {
        switch (note.condition)
        {
            case NoteCondition::chordStart: return at.first;
            case NoteCondition::notChordStart: return !at.first;
            case NoteCondition::lastBeat: return stepTime >= at.end - beatLength - 1e-6;
            case NoteCondition::always: break;
        }
        return true;
    }

    double noteEnd (const PatternNote& note, const StepSlot& at, double noteOn, double barStart, double intoBar, double stepDuration) const noexcept
    {
        // The slot's end caps every mode. The gated length counts from noteOn, so a swung or
        // offset note keeps its length until that cap; with gate 0.8, length 1 and a step lasting
        // 0.5 it is 0.4 beats.
        double noteOff;

        if (note.hold || sustainMode == SustainMode::toChordEnd)
            noteOff = at.end;
        else if (sustainMode == SustainMode::toTwoBeatLine)
            noteOff = std::min (at.end, barStart + (std::floor (intoBar / (2.0 * beatLength) + 1e-9) + 1.0) * 2.0 * beatLength);
        else
            noteOff = std::min (at.end, noteOn + style.gate * note.lengthScale * stepDuration);

        // Ending 0.01 early leaves a gap before a note that starts where this one stops. The lower
        // bound keeps noteOff after noteOn even when an offset pushes the start past the slot's
        // end.
        return std::max (noteOn + 0.03, noteOff - 0.01);
    }

    /** A stepped pattern: the steps of every bar the window touches. A pattern of whole bars runs
        on across bar lines; any other restarts at each bar. */
    void playSteps (double windowStart, double windowEnd) const
    {
        const double stepLength = pattern.stepLength;
        const int64_t stepCount = (int64_t) pattern.steps.size();

        // Written as a negated test so that a NaN step length is turned away too; a length of zero
        // would never let the step loop end.
        if (!(stepLength > 1e-9) || stepCount == 0)
            return;

        const Swing swung = swing();
        const double patternBars = (double) stepCount * stepLength / barBeats;
        // Eight steps of 0.5 fill a 4/4 bar exactly and run on. Six steps make 0.75 bars, so each
        // bar starts at step 0 and its last two places repeat steps 0 and 1; of twelve such steps
        // only the first eight are reached.
        const bool wholeBars = patternBars >= 0.999999 && std::abs (patternBars - std::round (patternBars)) <= 1e-6;
        const int64_t barsInPattern = std::max ((int64_t) 1, (int64_t) std::llround (patternBars));

        // Looks back half a beat so that a step of the previous bar which swing delays over the
        // bar line is still found; the playTime test below drops the rest.
        const int64_t firstBar = floorToInt64 ((windowStart - 0.5 - context.beatOrigin) / barBeats + context.barOrigin);
        const int64_t lastBar = floorToInt64 ((windowEnd - context.beatOrigin) / barBeats + context.barOrigin);

        for (int64_t bar = firstBar; bar <= lastBar; ++bar)
        {
            const double barStart = beatOfBar ((double) bar);

            for (int64_t k = 0; (double) k * stepLength < barBeats - 1e-9; ++k)
            {
                const double intoBar = (double) k * stepLength;
                const double stepTime = barStart + intoBar;
                const double playTime = stepTime + swung.delayAt (intoBar);

                // The delayed time decides which window plays the step, while the undelayed
                // stepTime decides its chord, so swing cannot move a step onto another slot.
                if (!(playTime >= windowStart && playTime < windowEnd))
                    continue;

                int64_t index = k;

                if (wholeBars)
                {
                    // In a two-bar pattern of 0.5 steps in 4/4, bar 5 is the pattern's second bar,
                    // so 1.5 beats into it lies at 5.5 and gives step 11. Rounding absorbs the
                    // error of step lengths such as 1/3.
                    const double position = (double) positiveModulo (bar, barsInPattern) * barBeats + intoBar;
                    index = (int64_t) std::llround (position / stepLength);
                }

                const size_t stepIndex = (size_t) positiveModulo (index, stepCount);
                const PatternStep& step = pattern.steps[stepIndex];

                if (step.notes.empty())
                    continue;

                const StepSlot at = slotUnderStep (step, stepTime, barStart, intoBar);

                if (progression.slots[(size_t) at.slot].rest)
                    continue;

                const int holdSteps = stepIndex < pattern.holdSteps.size() ? pattern.holdSteps[stepIndex] : 1;
                // A step followed by two rests has a hold of 3, so with steps of 0.5 its gate is
                // measured against 1.5 beats.
                const double stepDuration = stepLength * holdSteps;
                // Voiced once per step, whichever of its notes sound: the voicing cache depends on it.
                const Voicing voicing = slotVoicing (state, context, SlotSpan { at.slot, at.start, at.end, at.pass });
                const Chord chord = slotChord (progression, at.slot, context.key, context.mode);

                for (const PatternNote& note : step.notes)
                {
                    // Notes dropped here never reach playPatternNote and so use up no random
                    // draws.
                    if (!conditionHolds (note, at, stepTime) || note.lengthScale <= 0.0f)
                        continue;

                    // The offset is added after the window test, so a note can be handed on with a
                    // start outside the window.
                    const double noteOn = playTime + note.offset * stepLength;
                    playNote (note, voicing, chord, noteOn, noteEnd (note, at, noteOn, barStart, intoBar, stepDuration));
                }
            }
        }
    }
};

} // namespace

//==============================================================================
void playPatternStep (PlayerState& state, const PlayContext& context, const Pattern& pattern,
                      int part, bool catchUp, const BlockTiming& timing,
                      double windowStart, double windowEnd)
{
    // These tests must come before the StepWalk, whose constructor dereferences both pointers.
    if (context.progression == nullptr || context.style == nullptr)
        return;

    if (!isFinite (windowStart) || !isFinite (windowEnd) || !(context.barBeats > 0.0))
        return;

    const StepWalk walk (state, context, pattern, part, timing);

    // slotAt needs at least one slot, and the pass numbers are found by dividing by the chain's
    // length.
    if (walk.chain.count == 0 || !(walk.chain.totalBars > 0.0))
        return;

    // A `once` pattern sounds without any steps, so only a stepped one is given up for having no
    // notes.
    if (!pattern.once && std::none_of (pattern.steps.begin(), pattern.steps.end(), [] (const PatternStep& step)
                                       { return !step.notes.empty(); }))
        return;

    if (pattern.once)
        walk.playHeldChords (catchUp, windowStart, windowEnd);
    else
        walk.playSteps (windowStart, windowEnd);
}

namespace
{
using ToneList = std::array<int32_t, maxVoicingNotes>;

/** The voiced tones a pattern note names, before its marks shape them. Returns how many, or -1
    when the chord has no voiced tones at all. */
int pickTones (const PatternNote& note, bool bass, const Voicing& voicing, const Chord& chord,
               int voices, bool fromTop, ToneList& tones) noexcept
{
    const int t = std::max ((int) note.tone, 0);
    ToneList list {};
    int toneCount = 0;

    if (!bass)
    {
        const int n = spreadVoicing (voicing, chord, voices, fromTop, list);

        if (n < 1)
            return -1;

        if (note.chordUp)
        {
            // Starting past the last tone yields 0, not -1. The caller treats them differently: 0
            // still takes the note's random draws, -1 returns before them.
            for (int i = t; i < n; ++i)
                tones[(size_t) toneCount++] = list[(size_t) i];
            return toneCount;
        }

        // Tones past the voiced ones wrap into further octaves: with three tones, tone 4 is the
        // second one 12 semitones up, or 12 down when numbering runs from the top.
        tones[0] = list[(size_t) (t % n)] + (t / n) * (fromTop ? -12 : 12);
        return 1;
    }

    const int n = bassTones (voicing, chord, list);

    if (note.chordUp)
    {
        // For the bass, the whole chord is reduced to the voiced bass and the note 7 semitones
        // above it; the note's tone number is not used.
        tones[0] = voicing.bass;
        tones[1] = voicing.bass + 7;
        return 2;
    }

    tones[0] = list[(size_t) (t % n)] + (t / n) * 12;
    return 1;
}

/** Suspensions act on the chord's third wherever it was voiced. Returns the tones left. */
int suspend (Suspension suspension, const Chord& chord, int thirdInterval, ToneList& tones, int toneCount) noexcept
{
    const int thirdPc = pitchClass (chord.root + thirdInterval);

    if (suspension == Suspension::sus2 || suspension == Suspension::sus4)
    {
        // The move goes from the chord's third to 2 or 5 semitones above the root: sus4 adds 1 to
        // a major third and 2 to a minor one, sus2 takes off 2 or 1.
        const int move = (suspension == Suspension::sus2 ? 2 : 5) - (thirdInterval == 3 || thirdInterval == 4 ? thirdInterval : 4);

        for (int i = 0; i < toneCount; ++i)
            if (pitchClass (tones[(size_t) i]) == thirdPc)
                tones[(size_t) i] += move;
    }
    else if (suspension == Suspension::thirdOnly)
    {
        int kept = 0;

        for (int i = 0; i < toneCount; ++i)
            if (pitchClass (tones[(size_t) i]) == thirdPc)
                tones[(size_t) kept++] = tones[(size_t) i];

        return kept;
    }

    return toneCount;
}

/** Moves a pitch by whole steps of the scale (with the chord's tones) of the key. */
int stepAlongScale (int p, int steps, const Chord& chord, const PlayContext& context) noexcept
{
    // With the plain C major scale as the mask, pitch 66 first settles on 65, and one step up then
    // gives 67. An empty mask leaves the pitch unchanged.
    const uint16_t mask = scaleChordMask (chord, context.key, context.mode);
    const auto allowed = [mask] (int pitch)
    { return ((unsigned) mask >> pitchClass (pitch)) & 1u; };

    // First onto the nearest allowed pitch, downwards on a tie.
    for (int distance = 0; distance < 12; ++distance)
    {
        if (allowed (p - distance))
        {
            p -= distance;
            break;
        }
        if (allowed (p + distance))
        {
            p += distance;
            break;
        }
    }

    for (int s = 0; s < steps; ++s)
        p = nearestAllowedAbove (p, mask);

    for (int s = 0; s > steps; --s)
        p = nearestAllowedBelow (p, mask);

    return p;
}

/** Folds a pitch into the part's range: the chords also stay under a kept melody. */
int foldIntoPartRange (int p, bool bass, const PlayContext& context, const Voicing& voicing) noexcept
{
    if (bass)
    {
        // The range is widened to at least twelve semitones, so that each pitch class has a place
        // in it: 40 to 45 becomes 40 to 51.
        const int high = context.bassHi - context.bassLo < 11 ? context.bassLo + 11 : context.bassHi;
        return foldIntoRange (p, context.bassLo, high);
    }

    // Open voicings spread down to an octave below the chord range.
    const int low = context.voicing == VoicingChoice::open ? context.chordLo - 12 : context.chordLo;
    const int high = context.chordHi - low < 11 ? low + 11 : context.chordHi;
    p = foldIntoRange (p, low, high);
    // The limit is one below the voicing's melodyLow, but never lower than chordLo - 1.
    return octavesNotAbove (p, std::max ((int) context.chordLo, (int) voicing.melodyLow) - 1);
}
} // namespace

void playPatternNote (PlayerState& state, const PlayContext& context, const PatternNote& note,
                      int part, const Voicing& voicing, const Chord& chord,
                      double noteOn, double noteOff, int voices, bool fromTop,
                      const BlockTiming& timing)
{
    const bool bass = part == bassPart;
    const int chordTones = std::clamp ((int) chord.count, 0, maxChordTones);

    ToneList tones {};
    int toneCount = pickTones (note, bass, voicing, chord, voices, fromTop, tones);

    if (toneCount < 0)
        return;

    // A chord of fewer than two tones is treated as having a major third.
    const int thirdInterval = chordTones >= 2 ? chord.intervals[1] : 4;
    toneCount = suspend (note.suspension, chord, thirdInterval, tones, toneCount);

    const int partVelocity = bass ? context.bassVelocity : context.velocity;

    if (partVelocity < 1)
        return;

    // Two draws per pattern note, whether or not any tone sounds, so that a fixed seed gives a
    // fixed performance.
    const float r1 = state.random.nextFloat();
    const double r2 = state.random.nextDouble();
    // Humanizing has two layers: this draw moves all tones of the note together, by up to 12
    // percent and 0.04 beats at full setting, and the draws in the loop spread the tones by up to
    // 30 percent and 0.08 beats more.
    const double baseVelocity = partVelocity * (double) note.velocityScale * (1.0 + (2.0 * r1 - 1.0) * context.humanizeVel * 0.12);
    const double noteShift = (2.0 * r2 - 1.0) * context.humanize * 0.04;

    if (toneCount == 0)
        return;

    const int fifthInterval = chord.intervals[2];
    // Only a note on the first tone of a chord without a slash bass follows an altered fifth, such
    // as 6 semitones in a diminished triad; other notes are raised by a plain 7.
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
            p = stepAlongScale (p, note.scaleSteps, chord, context);

        // The chromatic shift is added after the scale steps, which would otherwise pull it back
        // onto the scale, and the fold comes last so that it sees the finished pitch.
        p = foldIntoPartRange (p + note.semitones, bass, context, voicing);

        if (p < 0 || p > 127)
            continue;

        const float r3 = state.random.nextFloat();
        const double r4 = state.random.nextDouble();
        const double velocity = baseVelocity * (1.0 + (2.0 * r3 - 1.0) * context.humanizeVel * 0.3);
        // Kept at 1 or more because MIDI reads a note-on with velocity 0 as a note-off.
        const int rounded = (int) std::clamp (std::lround (velocity), 1L, 127L);
        const double shift = noteShift + (2.0 * r4 - 1.0) * context.humanize * 0.08;

        // The draws above are made even without a sink, so the random sequence does not depend on
        // one. Both ends move by the same shift, which keeps the note's length.
        if (timing.sink != nullptr)
            timing.sink->playTimedNote (timing, part + 1, p, rounded, noteOn + shift, noteOff + shift, playback::notetag::patterns);
    }
}

} // namespace theory
