#include "tests/support/TestIsolation.h"
#include "ui/look/SearchPicker.h"
#include "ui/look/Skin.h"

#include <juce_gui_basics/juce_gui_basics.h>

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

// A message box or menu a test left open is modal for the whole process, and a modal component makes
// every other component ignore clicks: each test starts with none open, as a process of its own would.
void closeLeftModalComponents()
{
    if (auto* modal = juce::ModalComponentManager::getInstanceWithoutCreating())
        modal->cancelAllModalComponents();
}

const testsupport::ResetBeforeEachTest favourites (forgetFavourites);
const testsupport::ResetBeforeEachTest modalComponents (closeLeftModalComponents);
const testsupport::ResetBeforeEachTest skin (restoreSkin);
} // namespace
} // namespace processwidestate
