/*
 * Turns a Russian source text into the language in force on the calling thread in two stages: a
 * Russian-to-English lookup, then an English-to-target lookup. Each table is a hash map over a
 * constant pair list, built when first asked for and only read after that. The language comes from
 * the thread's own override before the shared setting. A text that a stage cannot find goes on as
 * it is, so a gap in a table shows the untranslated text rather than nothing.
 */
#include "i18n/Translate.h"

#include <array>
#include <cstring>
#include <mutex>

namespace i18n
{
const char* const languageDisplayNames[languageCount] = {
    "Русский", "English", "Español", "Deutsch", "Français", "Italiano", "日本語", "中文"
};

const char* const languageCodes[languageCount] = { "RU", "EN", "ES", "DE", "FR", "IT", "JA", "ZH" };

const char* languageDisplayName (int language) noexcept
{
    return language >= 0 && language < languageCount ? languageDisplayNames[language] : "";
}

const char* languageCode (int language) noexcept
{
    return language >= 0 && language < languageCount ? languageCodes[language] : languageCodes[english];
}

std::atomic<int> uiLanguage { russian };

thread_local int languageOverride = -1;

int currentLanguage() noexcept
{
    const int local = languageOverride;
    // Every negative override counts as none, not just -1.
    return local >= 0 ? local : uiLanguage.load();
}

namespace
{
// FNV-1a over the bytes up to the terminating zero.
std::uint32_t hashOf (const char* text) noexcept
{
    std::uint32_t hash = 2166136261u;
    // Read as unsigned bytes, so that UTF-8 bytes above 127 are not sign-extended into the upper
    // bits; the product wraps modulo 2^32 as the hash expects.
    for (auto* c = reinterpret_cast<const unsigned char*> (text); *c != 0; ++c)
        hash = (hash ^ *c) * 16777619u;
    return hash;
}
} // namespace

TranslationMap::TranslationMap (const TextPair* pairList, std::size_t count) : pairs (pairList)
{
    // The smallest power of two, from 16 up, that is at least twice the pair count: 8 pairs give
    // 16 slots, 9 give 32, 300 give 1024. The empty slots left over are what ends a failed search.
    std::size_t length = 16;
    while (length < count * 2)
        length *= 2;
    slots.assign (length, 0);
    // With a power-of-two length, masking equals taking the remainder.
    const std::size_t mask = length - 1;

    for (std::size_t i = 0; i < count; ++i)
    {
        const char* key = pairs[i].key;
        // Skipping rows with a null value lets find() use null to mean "no such key" alone.
        if (key == nullptr || pairs[i].value == nullptr)
            continue;
        // Linear probing: a taken slot sends the key on to the next one, wrapping at the end.
        for (std::size_t slot = hashOf (key) & mask;; slot = (slot + 1) & mask)
        {
            if (slots[slot] == 0)
            {
                // Stored plus one, so pair 0 becomes 1 and stays distinct from an empty slot.
                slots[slot] = (std::uint32_t) (i + 1);
                ++keys;
                break;
            }
            if (std::strcmp (pairs[slots[slot] - 1].key, key) == 0)
                break; // the first of a repeated key stays
        }
    }
}

const char* TranslationMap::find (const char* key) const noexcept
{
    // A default-constructed map has no slots, and size() - 1 would wrap around.
    if (key == nullptr || slots.empty())
        return nullptr;
    const std::size_t mask = slots.size() - 1;
    // Must start and step exactly as the constructor does. Nothing is ever removed, so the first
    // empty slot proves the key absent.
    for (std::size_t slot = hashOf (key) & mask; slots[slot] != 0; slot = (slot + 1) & mask)
    {
        const auto& pair = pairs[slots[slot] - 1];
        if (std::strcmp (pair.key, key) == 0)
            return pair.value;
    }
    return nullptr;
}

TranslationMap buildTranslationMap (const TextPair* pairs, std::size_t count)
{
    return TranslationMap (pairs, count);
}

const char* lookup (const TranslationMap& map, const char* key) noexcept
{
    return map.find (key);
}

namespace
{
// One lazily built table. call_once makes a second caller wait until the first has finished
// building; afterwards the map is only read.
struct LazyTable
{
    std::once_flag once;
    std::atomic<bool> built { false };
    TranslationMap map;

    const TranslationMap& get (const TextPair* pairs, std::size_t count)
    {
        // The first call's list decides the table; later arguments are ignored. The flag is set
        // only after the map is in place, so a true value means a finished table.
        std::call_once (once, [&]
                        {
                map = buildTranslationMap (pairs, count);
                built.store (true); });
        return map;
    }
};

LazyTable& lazyEnglish()
{
    static LazyTable table;
    return table;
}

struct PairList
{
    const TextPair* pairs;
    const std::size_t* count;
};

// Indexed by language - spanish; counts are read through pointers because their values belong to
// other translation units and are not constant expressions here.
const PairList furtherLists[languageCount - spanish] = {
    { spanishPairs, &spanishPairCount },
    { germanPairs, &germanPairCount },
    { frenchPairs, &frenchPairCount },
    { italianPairs, &italianPairCount },
    { japanesePairs, &japanesePairCount },
    { chinesePairs, &chinesePairCount },
};

std::array<LazyTable, languageCount - spanish>& lazyFurther()
{
    static std::array<LazyTable, languageCount - spanish> tables;
    return tables;
}

bool isFurtherLanguage (int language) noexcept { return language >= spanish && language < languageCount; }

juce::String fromUtf8 (const char* text)
{
    return text != nullptr ? juce::String (juce::CharPointer_UTF8 (text)) : juce::String();
}
} // namespace

const TranslationMap& englishTable()
{
    return lazyEnglish().get (englishPairs, englishPairCount);
}

const TranslationMap& languageTable (int language)
{
    // Gives callers a valid reference for an index without a table; each lookup in it returns
    // null.
    static const TranslationMap empty;
    if (!isFurtherLanguage (language))
        return empty;

    const auto& list = furtherLists[language - spanish];
    return lazyFurther()[(std::size_t) (language - spanish)].get (list.pairs, *list.count);
}

bool isTableBuilt (int language) noexcept
{
    if (language == english)
        return lazyEnglish().built.load();
    if (isFurtherLanguage (language))
        return lazyFurther()[(std::size_t) (language - spanish)].built.load();
    return false;
}

juce::String translate (const char* russianText)
{
    // Leaves before the English table is touched, so a Russian interface never builds it here.
    if (currentLanguage() == russian)
        return fromUtf8 (russianText);

    const char* english = lookup (englishTable(), russianText);
    // Without an English entry, the Russian text itself becomes the key of the second stage and
    // normally comes back unchanged.
    return translateFromEnglish (english != nullptr ? english : russianText);
}

juce::String translateFromEnglish (const char* englishText)
{
    const int language = currentLanguage();
    if (isFurtherLanguage (language))
        if (const char* target = lookup (languageTable (language), englishText))
            return fromUtf8 (target);

    return fromUtf8 (englishText);
}
} // namespace i18n
