/*
 * Times the guitar side of the results: finding chord shapes for every quality on every root, and
 * arranging a 32-bar melody over chords. The two lookup runs share one loop and differ only in the
 * state of the shape caches, so the cold run is registered before the cached one. The arranging
 * run picks its shapes through the same lookup before its clock starts, then times the arranger
 * alone.
 */
#include "ui/results/GuitarArrangement.h"

#include <benchmark/benchmark.h>

namespace frettedbench
{
namespace
{
theory::Chord chordOf (int root, int quality)
{
    theory::Chord chord;
    const auto& row = theory::chordQualityTable[(size_t) quality];
    chord.root = root;
    chord.count = row.count;
    chord.intervals = row.intervals;
    chord.quality = quality;
    return chord;
}

// Every quality on every root, searched once: the shape caches are empty only for the first
// iteration of a process, so this runs exactly once and must come before anything else asks.
void variantListsFromCold (benchmark::State& state)
{
    size_t shapes = 0;
    for (auto _ : state)
        for (int quality = 0; quality < theory::numChordQualities; ++quality)
            for (int root = 0; root < 12; ++root)
                shapes += guitar::variants (chordOf (root, quality)).size();
    state.counters["chords"] = 12.0 * theory::numChordQualities;
    state.counters["shapes"] = (double) shapes;
}
// One fixed iteration stops the library from repeating the loop to fill its minimum time, which
// would mix cached lookups into the cold figure.
BENCHMARK (variantListsFromCold)->Iterations (1)->Unit (benchmark::kMillisecond);

void variantListsCached (benchmark::State& state)
{
    size_t shapes = 0;
    for (auto _ : state)
        for (int quality = 0; quality < theory::numChordQualities; ++quality)
            for (int root = 0; root < 12; ++root)
                shapes += guitar::variants (chordOf (root, quality)).size();
    benchmark::DoNotOptimize (shapes);
}
BENCHMARK (variantListsCached)->Unit (benchmark::kMicrosecond);

// Thirty-two one-bar slots of a varied chain in 4/4 under a melody of eighths and quarters.
struct Chain
{
    std::vector<score::GuitarSlot> slots;
    std::vector<score::TimelineTicks> melody;
    score::ScoreTiming timing { 96, 24, false, 96 * 32 };
};

Chain fingerstyleChain()
{
    Chain chain;
    const std::array<std::pair<int, int>, 8> chords { { { 0, 0 }, { 9, 1 }, { 5, 6 }, { 7, 7 }, { 4, 8 }, { 2, 16 }, { 10, 0 }, { 1, 9 } } };
    for (int i = 0; i < 32; ++i)
    {
        score::GuitarSlot slot;
        slot.start = i * 96;
        slot.end = slot.start + 96;
        slot.chord = chordOf (chords[(size_t) i % chords.size()].first, chords[(size_t) i % chords.size()].second);
        // Cycles through the first three shapes. The second modulo keeps the index in range when a
        // chord has fewer, and needs a list that is not empty.
        slot.shape = guitar::variants (slot.chord)[(size_t) i % 3 % guitar::variants (slot.chord).size()];
        chain.slots.push_back (slot);
    }
    int pitch = 72;
    // The lengths run 24, 12, 12, 12, 12 and repeat every 72 ticks, so the figure drifts against
    // the 96-tick bars yet still ends exactly on 3072.
    for (int t = 0; t < chain.timing.totalTicks;)
    {
        const int length = (t / 24) % 3 == 0 ? 24 : 12;
        // The remainder keeps pitches within 64 to 77: from 72 the first is 64 + 363 % 14 = 77,
        // the next 64 + 388 % 14 = 74.
        pitch = 64 + (pitch * 5 + 3) % 14;
        chain.melody.push_back ({ t, t + length, pitch, 2 });
        t += length;
    }
    return chain;
}

void solveFingerstyleChain (benchmark::State& state)
{
    const auto chain = fingerstyleChain();
    size_t notes = 0;
    for (auto _ : state)
    {
        const auto tab = score::arrangeFingerstyle (chain.melody, chain.slots, chain.timing);
        notes = tab.size();
        benchmark::DoNotOptimize (tab.data());
    }
    state.counters["notes"] = (double) notes;
}
BENCHMARK (solveFingerstyleChain)->Unit (benchmark::kMillisecond);

} // namespace
} // namespace frettedbench
