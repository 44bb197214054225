/*
 * Finds the beat period of an onset envelope and settles the tempo. estimateTempo scores lags by
 * autocorrelation, keeps a few separate peaks, lays a beat grid for each and sums the chroma
 * between its beats; harmonyFeatures and tempoModelScore then judge each grid. The feature order
 * binds these parts: the model table, f[0] to f[5] and the block copied to f[6] onwards must
 * agree. Periods stay in envelope frames until chooseTempo divides them into frames per minute, so
 * both must come from one envelope rate.
 */
#include "analysis/Tempo.h"

#include "analysis/Onsets.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>

namespace audiochords
{

namespace
{
// One row of the linear model: a feature x adds weight * (x - mean) / scale to the score, so scale
// must not be 0. Rows are matched to features by index alone.
struct FeatureModel
{
    float mean, scale, weight;
};

// f0..f17: mean, scale and weight of each standardised feature.
constexpr std::array<FeatureModel, tempoFeatureCount> featureModel {
    {
        { 0.59522f, 0.27843f, 1.71307f }, // autocorrelation score relative to the best lag
        { 0.3988f, 0.19355f, 0.27164f }, // periodicity at twice the period
        { 0.27573f, 0.2012f, 0.28743f }, // periodicity at the period
        { -0.20679f, 0.48496f, 0.9157f }, // octaves from 115 BPM
        { 0.27795f, 0.24212f, -1.40166f }, // its square
        { 0.45994f, 0.25769f, -0.26641f }, // its size
        { 0.94038f, 0.03166f, -0.12154f }, // beat similarity at lags 1, 2, 3, 4, 6, 8, 12, 16
        { 0.90398f, 0.06546f, 0.31576f },
        { 0.88508f, 0.08934f, 0.10455f },
        { 0.87747f, 0.10155f, 0.46346f },
        { 0.87274f, 0.10757f, -0.11758f },
        { 0.87928f, 0.10272f, 0.61379f },
        { 0.88146f, 0.09582f, 0.38724f },
        { 0.88734f, 0.09754f, 0.8051f },
        { 0.30873f, 0.08941f, 0.72061f }, // strength of a 4-beat cycle of harmonic change
        { 0.18595f, 0.06594f, 0.23913f }, // of an 8-beat cycle
        { 0.05962f, 0.03166f, 0.12154f }, // mean harmonic change
        { 0.09147f, 0.09982f, -0.11843f }, // share of clear changes
    }
};

// These fill f[0] to f[7] of the harmony features and the cycle strengths start at f[8], so the
// result of a ninth lag would be overwritten.
constexpr std::array<int, 8> similarityLags { 1, 2, 3, 4, 6, 8, 12, 16 };
constexpr int maxCandidates = 6;
constexpr int minSoundingBeats = 20;

double dot (const std::array<double, 12>& a, const std::array<double, 12>& b) noexcept
{
    double sum = 0.0;
    for (size_t i = 0; i < 12; ++i)
        sum += a[i] * b[i];
    return sum;
}
} // namespace

// At 100 envelope frames a second there are 6000 frames per minute, so the lags run from 30 (200
// BPM) to 100 (60 BPM).
LagRange lagRange (double envelopeRate) noexcept
{
    LagRange range;
    range.framesPerMinute = 60.0 * envelopeRate;
    range.minLag = (int) (range.framesPerMinute / 200.0);
    range.maxLag = (int) (range.framesPerMinute / 60.0);
    return range;
}

// Tests the words from left to right and returns the first that fits: "Song-128bpm.wav" splits
// into song, 128bpm and wav and gives 128. A full stop splits too, so "99.5" is read as 99.
double tempoFromName (const std::string& name)
{
    static constexpr char separators[] = "-.()[]";
    std::string text = name;
    for (char& ch : text)
        if (ch != '\0' && std::char_traits<char>::find (separators, 6, ch) != nullptr)
            ch = '_';

    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i)
    {
        if (i < text.size() && text[i] != ' ' && text[i] != '_')
            continue;
        std::string token = text.substr (start, i - start);
        start = i + 1;

        for (char& ch : token)
            if (ch >= 'A' && ch <= 'Z')
                ch = (char) (ch - 'A' + 'a');
        std::string kept;
        for (size_t p = 0; p < token.size();)
        {
            if (token.compare (p, 3, "bpm") == 0)
                p += 3;
            else
                kept += token[p++];
        }
        if (kept.empty() || kept.find_first_not_of ("0123456789.") != std::string::npos)
            continue;
        const double value = std::strtod (kept.c_str(), nullptr);
        if (value >= 60.0 && value <= 200.0)
            return value;
    }
    return 0.0;
}

