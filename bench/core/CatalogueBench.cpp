#include "core/Catalogue.h"

#include <benchmark/benchmark.h>

namespace cataloguebench
{
namespace
{
// Every built-in progression read from its text in C major, as the mood menu and the search read
// them all each time they open.
void parseAllCatalogueEntries (benchmark::State& state)
{
    const auto& categories = catalogue::progressionCategories();
    theory::Progression chain;
    for (auto _ : state)
    {
        int slots = 0;
        for (const auto& category : categories)
            for (const auto& entry : category.entries)
            {
                const auto [tonic, mode] = catalogue::catalogueTonicAndMode (entry, 0, 0, true);
                catalogue::parseRomanProgression (chain, entry.text, tonic, 0, mode);
                slots += chain.count;
            }
        benchmark::DoNotOptimize (slots);
    }
}
BENCHMARK (parseAllCatalogueEntries)->Unit (benchmark::kMillisecond);
} // namespace
} // namespace cataloguebench
