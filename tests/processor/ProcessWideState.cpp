#include "processor/Preferences.h"
#include "tests/support/TestIsolation.h"

namespace processwidestate
{
namespace
{
// The preferences object lives as long as the process and keeps what it read or was told in memory:
// each test starts with none, as a new process on an empty HOME would.
void forgetPreferences()
{
    auto& file = prefs::appPreferences();
    file.getAllProperties().clear();
    file.setNeedsToBeSaved (false);
}

const testsupport::ResetBeforeEachTest preferences (forgetPreferences);
} // namespace
} // namespace processwidestate
