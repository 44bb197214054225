/*
 * Estimates a musical key from treble and bass chroma, and separately gathers the same chroma by
 * beat. keyModel drops quiet frames, averages the rest as shares of their own energy and hands the
 * two profiles to keyFromProfiles, which scores all 24 major and minor keys with fixed weights.
 * chromaPerBeat sums frames between beats and marks the span that is loud enough. Nothing is kept
 * between calls, and both chroma lists need an entry for each frame walked.
 */
#include "analysis/KeyModel.h"

#include <algorithm>

namespace audiochords
{

namespace
{
// What a pitch class at one interval above the tonic adds to the major and the minor score,
// separately for treble and bass. For tonic 0, row 7 weighs pitch class 7.
struct KeyWeights
{
    float majorTreble, majorBass, minorTreble, minorBass;
};

// Indexed by the interval in semitones above the candidate tonic.
constexpr std::array<KeyWeights, 12> keyWeights {
    {
        { 3.5082f, 1.1836f, 3.8709f, 1.2830f },
        { -0.3905f, -0.2772f, -1.6849f, 0.1566f },
        { -0.9973f, 0.1832f, -0.9325f, -0.0584f },
        { -2.5044f, 0.0995f, 0.9521f, 0.6742f },
        { 2.6788f, 0.0859f, -0.7195f, -0.4742f },
        { 0.5056f, 0.4286f, 0.3755f, -0.7024f },
        { -1.4734f, -0.7149f, -0.7596f, -0.0682f },
        { 2.1935f, 0.2647f, 2.5893f, 0.0996f },
        { -1.4723f, 1.2853f, -0.4360f, 1.0686f },
        { 0.0993f, -1.1238f, -2.3822f, -2.2286f },
        { -2.7323f, -0.7678f, -0.1823f, 0.0456f },
        { 0.5849f, -0.6473f, -0.6909f, 0.2043f },
    }
};
// Added to each minor score after weighting. With all-zero profiles the majors score 0 and the
// minors 1.2311, so the choice is key 0, mode 1.
constexpr float minorBias = 1.2311f;
// The share of the loudest energy that a frame or a beat interval is measured against.
constexpr float quietShare = 0.15f;

template <typename Profile>
double sumOf (const Profile& p) noexcept
{
    double s = 0.0;
    for (auto x : p)
        s += (double) x;
    return s;
}
} // namespace

// N beats make N - 1 intervals; fewer than two beats make none.
BeatChroma chromaPerBeat (const std::vector<PitchProfile>& trebleChroma, const std::vector<PitchProfile>& bassChroma,
                          const std::vector<double>& times, const std::vector<double>& beatTimes)
{
    BeatChroma out;
    const size_t intervals = beatTimes.size() > 1 ? beatTimes.size() - 1 : 0;
    out.treble.assign (intervals, PitchProfile {});
    out.bass.assign (intervals, PitchProfile {});
    out.energy.assign (intervals, 0.0f);

    // Beats and frames both ascend, so one walk over the frames fills every interval.
    size_t k = 0;
    // Frames before the first beat belong to no interval, and those from the last beat on are
    // never reached.
    if (intervals > 0)
        while (k < times.size() && times[k] < beatTimes.front())
            ++k;
    for (size_t i = 0; i < intervals; ++i)
    {
        // Intervals include their start and exclude their end: with beats at 0.5, 1.0 and 1.5, a
        // frame at 1.0 goes to the second.
        for (; k < times.size() && times[k] < beatTimes[i + 1]; ++k)
            for (size_t pc = 0; pc < 12; ++pc)
            {
                out.treble[i][pc] += trebleChroma[k][pc];
                out.bass[i][pc] += bassChroma[k][pc];
            }
        float energy = 0.0f;
        for (float x : out.treble[i])
            energy += x;
        out.energy[i] = energy;
    }

    float loudest = 0.0f;
    for (float x : out.energy)
        loudest = std::max (loudest, x);
    out.silent = !(loudest > 0.0f);
    // Energies 1, 10, 0.5, 8 give a threshold of 1.5, so the span runs from interval 1 to 3 and
    // keeps the quiet one inside it. When all energies are 0 the threshold is 0 and every interval
    // passes; `silent` tells that case apart.
    const float threshold = quietShare * loudest;
    for (size_t i = 0; i < intervals; ++i)
        if (out.energy[i] >= threshold)
        {
            if (out.lastBeat < 0)
                out.firstBeat = (int) i;
            out.lastBeat = (int) i;
        }
    return out;
}

KeyChoice keyFromProfiles (const std::array<double, 12>& treble, const std::array<double, 12>& bass)
{
    KeyChoice choice;
    // Taking out the means makes the scores depend on the shape of a profile, not on a constant
    // level under it.
    const double meanTreble = sumOf (treble) / 12.0, meanBass = sumOf (bass) / 12.0;
    for (int r = 0; r < 12; ++r)
    {
        double major = 0.0, minor = 0.0;
        for (int k = 0; k < 12; ++k)
        {
            // The index wraps round the octave: tonic 9 with interval 3 reads pitch class 0.
            const double x = treble[(size_t) ((r + k) % 12)] - meanTreble;
            const double y = bass[(size_t) ((r + k) % 12)] - meanBass;
            const auto& w = keyWeights[(size_t) k];
            major += 12.0 * ((double) w.majorTreble * x + (double) w.majorBass * y);
            minor += 12.0 * ((double) w.minorTreble * x + (double) w.minorBass * y);
        }
        // Majors fill places 0 to 11 and minors 12 to 23, the layout the search below relies on.
        choice.scores[(size_t) r] = major;
        choice.scores[(size_t) (12 + r)] = minor + (double) minorBias;
    }

    double best = (double) -1e30f;
    for (int r = 0; r < 12; ++r)
        for (int mode = 0; mode < 2; ++mode)
        {
            const double s = choice.scores[(size_t) (12 * mode + r)];
            // The strict comparison settles ties for the lower tonic, and for major before minor
            // on the same tonic.
            if (s > best)
            {
                best = s;
                choice.key = r;
                choice.mode = mode;
            }
        }
    return choice;
}

KeyChoice keyModel (const std::vector<PitchProfile>& trebleChroma, const std::vector<PitchProfile>& bassChroma)
{
    // The loudest frame has to be known before any can be judged quiet, hence two passes.
    double loudest = 0.0;
    for (const auto& frame : trebleChroma)
        loudest = std::max (loudest, sumOf (frame));

    std::array<double, 12> treble {}, bass {};
    int counted = 0;
    const double threshold = (double) quietShare * loudest;
    for (size_t f = 0; f < trebleChroma.size(); ++f)
    {
        const double energy = sumOf (trebleChroma[f]);
        // The second test rejects frames without energy, which keeps the division below away from
        // zero.
        if (!(energy > threshold && energy > 0.0))
            continue;
        // The small addition lets a frame with silent bass contribute zeros instead of dividing by
        // zero.
        const double bassEnergy = sumOf (bassChroma[f]) + (double) 1e-9f;
        for (size_t pc = 0; pc < 12; ++pc)
        {
            // Dividing by the frame's own energy gives each counted frame the same weight, however
            // loud it is.
            treble[pc] += (double) trebleChroma[f][pc] / energy;
            bass[pc] += (double) bassChroma[f][pc] / bassEnergy;
        }
        ++counted;
    }
    // With no frame counted there is nothing to average, so a default KeyChoice is returned.
    if (counted == 0)
        return {};
    for (size_t pc = 0; pc < 12; ++pc)
    {
        treble[pc] /= counted;
        bass[pc] /= counted;
    }
    return keyFromProfiles (treble, bass);
}

} // namespace audiochords