// Trims quiet beats from both ends, then measures how alike beats are at fixed distances and where
// changes fall in 4- and 8-beat cycles. Silence gives all 0, as no norm exceeds a threshold of 0.
std::array<double, 12> harmonyFeatures (const std::vector<std::array<double, 12>>& beatVectors)
{
    std::array<double, 12> f {};
    const size_t count = beatVectors.size();
    std::vector<double> norms (count);
    double largest = 0.0;
    for (size_t i = 0; i < count; ++i)
    {
        norms[i] = std::sqrt (dot (beatVectors[i], beatVectors[i]));
        largest = std::max (largest, norms[i]);
    }
    const double threshold = (double) 0.15f * largest;
    size_t sounding = 0, first = count, last = 0;
    for (size_t i = 0; i < count; ++i)
        if (norms[i] > threshold)
        {
            ++sounding;
            first = std::min (first, i);
            last = i;
        }
    if (sounding < (size_t) minSoundingBeats)
        return f;

    const size_t m = last - first + 1;
    std::vector<std::array<double, 12>> v (beatVectors.begin() + (long) first, beatVectors.begin() + (long) last + 1);
    // With unit vectors dot gives the cosine, 1 for the same mix of pitch classes at any loudness.
    // A beat of zero norm stays all zeros and counts as a full change of 1.
    for (size_t i = 0; i < m; ++i)
        if (norms[first + i] > 0.0)
            for (auto& x : v[i])
                x /= norms[first + i];

    for (size_t l = 0; l < similarityLags.size(); ++l)
    {
        const size_t d = (size_t) similarityLags[l];
        // A mean needs at least five pairs. With m = 20, lag 16 is passed over and its feature
        // stays 0, while lag 12 averages 8 pairs.
        if (d + 4 >= m)
            continue;
        double sum = 0.0;
        for (size_t i = 0; i + d < m; ++i)
            sum += dot (v[i], v[i + d]);
        f[l] = sum / (double) (m - d);
    }

    std::array<double, 4> sum4 {};
    std::array<int, 4> count4 {};
    std::array<double, 8> sum8 {};
    std::array<int, 8> count8 {};
    double total = 0.0;
    int clear = 0;
    const double clearChange = (double) 0.15f;
    for (size_t i = 1; i < m; ++i)
    {
        const double change = 1.0 - dot (v[i - 1], v[i]);
        sum4[i % 4] += change;
        ++count4[i % 4];
        sum8[i % 8] += change;
        ++count8[i % 8];
        total += change;
        if (change > clearChange)
            ++clear;
    }
    // The busiest cycle position's share of the summed position means: four equal positions give
    // 0.25, changes on a single position give 1. The small constant turns 0 / 0 into 0 when the
    // harmony never changes.
    const auto cycleStrength = [] (const auto& sums, const auto& counts)
    {
        double largestMean = 0.0, meanSum = 0.0;
        bool any = false;
        for (size_t q = 0; q < sums.size(); ++q)
        {
            const double mean = counts[q] > 0 ? sums[q] / counts[q] : 0.0;
            largestMean = any ? std::max (largestMean, mean) : mean;
            any = true;
            meanSum += mean;
        }
        return largestMean / (meanSum + (double) 1e-9f);
    };
    f[8] = cycleStrength (sum4, count4);
    f[9] = cycleStrength (sum8, count8);
    f[10] = total / (double) (m - 1);
    f[11] = (double) clear / (double) (m - 1);
    return f;
}

