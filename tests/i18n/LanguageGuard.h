#pragma once

#include "i18n/Translate.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

namespace testsupport
{
// Restores the process-wide interface language and this thread's override, so a test that switches
// languages leaves nothing behind for the next test in the same process.
class LanguageGuard
{
public:
    LanguageGuard() : savedUi (i18n::uiLanguage.load()), savedOverride (i18n::languageOverride) {}

    ~LanguageGuard()
    {
        i18n::uiLanguage.store (savedUi);
        i18n::languageOverride = savedOverride;
    }

    LanguageGuard (const LanguageGuard&) = delete;
    LanguageGuard& operator= (const LanguageGuard&) = delete;

private:
    int savedUi;
    int savedOverride;
};

inline juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

// A Russian source text and what the language in force must show for it.
struct FixedRow
{
    const char* russian;
    const char* expected;
};

template <std::size_t N>
void expectFixedRows (const FixedRow (&rows)[N])
{
    for (const auto& row : rows)
        EXPECT_EQ (i18n::translate (row.russian), utf8 (row.expected)) << row.russian;
}

// The keys of a table whose value is the key itself (names the language writes as English does).
inline std::set<std::string> keysLeftAsTheyAre (const i18n::TextPair* pairs, std::size_t count)
{
    std::set<std::string> unchanged;
    for (std::size_t i = 0; i < count; ++i)
        if (std::string_view (pairs[i].key) == pairs[i].value)
            unchanged.insert (pairs[i].key);
    return unchanged;
}
} // namespace testsupport
