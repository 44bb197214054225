#pragma once

#include "i18n/Translate.h"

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
} // namespace testsupport