// There is no constant term, as the scores are only compared with each other. A first feature of
// 1.0 adds 1.71307 * (1.0 - 0.59522) / 0.27843, about 2.49.
double tempoModelScore (const TempoFeatures& features) noexcept
{
    double score = 0.0;
    for (size_t i = 0; i < features.size(); ++i)
        score += (double) featureModel[i].weight * (features[i] - (double) featureModel[i].mean) / (double) featureModel[i].scale;
    return score;
}

TempoEstimate estimateTempo (const std::vector<float>& e, double sampleRate,
                             const std::vector<PitchProfile>& trebleChroma, const std::vector<double>& times)
{
    const double envelopeRate = envelopeRateFor (sampleRate);
    TempoEstimate estimate;
    estimate.bestPeriod = 0.5 * envelopeRate;

    const auto range = lagRange (envelopeRate);
    const long n = (long) e.size();
    // The length check leaves at least 8 products at the longest lag, 4 * maxLag, so the divisor n
    // - x below cannot reach 0.
    if (range.minLag < 2 || 4L * range.maxLag + 8 > n)
        return estimate;

    // r(x): the envelope's mean lagged product, for every lag the scores and features can ask for.
    const long longestLag = 4L * range.maxLag;
    std::vector<double> r ((size_t) longestLag + 1, 0.0);
    for (long x = 1; x <= longestLag; ++x)
    {
        double sum = 0.0;
        for (long i = 0; i + x < n; ++i)
            sum += (double) e[(size_t) i] * (double) e[(size_t) (i + x)];
        r[(size_t) x] = sum / (double) (n - x);
    }
    const auto lagged = [&] (long x)
    { return x > 0 && x < n && x <= longestLag ? r[(size_t) x] : 0.0; };

    std::vector<double> score ((size_t) range.maxLag + 2, 0.0);
    double maxScore = 0.0;
    for (int lag = range.minLag; lag <= range.maxLag; ++lag)
    {
        // A beat also repeats at two and four times its period, so those lags support it. Lag 51
        // adds half of r(102), a quarter of r(204) and half of r(25), the halved lag being
        // truncated.
        double s = lagged (lag) + 0.5 * lagged (2L * lag) + 0.25 * lagged (4L * lag);
        if (lag >= 2)
            s += 0.5 * lagged (lag / 2);
        score[(size_t) lag] = s;
        maxScore = std::max (maxScore, s);
    }
    if (!(maxScore > 0.0))
        return estimate;

    double energy = 0.0;
    for (float x : e)
        energy += (double) x * (double) x;
    const double meanEnergy = std::max ((double) 1e-12f, energy / (double) n);

    std::vector<int> peaks;
    // The two end lags are left out so that p - 1 and p + 1 are scored lags when a peak is
    // refined.
    for (int lag = range.minLag + 1; lag <= range.maxLag - 1; ++lag)
        if (score[(size_t) lag] >= score[(size_t) lag - 1] && score[(size_t) lag] >= score[(size_t) lag + 1])
            peaks.push_back (lag);
    std::stable_sort (peaks.begin(), peaks.end(), [&] (int a, int b)
                      { return score[(size_t) a] > score[(size_t) b]; });

    std::vector<int> accepted;
    // In octaves, about 7 percent. Beside an accepted lag of 50, lag 53 (0.084) is dropped and 54
    // (0.111) kept; 100 also stays, as a rival at half the tempo.
    const double separation = (double) 0.1f;
    for (int p : peaks)
    {
        if ((int) accepted.size() == maxCandidates)
            break;
        const bool apart = std::all_of (accepted.begin(), accepted.end(), [&] (int q)
                                        { return std::abs (std::log2 ((double) q / (double) p)) > separation; });
        if (apart)
            accepted.push_back (p);
    }

    std::vector<double> beats;
    std::vector<std::array<double, 12>> beatVectors;
    double best = (double) -1e30f;

    for (int p : accepted)
    {
        TempoCandidate candidate;
        candidate.lag = p;
        const double a = score[(size_t) p - 1], b = score[(size_t) p], c = score[(size_t) p + 1];
        const double d = a - 2.0 * b + c;
        // A parabola through the three scores places the peak between lags: 3, 5, 4 give d = -3
        // and a shift of about +0.17, towards the higher neighbour. A flat top has d near 0 and
        // keeps the whole lag.
        const double period = std::abs (d) > (double) 1e-12f ? p + std::clamp (0.5 * (a - c) / d, -0.5, 0.5) : (double) p;
        candidate.period = period;

        auto& f = candidate.features;
        f[0] = score[(size_t) p] / maxScore;
        const long twice = (long) std::floor (2.0 * period), once = (long) std::floor (period);
        f[1] = twice == 0 || twice >= n ? 0.0 : lagged (twice) / meanEnergy;
        f[2] = once == 0 || once >= n ? 0.0 : lagged (once) / meanEnergy;
        const double t = std::log2 ((range.framesPerMinute / period) / 115.0);
        f[3] = t;
        f[4] = t * t;
        f[5] = std::abs (t);

        // The phase whose beats collect the most onset strength.
        int phase = 0;
        if (once >= 1)
        {
            double bestSum = -1.0;
            for (int phi = 0; phi < once; ++phi)
            {
                double sum = 0.0;
                for (long j = 0;; ++j)
                {
                    // Multiplying from the phase instead of stepping by rounded periods keeps the
                    // grid from drifting: period 50.4 from phase 10 reads frames 10, 60 and 111.
                    const double position = phi + (double) j * period;
                    if (!(position < (double) n))
                        break;
                    const long at = (long) std::round (position);
                    // A position just under n can round up to n, one past the end.
                    if (at < n)
                        sum += (double) e[(size_t) at];
                }
                if (sum > bestSum)
                {
                    bestSum = sum;
                    phase = phi;
                }
            }
        }

        beats.clear();
        for (long j = 0;; ++j)
        {
            const double position = phase + (double) j * period;
            if (!(position < (double) n))
                break;
            beats.push_back (envelopeFrameTime (position, sampleRate));
        }

        if (beats.size() >= 2)
        {
            beatVectors.assign (beats.size() - 1, std::array<double, 12> {});
            size_t k = 0;
            while (k < times.size() && times[k] < beats.front())
                ++k;
            // k runs on across the beats, so a chroma frame enters one beat at most. This needs
            // ascending times and a chroma frame for each; frames from the last beat on are left
            // out.
            for (size_t j = 0; j + 1 < beats.size(); ++j)
                for (; k < times.size() && times[k] < beats[j + 1]; ++k)
                    for (size_t pc = 0; pc < 12; ++pc)
                        beatVectors[j][pc] += (double) trebleChroma[k][pc];
            const auto harmony = harmonyFeatures (beatVectors);
            std::copy (harmony.begin(), harmony.end(), f.begin() + 6);
        }

        candidate.score = tempoModelScore (f);
        // On a tie the earlier candidate stays, and candidates come in falling order of
        // autocorrelation score.
        if (candidate.score > best)
        {
            best = candidate.score;
            estimate.bestPeriod = period;
            estimate.estimated = true;
        }
        estimate.candidates.push_back (candidate);
    }
    return estimate;
}

// A value of 0 means absent for the first two. With 6000 frames per minute, a best period of 50
// gives 120 BPM.
double chooseTempo (double nameTempo, double hintedTempo, const TempoEstimate& estimate, double framesPerMinute) noexcept
{
    if (nameTempo > 0.0)
        return nameTempo;
    if (hintedTempo > 0.0)
        return hintedTempo;
    return estimate.estimated ? framesPerMinute / estimate.bestPeriod : 120.0;
}

} // namespace audiochords
