#include "i18n/Translate.h"
#include "tests/support/TestIsolation.h"

namespace processwidestate
{
namespace
{
// The interface language is process-wide, and editors set it from the preferences: each test starts
// with the language the process started with, and no override on its own thread.
void resetLanguage()
{
    static const int atStart = i18n::uiLanguage.load();
    i18n::uiLanguage.store (atStart);
    i18n::languageOverride = -1;
}

const testsupport::ResetBeforeEachTest language (resetLanguage);
} // namespace
} // namespace processwidestate
