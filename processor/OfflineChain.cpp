/*
 * Takes a snapshot of the processor's chain, melody and settings, then runs the chord and bass
 * players over it outside the audio callback. The constructor copies the shared data under its
 * locks, settles the metre and fills the context the players read. walkSpan then cuts a stretch of
 * time into short windows and walkWindow plays each into the caller's sink. The caller owns the
 * PlayerState, which carries on from window to window.
 */
#include "processor/OfflineChain.h"

#include "core/Melody.h"
#include "core/RhythmFigures.h"
#include "core/Styles.h"
#include "processor/TonvexProcessor.h"

#include <algorithm>
#include <cmath>

namespace offline
{

namespace
{
// Parameters are read through their raw values; a value used as an index is truncated toward zero.
int asIndex (const std::atomic<float>* value, int lo, int hi) noexcept
{
    // Clamping to a million either way comes before the cast, because converting a float outside
    // int's range is undefined. With limits 0 and 11, 2.9 gives 2, 14.2 gives 11 and a null
    // pointer gives 0.
    const float v = value != nullptr ? value->load (std::memory_order_relaxed) : 0.0f;
    if (!std::isfinite (v))
        return lo;
    return (int) std::clamp ((float) (int) std::clamp (v, -1.0e6f, 1.0e6f), (float) lo, (float) hi);
}

float asFloat (const std::atomic<float>* value, float fallback = 0.0f) noexcept
{
    const float v = value != nullptr ? value->load (std::memory_order_relaxed) : fallback;
    return std::isfinite (v) ? v : fallback;
}

bool isPowerOfTwo (int value) noexcept
{
    // Clearing the lowest set bit leaves nothing only for a power of two: 8 & 7 is 0, but 6 & 5 is
    // 4.
    return value > 0 && (value & (value - 1)) == 0;
}

// The largest denominator a time-signature event can name sensibly (2^7); larger ones come from
// damaged host data.
constexpr int largestDenominator = 128;

Metre fromTable (int row) noexcept
{
    const auto& t = theory::timeSignatureTable[(size_t) std::clamp (row, 0, theory::numTimeSignatures - 1)];
    Metre m;
    m.barLen = t.barLength;
    m.beatLen = t.beatLength;
    // The table names its metres "n/d".
    const juce::String name (t.name);
    m.numerator = name.upToFirstOccurrenceOf ("/", false, false).getIntValue();
    m.denominator = name.fromFirstOccurrenceOf ("/", false, false).getIntValue();
    return m;
}
} // namespace

Metre metreFor (float timeSigChoice, int hostNumerator, int hostDenominator) noexcept
{
    const float choice = std::isfinite (timeSigChoice) ? timeSigChoice : 0.0f;

    // Choice 0 follows the host, so choice 1 is table row 0. The cap at 100 keeps the cast to int
    // in range.
    if (choice >= 1.0f)
        return fromTable (std::min ((int) std::min (choice, 100.0f) - 1, theory::numTimeSignatures - 1));

    if (hostNumerator < 1 || hostDenominator < 1)
        return fromTable (0);

    Metre m;
    m.barLen = hostNumerator * 4.0 / hostDenominator;
    // 6/8 gives a bar of 3.0 with beats of 1.5, so two beats; 7/8 gives 3.5 with beats of 0.5.
    m.beatLen = (hostNumerator % 3 == 0 && hostDenominator == 8) ? 1.5 : 4.0 / hostDenominator;

    // What the host reported is what the file says, as long as a MIDI file can say it; otherwise
    // the bar is written in quarter notes.
    if (isPowerOfTwo (hostDenominator) && hostDenominator <= largestDenominator && hostNumerator <= 255)
    {
        m.numerator = hostNumerator;
        m.denominator = hostDenominator;
    }
    else
    {
        // Only the written signature is rounded. A host's 4/3 keeps its bar of 5.333 quarter notes
        // but is written as 5/4.
        m.numerator = (int) std::clamp (std::round (m.barLen), 1.0, 255.0);
        m.denominator = 4;
    }
    return m;
}

Metre currentMetre (const TonvexProcessor& processor) noexcept
{
    return metreFor (asFloat (processor.param.timeSig),
                     processor.hostTimeSigNumerator.load (std::memory_order_relaxed),
                     processor.hostTimeSigDenominator.load (std::memory_order_relaxed));
}

int microsecondsPerQuarter (double bpm) noexcept
{
    // Three bytes hold the tempo: 0xFFFFFF microseconds is about 3.6 beats per minute.
    constexpr double largest = 0xFFFFFF;
    if (!std::isfinite (bpm) || bpm <= 0.0)
        bpm = 120.0;
    // 120 bpm gives 500000, while 2 bpm would give 30000000 and is held to 16777215.
    return (int) std::clamp (std::floor (60000000.0 / bpm), 1.0, largest);
}

ChainCopy::ChainCopy (const TonvexProcessor& processor, bool straight, bool humanised)
{
    auto& p = const_cast<TonvexProcessor&> (processor);
    {
        // The two locks are taken one after the other, each just for its own copy, so they are
        // never nested.
        const juce::SpinLock::ScopedLockType sl (p.progressionLock);
        progression = p.progression;
    }
    progression.count = std::clamp ((int) progression.count, 0, theory::maxSlots);
    {
        const juce::SpinLock::ScopedLockType sl (p.melodyLock);
        melody = p.melodyEvents;
    }

    metre = currentMetre (processor);
    const auto& param = processor.param;
    key = asIndex (param.key, 0, 11);
    mode = asIndex (param.mode, 0, theory::numModes - 1);

    const theory::Style& style = processor.currentStyle();
    chordPattern = &style.chords;
    // Entry 0 keeps the style's own bass; entry n picks rhythm figure n - 1, fitted to the metre
    // settled above.
    const int bassStyle = asIndex (param.bassStyle, 0, theory::numRhythmFigures);
    bassPattern = bassStyle >= 1 ? &theory::rhythmForMeter (bassStyle - 1, metre.barLen, metre.beatLen) : &style.bass;

    auto& c = context;
    c.progression = &progression;
    c.style = &style;
    c.bassFigure = bassStyle >= 1 ? bassPattern : nullptr;
    c.straight = straight;
    c.key = key;
    c.mode = mode;
    c.chordLo = asIndex (param.chordLo, 0, 127);
    // The upper limit is raised to at least 11 semitones above the lower, so the range holds all
    // twelve pitch classes: 60 to 64 becomes 60 to 71.
    c.chordHi = std::max (asIndex (param.chordHi, 0, 127), (int) c.chordLo + 11);
    c.bassLo = asIndex (param.bassLo, 0, 127);
    c.bassHi = std::max (asIndex (param.bassHi, 0, 127), (int) c.bassLo + 11);
    c.voiceLead = asFloat (param.voiceLead) > 0.5f;
    c.velocity = asIndex (param.velocity, 0, 127);
    c.bassVelocity = asIndex (param.bassVelocity, 0, 127);
    c.swing = asFloat (param.swing);
    c.humanize = humanised ? asFloat (param.humanize) : 0.0f;
    c.humanizeVel = humanised ? asFloat (param.humanizeVel) : 0.0f;
    c.barBeats = metre.barLen;
    c.beatLength = metre.beatLen;
    c.beatOrigin = 0.0;
    c.barOrigin = 0.0;
    c.voicing = static_cast<theory::VoicingChoice> (asIndex (param.voicing, 0, 3));

    melodyOn = asFloat (param.autoMelody) > 0.5f;
    // The players see the melody only when it is switched on, chords are to go under it and it has
    // notes. The pointer goes into this object's own vector, which must not change afterwards.
    if (melodyOn && asFloat (param.underMelody) > 0.5f && !melody.empty())
    {
        c.melody = melody.data();
        c.melodyCount = (int) std::min (melody.size(), (size_t) theory::maxMelodyNotes);
        c.melodyVersion = processor.melodyVersion.load (std::memory_order_relaxed);
    }

    totalBars = theory::progressionBars (progression);
    total = totalBars * metre.barLen;
}

bool ChainCopy::walkable() const noexcept
{
    return progression.count > 0 && totalBars > 0.0 && context.style != nullptr;
}

void ChainCopy::walkWindow (theory::PlayerState& state, double from, double to, bool firstWindow,
                            playback::NoteSink& sink) const
{
    if (!walkable())
        return;

    // A nominal block, one sample long at one beat per sample; TimedNoteSink ignores it and takes
    // its times in beats.
    playback::BlockTiming timing;
    timing.numSamples = 1;
    timing.beatsPerSample = 1.0;
    timing.sink = &sink;

    theory::playPatternStep (state, context, *chordPattern, theory::chordsPart, firstWindow, timing, from, to);
    theory::playPatternStep (state, context, *bassPattern, theory::bassPart, firstWindow, timing, from, to);
}

void ChainCopy::walkSpan (theory::PlayerState& state, double from, double to, bool firstWindowCatchesUp,
                          playback::NoteSink& sink) const
{
    for (int64_t i = 0;; ++i)
    {
        // Each start is computed from the index, so rounding does not build up. From 0 to 1.1 the
        // last window is 1.0 to 1.1; a remainder under 1e-9 gets none.
        const double t = from + (double) i * windowLength;
        if (!(t < to - 1e-9))
            break;
        walkWindow (state, t, std::min (t + windowLength, to), firstWindowCatchesUp && i == 0, sink);
    }
}

} // namespace offline
