#include "tests/support/TestIsolation.h"
#include "ui/look/SearchPicker.h"
#include "ui/look/Skin.h"

namespace processwidestate
{
namespace
{
// The favourites, like the preferences, stay in memory for the whole process; each test starts with none.
void forgetFavourites()
{
    auto& file = look::favouritesFile();
    file.getAllProperties().clear();
    file.setNeedsToBeSaved (false);
}

// The skin in force is process-wide, and editors and pickers apply skins: each test starts with the
// skin the process started with.
void restoreSkin()
{
    static const auto coloursAtStart = look::SkinColours;
    static const auto styleAtStart = look::currentSkin;
    look::SkinColours = coloursAtStart;
    look::currentSkin = styleAtStart;
}

const testsupport::ResetBeforeEachTest favourites (forgetFavourites);
const testsupport::ResetBeforeEachTest skin (restoreSkin);
} // namespace
} // namespace processwidestate
