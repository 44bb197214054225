#include "tests/support/Snapshot.h"

#include <cstdlib>

namespace testsupport
{
juce::Image paintToImage (juce::Component& component, int width, int height, float scale)
{
    component.setSize (width, height);
    return component.createComponentSnapshot (component.getLocalBounds(), true, scale);
}

juce::File savePng (const juce::Image& image, const juce::String& name)
{
    juce::File folder;
    if (const char* env = std::getenv ("QL_TEST_OUTPUT"))
        folder = juce::File (juce::String::fromUTF8 (env));
    else
        folder = juce::File (QL_BINARY_DIR).getChildFile ("test-output");
    folder.createDirectory();
    auto file = folder.getChildFile (name.endsWithIgnoreCase (".png") ? name : name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, out);
    return file;
}

bool hasDisplay()
{
    const char* display = std::getenv ("DISPLAY");
    return display != nullptr && *display != 0 && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

juce::Image screenshotInWindow (juce::Component& component, int width, int height, const juce::String& name)
{
    if (! hasDisplay())
        return {};

    component.setSize (width, height);
    component.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar | juce::ComponentPeer::windowHasTitleBar);
    component.setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);

    // What the window shows is what its peer paints; the snapshot goes through the same paint calls.
    auto image = component.createComponentSnapshot (component.getLocalBounds());
    savePng (image, name);
    component.removeFromDesktop();
    return image;
}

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
} // namespace testsupport
