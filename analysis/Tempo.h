#pragma once

// The tempo: a number from 60 to 200 in the file name wins, then the caller's hint, then an estimate
// from the onset envelope. The envelope's autocorrelation proposes up to six beat periods and a linear
// model over eighteen standardised features picks one: the periodicity at the period and its double,
// the tempo itself measured from 115 beats per minute, and how the harmony repeats and changes over
// the candidate's beats.

#include "analysis/Chroma.h"

#include <array>
#include <string>
#include <vector>

namespace audiochords
{

struct LagRange
{
    double framesPerMinute = 0.0; // envelope frames per minute: a period of P frames is fpm / P BPM
    int minLag = 0; // the period of 200 BPM, truncated
    int maxLag = 0; // the period of 60 BPM, truncated
};

LagRange lagRange (double envelopeRate) noexcept;

/** The first whole number from 60 to 200 that stands alone in the name (words split at spaces,
    underscores, hyphens, full stops and brackets; "bpm" dropped from them), or 0. */
double tempoFromName (const std::string& name);

inline constexpr int tempoFeatureCount = 18;
using TempoFeatures = std::array<double, tempoFeatureCount>;

struct TempoCandidate
{
    int lag = 0; // the autocorrelation peak, in envelope frames
    double period = 0.0; // refined between the neighbouring lags
    TempoFeatures features {};
    double score = 0.0; // the model's score
};

struct TempoEstimate
{
    bool estimated = false; // the estimate ran and found at least one candidate
    double bestPeriod = 0.0; // envelope frames per beat; the period of 120 BPM unless estimated
    std::vector<TempoCandidate> candidates; // in the order they were accepted
};

/** The estimate from the envelope; the treble chroma frames and their times give the harmony features. */
TempoEstimate estimateTempo (const std::vector<float>& envelope, double sampleRate,
                             const std::vector<PitchProfile>& trebleChroma, const std::vector<double>& chromaTimes);

/** The harmony features f6..f17 from the chroma sums of neighbouring beats (all 0 when fewer than 20
    of them carry sound). */
std::array<double, 12> harmonyFeatures (const std::vector<std::array<double, 12>>& beatVectors);

/** The linear model's score of one candidate. */
double tempoModelScore (const TempoFeatures& features) noexcept;

/** The name's tempo when there is one, else a positive hint, else the estimate (120 without one). */
double chooseTempo (double nameTempo, double hintedTempo, const TempoEstimate& estimate, double framesPerMinute) noexcept;

} // namespace audiochords
