#include "tests/support/XAtoms.h"

#include <cstdlib>
#include <dlfcn.h>
#include <initializer_list>

namespace testsupport
{
namespace
{
void* connection = nullptr;
int (*closeConnection) (void*) = nullptr;
} // namespace

void createWindowManagerAtoms()
{
    const char* display = std::getenv ("DISPLAY");
    if (display == nullptr || *display == 0)
        return;

    // libX11 is loaded the way JUCE loads it, so the tests need no X development files.
    void* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (x11 == nullptr)
        return;

    using OpenDisplay = void* (*) (const char*);
    using InternAtom = unsigned long (*) (void*, const char*, int);
    using CloseDisplay = int (*) (void*);
    auto open = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
    auto intern = reinterpret_cast<InternAtom> (dlsym (x11, "XInternAtom"));
    auto close = reinterpret_cast<CloseDisplay> (dlsym (x11, "XCloseDisplay"));

    if (open != nullptr && intern != nullptr && close != nullptr)
        if (void* d = open (nullptr))
        {
            for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                                      "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                                      "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_STATE_SKIP_TASKBAR",
                                      "_NET_WM_STATE_ABOVE", "_NET_FRAME_EXTENTS", "_NET_WORKAREA", "_MOTIF_WM_HINTS",
                                      "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_MOVE", "_NET_WM_ACTION_RESIZE",
                                      "_NET_WM_ACTION_CLOSE", "_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MAXIMIZE",
                                      "_NET_WM_STATE_FULLSCREEN", "_NET_WM_ICON", "_NET_WM_NAME" })
                intern (d, name, 0);
            // The connection stays open: an X server without clients resets and forgets its atoms.
            connection = d;
            closeConnection = close;
        }
}

void closeWindowManagerAtomsConnection()
{
    if (connection != nullptr && closeConnection != nullptr)
        closeConnection (connection);
    connection = nullptr;
}
} // namespace testsupport
