#pragma once

// From sounding notes to written notes: the notes of one staff voice, as start and end times, become
// chords on a grid and then a gapless list of written chords and rests of one note value each (whole
// to thirty-second, dotted or triplet), cut at bar lines and tied where one chord needed several values.
// `spellChordTone` names each pitch as a member of the chord that sounds at its time.
//
// Score time is counted in ticks, 24 to a quarter note. Everything runs inside the score's paint on
// the message thread, on small vectors built and freed within it.

#include "core/Theory.h"
#include "ui/results/MusicFont.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace score
{

inline constexpr int32_t ticksPerQuarter = 24;

/** The score's timing values, from the metre and the chain's length. */
struct ScoreTiming
{
    int32_t ticksPerBar = 96; // round(quarter notes per bar x 24)
    int32_t beatTicks = 24; // 36 in a compound metre
    bool compoundMetre = false; // the beat is a dotted quarter (6/8, 12/8)
    int32_t totalTicks = 0; // the end of the score
};

/** One written note value. `kind` picks notehead, flag, rest glyph and beam count:
    0 whole, 1 half, 2 quarter, 3 eighth, 4 sixteenth, 5 thirty-second. */
struct NoteValue
{
    int32_t ticks;
    int32_t kind;
    bool dotted;
    bool triplet;
};

/** Every value the score writes, longest first: the order in which they are tried. */
inline constexpr std::array<NoteValue, 13> noteValues { {
    //  ticks kind dotted triplet
    { 96, 0, false, false }, // whole
    { 72, 1, true, false }, // dotted half
    { 48, 1, false, false }, // half
    { 36, 2, true, false }, // dotted quarter
    { 24, 2, false, false }, // quarter
    { 18, 3, true, false }, // dotted eighth
    { 16, 2, false, true }, // quarter of a triplet
    { 12, 3, false, false }, // eighth
    { 9, 4, true, false }, // dotted sixteenth
    { 8, 3, false, true }, // eighth of a triplet
    { 6, 4, false, false }, // sixteenth
    { 4, 4, false, true }, // sixteenth of a triplet
    { 3, 5, false, false }, // thirty-second
} };

/** One written chord or rest of a voice. */
struct ScoreEvent
{
    int32_t start = 0;
    int32_t length = 0; // the value's ticks, or ticksPerBar for a whole-bar rest
    const NoteValue* value = nullptr; // a row of noteValues
    std::vector<int32_t> pitches; // empty for a rest
    bool tieToNext = false; // tied to the following event of the voice
    bool sounding = false; // the play position lies inside this chord
    bool wholeBarRest = false; // a rest that fills its whole bar
};

/** A sounding note in ticks. */
struct NoteSpan
{
    int32_t start = 0;
    int32_t end = 0;
    int32_t pitch = 0;
};

/** Notes that start together, with one end. Pitches are distinct, in the order they arrived. */
struct ScoreChord
{
    int32_t start = 0;
    int32_t end = 0;
    std::vector<int32_t> pitches;
};

/** The chord of one slot of the chain over its ticks, for spelling the notes sounding in it. */
struct ChordSpan
{
    int32_t start = 0;
    int32_t end = 0;
    theory::Chord chord;
    int32_t rootLetter = -1; // 0 C .. 6 B, -1 unknown
    int32_t rootAlteration = 0; // semitones
};

/** A note of the display timeline as the staff reads it; the processor's timeline entries have the
    same fields and can be handed to collectStaffNotes directly. */
struct TimelineNote
{
    double startBar = 0.0; // bars from the chain's start
    double endBar = 0.0;
    int32_t pitch = 60;
    uint8_t part = 0; // 0 chords, 1 bass
    uint8_t melody = 0; // 1 for a note of the composed melody
};

/** A bar position in ticks, rounded half away from zero; out-of-range or undefined positions are
    kept to a range in which tick arithmetic cannot overflow. */
int32_t barsToTicks (double bars, int32_t ticksPerBar) noexcept;

/** Merges spans that start together into chords ordered by start, and rounds their ends to a grid
    (sixteenths, or triplets / thirty-seconds in beats that show them) so that chords never overlap
    and small gaps close. Spans outside [0, totalTicks) are dropped. */
std::vector<ScoreChord> groupIntoChords (const std::vector<NoteSpan>& spans, int32_t totalTicks,
                                         bool compoundMetre, int32_t beatTicks);

/** The chords of one part (0 chords, 1 bass) of the display timeline; melody notes are left out.
    `Note` is any timeline entry with startBar, endBar, pitch, part and melody. */
template <typename Note>
std::vector<ScoreChord> collectStaffNotes (const std::vector<Note>& timeline, const ScoreTiming& timing, int part)
{
    std::vector<NoteSpan> spans;
    spans.reserve (timeline.size());
    for (const auto& note : timeline)
    {
        if (note.melody != 0 || (int) note.part != part)
            continue;
        NoteSpan span;
        span.start = barsToTicks (note.startBar, timing.ticksPerBar);
        span.end = std::max (barsToTicks (note.endBar, timing.ticksPerBar), span.start + 1);
        span.pitch = note.pitch;
        spans.push_back (span);
    }
    return groupIntoChords (spans, timing.totalTicks, timing.compoundMetre, timing.beatTicks);
}

/** Appends the written events of one chord (or rest, with no pitches) from start to end: cut at bar
    lines, each piece written as the longest values that fit the beat structure, tied together. */
void splitAtBarLines (std::vector<ScoreEvent>& events, int32_t start, int32_t end,
                      const std::vector<int32_t>& pitches, const ScoreTiming& timing,
                      const std::set<int32_t>& tripletBeats);

/** The voice's events in time order, covering 0 to totalTicks without gaps; with a play position,
    the chord under it is marked sounding. */
std::vector<ScoreEvent> buildVoiceEvents (const std::vector<ScoreChord>& chords, const ScoreTiming& timing,
                                          std::optional<int32_t> playTick);

/** The step of a pitch and the real alteration (-2..+2) of its written letter: as a tone of the
    chord sounding at `tick` when there is one with a known root letter, else as the key spells it. */
SpelledPitch spellChordTone (const std::vector<ChordSpan>& spans, const KeySignature& key, bool preferFlats,
                             int pitch, int32_t tick) noexcept;

} // namespace score
