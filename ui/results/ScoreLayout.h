#pragma once

// From the chain to lines of music. The score reads the display timeline, the metre and the key,
// and turns them into the timing values, the key signature, the chord spans that spell the notes,
// the staff voices, and then systems: onsets spaced by their rhythm, bars broken into lines that
// fill the view's width (greedily, then evened out), and each line's height measured by drawing it
// once off screen.
//
// Plain functions of their inputs, on the message thread (the measuring pass uses the music font).

#include "core/Theory.h"
#include "processor/Timeline.h"
#include "ui/results/StaffSystem.h"

#include <juce_graphics/juce_graphics.h>

#include <set>
#include <utility>
#include <vector>

namespace score
{

/** The display timeline's entry as the staff reads it: one conversion, used everywhere. */
TimelineNote timelineNote (const offline::ArrangementNote& note) noexcept;
std::vector<TimelineNote> timelineNotes (const std::vector<offline::ArrangementNote>& notes);

/** Rounds to the nearest integer, halves away from zero (the score's rounding everywhere). */
int32_t roundHalfAway (double value) noexcept;

/** The metre as the score writes it. */
struct ScoreMetre
{
    double quartersPerBar = 4.0;
    double beatLength = 1.0; // 1.5 in a compound metre
    int numerator = 4; // the time signature shown
    int denominator = 4;

    bool compound() const noexcept { return std::abs (beatLength - 1.5) < 1.0e-6; }
};

/** The metre of a `timeSig` choice (1..6 the fixed metres, 0 follows the host's numerator and
    denominator). The shown signature counts quarters (eighths in a compound metre), so a host's
    7/8 shows 4/4 and 3/2 shows 6/4. */
ScoreMetre scoreMetre (float timeSigChoice, int hostNumerator, int hostDenominator) noexcept;

/** The timing values of a chain of `totalBars` bars in a metre. */
ScoreTiming scoreTiming (const ScoreMetre& metre, double totalBars) noexcept;

/** Bars of the score: the last one may be shorter than the others. */
int32_t barCount (const ScoreTiming& timing) noexcept;

/** The key signature of a key and mode, by its parent major key. */
struct ScoreKey
{
    KeySignature signature {};
    int count = 0; // accidentals: above 0 sharps, below 0 flats
    bool preferFlats = false;
    bool sharpKey = false; // the parent major is D, E, F sharp, G, A or B
};
ScoreKey scoreKey (int key, int mode) noexcept;

/** One chord span for every non-rest slot, with its chord and the spelling of its root. */
std::vector<ChordSpan> chordSpans (const theory::Progression& chain, int key, int mode, const ScoreTiming& timing);

/** Sizes of a score in pixels. */
struct ScoreMetrics
{
    float sp = 9.0f; // staff space
    float ts = 9.9f; // tablature line distance
    float leftMargin = 0.0f; // left end of the staff lines
    float right = 0.0f; // W: the right edge of the music
    float noteheadWidth = 0.0f;
    bool guitar = false; // a guitar staff with tablature instead of the grand staff
    bool exportMode = false;
};
ScoreMetrics scoreMetrics (bool guitar, bool exportMode, float viewWidth);

/** Where the clef, key and time signature of a system stand. */
struct ScoreHeader
{
    float clefX = 0.0f, keySigX = 0.0f, accStep = 0.0f, keySigEnd = 0.0f, timeSigX = 0.0f, timeSigWidth = 0.0f;
    int accidentalGlyph = 0;
    juce::String numerator, denominator;
};
ScoreHeader scoreHeader (const ScoreMetrics& metrics, const ScoreKey& key, const ScoreMetre& metre);

/** The width of an onset that lasts `gap` ticks: 2.3 sp for a sixteenth, 9.2 sp for a whole,
    never below 1.9 sp, and 1.6 sp more when a tie leaves it. */
float onsetWidth (int32_t gap, float sp, bool tied) noexcept;

/** Bars of one system: [first, end). */
using BarRange = std::pair<int32_t, int32_t>;

/** Breaks bars of these widths into systems: greedily first, then into equal runs when the same
    number of lines holds them. `firstStart` is where the first system's music begins (after the
    time signature), `otherStart` where the others' begins. */
std::vector<BarRange> breakIntoSystems (const std::vector<float>& barWidths, float firstStart, float otherStart,
                                        float right, float sp);

/** Everything the systems are built from. */
struct LayoutInput
{
    const std::vector<StaffVoice>* voices = nullptr;
    const std::vector<ChordSpan>* spans = nullptr;
    ScoreTiming timing;
    ScoreMetrics metrics;
    ScoreHeader header;
    ScoreKey key;
};

/** The systems of the whole chain and the height they take (`contentHeight`). */
struct ScoreLayout
{
    std::vector<ScoreSystem> systems;
    float contentHeight = 0.0f;
};
ScoreLayout layOutScore (const LayoutInput& input);

/** Where a system's music begins. */
float systemStartX (int32_t firstBar, const ScoreHeader& header, const ScoreKey& key, float sp) noexcept;

/** A system's range of ticks, both ends capped at the score's end. */
std::pair<int32_t, int32_t> systemTicks (const ScoreSystem& system, const ScoreTiming& timing) noexcept;

/** The events of a voice that start in [from, to), as a range of the voice's vector. */
std::pair<const ScoreEvent*, size_t> eventsIn (const std::vector<ScoreEvent>& events, int32_t from, int32_t to) noexcept;

} // namespace score
