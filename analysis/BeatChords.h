#pragma once

// One chord per beat. Every beat interval of the loud range gets one of 60 chord states (twelve
// roots times five templates) from a Viterbi search that weighs how well a chord fits the beat's
// chroma against a cost for changing chord. The search runs up to three times: with the same cost on
// every beat; with costs that follow the bar (changes are cheap on a bar line, dear inside the bar);
// and limited to the few chords the second pass used most, when those cover three quarters of the song.

#include "analysis/Chroma.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <vector>

namespace audiochords
{

/** One chord shape. */
struct ChordTemplate
{
    int kind = 0; // row of theory::chordQualityTable that names the chord
    std::vector<int> intervals; // semitones above the root
    float weight = 1.0f; // multiplies the template's fit
};

/** Major, minor, diminished, suspended fourth, suspended second, in that order: the chord states and
    every later stage refer to the templates by index. Built once, on first use, for the whole process. */
const std::vector<ChordTemplate>& chordTemplates();

inline constexpr int templateCount = 5;
inline constexpr int majorTemplate = 0, minorTemplate = 1, diminishedTemplate = 2;
inline constexpr int chordStateCount = 12 * templateCount;

/** A candidate chord; the state with index root * 5 + templateIndex. */
struct ChordState
{
    int root = 0; // pitch class, 0 = C
    int templateIndex = 0;
};

constexpr ChordState chordState (int index) noexcept { return { index / templateCount, index % templateCount }; }
constexpr int chordStateIndex (int root, int templateIndex) noexcept { return root * templateCount + templateIndex; }

using AllowedStates = std::bitset<chordStateCount>;

/** The pitch classes of the key's major scale (mode 0) or natural minor scale (any other mode). */
uint16_t keyScaleMask (int key, int mode) noexcept;

/** How well chord states fit beat intervals: the cosine between the beat's treble chroma and the
    template, times the template's weight; plus a quarter of the root's share of the loudest bass
    pitch class, and 0.05 when every chord tone lies in the key's scale. */
class ChordScorer
{
public:
    ChordScorer (const std::vector<PitchProfile>& beatTreble, const std::vector<PitchProfile>& beatBass, uint16_t scaleMask);

    /** The fit of a state (0..59) to a beat interval (an absolute index into the beat lists). */
    float score (int state, int beat) const noexcept;

private:
    const std::vector<PitchProfile>& treble;
    const std::vector<PitchProfile>& bass;
    uint16_t scale;
    std::array<uint16_t, chordStateCount> toneMasks {};
};

/** The cost of a chord change at beat i (relative to the first beat, 1..T-1). */
using ChangeCost = std::function<float (int)>;

/** The best chord path over T beats from `firstBeat` on; states outside `allowed` score -1000 a beat.
    A chord either stays or comes from the best chord of the beat before; staying wins ties, and the
    lowest state index wins every other tie. */
std::vector<int> decodeChords (const ChordScorer& scorer, const AllowedStates& allowed, int beats, int firstBeat,
                               const ChangeCost& changeCost);

/** The change cost of the bar-aware passes: 0.02 on a bar line, 0.4 in the middle of the bar, 1.0 on
    the other beats, for bars that start `downbeatPhase` beats after the first beat. */
float barChangeCost (int beat, int downbeatPhase) noexcept;

/** The states the vocabulary keeps, most used first: every state as long as those kept so far cover
    less than three quarters of the path or it covers at least 4 % by itself, eight at most. Empty
    when fewer than two are kept or they cover less than three quarters: then nothing is narrowed. */
std::vector<int> narrowedVocabulary (const std::vector<int>& path);

struct BeatChords
{
    std::vector<int> path; // one state per beat interval of the loud range
    int passes = 0; // decoding passes that ran, 1..3
    int vocabulary = 0; // states kept by the third pass, 0 when it did not run
};

/** The first pass: one change cost on every beat. */
BeatChords firstChordPass (const ChordScorer& scorer, int beats, int firstBeat);

/** The second and third passes, which follow the bar; with fewer than 8 beats the first pass stands. */
void refineChords (BeatChords& chords, const ChordScorer& scorer, int firstBeat, int downbeatPhase);

} // namespace audiochords
