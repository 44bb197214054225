// Which key of the keyboard layout in use a key symbol is on, read from the framework's own X
// display. The framework's key state answers for any symbol, and for one on no key it reads key
// code 0, whose bit nothing sets with meaning; the panel asks this first. The one file of the program
// that sees the framework's X declarations (compiled on its own, outside the unity batches).

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/panel/PanelKeys.h"

namespace panel
{
int keyCodeOnLayout (int symbol)
{
    auto* windowing = juce::XWindowSystem::getInstanceWithoutCreating();
    if (windowing == nullptr || !windowing->isX11Available() || windowing->getDisplay() == nullptr || symbol <= 0)
        return 0;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    return (int) juce::X11Symbols::getInstance()->xKeysymToKeycode (windowing->getDisplay(), (KeySym) symbol);
}
} // namespace panel
