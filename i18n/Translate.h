#pragma once

#include "i18n/Tables.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace i18n
{
// Interface languages by index. Russian is the language the texts are written in, English the pivot
// through which every further language is reached.
enum Language : int
{
    russian = 0,
    english = 1,
    spanish = 2,
    german = 3,
    french = 4,
    italian = 5,
    japanese = 6,
    chinese = 7
};

constexpr int languageCount = 8;

// Shown as written in every language (the language menu and the language button).
extern const char* const languageDisplayNames[languageCount];
extern const char* const languageCodes[languageCount];

// Display name of a language, or an empty text for an index outside 0..7.
const char* languageDisplayName (int language) noexcept;
// Two-letter code of a language; an index outside 0..7 shows "EN", as English is what it acts as.
const char* languageCode (int language) noexcept;

// Process-wide interface language, 0 at start; the editor stores into it when it rebuilds its panel.
extern std::atomic<int> uiLanguage;

// Per-thread override of uiLanguage: 0 or more wins over uiLanguage on this thread, -1 means none.
extern thread_local int languageOverride;

// The language in force on the calling thread: languageOverride when it is 0 or more, else uiLanguage.
int currentLanguage() noexcept;

// A read-only map over a pair list of constant texts that live as long as the program; keys are
// compared whole, byte for byte. It copies no text and makes one allocation (its slots), so that
// building a table of several hundred texts, which each process's first processor does to name its
// parameters in English, costs a few microseconds.
class TranslationMap
{
public:
    TranslationMap() = default;
    // In list order; when a key repeats, its first pair wins.
    TranslationMap (const TextPair* pairs, std::size_t count);

    // The value stored for a key, or nullptr.
    const char* find (const char* key) const noexcept;

    // Distinct keys.
    std::size_t size() const noexcept { return keys; }
    bool empty() const noexcept { return keys == 0; }

private:
    const TextPair* pairs = nullptr;
    // Open addressing: a power of two of slots, at most half of them used, each the index of its
    // pair plus one (0 for an empty slot).
    std::vector<std::uint32_t> slots;
    std::size_t keys = 0;
};

// Builds a map from a pair list in list order; when a key repeats, its first pair wins.
TranslationMap buildTranslationMap (const TextPair* pairs, std::size_t count);

// The value stored for a key, or nullptr when the map has no such key (or the key is null).
const char* lookup (const TranslationMap& map, const char* key) noexcept;

// Russian -> English, built on first use (thread-safe), then read without locks.
const TranslationMap& englishTable();

// English -> language 2..7, each built on first use in that language; any other index gives an
// empty map.
const TranslationMap& languageTable (int language);

// Whether a table has been built yet: 1 asks about englishTable, 2..7 about that language's table.
bool isTableBuilt (int language) noexcept;

// A Russian source text in the current language. A text missing from a table passes on unchanged;
// a null pointer gives an empty String.
juce::String translate (const char* russianText);

// The second stage alone: an English text in the current language (unchanged in 0, 1 and any index
// outside 0..7).
juce::String translateFromEnglish (const char* englishText);

// Sets this thread's languageOverride for a scope and puts the previous value back on exit, so that
// code building host-visible names can force English whatever the interface speaks.
class ScopedLanguageOverride
{
public:
    explicit ScopedLanguageOverride (int language) noexcept : saved (languageOverride)
    {
        languageOverride = language;
    }

    ~ScopedLanguageOverride() { languageOverride = saved; }

    ScopedLanguageOverride (const ScopedLanguageOverride&) = delete;
    ScopedLanguageOverride& operator= (const ScopedLanguageOverride&) = delete;

private:
    int saved;
};
} // namespace i18n
