#pragma once

// The small rules of real-time playback that do not need the processor: the metre in force, the
// correction of played notes to the scale or chord, and the chords of the white keys. Pure
// functions without allocation, called on the audio thread (and by the melody regeneration).

#include "core/Theory.h"

namespace playback
{

/** Bar and beat length in quarter notes. */
struct Metre
{
    double barLen = 4.0;
    double beatLen = 1.0;
};

/** The longest bar a metre may have, in quarter notes; longer ones reported by a host are cut to it. */
inline constexpr double longestBar = 16.0;
/** The shortest and longest beat a metre may have, in quarter notes. */
inline constexpr double shortestBeat = 0.25, longestBeat = 4.0;

/** The metre of the time-signature choice (0 Auto, 1..6 the table, above 6 the last row); Auto
    takes the host's numerator and denominator when both are above 0, else 4/4. A host's metre is
    limited to bars of 0.25..16 quarters and beats of 0.25..4 quarters. */
Metre metreFor (int timeSigChoice, int hostNumerator, int hostDenominator) noexcept;

/** Snap modes of the `melody` parameter. */
enum class SnapMode : int
{
    off = 0, // the note as played
    scale = 1, // nearest note of the scale
    chordTones = 2, // nearest chord note
    whiteScale = 3, // white keys play the scale from the tonic, black keys the next chord note up
    whiteChord = 4, // white keys play the chord tones in turn, black keys the next scale note up
};

/** The white-key degree of a pitch class (C 0, D 1, E 2, F 3, G 4, A 5, B 6), or -1 for a black key. */
int whiteKeyDegree (int pitchClass) noexcept;

/** The note a played note x sounds in a snap mode, over a chord in a key and mode; 0..127. */
int correctPlayedNote (int x, int snapMode, int key, int mode, const theory::Chord& chord) noexcept;

/** Folded by octaves into lo..hi (first down to hi, then up to lo), then limited to 0..127. */
int foldIntoMelodyRange (int x, int lo, int hi) noexcept;

/** The triad on a white-key degree 0..6 of the mode in the key: no quality row, no slash bass. */
theory::Chord whiteKeyTriad (int key, int mode, int degree) noexcept;

/** Whether slot i of chain a and slot j of chain b sound alike in the home key and mode: both rests,
    or the same tones over the same bass and, unless voice leading picks the inversions, the same
    inversion. A slot outside its chain sounds like nothing. */
bool soundsAlike (const theory::Progression& a, int i, const theory::Progression& b, int j, int key, int mode, bool voiceLead) noexcept;

} // namespace playback
