#pragma once

// Chord analysis: mono samples in; key, mode, tempo, bar grid, timed chords and song parts out.
//
// analyseSamples() is the one entry point. It is a plain function that reads no files, keeps nothing
// between calls and owns every buffer it uses, so analyses may run on several threads at once. Its
// stages are plain functions over arrays, each in a file of its own:
//   onset envelope (Onsets.h, on the transform of Fourier.h), tuning and chroma (Chroma.h),
//   tempo (Tempo.h), beats (Beats.h), chroma per beat, quiet ends and key (KeyModel.h),
//   beat chords (BeatChords.h), downbeat, bar grid and bar chords (Bars.h), repeating loops
//   (Loops.h), the key from the file name and from the loop (SongKey.h) and song parts (SongParts.h).
// Failures come back in the result (`ok` false and a short code in `error`), never as exceptions.
//
// With the variable QL_AC_TIMES in the environment (any value) every analysis prints the time each
// stage took to the standard error stream; with QL_AC_LOOP it prints the chords of each half bar and
// the loops it found.

#include "analysis/Bars.h"
#include "analysis/Chroma.h"
#include "analysis/Loops.h"
#include "core/Theory.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <vector>

namespace audiochords
{

/** What the caller knows besides the samples. */
struct Hints
{
    double tempo = 0.0; // beats per minute known in advance; 0 or less: none
    bool tempoExact = false; // that tempo is the material's exact tempo (a MIDI file's, the host's)
    bool gridFromZero = false; // beats lie on a fixed grid from time 0 (with a positive tempo)
    juce::String name; // the file name, searched for a tempo and a key; empty when there is none
};

struct Result
{
    bool ok = false; // a chain of at least one chord was found
    juce::String error; // "format", "short", "silent" or "chords"; empty on success
    int key = 0; // tonic pitch class, 0 = C
    int mode = 0; // 0 major, 1 minor
    double tempo = 120.0; // beats per minute
    theory::Progression progression; // the chain of the first song part
    int barCount = 0; // bars the bar-chord stage processed
    int chainBars = 0; // length of `progression` in whole bars
    double startTime = 0.0; // seconds at which the first part starts
    int loopBars = 0; // length of the first repeating loop, 0 when none
    double loopCoverage = 0.0; // share of the bars its repetitions cover
    std::vector<double> barTimes; // start of every bar, seconds
    std::vector<theory::Progression> parts; // one chain per song part, the first part first
    std::vector<double> partStarts; // start of each part, seconds
    int chordVocabulary = 0; // chords kept when the vocabulary was narrowed (2..8), 0 when not
    std::vector<TimedChord> timedChords;
};

/** The longest loop, in bars, that the loop search considers. */
inline constexpr int maxLoopBars = 16;

struct StageTime
{
    const char* stage;
    double seconds;
};

/** What the stages hand on to each other; analyseSamples can leave it to the caller (tests, the
    benchmarks and tools that look inside an analysis). */
struct StageData
{
    double envelopeRate = 0.0; // envelope frames per second
    std::vector<float> onsetEnvelope; // one value per hop of 128 samples
    double tuning = 0.0; // semitones above A = 440 Hz, (-0.5, 0.5]
    std::vector<PitchProfile> trebleChroma, bassChroma; // one pair per hop of 512 samples
    std::vector<double> chromaTimes; // the centre of each chroma frame, seconds
    double nameTempo = 0.0; // the file name's tempo, 0 when none
    double bestPeriod = 0.0; // the tempo estimate's beat period in envelope frames
    std::vector<double> beatTimes; // ascending; the last entry is the duration of the samples
    std::vector<PitchProfile> beatTreble, beatBass; // per beat interval, the sums of its chroma frames
    std::vector<float> beatEnergy; // per beat interval, the sum of its treble values
    int firstBeat = 0, lastBeat = -1; // the loud-enough beat intervals, inclusive
    std::array<double, 24> keyScores {}; // major keys on tonics 0..11, then minor keys
    std::vector<int> beatChords; // the final chord state of each beat from firstBeat to lastBeat
    int chordPasses = 0; // decoding passes that ran
    int downbeatPhase = 0; // beats from firstBeat to the first bar line
    bool keyFromName = false; // the file name gave the key
    std::vector<BarSegment> barSegments; // the bar chords
    std::vector<HalfBar> halfBarChords;
    std::vector<SongLoop> songLoops; // the loops found, turned and ordered as the parts
    std::vector<StageTime> times; // how long each stage took, in order
};

/** The analysis of mono samples at `sampleRate` (callers pass rates near 11025). */
Result analyseSamples (std::vector<float> samples, double sampleRate, const Hints& hints);

/** The same, stopping between its stages with error "cancelled" once `cancel` is set. */
Result analyseSamples (std::vector<float> samples, double sampleRate, const Hints& hints, const std::atomic<bool>* cancel);

/** The same, leaving what the stages computed in `data`. */
Result analyseSamples (std::vector<float> samples, double sampleRate, const Hints& hints, StageData& data,
                       const std::atomic<bool>* cancel = nullptr);

/** The hints for samples captured from a host's side chain: the host's tempo at the start of the
    capture, exact; the capture starts on a bar line, not on a grid from time 0; no name. */
Hints sideChainHints (double hostTempo);

} // namespace audiochords
