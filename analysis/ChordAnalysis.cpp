#include "analysis/ChordAnalysis.h"

#include "analysis/BeatChords.h"
#include "analysis/Beats.h"
#include "analysis/KeyModel.h"
#include "analysis/Onsets.h"
#include "analysis/SongKey.h"
#include "analysis/SongParts.h"
#include "analysis/Tempo.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace audiochords
{

namespace
{
// Rates a decoder or the side chain can deliver. Outside them the durations and frame counts lose
// their meaning (a rate of 0 would make the beat grid endless), so the samples count as unreadable.
constexpr double lowestRate = 1000.0, highestRate = 768000.0;

// Decoded audio lies within +-1. Far louder values only come from damaged input, and would overflow
// the transforms' single-precision sums into infinities.
constexpr float loudestSample = 1000.0f;

// The range a hinted tempo is taken into: a damaged MIDI tempo must not make a grid of millions of beats.
constexpr double slowestHint = 20.0, fastestHint = 400.0;

double usableHint (double tempo) noexcept
{
    if (!(tempo > 0.0) || !std::isfinite (tempo))
        return 0.0;
    return std::clamp (tempo, slowestHint, fastestHint);
}

void makeSafe (std::vector<float>& samples) noexcept
{
    for (float& x : samples)
        x = std::isfinite (x) ? std::clamp (x, -loudestSample, loudestSample) : 0.0f;
}

class StageClock
{
public:
    explicit StageClock (std::vector<StageTime>& out) : times (out) { times.clear(); }

    ~StageClock()
    {
        if (std::getenv ("QL_AC_TIMES") == nullptr)
            return;
        double total = 0.0;
        for (const auto& t : times)
        {
            std::fprintf (stderr, "analysis %-12s %9.3f ms\n", t.stage, 1000.0 * t.seconds);
            total += t.seconds;
        }
        std::fprintf (stderr, "analysis %-12s %9.3f ms\n", "total", 1000.0 * total);
    }

    void lap (const char* stage)
    {
        const auto now = std::chrono::steady_clock::now();
        times.push_back ({ stage, std::chrono::duration<double> (now - last).count() });
        last = now;
    }

private:
    std::vector<StageTime>& times;
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
};

// The last step: the first song part is the chain. Without a chord in it the analysis failed.
void finishResult (Result& result)
{
    if (!result.parts.empty())
        result.progression = result.parts.front();
    if (!result.partStarts.empty())
        result.startTime = result.partStarts.front();

    if (result.progression.count <= 0)
    {
        result.chainBars = 0;
        result.ok = false;
        result.error = "chords";
        return;
    }
    double bars = 0.0;
    for (int i = 0; i < result.progression.count; ++i)
        bars += result.progression.slots[(size_t) i].bars;
    result.chainBars = (int) std::round (bars);
    result.ok = true;
}
} // namespace

Hints sideChainHints (double hostTempo)
{
    Hints hints;
    hints.tempo = hostTempo;
    hints.tempoExact = true;
    hints.gridFromZero = false;
    return hints;
}

Result analyseSamples (std::vector<float> samples, double sampleRate, const Hints& hints)
{
    StageData data;
    return analyseSamples (std::move (samples), sampleRate, hints, data);
}

Result analyseSamples (std::vector<float> samples, double sampleRate, const Hints& hints, const std::atomic<bool>* cancel)
{
    StageData data;
    return analyseSamples (std::move (samples), sampleRate, hints, data, cancel);
}

Result analyseSamples (std::vector<float> samples, double sampleRate, const Hints& hints, StageData& data, const std::atomic<bool>* cancel)
{
    data = {};
    StageClock clock (data.times);
    Result result;
    // Looked at between the stages, so that a closing window waits for one stage, not the whole song.
    const auto cancelled = [cancel, &result]
    {
        if (cancel == nullptr || !cancel->load (std::memory_order_relaxed))
            return false;
        result = {};
        result.error = "cancelled";
        return true;
    };

    // 1. The length check.
    if (!(sampleRate >= lowestRate && sampleRate <= highestRate))
    {
        result.error = "format";
        return result;
    }
    if ((double) samples.size() < 0.3 * sampleRate)
    {
        result.error = "short";
        return result;
    }
    makeSafe (samples);
    Hints usable = hints;
    usable.tempo = usableHint (hints.tempo);
    clock.lap ("checks");

    // 2. Onset envelope, on the samples as they came.
    data.envelopeRate = envelopeRateFor (sampleRate);
    data.onsetEnvelope = onsetEnvelope (samples.data(), samples.size(), sampleRate);
    clock.lap ("onsets");
    if (cancelled())
        return result;

    // 3. Tuning, the bin-to-note table and the chroma frames, on a copy padded to one whole frame.
    if (samples.size() < minimumPaddedCount)
        samples.resize (minimumPaddedCount, 0.0f);
    data.tuning = estimateTuning (samples.data(), samples.size(), sampleRate);
    clock.lap ("tuning");
    if (cancelled())
        return result;
    {
        auto chroma = chromaFrames (samples.data(), samples.size(), sampleRate, binNotes (sampleRate, data.tuning));
        data.trebleChroma = std::move (chroma.treble);
        data.bassChroma = std::move (chroma.bass);
        data.chromaTimes = std::move (chroma.times);
    }
    clock.lap ("chroma");
    if (cancelled())
        return result;

    // 4. Tempo.
    data.nameTempo = tempoFromName (usable.name.toStdString());
    {
        TempoEstimate estimate;
        estimate.bestPeriod = 0.5 * data.envelopeRate;
        if (data.nameTempo <= 0.0 && usable.tempo <= 0.0)
            estimate = estimateTempo (data.onsetEnvelope, sampleRate, data.trebleChroma, data.chromaTimes);
        data.bestPeriod = estimate.bestPeriod;
        result.tempo = chooseTempo (data.nameTempo, usable.tempo, estimate, lagRange (data.envelopeRate).framesPerMinute);
    }
    clock.lap ("tempo");
    if (cancelled())
        return result;

    // 5. Beats.
    {
        BeatInputs in;
        in.sampleRate = sampleRate;
        in.duration = (double) samples.size() / sampleRate;
        in.tempo = result.tempo;
        in.nameTempo = data.nameTempo;
        in.hintedTempo = usable.tempo;
        in.gridFromZero = usable.gridFromZero;
        in.bestPeriod = data.bestPeriod;
        data.beatTimes = beatTimes (data.onsetEnvelope, in);
    }
    clock.lap ("beats");
    if (cancelled())
        return result;

    // 6. Chroma per beat interval, the quiet ends and the silence check.
    {
        auto perBeat = chromaPerBeat (data.trebleChroma, data.bassChroma, data.chromaTimes, data.beatTimes);
        data.beatTreble = std::move (perBeat.treble);
        data.beatBass = std::move (perBeat.bass);
        data.beatEnergy = std::move (perBeat.energy);
        data.firstBeat = perBeat.firstBeat;
        data.lastBeat = perBeat.lastBeat;
        clock.lap ("beat chroma");
        if (perBeat.silent)
        {
            result.error = "silent";
            return result;
        }
    }

    // 7. Key model.
    {
        const auto key = keyModel (data.trebleChroma, data.bassChroma);
        data.keyScores = key.scores;
        result.key = key.key;
        result.mode = key.mode;
    }
    clock.lap ("key");
    if (cancelled())
        return result;

    // 8. The chord states and the first decoding of the beat chords; the key's scale is taken now and
    // kept, whatever later steps make of the key.
    const int beats = data.lastBeat - data.firstBeat + 1;
    const ChordScorer scorer (data.beatTreble, data.beatBass, keyScaleMask (result.key, result.mode));
    auto chords = firstChordPass (scorer, beats, data.firstBeat);

    // 9. A key in the file name wins.
    if (const auto named = keyFromName (usable.name.toStdString()); named.found)
    {
        result.key = named.key;
        result.mode = named.mode;
        data.keyFromName = true;
    }

    // 10. The downbeat phase, from the first pass.
    data.downbeatPhase = downbeatPhase (chords.path, data.firstBeat, data.beatTimes, usable.tempo, usable.tempoExact);

    // 11. The passes that follow the bar, and the narrowed vocabulary.
    refineChords (chords, scorer, data.firstBeat, data.downbeatPhase);
    result.chordVocabulary = chords.vocabulary;
    data.chordPasses = chords.passes;
    data.beatChords = std::move (chords.path);
    if (beats < 4)
        data.downbeatPhase = 0;
    clock.lap ("chords");
    if (cancelled())
        return result;

    // 12. The bar grid.
    {
        const auto nb = data.beatTimes.size();
        result.startTime = data.beatTimes[std::min ((size_t) (data.firstBeat + data.downbeatPhase), nb - 1)];
        result.barTimes = barGrid (data.beatTimes, data.firstBeat, data.downbeatPhase);
    }

    // 13. The bar chords, their sevenths and the timed chords.
    data.barSegments = barSegments (data.beatChords, data.downbeatPhase, result.barCount);
    addSevenths (data.barSegments, data.beatTreble, data.firstBeat, beats);
    result.timedChords = timedChords (data.barSegments, data.beatTimes, data.firstBeat);
    clock.lap ("bars");
    if (cancelled())
        return result;

    // 14. The loops, and what they are made of when asked.
    data.halfBarChords = halfBarChords (data.barSegments);
    auto loops = songLoops (data.halfBarChords, usable.tempoExact, usable.gridFromZero);
    if (std::getenv ("QL_AC_LOOP") != nullptr)
        std::fputs (loopPrintout (data.halfBarChords, loops).c_str(), stderr);
    clock.lap ("loops");
    if (cancelled())
        return result;

    // 15, 16. The key the loop centres on, and one chain per song part.
    songParts (std::move (loops), data, usable, result);
    clock.lap ("parts");

    // 17. The finished result.
    finishResult (result);
    clock.lap ("result");
    return result;
}

} // namespace audiochords
