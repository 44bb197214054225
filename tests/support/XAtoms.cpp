#include "tests/support/XAtoms.h"

#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <initializer_list>
#include <iostream>

namespace testsupport
{
namespace
{
void* connection = nullptr;
int (*closeConnection) (void*) = nullptr;
std::atomic<int> xErrors { 0 };

// The leading fields of Xlib's XErrorEvent, as its manual gives them.
struct XErrorFields
{
    int type;
    void* display;
    unsigned long resource;
    unsigned long serial;
    unsigned char errorCode;
    unsigned char requestCode;
    unsigned char minorCode;
};

// libX11 as JUCE loads it, so the tests need no X development files; null without it.
void* libX11() { return dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL); }

int reportXError (void*, void* event)
{
    const auto* e = static_cast<const XErrorFields*> (event);
    xErrors.fetch_add (1);
    std::cerr << "X error " << (int) e->errorCode << " in request " << (int) e->requestCode << " on resource 0x" << std::hex
              << e->resource << std::dec << " (ignored, as the application ignores it)" << std::endl;
    return 0;
}
} // namespace

void createWindowManagerAtoms()
{
    const char* display = std::getenv ("DISPLAY");
    if (display == nullptr || *display == 0)
        return;

    void* x11 = libX11();
    if (x11 == nullptr)
        return;

    using OpenDisplay = void* (*) (const char*);
    using InternAtom = unsigned long (*) (void*, const char*, int);
    using CloseDisplay = int (*) (void*);
    // The framework sets its own X error handler only in an application. Without one, Xlib's default
    // ends the process at the first error: a test that asks about a window another test's process
    // has just closed on the shared display would end with every test after it.
    using ErrorHandler = int (*) (void*, void*);
    if (auto setHandler = reinterpret_cast<ErrorHandler (*) (ErrorHandler)> (dlsym (x11, "XSetErrorHandler")))
        setHandler (reportXError);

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

int xErrorsReported() { return xErrors.load(); }

bool provokeBadWindowError()
{
    void* x11 = libX11();
    if (x11 == nullptr || connection == nullptr)
        return false;
    using GetAttributes = int (*) (void*, unsigned long, void*);
    auto getAttributes = reinterpret_cast<GetAttributes> (dlsym (x11, "XGetWindowAttributes"));
    if (getAttributes == nullptr)
        return false;
    // Room for Xlib's XWindowAttributes, whatever its size on this platform; a window id no client owns.
    alignas (16) unsigned char attributes[512] {};
    getAttributes (connection, 0x1u, attributes);
    return true;
}

void closeWindowManagerAtomsConnection()
{
    if (connection != nullptr && closeConnection != nullptr)
        closeConnection (connection);
    connection = nullptr;
}
} // namespace testsupport
