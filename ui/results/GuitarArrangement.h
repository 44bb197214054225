#pragma once

// The score's two guitar layouts. Tablature (score mode 1) moves the style's chord notes and bass line
// into guitar range; fingerstyle (score mode 2) writes the composed melody in guitar range over a bass,
// an alternating bass and a picking figure taken from each slot's chosen guitar shape. Both hand their
// notes to the tablature solver for strings and frets, and both are written an octave above the sound
// on the guitar staff.
//
// Everything here is a plain function of its inputs except `guitarSlots`, which reads the chain, the key
// and the chosen fingerings from the processor. Message thread only (the shape caches have no lock).

#include "processor/Timeline.h"
#include "ui/results/GuitarShapes.h"
#include "ui/results/ScoreVoices.h"
#include "ui/results/StaffSystem.h"
#include "ui/results/TabSolver.h"

#include <cstdint>
#include <optional>
#include <vector>

class TonvexProcessor;

namespace score
{

inline constexpr int tablatureMode = 1;
inline constexpr int fingerstyleMode = 2;

/** One slot of the chain as the guitar layouts see it. */
struct GuitarSlot
{
    int32_t start = 0; // ticks: the rounded running sum of slot lengths x ticksPerBar
    int32_t end = 0;
    bool rest = false;
    theory::Chord chord {};
    guitar::GuitarShape shape {}; // the fingering chosen for the chord
};

/** The slots of a chain, with the shape chosen per chord (entry of the chord's variants, clamped). */
std::vector<GuitarSlot> guitarSlots (const theory::Progression& chain, int key, int mode, int32_t ticksPerBar,
                                     const TonvexProcessor& processor);

/** The same, reading the chain under the processor's lock and its key and mode parameters. */
std::vector<GuitarSlot> guitarSlots (const TonvexProcessor& processor, int32_t ticksPerBar);

/** A note of the display timeline in ticks, with part 2 for the melody. */
struct TimelineTicks
{
    int32_t start = 0, end = 0, pitch = 0, part = 0;
};

/** The timeline's notes that start before the end of the score, in ticks. */
std::vector<TimelineTicks> timelineInTicks (const std::vector<offline::ArrangementNote>& timeline, const ScoreTiming& timing);

/** Mode 1: the style's chords and bass moved into guitar range and placed on strings. */
std::vector<guitartab::TabNote> arrangeTablature (const std::vector<TimelineTicks>& notes);

/** The octave shift that puts most of a melody in the guitar's singing range (55..72). */
int32_t melodyOctaveShift (const std::vector<int32_t>& pitches);

/** Mode 2: the melody over bass and picking figure from the slots' shapes, placed on strings. */
std::vector<guitartab::TabNote> arrangeFingerstyle (const std::vector<TimelineTicks>& notes, const std::vector<GuitarSlot>& slots,
                                                    const ScoreTiming& timing);

/** The arrangement of a score mode (1 or 2); empty for any other mode. */
std::vector<guitartab::TabNote> arrangeGuitar (const std::vector<offline::ArrangementNote>& timeline,
                                               const std::vector<GuitarSlot>& slots, const ScoreTiming& timing, int scoreMode);

/** A key over everything the arrangement depends on; never 0. */
uint64_t guitarTabKey (uint64_t timelineSignature, const ScoreTiming& timing, const std::vector<GuitarSlot>& slots, int scoreMode);

/** The view's cached arrangement: rebuilt only when its key changes (not on cursor moves or scrolling). */
struct GuitarTab
{
    uint64_t tabKey = 0;
    std::vector<guitartab::TabNote> tabNotes;

    /** Brings tabNotes up to date; true when they were rebuilt. */
    bool update (const std::vector<offline::ArrangementNote>& timeline, uint64_t timelineSignature,
                 const std::vector<GuitarSlot>& slots, const ScoreTiming& timing, int scoreMode);
};

/** The guitar staff's voices (written an octave above the sound): one voice in mode 1; in mode 2 the
    flagged notes stemmed up over the others stemmed down. sp is the staff space in pixels. */
std::vector<StaffVoice> guitarStaffVoices (const std::vector<guitartab::TabNote>& tabNotes, const ScoreTiming& timing,
                                           int scoreMode, float sp, std::optional<int32_t> playTick);

} // namespace score
