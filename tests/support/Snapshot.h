#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace testsupport
{
// Paints a component into an image without any display: the way UI tests check what a view draws.
juce::Image paintToImage (juce::Component& component, int width, int height, float scale = 1.0f);

// The folder where tests leave what a person may want to look at: QL_TEST_OUTPUT or the build
// folder's "test-output", created on first use.
juce::File testOutputFolder();

// Writes an image as PNG into the test output folder and returns the file, so a person can look at
// what a test painted.
juce::File savePng (const juce::Image& image, const juce::String& name);

// True when an X display is reachable (the tests run under xvfb-run in `make test`).
bool hasDisplay();

// Shows the component in a real top-level window, lets the message loop run for a moment, reads the
// window's pixels back from the X server, saves them as PNG and returns them (an invalid image when
// there is no display).
juce::Image screenshotInWindow (juce::Component& component, int width, int height, const juce::String& name);

// Counts the differing pixels, a cheap "did anything get painted" check.
int countPixelsDifferentFrom (const juce::Image& image, juce::Colour colour);

// Counts the pixels of `area` that differ between two images; without an area, over the whole of `a`.
int countDifferingPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area);
int countDifferingPixels (const juce::Image& a, const juce::Image& b);
} // namespace testsupport
