/*
 * Turns components into images in two ways, by painting them in memory or by showing a window and
 * reading its pixels from the X server, and compares images pixel by pixel. Images saved as PNG go
 * to one output folder. The window path needs a display and runs the message loop, while the
 * in-memory path needs neither.
 */
#include "tests/support/Snapshot.h"

#include <cstdlib>
#include <dlfcn.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace testsupport
{
juce::Image paintToImage (juce::Component& component, int width, int height, float scale)
{
    // Sized first, because the snapshot covers the local bounds and a resize is what makes the
    // component lay out its children.
    component.setSize (width, height);
    return component.createComponentSnapshot (component.getLocalBounds(), true, scale);
}

juce::File testOutputFolder()
{
    juce::File folder;
    if (const char* env = std::getenv ("QL_TEST_OUTPUT"))
        folder = juce::File (juce::String::fromUTF8 (env));
    else
        folder = juce::File (QL_BINARY_DIR).getChildFile ("test-output");
    folder.createDirectory();
    return folder;
}

juce::File savePng (const juce::Image& image, const juce::String& name)
{
    auto file = testOutputFolder().getChildFile (name.endsWithIgnoreCase (".png") ? name : name + ".png");
    // JUCE's file stream writes on at the end of an existing file, so an image from an earlier run
    // has to go first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    // If the file cannot be opened nothing is written, yet its path is still returned; callers can
    // tell by `existsAsFile`.
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, out);
    return file;
}

bool hasDisplay()
{
    // The variable alone is not enough, since it may name a server that does not answer; JUCE must
    // have found a display too. It is tested first so that the desktop is not asked without it.
    const char* display = std::getenv ("DISPLAY");
    return display != nullptr && *display != 0 && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

namespace
{
// Reads the window's pixels back from the X server: what is really on the screen, not a repaint.
// libX11 is loaded the way JUCE loads it, so the test binary does not link X itself.
juce::Image grabWindow (unsigned long window, int width, int height)
{
    void* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (x11 == nullptr)
        return {};

    // `dlsym` gives null for a missing function, so all four are checked together before the first
    // is called.
    auto openDisplay = reinterpret_cast<Display* (*) (const char*)> (dlsym (x11, "XOpenDisplay"));
    auto closeDisplay = reinterpret_cast<int (*) (Display*)> (dlsym (x11, "XCloseDisplay"));
    auto getImage = reinterpret_cast<XImage* (*) (Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int)> (dlsym (x11, "XGetImage"));
    auto destroyImage = reinterpret_cast<int (*) (XImage*)> (dlsym (x11, "XDestroyImage"));
    juce::Image result;

    if (openDisplay != nullptr && closeDisplay != nullptr && getImage != nullptr && destroyImage != nullptr)
        if (auto* display = openDisplay (nullptr))
        {
            // Window ids hold across the whole X server, so this separate connection can read a
            // window that JUCE opened on its own.
            if (auto* xi = getImage (display, window, 0, 0, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap))
            {
                // Other pixel sizes are not decoded and leave the result invalid, as a failed
                // connection does.
                if (xi->bits_per_pixel == 32)
                {
                    result = juce::Image (juce::Image::RGB, width, height, false);
                    const juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);
                    for (int y = 0; y < height; ++y)
                    {
                        // Rows are stepped by `bytes_per_line`, not by width, because the server
                        // may pad them.
                        auto* row = reinterpret_cast<const juce::uint32*> (xi->data + y * xi->bytes_per_line);
                        for (int x = 0; x < width; ++x)
                            out.setPixelColour (x, y, juce::Colour (row[x] | 0xff000000u));
                    }
                }
                // Frees the pixel data along with the structure, so it comes after the copying.
                destroyImage (xi);
            }
            closeDisplay (display);
        }
    return result;
}
} // namespace

// The component has to stay on the desktop until the grab, as its window goes with
// `removeFromDesktop`. The result is also invalid when no peer was made or the grab failed, and a
// PNG is saved only for a valid image.
juce::Image screenshotInWindow (juce::Component& component, int width, int height, const juce::String& name)
{
    if (!hasDisplay())
        return {};

    component.setSize (width, height);
    component.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar | juce::ComponentPeer::windowHasTitleBar);
    component.setVisible (true);
    component.toFront (false);
    auto* peer = component.getPeer();
    if (peer == nullptr)
        return {};
    peer->performAnyPendingRepaintsNow();
    // Gives the window time to appear and posted messages time to run; grabbing at once could read
    // a window not yet shown.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    // What the loop made visible (an overlay posted to it) is painted before the grab, however busy
    // the machine.
    peer->performAnyPendingRepaintsNow();

    auto image = grabWindow ((unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle(), width, height);
    if (image.isValid())
        savePng (image, name);
    component.removeFromDesktop();
    return image;
}

// The comparison is exact, with no tolerance, so antialiased edges count too. A 20 by 20 red
// square on white gives 400 against white.
int countPixelsDifferentFrom (const juce::Image& image, juce::Colour colour)
{
    int count = 0;
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < data.height; ++y)
        for (int x = 0; x < data.width; ++x)
            if (data.getPixelColour (x, y) != colour)
                ++count;
    return count;
}

// Compares only where both images have pixels: for 100 by 50 and 80 by 60 over the whole of `a`,
// that is 80 by 50. A difference in size alone therefore counts as nothing, and callers who care
// about it must compare the sizes themselves.
int countDifferingPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    // Outside either image there is nothing to differ.
    area = area.getIntersection (a.getBounds()).getIntersection (b.getBounds());
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += da.getPixelColour (x, y) != db.getPixelColour (x, y) ? 1 : 0;
    return count;
}

int countDifferingPixels (const juce::Image& a, const juce::Image& b) { return countDifferingPixels (a, b, a.getBounds()); }
} // namespace testsupport
