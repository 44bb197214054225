/*
 * Finds a chord state for each beat by dynamic programming over scores that blend treble fit, bass
 * root and key. firstChordPass and refineChords both run decodeChords on a ChordScorer and differ
 * in change cost and allowed states. The first path has to exist before refineChords runs, since
 * it supplies the beat count and the downbeat phase is derived from it. Each later pass decodes
 * afresh and replaces the path, whose length stays the same.
 */
#include "analysis/BeatChords.h"

#include "core/Theory.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace audiochords
{

namespace
{
constexpr float disallowed = -1000.0f;
constexpr float firstPassCost = 0.12f;
constexpr float bassShare = 0.25f;
constexpr float scaleBonus = 0.05f;
constexpr int barAwareMinimum = 8; // beats needed before the bar can steer the decoding
constexpr float vocabularyCover = 0.75f;
constexpr float vocabularyOwnShare = 0.04f;
constexpr int vocabularyMost = 8;
} // namespace

const std::vector<ChordTemplate>& chordTemplates()
{
    // State numbers are built with templateCount, so the number of entries must equal it. The
    // weights also separate equal tone sets: C suspended fourth and F suspended second both hold
    // C, F and G, and 0.86 against 0.85 decides where bass and key do not.
    static const std::vector<ChordTemplate> templates {
        { 0, { 0, 4, 7 }, 1.0f }, // major
        { 1, { 0, 3, 7 }, 1.0f }, // minor
        { 2, { 0, 3, 6 }, 0.88f }, // diminished
        { 5, { 0, 5, 7 }, 0.86f }, // suspended fourth
        { 4, { 0, 2, 7 }, 0.85f }, // suspended second
    };
    return templates;
}

uint16_t keyScaleMask (int key, int mode) noexcept
{
    const auto& scale = theory::modeTable[mode == 0 ? 0 : 1].intervals;
    uint16_t mask = 0;
    for (int step : scale)
        mask = (uint16_t) (mask | (1u << theory::pitchClass (key + step)));
    return mask;
}

// Keeps references to both beat lists, so they must outlive the scorer. The tone sets are worked
// out once here: C major, state 0, has bits 0, 4 and 7.
ChordScorer::ChordScorer (const std::vector<PitchProfile>& beatTreble, const std::vector<PitchProfile>& beatBass, uint16_t scaleMask)
    : treble (beatTreble), bass (beatBass), scale (scaleMask)
{
    const auto& templates = chordTemplates();
    for (int s = 0; s < chordStateCount; ++s)
    {
        const auto state = chordState (s);
        uint16_t mask = 0;
        for (int interval : templates[(size_t) state.templateIndex].intervals)
            mask = (uint16_t) (mask | (1u << theory::pitchClass (state.root + interval)));
        toneMasks[(size_t) s] = mask;
    }
}

float ChordScorer::score (int state, int beat) const noexcept
{
    const auto& c = treble[(size_t) beat];
    const auto& b = bass[(size_t) beat];
    const auto tones = toneMasks[(size_t) state];
    const auto& shape = chordTemplates()[(size_t) (state % templateCount)];

    float dot = 0.0f, energy = 0.0f, toneCount = 0.0f;
    for (int pc = 0; pc < 12; ++pc)
    {
        energy += c[(size_t) pc] * c[(size_t) pc];
        if ((tones >> pc) & 1u)
        {
            dot += c[(size_t) pc];
            toneCount += 1.0f;
        }
    }
    const float product = energy * toneCount;
    // A template of equal tones has length sqrt(toneCount), which makes this the cosine. Equal
    // energy on just the three tones gives 3 / sqrt(3 * 3) = 1; a silent beat gives 0 instead of
    // dividing by zero.
    float fit = product != 0.0f ? dot / std::sqrt (product) : 0.0f;
    fit *= shape.weight;

    float loudestBass = 0.0f;
    for (float x : b)
        loudestBass = std::max (loudestBass, x);
    if (loudestBass > 0.0f)
        fit += bassShare * b[(size_t) (state / templateCount)] / loudestBass;

    if ((tones & ~scale) == 0)
        fit += scaleBonus;
    return fit;
}

std::vector<int> decodeChords (const ChordScorer& scorer, const AllowedStates& allowed, int beats, int firstBeat,
                               const ChangeCost& changeCost)
{
    if (beats <= 0)
        return {};

    constexpr size_t n = (size_t) chordStateCount;
    std::vector<float> previous (n), current (n);
    std::vector<uint8_t> back ((size_t) beats * n);
    const auto fit = [&] (int s, int beat)
    { return allowed[(size_t) s] ? scorer.score (s, beat) : disallowed; };

    for (size_t s = 0; s < n; ++s)
        previous[s] = fit ((int) s, firstBeat);

    for (int i = 1; i < beats; ++i)
    {
        // The change cost does not depend on the chords involved, so one best predecessor serves
        // every state and a beat takes n steps, not n squared.
        const size_t best = (size_t) (std::max_element (previous.begin(), previous.end()) - previous.begin());
        const float switching = previous[best] - changeCost (i);
        auto* row = &back[(size_t) i * n];
        for (size_t s = 0; s < n; ++s)
        {
            const float stay = previous[s];
            // With a best of 5.0 and a cost of 0.12, switching is worth 4.88: a state at 4.95
            // keeps its own history, one at 4.80 continues from the best state.
            const bool stays = stay >= switching;
            current[s] = (stays ? stay : switching) + fit ((int) s, firstBeat + i);
            row[s] = (uint8_t) (stays ? s : best);
        }
        std::swap (previous, current);
    }

    std::vector<int> path ((size_t) beats);
    path.back() = (int) (std::max_element (previous.begin(), previous.end()) - previous.begin());
    // Row i names the state at beat i - 1, so the path can only be read backwards from its end;
    // row 0 is never read.
    for (int i = beats - 1; i > 0; --i)
        path[(size_t) i - 1] = back[(size_t) i * n + (size_t) path[(size_t) i]];
    return path;
}

float barChangeCost (int beat, int downbeatPhase) noexcept
{
    const int place = ((beat - downbeatPhase) % 4 + 4) % 4;
    if (place == 0)
        return 0.02f;
    if (place == 2)
        return 0.4f;
    return 1.0f;
}

std::vector<int> narrowedVocabulary (const std::vector<int>& path)
{
    std::array<int, chordStateCount> counts {};
    for (int s : path)
        ++counts[(size_t) s];
    std::array<int, chordStateCount> order {};
    std::iota (order.begin(), order.end(), 0);
    std::stable_sort (order.begin(), order.end(), [&] (int a, int b)
                      { return counts[(size_t) a] > counts[(size_t) b]; });

    const auto beats = path.size();
    const float cover = vocabularyCover * (float) beats;
    const double ownShare = (double) vocabularyOwnShare * (double) beats;
    std::vector<int> kept;
    int covered = 0;
    for (int s : order)
    {
        const int count = counts[(size_t) s];
        // Counts fall along the order, so the first state refused ends the search. For 100 beats
        // with counts 50, 26, 10 and 3, the first two reach 76, the 10 stays by its own share and
        // the 3 ends it.
        if (count < 1 || !((float) covered < cover || (double) count >= ownShare))
            break;
        kept.push_back (s);
        covered += count;
        if ((int) kept.size() == vocabularyMost)
            break;
    }
    if (kept.size() < 2 || (float) covered < cover)
        return {};
    return kept;
}

BeatChords firstChordPass (const ChordScorer& scorer, int beats, int firstBeat)
{
    BeatChords chords;
    // The bar position is not known yet, so the cost ignores the beat it is given.
    chords.path = decodeChords (scorer, AllowedStates().set(), beats, firstBeat, [] (int)
                                { return firstPassCost; });
    chords.passes = 1;
    return chords;
}

void refineChords (BeatChords& chords, const ChordScorer& scorer, int firstBeat, int downbeatPhase)
{
    const int beats = (int) chords.path.size();
    if (beats < barAwareMinimum)
        return;
    const ChangeCost cost = [downbeatPhase] (int i)
    { return barChangeCost (i, downbeatPhase); };

    chords.path = decodeChords (scorer, AllowedStates().set(), beats, firstBeat, cost);
    chords.passes = 2;

    // Counted on the second path; when nothing is kept, that path stands and passes stays 2.
    const auto kept = narrowedVocabulary (chords.path);
    if (kept.empty())
        return;
    AllowedStates allowed;
    for (int s : kept)
        allowed.set ((size_t) s);
    chords.path = decodeChords (scorer, allowed, beats, firstBeat, cost);
    chords.passes = 3;
    chords.vocabulary = (int) kept.size();
}

} // namespace audiochords
