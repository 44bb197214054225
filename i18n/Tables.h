#pragma once

#include <cstddef>

namespace i18n
{
// One row of a translation table: the exact source text (UTF-8, byte for byte) and its translation.
struct TextPair
{
    const char* key;
    const char* value;
};

// Russian source text -> English. English is the pivot that every further language is keyed by.
extern const TextPair englishPairs[];
extern const std::size_t englishPairCount;

// English text -> language 2..7 (Spanish, German, French, Italian, Japanese, simplified Chinese).
extern const TextPair spanishPairs[];
extern const std::size_t spanishPairCount;
extern const TextPair germanPairs[];
extern const std::size_t germanPairCount;
extern const TextPair frenchPairs[];
extern const std::size_t frenchPairCount;
extern const TextPair italianPairs[];
extern const std::size_t italianPairCount;
extern const TextPair japanesePairs[];
extern const std::size_t japanesePairCount;
extern const TextPair chinesePairs[];
extern const std::size_t chinesePairCount;
} // namespace i18n
